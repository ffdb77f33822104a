/*
 * Builds world-space rays from viewport pixels through the inverse of projection × model-view and
 * intersects them with triangles, spheres, capsules and segments. pixelToRay reads unproject and
 * width and height, so setMatrices and the viewport size must be current before any pick. The
 * picks defined here go through unitRay, so their t values are distances along a unit direction.
 * One nearest-triangle template serves both triangle meshes and tetrahedral faces. crossSphere
 * gives the sphere roots for the sphere pick and for the capsule's caps.
 */
#include "OpenGL/RayPicker.h"

#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetVert.h"
#include "ShapeObjects/TriMesh.h"
#include "math/GeometryHelpers.h"

#include <Eigen/LU>

#include <cmath>
#include <limits>
#include <type_traits>

using QuonMath::Vector3;

namespace {

// Below this the ray counts as parallel to an axis or segment, and a numerator as 0.
constexpr double parallelTolerance = 1e-13;

// Parameters where the ray O + t·d meets a sphere: near and far roots, or the tangent
// parameter in both when the discriminant is not positive (then `met` is false).
struct SphereCrossing {
    bool met;
    double near;
    double far;
};

SphereCrossing crossSphere(const Vector3& O, const Vector3& d, const Vector3& centre, double r)
{
    const Vector3 w = O - centre;
    const double A = Vector3::dot(d, d), B = Vector3::dot(w, d), C = w.lengthSquared() - r * r;
    const double disc = B * B - A * C;
    // A tangent or missing ray reports its parameter of closest approach, −B/A, in both fields.
    if (disc <= 0.0)
        return {false, -B / A, -B / A};
    const double root = std::sqrt(disc);
    // For example, O at the origin, d = (1, 0, 0), centre (5, 0, 0), r = 1: A = 1, B = −5, C = 24,
    // disc = 1, roots 4 and 6.
    return {true, (-B - root) / A, (-B + root) / A};
}

// Nearest triangle in front of the eye among candidates whose corners corner(c, k) gives.
template <class Candidates, class Corner>
auto nearestTriangle(const Candidates& candidates, Corner corner, const Vector3& O, const Vector3& D, double& t,
                     Vector3* barycentric)
{
    // best takes the candidates' pointer type, so the same code returns a Triangle* or a TetFace*.
    std::decay_t<decltype(*candidates.begin())> best = nullptr;
    t = RayPicker::noTriangleHit;
    for (auto* c : candidates) {
        double u, v, hit;
        if (!QuonMath::intersectRayTriangle(corner(c, 0), corner(c, 1), corner(c, 2), O, D, u, v, hit))
            continue;
        // Only strictly nearer hits replace best, so of equal distances the first candidate stays,
        // and barycentric always belongs to best.
        if (hit > 0.0 && hit < t) {
            t = hit;
            best = c;
            if (barycentric)
                *barycentric = Vector3(1.0 - u - v, u, v);
        }
    }
    return best;
}

} // namespace

void RayPicker::setMatrices(const double modelView[16], const double projection[16])
{
    // GL keeps element (r, c) at index 4c + r: column-major.
    const Eigen::Map<const Eigen::Matrix4d> M(modelView), P(projection);
    // Eigen::Matrix4d is column-major by default, so the maps read the GL arrays without
    // transposing; the product is stored in the row-major unproject.
    unproject = (P * M).inverse();
}

void RayPicker::pixelToRay(double x, double y, Vector3& origin, Vector3& direction) const
{
    // Pixel to normalised device coordinates with no y flip, so y counts from the viewport's
    // bottom.
    const double xn = 2.0 * x / width - 1.0, yn = 2.0 * y / height - 1.0;
    const Eigen::Vector4d h = unproject * Eigen::Vector4d(xn, yn, -1.0, 1.0);
    // The unprojected point at NDC depth −1 (the near plane), after the perspective divide.
    origin = Vector3(h.x(), h.y(), h.z()) / h.w();
    // The derivative of the unprojected point with respect to depth, at the near plane.
    const Eigen::Vector4d g = unproject.col(2);
    // Each unit of NDC depth adds column 2 to h, so by the quotient rule d/dz (h.xyz / h.w) =
    // (g.xyz − origin·g.w) / h.w, pointing towards increasing depth.
    direction = (Vector3(g.x(), g.y(), g.z()) - origin * g.w()) / h.w();
}

void RayPicker::unitRay(double x, double y, Vector3& origin, Vector3& direction) const
{
    pixelToRay(x, y, origin, direction);
    // Normalising makes every t below a distance along the ray.
    direction.normalize();
}

Triangle* RayPicker::pickTriangle(double x, double y, double& t, Vector3* barycentric) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    return nearestTriangle(
        mesh->triangles, [](const Triangle* tri, int k) { return tri->vertices[k]->position; }, O, D, t,
        barycentric);
}

bool RayPicker::hitTriangle(double x, double y, const Vector3& p0, const Vector3& p1, const Vector3& p2, double& t,
                            Vector3* barycentric) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    return hitTriangle(O, D, p0, p1, p2, t, barycentric);
}

bool RayPicker::hitTriangle(const Vector3& origin, const Vector3& direction, const Vector3& p0, const Vector3& p1,
                            const Vector3& p2, double& t, Vector3* barycentric)
{
    double u, v, hit;
    // Hits at or behind the origin count as misses, and then t and barycentric stay untouched.
    if (!QuonMath::intersectRayTriangle(p0, p1, p2, origin, direction, u, v, hit) || hit <= 0.0)
        return false;
    t = hit;
    if (barycentric)
        *barycentric = Vector3(1.0 - u - v, u, v);
    return true;
}

