#pragma once
// The eigen-analysis record of one symmetric 3×3 tensor: eigenvalues and eigenvectors, norm,
// determinant, anisotropy, the order of the eigenvalues by magnitude and the glyph data the
// painters upload per tensor. A plain value: copying copies every field.

#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>

namespace QuonMath {

class Tensor3DInfo {
public:
    // Every field zero, then the analysis of the zero tensor (normalised).
    Tensor3DInfo();

    // Fills the record from the tensor; with normalise set the eigenvalues, anisotropy and glyph
    // data are those of tensor / norm (of the zero tensor when the norm is below 1e-13).
    // The singleton indices and band colours keep their previous values when neither sign case
    // applies.
    void compute(const Matrix33& tensor, bool normalise);

    // Descending λ0 ≥ λ1 ≥ λ2.
    std::array<double, 3> eigenvalues = {};
    // Unit eigenvector i belongs to eigenvalue i.
    std::array<Vector3, 3> eigenvectors = {};
    // Frobenius norm of the input tensor.
    double norm = 0.0;
    Vector3 bandCol1;
    Vector3 bandCol2;
    // Positions (0 to 2) in `order`.
    int32_t singleton1 = 0;
    int32_t singleton2 = 0;
    // Determinant of the input tensor.
    double determinant = 0.0;
    // Linear and planar anisotropy of the eigenvalue magnitudes.
    double c_l = 0.0;
    double c_p = 0.0;
    // Eigenvalue indices by descending magnitude.
    std::array<int32_t, 3> order = {};
    // Glyph radii in magnitude order.
    std::array<float, 3> radius = {};
    // Row-major 4×4 glyph frame: column k holds the eigenvector of eigenvalue order[k].
    std::array<float, 16> rotation = {};
};

} // namespace QuonMath
