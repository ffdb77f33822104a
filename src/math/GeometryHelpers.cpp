/*
 * Free helpers with no shared state. The distance queries pick the vertex, edge or face region a
 * point falls in. A degenerate triangle falls back to closestPointOnSegment on each edge.
 * angleDifference builds on reduceAngle, and solve_quadratic returns each root as a numerator and
 * a denominator, so no division by a tiny value is ever made.
 */
#include "math/GeometryHelpers.h"

#include "math/Constants.h"

#include <cmath>
#include <utility>

namespace QuonMath {

namespace {
using QuonMath::pi;
using QuonMath::twoPi;
// Below this |det| the ray counts as parallel to the triangle's plane.
constexpr double parallelTolerance = 1e-13;
// Within this of ±1 the cosine of two unit directions counts as exactly parallel.
constexpr double parallelCosineTolerance = 1e-13;
} // namespace

double reduceAngle(double a)
{
    // fmod rather than repeated subtraction, which never ends for huge angles.
    a = std::fmod(a, twoPi);
    // fmod keeps the sign of a, so a negative remainder is shifted up: −0.5 gives 2π − 0.5.
    return a < 0.0 ? a + twoPi : a;
}

bool intersectRayTriangle(const Vector3& V0, const Vector3& V1, const Vector3& V2, Vector3 O, Vector3 D,
                          double& u, double& v, double& t)
{
    const Vector3 e1 = V1 - V0;
    const Vector3 e2 = V2 - V0;
    const Vector3 P = Vector3::cross(D, e2);
    const double det = Vector3::dot(e1, P);
    // det is the triple product e1 · (D × e2). Near zero, D lies in the triangle's plane and 1/det
    // would blow up.
    if (det > -parallelTolerance && det < parallelTolerance)
        return false;
    const double inv = 1.0 / det;
    const Vector3 T = O - V0;
    u = inv * Vector3::dot(T, P);
    if (u < 0.0 || u > 1.0)
        return false;
    const Vector3 Q = Vector3::cross(T, e1);
    v = inv * Vector3::dot(D, Q);
    if (v < 0.0 || u + v > 1.0)
        return false;
    t = inv * Vector3::dot(e2, Q);
    return true;
}

double closestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p, Vector3& q)
{
    const Vector3 w = p - a;
    Vector3 d = b - a;
    const double L = d.length();
    d.normalize();
    // s is p's distance along the segment. Below 0 or above L the nearest point is an endpoint,
    // and between them it is the foot of the perpendicular.
    const double s = Vector3::dot(w, d);
    if (s < 0.0)
        q = a;
    else if (s > L)
        q = b;
    else
        q = a + d * s;
    return (p - q).length();
}

Vector3 closestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Vector3::dot(ab, ap), d2 = Vector3::dot(ac, ap);
    // Each region test holds only once the regions tested before it are ruled out, so the order of
    // the returns matters.
    if (d1 <= 0.0 && d2 <= 0.0)
        return a;
    const Vector3 bp = p - b;
    const double d3 = Vector3::dot(ab, bp), d4 = Vector3::dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    // vc ≤ 0 puts p outside edge ab, on the side away from c. d1 ≥ 0 ≥ d3 then puts its foot
    // within the edge.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
        return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const double d5 = Vector3::dot(ab, cp), d6 = Vector3::dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double area = va + vb + vc;
    if (!(area > 0.0)) {
        // A degenerate triangle: the nearest point of its edges.
        Vector3 best, q;
        double nearest = closestPointOnSegment(a, b, p, best);
        for (const auto& [from, to] : {std::pair(b, c), std::pair(c, a)})
            if (closestPointOnSegment(from, to, p, q) < nearest) {
                nearest = (p - q).length();
                best = q;
            }
        return best;
    }
    // Inside the face region: the projection onto the plane.
    const double denominator = 1.0 / area;
    // va, vb and vc over their sum are the barycentric weights of a, b and c.
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

double angleDifference(double a, double b)
{
    double d = reduceAngle(a) - reduceAngle(b);
    // Both reduced angles lie in [0, 2π), so one wrap is enough: a = 0.1 and b = 2π − 0.1 give 0.2
    // − 2π, then 0.2.
    if (d > pi)
        d -= twoPi;
    if (d < -pi)
        d += twoPi;
    return d;
}

double angleBetween(Vector3 u, Vector3 v)
{
    u.normalize();
    v.normalize();
    const double d = Vector3::dot(u, v);
    if (std::fabs(d - 1.0) < parallelCosineTolerance)
        return 0.0;
    if (std::fabs(d + 1.0) < parallelCosineTolerance)
        return pi;
    // The sine from v's component off u keeps the angle accurate where acos is not.
    Vector3 offAxis = Vector3::cross(u, Vector3::cross(u, v));
    // For unit u, u × (u × v) = d·u − v, which is v's part off u with its sign flipped. fabs
    // undoes the flip, so atan2 gets |sin| and cos.
    offAxis.normalize();
    return std::atan2(std::fabs(Vector3::dot(v, offAxis)), d);
}

Matrix33 baryBlendMatrix33(const Vector3& weights, const Matrix33& T1, const Matrix33& T2, const Matrix33& T3,
                           const Matrix33& T4)
{
    const double rest = 1.0 - weights.x - weights.y - weights.z;
    return T1 * weights.x + T2 * weights.y + T3 * weights.z + T4 * rest;
}

QuadraticRoots solve_quadratic(double A, double B, double C, double D)
{
    QuadraticRoots result;
    if (D < 0.0)
        return result;
    const double g = std::copysign(std::sqrt(D), B);
    // Here B is negligible beside g. The roots are ±√D/A, or C/∓√D when |C| > |A|. For example, A
    // = 1, B = 0, C = −4, D = 4 gives 2 and −2.
    if (B + g == g) {
        if (std::fabs(A) >= std::fabs(C))
            result.roots << -g, g, A, A;
        else
            result.roots << C, C, -g, g;
    } else {
        const double q = -(B + g);
        // The comma initializer fills row by row, so the columns are (q, A) and (C, q), giving the
        // roots q/A and C/q. For example, A = 1, B = −3, C = 8, D = 1 gives g = −1, q = 4, and
        // roots 4 and 2.
        result.roots << q, C, A, q;
    }
    result.count = 2;
    return result;
}

Vector3 mapToUnitBall(const Vector3& p)
{
    // A point at distance r lands at r/(1 + √(1 + r²)), which is 0 at r = 0 and about 0.414 at r =
    // 1.
    return p / (1.0 + std::sqrt(1.0 + p.lengthSquared()));
}

} // namespace QuonMath
