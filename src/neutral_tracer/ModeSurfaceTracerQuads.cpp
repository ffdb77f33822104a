// The complex-region test of a direction, the direction-grid quads of the tetrahedra, and the
// two surface points that share one eigenframe with a query direction.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <algorithm>

#include <cmath>

bool ModeSurfaceTracer::in_complex_region(int tet, const QuonMath::Vector3& direction) const
{
    // The direction is made unit, or left zero when it cannot be normalised; P projects onto the
    // plane orthogonal to it, so for a unit direction B has that direction in its kernel and its
    // two other eigenvalues are the in-plane ones.
    const Eigen::Vector3d v = unit_or_zero(toEigen(direction));
    const Eigen::Matrix3d P = Eigen::Matrix3d::Identity() - v * v.transpose();
    const Eigen::Matrix3d B = P * tet_infos[tet].normal_tensor * P;
    // Worked numbers: m = 1 gives t = tan(π/6), so 3t² = 1 and the test becomes (μ1 − μ2)² < (μ1 +
    // μ2)², i.e. μ1·μ2 > 0; m = 0 gives t = 0, and the test (μ1 − μ2)² < 0 is never true.
    const double t = std::tan(std::asin(mode_value) / 3.0);
    // With B's eigenvalues μ1, μ2 in the plane: (μ1 − μ2)² < 3t²·(μ1 + μ2)².
    return 2.0 * (B * B).trace() - (1.0 + 3.0 * t * t) * B.trace() * B.trace() < 0.0;
}

// Appends 2A·L quads per tetrahedron: L + 1 rings of 2A grid directions at alpha = 0, π/L, …, π,
// with beta stepping π/A over a full turn. Each quad joins two neighbouring directions on the
// previous ring to the same two on the current ring. Example: A = 2, L = 2 gives 3 rings of 4
// directions and 8 quads.
void ModeSurfaceTracer::sample_tet_quads(int tet, std::vector<TetQuad>& quads) const
{
    const ModeTetInfo& info = tet_infos[tet];
    const Eigen::Vector3d& l = info.normal_eigenvalues;
    const double u = direction_grid_stretch(l);
    const int A = grid_samples_u, L = grid_samples_v;
    const double betaStep = QuonMath::pi / A, alphaStep = QuonMath::pi / L;
    std::vector<ModeSurfaceVertex> previous, ring;
    double alpha = 0.0;
    for (int r = 0; r <= L; ++r, alpha += alphaStep) {
        ring.clear();
        double b = 0.0;
        for (int j = 0; j < 2 * A; ++j, b += betaStep) {
            ModeSurfaceVertex vertex;
            vertex.direction = fromEigen(info.normal_frame * direction_grid_point(u, alpha, b));
            ring.push_back(vertex);
        }
        // When λ0 = λ1 the first and last rings shrink to a pole.
        const bool poles = u == -1.0;
        // The first ring only fills previous; quads start at r = 1.
        for (int j = 0; r >= 1 && j < 2 * A; ++j) {
            // jp wraps 0 to 2A − 1, so the last quad of a ring closes it.
            const int jp = j == 0 ? 2 * A - 1 : j - 1;
            TetQuad quad;
            quad.verts = {previous[j], previous[jp], ring[jp], ring[j]};
            if (poles && r == 1)
                quad.verts[0] = quad.verts[1] = previous[0];
            if (poles && r == L)
                quad.verts[2] = quad.verts[3] = ring[A];
            quads.push_back(quad);
        }
        // previous now holds this ring; the old previous is cleared and refilled as ring next
        // time.
        std::swap(previous, ring);
    }
}

// Every tetrahedron's quads are appended to out, which is not cleared first. Each copy keeps only
// the corner directions, so the other vertex fields keep their defaults. With all false, a quad is
// kept only when none of its four corners lies in the complex region.
std::vector<TetQuad>& ModeSurfaceTracer::collect_tet_quads(std::vector<TetQuad>& out, bool all) const
{
    std::vector<TetQuad> quads;
    for (int t = 0; t < static_cast<int>(tets.size()); ++t)
        sample_tet_quads(t, quads);
    for (const TetQuad& quad : quads) {
        TetQuad copy;
        for (int k = 0; k < 4; ++k)
            copy.verts[k].direction = quad.verts[k].direction;
        // The test takes tetrahedron 0 for every quad.
        if (all || std::none_of(copy.verts.begin(), copy.verts.end(),
                                [this](const ModeSurfaceVertex& v) { return in_complex_region(0, v.direction); }))
            out.push_back(copy);
    }
    return out;
}

// Appends nothing and returns false when there is no frame. Otherwise it appends two records, for
// ±v, and returns true even where eval_param_point marked a record invalid.
bool solve_same_frame_points(std::vector<SameFramePoint>& out, const QuonMath::Vector3& query,
                             const ModeSurfaceTracer& tracer, double m)
{
    if (tracer.tet_infos.empty())
        return false;
    const Eigen::Matrix3d& N = tracer.tet_infos[0].normal_tensor;
    const Eigen::Vector3d d = toEigen(query);
    const PlaneRestriction plane = plane_restriction(d, N);
    const Eigen::Matrix2d& M = plane.M;
    // A negative value, such as one from rounding, is passed to the quadratic solve as 0.
    const double disc = std::max(M(0, 1) * M(0, 1) - M(0, 0) * M(1, 1), 0.0);
    const QuonMath::QuadraticRoots roots = QuonMath::solve_quadratic(M(0, 0), M(0, 1), M(1, 1), disc);
    const Eigen::Vector3d P = roots.roots(0, 0) * plane.u + roots.roots(1, 0) * plane.w;
    const Eigen::Vector3d v = unit_or_zero(d.cross(P));
    // A zero query direction, or an in-plane direction of zero length, leaves no frame.
    if (v.squaredNorm() == 0.0 || !v.allFinite())
        return false;
    const Eigen::Matrix2d S = rotation2(mode_angle(m)) * plane_restriction(v, N).M;
    // A negative trace² − 4·det means the 2×2 matrix S has no real eigenvalues.
    if (S.trace() * S.trace() - 4.0 * S.determinant() < 0.0)
        return false;
    for (double sign : {1.0, -1.0}) {
        SameFramePoint record;
        record.mode_value = m;
        record.direction = fromEigen(sign * v);
        record.query_direction = query;
        record.valid = tracer.eval_param_point(0, record.direction, m, record.point);
        out.push_back(record);
    }
    return true;
}
