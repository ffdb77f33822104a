// Edge crossings: the cheap pre-test on the mode range along an edge, and the exact crossings of a
// segment as the real roots of a generalized eigenvalue problem.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/DenseSolvers.h"
#include "math/GeometryHelpers.h"
#include "math/RootFinders.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

// A leading cubic coefficient this small against the others is rounding noise: its root lies at
// infinity (the first basis tensor itself) and the rest solve a quadratic.
constexpr double negligibleLeadingCoefficient = 1e-10;
// A crossing whose recomputed mode is further off than this is reported.
constexpr double modeTolerance = 1e-9;

struct ModeRange {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    // A mode that is not a number leaves the range as it is.
    void extend_range(double v)
    {
        if (lo > v)
            lo = v;
        if (v > hi)
            hi = v;
    }
    bool range_contains(double v) const { return lo <= v && v <= hi; }
};

// Directions (cos θ, sin θ), up to scale, at which det(cos θ·T0 + sin θ·T1) is stationary.
std::vector<Eigen::Vector2d> stationary_directions(const Eigen::Matrix3d& T0, const Eigen::Matrix3d& T1)
{
    const double d0 = T0.determinant(), d1 = T1.determinant();
    const double g0 = adjugate(T0).cwiseProduct(T1).sum(), g1 = adjugate(T1).cwiseProduct(T0).sum();
    // g0·y³ + c2·y² + c1·y + c0 = 0 with y = cos θ / sin θ.
    const double c2 = 2.0 * g1 - 3.0 * d0, c1 = 3.0 * d1 - 2.0 * g0, c0 = -g1;
    std::vector<Eigen::Vector2d> directions;
    if (std::abs(g0) > negligibleLeadingCoefficient * std::max({std::abs(c2), std::abs(c1), std::abs(c0)})) {
        double y[3];
        const int n = QuonMath::solveMonicCubic(c2 / g0, c1 / g0, c0 / g0, y[0], y[1], y[2]);
        for (int i = 0; i < n; ++i)
            directions.emplace_back(y[i], 1.0);
        return directions;
    }
    directions.emplace_back(1.0, 0.0);
    const double disc = c1 * c1 / 4.0 - c2 * c0;
    const QuonMath::QuadraticRoots roots = QuonMath::solve_quadratic(c2, c1 / 2.0, c0, disc);
    for (int i = 0; i < roots.count; ++i)
        directions.emplace_back(roots.roots.col(i));
    return directions;
}

} // namespace

ModePencil mode_pencil(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, double x)
{
    const Eigen::Vector3d lambda = unit_mode_eigenvalues(x);
    if (lambda(1) == 0.0)
        throw std::logic_error("lamda2 != 0");
    const double q = lambda(0) / lambda(1);
    const double k = 1.0 / (q * q + q + 1.0);
    // (k/2)·⟨T, T⟩ is the square of the middle eigenvalue of a tensor T of mode ±x.
    const double G00 = k / 2.0 * A.cwiseProduct(A).sum(), G11 = k / 2.0 * B.cwiseProduct(B).sum(),
                 G01 = k / 2.0 * A.cwiseProduct(B).sum();
    const double L00 = std::sqrt(G00), L10 = G01 / L00, L11 = std::sqrt(G11 - G01 * G01 / G00);
    if (std::isnan(L10) || std::isnan(L11))
        throw std::logic_error("wrong coefficients for edge intersections");

    // det(M − λ·N) = det(T² − (k/2)·⟨T, T⟩·I) for T = A − λ·B.
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    ModePencil pencil;
    ModePencil::Matrix6d& M = pencil.M;
    ModePencil::Matrix6d& N = pencil.N;
    M.setZero();
    M.topLeftCorner<3, 3>() = A + L00 * I;
    M.bottomRightCorner<3, 3>() = A - L00 * I;
    N.topLeftCorner<3, 3>() = B + L10 * I;
    N.topRightCorner<3, 3>() = L11 * I;
    N.bottomLeftCorner<3, 3>() = L11 * I;
    N.bottomRightCorner<3, 3>() = B - L10 * I;
    return pencil;
}

