#pragma once
// Frames and rotations; w is the scalar part and comes first.

#include "math/Matrix33.h"

#include <istream>
#include <ostream>

namespace QuonMath {

struct Quaternion {
    double w = 0.0, x = 0.0, y = 0.0, z = 0.0;

    Quaternion() = default;
    Quaternion(double w_, double x_, double y_, double z_) : w(w_), x(x_), y(y_), z(z_) {}

    double norm() const;
    // All four components become 0 when the norm is below 1e-13.
    void normalize();
    // Images of the coordinate axes under the rotation: the columns of the rotation matrix.
    void getAxes(Vector3& xAxis, Vector3& yAxis, Vector3& zAxis) const;
    static Quaternion fromMatrix(const Matrix33& rotation);
    // The angle 2·atan2(|v|, w) of v = (x, y, z) and the axis v/|v| (v itself when |v| < 0.001);
    // a quaternion with w > 1 is normalised first.
    void toAxisAngle(Vector3& axis, double& angle);
};

// Spherical interpolation, q1 weighted 1 − t, along the shorter arc; not renormalised.
Quaternion slerp(const Quaternion& q1, const Quaternion& q2, double t);

std::ostream& operator<<(std::ostream& out, const Quaternion& q);
// Reads "<w x y z>"; the delimiters are skipped unchecked, failures stay in the stream state.
std::istream& operator>>(std::istream& in, Quaternion& q);

} // namespace QuonMath
