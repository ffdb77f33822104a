/*
 * Pick math on a Matrix44 indexed by row and then column. GL's column-major arrays are transposed
 * on the way in. Products use the (i, j) accessor, and the inverse is the adjugate built from
 * cofactors, scaled by a determinant expanded along the first row. PickRecord::set stores a pick's
 * transform, viewport, frame and anchor. It also stores how far the pointer sits from the anchor's
 * projection in normalised device coordinates.
 */
#include "OpenGL/PickGeometry.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;

Matrix44 fromColumnMajor(const double gl[16])
{
    Matrix44 result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result(i, j) = gl[4 * j + i];
    return result;
}

void transform4(const Matrix44& m, const double v[4], double out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2] + m(i, 3) * v[3];
}

Vector3 transformDirection(const Matrix44& m, const Vector3& d)
{
    const double v[4] = {d.x, d.y, d.z, 0.0};
    double out[4];
    transform4(m, v, out);
    return Vector3(out[0], out[1], out[2]);
}

Matrix44& Matrix44::operator*=(const Matrix44& other)
{
    // The left factor is copied because *this is overwritten entry by entry while later sums still
    // need its old values.
    const Matrix44 a = *this;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a(i, k) * other(k, j);
            (*this)(i, j) = sum;
        }
    return *this;
}

namespace {

// The determinant of m without row r and column c.
double minor33(const Matrix44& m, int r, int c)
{
    // For example, r = 1 keeps rows 0, 2, 3.
    int rows[3], cols[3];
    for (int k = 0, i = 0; k < 4; ++k)
        if (k != r)
            rows[i++] = k;
    for (int k = 0, j = 0; k < 4; ++k)
        if (k != c)
            cols[j++] = k;
    auto e = [&](int i, int j) { return m(rows[i], cols[j]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

double cofactor(const Matrix44& m, int r, int c)
{
    // Checkerboard sign: (0, 0) is +, (0, 1) is −, (1, 1) is +.
    return ((r + c) % 2 == 0 ? 1.0 : -1.0) * minor33(m, r, c);
}

} // namespace

double determinant44(const Matrix44& m)
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
        det += m(0, c) * cofactor(m, 0, c);
    return det;
}

Matrix44 inverse44(const Matrix44& m)
{
    // The determinant is computed once and reused for all sixteen entries.
    const double scale = 1.0 / determinant44(m);
    Matrix44 inverse;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inverse(i, j) = cofactor(m, j, i) * scale;
    return inverse;
}

bool rayPlaneIntersection(const Vector3& o, const Vector3& d, const Vector3& p0, const Vector3& n, double& t)
{
    const double den = Vector3::dot(d, n);
    // A near-zero d·n returns before the division, so t keeps the caller's value.
    if (std::fabs(den) < rayPlaneParallel)
        return false;
    t = Vector3::dot(p0 - o, n) / den;
    return true;
}

void pointerToNdc(int x, int y, int width, int height, float ndc[2])
{
    // x = 0 maps to −1 and x = width to 1; y is flipped, so y = 0 (the top row) maps to 1 and y =
    // height to −1.
    ndc[0] = static_cast<float>(2 * x - width) / static_cast<float>(width);
    ndc[1] = static_cast<float>(2 * (height - y) - height) / static_cast<float>(height);
}

void PickRecord::set(double x, double y, int kind_, int target_, const Matrix44& transform_, const int viewport_[4],
                     const Vector3& a, const double frame_[9])
{
    // Unlike pointerToNdc, y is not flipped here, because viewport pixels count from the bottom;
    // for example, x = viewport[2]/2 maps to 0.
    const float ndc[2] = {static_cast<float>(2.0 * x / viewport_[2] - 1.0),
                          static_cast<float>(2.0 * y / viewport_[3] - 1.0)};
    anchor[0] = a.x;
    anchor[1] = a.y;
    anchor[2] = a.z;
    anchor[3] = 1.0;
    transform = transform_;
    // Only rows 0 and 1 of transform · anchor are taken, with no division by w, and offset is the
    // pointer's NDC minus that.
    for (int r = 0; r < 2; ++r) {
        double projected = 0.0;
        for (int k = 0; k < 4; ++k)
            projected += transform(r, k) * anchor[k];
        offset[r] = ndc[r] - static_cast<float>(projected);
    }
    std::copy(frame_, frame_ + 9, frame);
    kind = kind_;
    target = target_;
    std::copy(viewport_, viewport_ + 4, viewport);
}
