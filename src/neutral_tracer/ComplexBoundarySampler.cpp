// The ends of a tetrahedron's complex-boundary arc in the first octant, and the points and edge
// crossings of its level conics.
#include "neutral_tracer/ComplexBoundarySampler.h"

#include "math/Constants.h"
#include "math/GeometryHelpers.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Eigenvalue gaps below this share of ‖N‖ are within the eigen-solver's rounding of zero.
constexpr double coincidingEigenvalues = 1e-12;

// The roots t of the level conic (with h = L/2) on the octant edge from the corner of eigenvalue p
// (t = 0) to that of eigenvalue q (t = 1): A·t² + 2B·t + C = 0. clamp passes max(0, B² − AC) so that
// two roots always come back; none when the discriminant is negative otherwise.
std::vector<double> edge_roots(double h, double p, double q, double S, bool clamp)
{
    const double A = h * (q - p) * (q - p), B = h * p * (q - p) + p * p - q * q, C = S - 2.0 * p * p + h * p * p;
    const double D = B * B - A * C;
    const QuonMath::QuadraticRoots roots = QuonMath::solve_quadratic(A, B, C, clamp ? std::max(0.0, D) : D);
    std::vector<double> t;
    for (int i = 0; i < roots.count; ++i)
        t.push_back(roots.roots(0, i) / roots.roots(1, i));
    return t;
}

bool on_edge(double t)
{
    return t >= 0.0 && 1.0 - t >= 0.0;
}

} // namespace

void require_distinct_normal_eigenvalues(const ModeTetInfo& info)
{
    const Eigen::Vector3d& l = info.normal_eigenvalues;
    if (!(std::min(std::abs(l(1) - l(0)), std::abs(l(2) - l(1))) > coincidingEigenvalues * l.norm()))
        throw std::logic_error("sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide");
}

std::vector<double> crowded_alphas(double alpha0, double alpha1, int n)
{
    std::vector<double> alphas;
    alphas.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double s = std::sin(i * QuonMath::halfPi / n);
        alphas.push_back((1.0 - s * s) * alpha0 + s * s * alpha1);
    }
    return alphas;
}

ComplexBoundarySampler::ComplexBoundarySampler(const ModeSurfaceTracer& tracer_, const ModeTetInfo& info_)
    : tracer(tracer_), info(info_)
{
    require_distinct_normal_eigenvalues(info);
    a = info.normal_eigenvalues(0);
    b = info.normal_eigenvalues(1);
    c = info.normal_eigenvalues(2);
    a2 = a * a;
    b2 = b * b;
    c2 = c * c;
    S = a2 + b2 + c2;
    k = std::cos(tracer.beta) * std::cos(tracer.beta);
    const double h = k / 2.0;

    // Edge Y = 0, points (1 − t, 0, t).
    std::vector<double> t = edge_roots(h, a, c, S, true);
    if (t[1] < t[0])
        std::swap(t[0], t[1]);
    bool hasStart = false, hasEnd = false;
    Eigen::Vector3d start, end;
    if (on_edge(t[0])) {
        start = {1.0 - t[0], 0.0, t[0]};
        hasStart = true;
    }
    if (on_edge(t[1])) {
        if (hasStart) {
            end = {1.0 - t[1], 0.0, t[1]};
            hasEnd = true;
        } else {
            start = {1.0 - t[1], 0.0, t[1]};
            hasStart = true;
            ends_on_first_edge = false;
        }
    }
    if (!hasStart)
        throw std::logic_error("sampling complex boundary goes wrong, start vertex is not decided");
    if (!hasEnd)
        ends_on_first_edge = false;
    // Edge X = 0, points (0, 1 − t, t): a root there is the end, replacing one found before.
    for (double r : edge_roots(h, b, c, S, false))
        if (on_edge(r)) {
            end = {0.0, 1.0 - r, r};
            hasEnd = true;
        }
    if (!hasEnd)
        throw std::logic_error("sampling complex boundary goes wrong, end vertex is not decided");

    const Eigen::Vector3d abc(a, b, c);
    alpha_start = abc.dot(start);
    alpha_end = abc.dot(end);
    if (alpha_start > alpha_end)
        throw std::logic_error("wrong start alpha and end alpha");

    edge_system << a - b, c - b, a2 - b2, c2 - b2;
    const double det = (a - b) * (c2 - b2) - (c - b) * (a2 - b2);
    edge_system_inverse << c2 - b2, -(c - b), -(a2 - b2), a - b;
    edge_system_inverse /= det;
}

Eigen::Vector3d ComplexBoundarySampler::point_at(double alpha) const
{
    return level_point_at(alpha, k);
}

Eigen::Vector3d ComplexBoundarySampler::level_point_at(double alpha, double L) const
{
    const Eigen::Vector2d XZ = edge_system_inverse * Eigen::Vector2d(alpha - b, L / 4.0 * alpha * alpha + S / 2.0 - b2);
    const double X = std::max(0.0, XZ(0)), Z = std::max(0.0, XZ(1));
    const double Y = std::max(0.0, 1.0 - X - Z);
    return {std::sqrt(X), std::sqrt(Y), std::sqrt(Z)};
}

std::vector<double> ComplexBoundarySampler::level_alphas(double L) const
{
    const double h = L / 2.0;
    std::vector<double> alphas;
    // Edge Y = 0 from (1, 0, 0), ascending roots.
    std::vector<double> t = edge_roots(h, a, c, S, false);
    if (t.size() == 2 && t[1] < t[0])
        std::swap(t[0], t[1]);
    for (double r : t)
        if (on_edge(r))
            alphas.push_back(a * (1.0 - r) + c * r);
    // Edge X = 0 from (0, 1, 0) and edge Z = 0 from (0, 1, 0) towards (1, 0, 0), in the solver's order.
    for (double r : edge_roots(h, b, c, S, false))
        if (on_edge(r))
            alphas.push_back(b * (1.0 - r) + c * r);
    for (double r : edge_roots(h, b, a, S, false))
        if (on_edge(r))
            alphas.push_back(a * r + b * (1.0 - r));
    return alphas;
}

Eigen::Vector3d ComplexBoundarySampler::octant_point_at(double theta, bool second_sheet) const
{
    const double period = ends_on_first_edge ? QuonMath::pi : QuonMath::twoPi;
    theta -= std::floor(theta / period) * period;
    const double s = std::sin(theta), c = std::cos(theta);
    Eigen::Vector3d p = point_at(s * s * alpha_start + c * c * alpha_end);
    if (ends_on_first_edge && second_sheet)
        theta += QuonMath::pi;
    if (theta < QuonMath::pi / 2.0 || theta >= 1.5 * QuonMath::pi)
        p.y() = -p.y();
    if (theta >= QuonMath::pi)
        p.x() = -p.x();
    return p;
}

Eigen::Vector3d ComplexBoundarySampler::direction_at(double theta, bool second_sheet) const
{
    return info.normal_frame * octant_point_at(theta, second_sheet);
}

std::pair<double, bool> ComplexBoundarySampler::angle_of(double x, double y, double z) const
{
    const double q = std::min(std::max(a * x * x + b * y * y + c * z * z, alpha_start), alpha_end);
    const double phi = std::asin(std::sqrt((alpha_end - q) / (alpha_end - alpha_start)));
    if (x >= 0.0)
        return {y < 0.0 ? phi : QuonMath::pi - phi, false};
    if (!ends_on_first_edge)
        return {y >= 0.0 ? phi + QuonMath::pi : QuonMath::twoPi - phi, false};
    return {y >= 0.0 ? phi : QuonMath::pi - phi, true};
}
