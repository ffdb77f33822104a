#pragma once
// Small geometry of the main view's picking and editing: a 4×4 matrix of doubles with its
// product, inverse and determinant, the ray–plane intersection and the record of a pick.

#include "math/Vector3.h"

// Element (i, j) at index 4i + j.
struct Matrix44 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double& operator()(int i, int j) { return m[4 * i + j]; }
    double operator()(int i, int j) const { return m[4 * i + j]; }
    // this ← this · other.
    Matrix44& operator*=(const Matrix44& other);
};

// The adjugate over the determinant; callers pass invertible matrices (projection × model-view).
Matrix44 inverse44(const Matrix44& m);
// Laplace expansion along the first row.
double determinant44(const Matrix44& m);
// A GL column-major array as a Matrix44.
Matrix44 fromColumnMajor(const double gl[16]);
// m · v for a homogeneous vector v, with no division.
void transform4(const Matrix44& m, const double v[4], double out[4]);
// The direction d (w = 0) under the upper-left 3 × 3 of m.
QuonMath::Vector3 transformDirection(const Matrix44& m, const QuonMath::Vector3& d);

// Below this |d·n| a ray counts as parallel to a plane.
constexpr double rayPlaneParallel = 1e-13;
// t with o + t·d on the plane through p0 with normal n; false, t unchanged, for a parallel ray.
bool rayPlaneIntersection(const QuonMath::Vector3& o, const QuonMath::Vector3& d, const QuonMath::Vector3& p0,
                          const QuonMath::Vector3& n, double& t);

// Normalised device coordinates of a window pixel (origin top left) in a window of the given size.
void pointerToNdc(int x, int y, int width, int height, float ndc[2]);

// The state of the main view's current pick.
struct PickRecord {
    // A 3×3 frame, row-major (identity at construction).
    double frame[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Projection · model-view at pick time.
    Matrix44 transform;
    int viewport[4] = {0, 0, 0, 0};
    // The picked 3D point, w = 1 once set.
    double anchor[4] = {0, 0, 0, 0};
    // Pointer position in normalised device coordinates minus the anchor's projection.
    float offset[2] = {0.0f, 0.0f};
    int kind = 0;
    int target = 0;

    // x and y are viewport pixels; the anchor is projected without a perspective divide.
    void set(double x, double y, int kind, int target, const Matrix44& transform, const int viewport[4],
             const QuonMath::Vector3& anchor, const double frame[9]);
};