bool ModeSurfaceTracer::edge_brackets_mode(int a, int b) const
{
    const double x = mode_value;
    ModeRange range;
    range.extend_range(vertex_invariants[a].mode);
    range.extend_range(vertex_invariants[b].mode);
    if (range.range_contains(x))
        return true;

    Eigen::Matrix<double, 5, 2> plane;
    plane.col(0) = QuonMath::tensor5_to_orthonormal(vertices[a].coeffs);
    plane.col(1) = QuonMath::tensor5_to_orthonormal(vertices[b].coeffs);
    const QuonMath::ColPivQR<5, 2> qr = QuonMath::colPivQR(plane);
    const Eigen::Matrix<double, 5, 2> Q = QuonMath::thinHouseholderQ(qr);
    const Eigen::Matrix3d T0 = QuonMath::tensor5_to_matrix(QuonMath::orthonormal_to_tensor5(Q.col(0)));
    const Eigen::Matrix3d T1 = QuonMath::tensor5_to_matrix(QuonMath::orthonormal_to_tensor5(Q.col(1)));
    const Eigen::Matrix2d R = qr.packed.topLeftCorner<2, 2>().triangularView<Eigen::Upper>();
    for (const Eigen::Vector2d& root : stationary_directions(T0, T1)) {
        Eigen::Vector2d cs = root.normalized();
        // Weights of the ends whose blend is cs in the plane's basis.
        const Eigen::Vector2d z = R.triangularView<Eigen::Upper>().solve(cs);
        Eigen::Vector2d w = qr.permutation * z;
        if (w(0) < 0.0) {
            w = -w;
            cs = -cs;
        }
        if (!(w(1) >= 0.0) || !(w(0) >= 0.0))
            continue; // outside the edge, or the ends are parallel
        range.extend_range(mode_of_tensor(cs(0) * T0 + cs(1) * T1));
        if (range.range_contains(x))
            return true;
    }
    return false;
}

void ModeSurfaceTracer::intersect_edge(int e, std::vector<ModeSurfaceVertex>& buffer)
{
    auto& [key, info] = edge_infos[e];
    if (!edge_brackets_mode(key.first, key.second))
        return;
    intersect_segment(get_edge_points(key.first, key.second), get_edge_coeffs(key.first, key.second), info, buffer,
                      ModeSurfaceVertex::EdgeCrossing, key);
}

void ModeSurfaceTracer::intersect_segment(const Eigen::Matrix<double, 2, 3>& points,
                                          const Eigen::Matrix<double, 2, 5>& coeffs, ModeEdgeInfo& target,
                                          std::vector<ModeSurfaceVertex>& buffer, int kind,
                                          std::pair<int, int> source) const
{
    const Eigen::Matrix3d A = QuonMath::tensor5_to_matrix(coeffs.row(0).transpose());
    const Eigen::Matrix3d B = QuonMath::tensor5_to_matrix(coeffs.row(1).transpose());
    const double x = mode_value;

    // w = (β, −Re α) blends the ends into the tensor of a real eigenvalue α/β, kept when it lies on
    // the segment; a singular pencil (α = β = 0) gives no blend.
    auto segmentWeights = [](std::complex<double> alpha, double beta, Eigen::Vector2d& w) {
        if (alpha.imag() != 0.0)
            return false;
        w = Eigen::Vector2d(beta, -alpha.real());
        if (w(0) < 0.0)
            w = -w;
        if (!(w(1) >= 0.0) || w(0) + w(1) == 0.0)
            return false;
        w = normalize_weights2(w(0), w(1));
        return true;
    };
    auto addVertex = [&](const Eigen::Vector2d& w, const Eigen::Vector3d& direction) {
        if (target.num_hits == ModeEdgeInfo::maxHits)
            throw std::logic_error("more than six crossings on one segment");
        const int index = static_cast<int>(record_vertex_count() + buffer.size());
        ModeSurfaceVertex vertex;
        vertex.position = fromEigen((w(0) * points.row(0) + w(1) * points.row(1)).transpose());
        vertex.direction = fromEigen(unit_or_zero(direction));
        vertex.kind = kind;
        vertex.source_a = source.first;
        vertex.source_b = source.second;
        buffer.push_back(vertex);
        target.hits[target.num_hits++] = ModeEdgeHit{index, w};
    };

    if (x == 0.0) {
        // The blends with a zero eigenvalue; the eigenvector is the null direction.
        const QuonMath::GeneralizedEigenResult<3> solver = QuonMath::generalizedEigen<3>(A, B, true);
        try {
            for (int i = 0; i < 3; ++i) {
                Eigen::Vector2d w;
                if (segmentWeights(solver.alphas(i), solver.betas(i), w))
                    addVertex(w, solver.eigenvectors.col(i).real());
            }
        } catch (const std::exception& error) {
            std::printf("[Error] edge intersection mode 0 finding fails%s\n", error.what());
        }
        return;
    }

    const ModePencil pencil = mode_pencil(A, B, x);
    const QuonMath::GeneralizedEigenResult<6> solver = QuonMath::generalizedEigen<6>(pencil.M, pencil.N, true);
    for (int i = 0; i < 6; ++i) {
        Eigen::Vector2d w;
        if (!segmentWeights(solver.alphas(i), solver.betas(i), w))
            continue;
        const Eigen::Matrix3d T = w(0) * A + w(1) * B;
        const double d = T.determinant();
        const double m = mode_of_tensor(T);
        if (!(std::abs(std::abs(m) - std::abs(x)) < modeTolerance))
            std::fprintf(stderr, "[Error] edge %d, %d sol %d too big error with calculated mode value\n", source.first,
                         source.second, i);
        // Keeps mode x, drops the blends of mode −x.
        if ((x > 0.0) != (d > 0.0))
            continue;
        addVertex(w, solver.eigenvectors.col(i).head<3>().real());
    }
}
