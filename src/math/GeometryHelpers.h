#pragma once
// Small geometric and numeric helpers shared by tracing, picking, fast marching and the
// surface extractions.

#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <cstdint>

namespace QuonMath {

// Möller–Trumbore test of the ray O + t·D against the triangle (V0, V1, V2). On a hit the
// point is (1 − u − v)·V0 + u·V1 + v·V2; t may be negative (the caller checks its range).
// u and v may hold rejected values on a miss; t is written only on a hit.
bool intersectRayTriangle(const Vector3& V0, const Vector3& V1, const Vector3& V2, Vector3 O, Vector3 D,
                          double& u, double& v, double& t);

// q = the point of segment [a, b] closest to p (a when a == b); returns |p − q|.
double closestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p, Vector3& q);

// The point of the triangle (a, b, c) nearest to p, from p's vertex, edge or face region.
Vector3 closestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// The angle in [0, 2π).
double reduceAngle(double a);

// a − b in [−π, π] for angles in radians, both reduced first.
double angleDifference(double a, double b);

// Angle in [0, π] between two directions of any length; accurate near 0 and π. 0 when either is zero.
double angleBetween(Vector3 u, Vector3 v);

// T1·u + T2·v + T3·w + T4·(1 − u − v − w) for weights = (u, v, w): the linear tensor at
// barycentric coordinates within a tetrahedron.
Matrix33 baryBlendMatrix33(const Vector3& weights, const Matrix33& T1, const Matrix33& T2, const Matrix33& T3,
                           const Matrix33& T4);

// Roots of A·t² + 2·B·t + C = 0 as homogeneous pairs: column k of `roots` is
// (numerator, denominator) of root k, so a root at infinity has denominator 0.
struct QuadraticRoots {
    int32_t count = 0;
    Eigen::Matrix2d roots = Eigen::Matrix2d::Zero();
};

// D = B² − A·C is the caller's (clamped at 0 when only real roots are wanted): count 0 when
// D < 0, else 2 (a double root twice), computed without cancellation.
QuadraticRoots solve_quadratic(double A, double B, double C, double D);

// p / (1 + sqrt(1 + |p|²)): all of space into the open unit ball, keeping directions.
Vector3 mapToUnitBall(const Vector3& p);

} // namespace QuonMath