TetFace* RayPicker::pickTetFace(double x, double y, const TetMesh& tetMesh, double& t, Vector3* barycentric) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    return nearestTriangle(
        tetMesh.visibleFaces, [](const TetFace* f, int k) { return f->vertices[k]->position; }, O, D, t,
        barycentric);
}

bool RayPicker::pickSphere(double x, double y, double& t, Vector3& point, double cx, double cy, double cz,
                           double radius) const
{
    Vector3 O, D;
    unitRay(x, y, O, D);
    if (!nearestSphereHit(O, D, Vector3(cx, cy, cz), radius, t)) {
        // On a miss, infinity loses any comparison with a real hit's t.
        t = std::numeric_limits<double>::infinity();
        return false;
    }
    point = O + D * t;
    return true;
}

bool nearestSphereHit(const Vector3& O, const Vector3& d, const Vector3& centre, double radius, double& t)
{
    const SphereCrossing crossing = crossSphere(O, d, centre, radius);
    if (!crossing.met || crossing.far <= 0.0)
        return false;
    // When the origin lies inside the sphere, near is not positive and the exit point far is
    // taken.
    t = crossing.near > 0.0 ? crossing.near : crossing.far;
    return true;
}

bool rayCapsuleIntersect(const Vector3& C, const Vector3& a, double L, double r, const Vector3& O, const Vector3& d,
                         double& entry, double& exit)
{
    const double h = L / 2.0;
    const Vector3 w = O - C;
    const double dd = Vector3::dot(d, d), ad = Vector3::dot(a, d), wd = Vector3::dot(w, d);
    const double ww = w.lengthSquared(), aw = Vector3::dot(a, w);
    // With unit d and a, q is the squared sine of the angle between the ray and the axis; near
    // zero the ray runs along the axis and only the caps can be met.
    const double q = dd - ad * ad;
    // The cap sphere at the end of the axis on the side of the sign.
    const auto cap = [&](double side) { return crossSphere(O, d, C + a * (side > 0.0 ? h : -h), r); };

    if (std::abs(q) < parallelTolerance) {
        // first is the cap the ray reaches first: the −a end when d points along +a.
        const SphereCrossing first = cap(ad > 0.0 ? -1.0 : 1.0), second = cap(ad > 0.0 ? 1.0 : -1.0);
        if (!first.met || !second.met)
            return false;
        entry = first.near;
        exit = second.far;
        return true;
    }
    const double k = wd - aw * ad;
    // The infinite cylinder gives q·t² + 2k·t + (ww − aw² − r²) = 0 from |w + t·d|² − (a·(w +
    // t·d))² = r²; a negative discriminant misses it.
    const double disc = k * k - (ww - aw * aw - r * r) * q;
    if (disc < 0.0)
        return false;
    double t0 = (-k - std::sqrt(disc)) / q, t1 = (std::sqrt(disc) - k) / q;
    // z0 and z1 are the axial positions of the two cylinder crossings; past ±h they lie beyond the
    // flat ends, and the caps decide instead.
    const double z0 = t0 * ad + aw, z1 = t1 * ad + aw;
    if (std::abs(z0) > h) {
        const SphereCrossing near = cap(z0);
        if (!near.met)
            return false;
        t0 = near.near;
        if (std::abs(z1) > h)
            t1 = z0 * z1 > 0.0 ? near.far : cap(-z0).far;
    } else if (std::abs(z1) > h) {
        t1 = cap(z1).far;
    }
    entry = t0;
    exit = t1;
    return true;
}

double raySegmentDistance(const Vector3& O, const Vector3& u, const Vector3& P0, const Vector3& P1, double& s, double& t)
{
    const Vector3 v = P1 - P0, w0 = O - P0;
    const double a = Vector3::dot(u, u), b = Vector3::dot(u, v), c = Vector3::dot(v, v);
    const double d = Vector3::dot(u, w0), e = Vector3::dot(v, w0);
    // D = ac − b² is the determinant of the 2 × 2 system for the unclamped closest points; s is
    // then clamped to s ≥ 0 and t to [0, 1], and each clamp recomputes the other parameter.
    const double D = a * c - b * b;
    double sN, sD = D, tN, tD = D;
    // For a nearly parallel ray, s is fixed at 0 and t becomes the projection of the origin onto
    // the segment, e/c.
    if (D < parallelTolerance) {
        sN = 0.0;
        sD = 1.0;
        tN = e;
        tD = c;
    } else {
        sN = b * e - c * d;
        tN = a * e - b * d;
        // The closest point lies behind the ray's origin.
        if (sN < 0.0) {
            sN = 0.0;
            tN = e;
            tD = c;
        }
    }
    // Once t is clamped to an end, s becomes the projection of that end onto the ray, −d/a for P0
    // or (b − d)/a for P1, kept non-negative.
    if (tN < 0.0) {
        tN = 0.0;
        sN = std::max(-d, 0.0);
        sD = a;
    } else if (tN > tD) {
        tN = tD;
        sN = std::max(b - d, 0.0);
        sD = a;
    }
    // Numerators below the tolerance give exact zeros, so a zero denominator is never divided into
    // them.
    s = std::abs(sN) < parallelTolerance ? 0.0 : sN / sD;
    t = std::abs(tN) < parallelTolerance ? 0.0 : tN / tD;
    // The distance between the ray point O + s·u and the segment point P0 + t·v.
    return (w0 + u * s - v * t).length();
}
