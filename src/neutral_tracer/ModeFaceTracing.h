#pragma once
// Mode curves on the faces of the mesh: the sub-triangles of a face with their edge points, the
// recursive split of a face at its critical points, and the curve equation in a triangle's
// barycentric coordinates with the small helpers of the face tracer.

#include "math/TensorForms.h"
#include "neutral_tracer/ModeCriticalPoints.h"
#include "neutral_tracer/ModeSurfaceRecords.h"

#include <Eigen/Core>

#include <array>
#include <vector>

class ModeSurfaceTracer;

// A face, or a sub-triangle of it during the split.
struct ModeFaceTriangle {
    // Column k: corner k in barycentric coordinates of the face (the identity for the face itself).
    Eigen::Matrix3d corners = Eigen::Matrix3d::Identity();
    // Column k: position of corner k.
    Eigen::Matrix3d positions = Eigen::Matrix3d::Zero();
    // Column k: the five components (T11, T12, T13, T22, T23) at corner k.
    Eigen::Matrix<double, 5, 3> tensors = Eigen::Matrix<double, 5, 3>::Zero();
    // List k: the points on the edge opposite corner k, in this triangle's coordinates.
    std::array<std::vector<ModeFacePoint>, 3> edge_points;
};

// What the recursive split of one face shares.
struct FaceSplitContext {
    const ModeSurfaceTracer& tracer;
    const std::vector<ModeCriticalPoint>& critical_points;
    std::vector<bool> used; // one per critical point, set once it has split a triangle
    std::vector<ModeFaceTriangle> leaves;
    int face;
    std::array<int, 3> face_vertices;
    const ModeFaceInfo& face_info;
    std::vector<ModeSurfaceVertex>& buffer;

    // Splits the triangle at the first unused critical point, from index start on, that lies in it
    // (a coordinate of exactly 0 counts as inside) and recurses on the three parts; appends the
    // leaves in order.
    void split_triangle(const ModeFaceTriangle& triangle, unsigned start);
    // The split at a critical point on the edge opposite corner s (local: its coordinates in the
    // triangle): two parts, the edge's points going to the part on their side of the point.
    void split_at_edge_point(const ModeFaceTriangle& triangle, const Eigen::Vector3d& local, int s, unsigned found);
    // The crossings of the segment from corner j of the triangle (its first end) to the critical point.
    ModeEdgeInfo segment_to_critical_point(const ModeFaceTriangle& triangle, int j, const ModeCriticalPoint& P) const;
};

// The right-hand side of the curve equation in a triangle: the unit barycentric direction along
// which det(T(b)) (m = 0) or det(T)² − (m²/54)·|T|⁶ (m ≠ 0) stays constant, T(b) = Σ bᵢ·Tᵢ.
struct mode_trace_rhs {
    std::array<Eigen::Matrix3d, 3> corner_tensors;
    double m;

    mode_trace_rhs(const Eigen::Matrix<double, 5, 3>& tensors, double m);
    Eigen::Matrix3d tensor_at(const Eigen::Vector3d& b) const;
    // The point of the curve near b: Newton steps on the mode within the triangle's plane.
    Eigen::Vector3d onto_curve(Eigen::Vector3d b) const;
    void operator()(const std::array<double, 3>& b, std::array<double, 3>& dbdt, double) const;
};

// The curve direction at b; (0, 0, 0) when a component of b is negative.
Eigen::Vector3d face_curve_direction(const Eigen::Matrix<double, 5, 3>& tensors, double m, const Eigen::Vector3d& b);

// The unit null vector of a rank-2 matrix, from the QR decomposition of its transpose; its sign
// and sum are whatever the decomposition gives.
Eigen::Vector3d solve_unit_z_direction(const Eigen::Matrix3d& A);

// |a − b|² ≤ r²·min(|a|², |b|²).
bool close_relative(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double r);

// The vertex of a combined index: below the size of mode_tets_verts an entry of that list, then one
// of record_verts (empty while the passes run), then one of the worker's own list. Throws
// std::logic_error for an index outside them.
const ModeSurfaceVertex& vertex_at(int index, const std::vector<ModeSurfaceVertex>& worker,
                                   const ModeSurfaceTracer& tracer);
