#pragma once
// The first-octant arcs of the level conics of a tetrahedron's normal tensor on the sphere of
// directions: the complex boundary (the level cos²β, where the two sheets of the mode surface meet)
// and the other levels, whose curves are the level sets of the mode surface.

#include "neutral_tracer/ModeSurfaceRecords.h"

#include <Eigen/Core>

#include <utility>
#include <vector>

class ModeSurfaceTracer;

// In the frame of the normal tensor's eigenvectors (eigenvalues a ≤ b ≤ c) a direction (x, y, z) has
// squares X + Y + Z = 1; the level conic of L is a²X + b²Y + c²Z = (L/4)·α² + S/2 with α = aX + bY + cZ
// and S = a² + b² + c². Made per tetrahedron and per use; it refers to the tracer and the record.
class ComplexBoundarySampler {
public:
    // Throws std::logic_error when the eigenvalues of the normal tensor coincide (the edge system is
    // then singular) or when the ends of the complex-boundary arc cannot be decided.
    ComplexBoundarySampler(const ModeSurfaceTracer& tracer, const ModeTetInfo& info);

    const ModeSurfaceTracer& tracer;
    const ModeTetInfo& info;
    // α at the two ends of the first-octant arc of the complex boundary, alpha_start ≤ alpha_end.
    double alpha_start = 0.0;
    double alpha_end = 0.0;
    // Both roots of the conic on the edge Y = 0 lie on that edge.
    bool ends_on_first_edge = true;
    // (X, Z) ↦ (α − b, a²X + b²Y + c²Z − b²) on the plane X + Y + Z = 1, and its inverse.
    Eigen::Matrix2d edge_system;
    Eigen::Matrix2d edge_system_inverse;
    double a, b, c;
    double a2, b2, c2;
    double S;
    double k; // cos²β

    // The first-octant point (x, y, z) of the complex boundary at α.
    Eigen::Vector3d point_at(double alpha) const;
    // The α values where the level conic of L meets the edges Y = 0, X = 0 and Z = 0, in edge order.
    std::vector<double> level_alphas(double L) const;
    // The first-octant point of the level conic of L at α.
    Eigen::Vector3d level_point_at(double alpha, double L) const;

    // The complex boundary as one closed curve per sheet, by an angle θ of period π (two sheets)
    // or 2π: the local unit vector at θ, the same in the world frame, and the angle (with the
    // sheet) of a local direction, which inverts octant_point_at up to the period.
    Eigen::Vector3d octant_point_at(double theta, bool second_sheet) const;
    Eigen::Vector3d direction_at(double theta, bool second_sheet) const;
    std::pair<double, bool> angle_of(double x, double y, double z) const;
};

// The sampler's failure for a tetrahedron whose normal tensor has coinciding eigenvalues; nothing
// for distinct ones.
void require_distinct_normal_eigenvalues(const ModeTetInfo& info);

// n + 1 values from alpha0 to alpha1, crowded towards both ends: α at sin²(i·(π/2)/n).
std::vector<double> crowded_alphas(double alpha0, double alpha1, int n);
