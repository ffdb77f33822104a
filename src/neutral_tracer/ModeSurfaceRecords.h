#pragma once
// The records of the mode-surface extraction: result vertices and triangles, per-vertex invariants,
// the crossings of each mesh edge, and the per-face and per-tetrahedron working records.

#include "math/DenseSolvers.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Norm, determinant and mode of one vertex tensor; the mode is not a number for a zero tensor.
struct ModeVertexInvariants {
    double norm = 0.0;
    double det = 0.0;
    double mode = 0.0;
};

struct ModeSurfaceVertex {
    // How a vertex was made.
    enum Kind {
        GridDirection = 0,
        GridPole = 1,
        EdgeCrossing = 2,
        FaceSegmentPoint = 3,
        ComplexBoundary = 4,
        LevelSetDirection = 7,
        // A point of marching tetrahedra on a subdivision of the tetrahedron source_a.
        SubdivisionCrossing = 8
    };

    QuonMath::Vector3 position;
    // The surface parameter: the unit middle eigenvector of the tensor at the point.
    QuonMath::Vector3 direction;
    // Accumulated, normalised at the end of construction.
    QuonMath::Vector3 normal;
    int kind = GridDirection;
    int partner = -1;
    int valid = 0;
    // For an edge crossing the edge's smaller and larger vertex index; for per-tetrahedron vertices
    // the tetrahedron.
    int source_a = -1;
    int source_b = -1;
};

struct ModeSurfaceTriangle {
    int tet = -1;
    int tet_id = -1;
    std::array<int, 3> vertices{};
};

// A crossing of a segment at end weights (w0, w1), w0 + w1 = 1.
struct ModeEdgeHit {
    int vertex = -1;
    Eigen::Vector2d weights = Eigen::Vector2d::Zero();
};

struct ModeEdgeInfo {
    // The most roots one segment's 6×6 pencil gives.
    static constexpr int maxHits = 6;
    std::array<ModeEdgeHit, maxHits> hits{};
    int num_hits = 0;
};

using ModeEdgeKey = std::pair<int, int>; // (smaller, larger) vertex index

// A point of a mode curve on a face.
struct ModeFacePoint {
    int32_t vertex = -1;
    std::array<double, 3> barycentric{};
    std::array<uint8_t, 2> flag{}; // flag[i] belongs to tetrahedron i of the face
    uint8_t used = 0;

    void clear_flags()
    {
        flag = {0, 0};
        used = 0;
    }
    void assign(const ModeFacePoint& other) { *this = other; }
};

struct ModeFaceInfo {
    std::array<int, 2> tets{-1, -1};
    int num_tets = 0;
    std::vector<std::vector<ModeFacePoint>> curves;
    // Set when the face's curves could not all be traced: both its tetrahedra are then reported,
    // since a patch with a missing boundary piece would be drawn wrong.
    bool failed = false;
};

// A point of a boundary piece of a tetrahedron's surface patch: a vertex (combined index) used with
// its direction negated when flip; a face-curve point also names its face, curve and position.
struct BoundaryPoint {
    int vertex = -1;
    bool flip = false;
    int face = -1;
    int curve = -1;
    int point = -1;
};

// A face curve (label: the local face number 0..3) or a complex-boundary piece (label −1).
struct TetBoundary {
    std::vector<BoundaryPoint> points;
    int label = -1;
};

// One vertex of the patch's local numbering, with the labels of the pieces that reach it.
struct BoundaryVertex {
    int vertex = -1;
    int label_a = -1;
    int label_b = -1;
    bool flip = false;
};

// A singular vertex of the mode value 0 with its neighbours along the face curves.
struct SingularSlot {
    int vertex = -1;
    int next = -1;
    int prev = -1;
};

// What the construction computes once per tetrahedron, before the passes read it.
struct ModeTetInfo {
    // Maps p − V0 to the barycentric weights of V1, V2, V3.
    Eigen::Matrix3d inverse_edge_matrix = Eigen::Matrix3d::Zero();
    // Eigenvectors of normal_tensor as columns, ascending eigenvalues, right-handed.
    Eigen::Matrix3d normal_frame = Eigen::Matrix3d::Identity();
    Eigen::Vector3d normal_eigenvalues = Eigen::Vector3d::Zero();
    // Of the 5×4 matrix whose columns are the vertex coefficients.
    QuonMath::ColPivQR<5, 4> coeff_qr;
    // Traceless, Frobenius-orthogonal to the four vertex tensors, det ≥ 0.
    Eigen::Matrix3d normal_tensor = Eigen::Matrix3d::Zero();
    // The normals of the two planes on which normal_tensor restricts to a multiple of the identity.
    std::array<Eigen::Vector3d, 2> section_dirs{Eigen::Vector3d::Zero(), Eigen::Vector3d::Zero()};
    // vertex_tensor_rank_ratio of the four vertex tensors; when they are dependent, normal_tensor
    // and everything made from it is noise: the tetrahedron's patch is made on a subdivision, not
    // traced, and the face curves ignore its orientation.
    double rank_ratio = 1.0;
    bool dependent = false;
    // The steps per edge of the subdivision the tetrahedron pass made its patch on; 0 when traced.
    int divisions = 0;

    // The traced path's patch: its boundary pieces, each piece's points as boundary_verts indices,
    // the de-duplicated boundary vertices (the triangulation appends its own), the singular slots
    // of the mode value 0 (0 and 1 for n+, 2 and 3 for n−), and the triangles over boundary_verts
    // before any chord was split.
    std::vector<TetBoundary> tet_boundaries;
    std::vector<std::vector<int>> mode_boundaries;
    std::vector<BoundaryVertex> boundary_verts;
    std::array<SingularSlot, 4> sing_slots{};
    std::vector<std::array<int, 3>> tet_triangles;

    // Every index into the tracer's vertices that the patch's records hold, for renumbering.
    template <class Visit>
    void for_each_vertex_index(Visit&& visit)
    {
        for (TetBoundary& boundary : tet_boundaries)
            for (BoundaryPoint& p : boundary.points)
                visit(p.vertex);
        for (BoundaryVertex& v : boundary_verts)
            visit(v.vertex);
        for (SingularSlot& slot : sing_slots) {
            visit(slot.vertex);
            visit(slot.next);
            visit(slot.prev);
        }
    }
};

// Four grid directions of a tetrahedron's direction grid.
struct TetQuad {
    std::array<ModeSurfaceVertex, 4> verts;
};

// A mode-surface point whose direction is ±v for a query direction d.
struct SameFramePoint {
    double mode_value = 0.0;
    QuonMath::Vector3 point;
    QuonMath::Vector3 direction;
    QuonMath::Vector3 query_direction;
    bool valid = false;
};
