/*
 * Takes the determinant and Frobenius norm of the input, then the eigen-system of either the
 * tensor or its normalised copy. It ranks the eigenvalues by magnitude, and from that ranking
 * derives the anisotropy, the singleton positions and band colours (chosen by eigenvalue signs),
 * and the glyph frame and radii. The constructor runs this on a default Matrix33 with
 * normalisation.
 */
#include "math/Tensor3DInfo.h"

#include "math/Constants.h"
#include "math/TensorForms.h"

#include <algorithm>
#include <cmath>

namespace QuonMath {

namespace {
using QuonMath::zeroNorm;
// c_p within this of 1 means two equal magnitudes and a zero third; the glyph shader then
// gets the single-precision anisotropy below instead of the degenerate (0, 1).
constexpr double planarDegenerateTolerance = 1e-11;
constexpr double planarDegenerateCl = static_cast<double>(0.01f);
constexpr double planarDegenerateCp = static_cast<double>(0.99f);
// Glyphs stay visible along vanishing eigenvalues.
constexpr float minimumRadius = 0.001f;
} // namespace

Tensor3DInfo::Tensor3DInfo()
{
    compute(Matrix33(), true);
}

void Tensor3DInfo::compute(const Matrix33& tensor, bool normalise)
{
    determinant = tensor.determinant();
    norm = tensor.frobeniusNorm();

    Matrix33 working = tensor;
    if (normalise)
        working = norm > zeroNorm ? tensor * (1.0 / norm) : Matrix33();
    working.getEigenSystem(eigenvalues[0], eigenvalues[1], eigenvalues[2], eigenvectors[0], eigenvectors[1],
                           eigenvectors[2]);

    const double magnitude[3] = {std::abs(eigenvalues[0]), std::abs(eigenvalues[1]), std::abs(eigenvalues[2])};
    order = sortIndicesDescending3(magnitude[0], magnitude[1], magnitude[2]);
    const double la = magnitude[order[0]], lb = magnitude[order[1]], lc = magnitude[order[2]];
    const double sum = la + lb + lc;
    // Magnitudes 3, 2, 1 give sum 6, c_l = 1/6 and c_p = 2/6.
    c_l = (la - lb) / sum;
    c_p = 2.0 * (lb - lc) / sum;
    // Magnitudes 1, 1, 0 give c_l = 0 and c_p = 2·1/2 = 1, which this branch replaces.
    if (std::abs(c_p - 1.0) < planarDegenerateTolerance) {
        c_l = planarDegenerateCl;
        c_p = planarDegenerateCp;
    }

    // positionOf[i] is the position k at which order[k] == i.
    std::array<int32_t, 3> positionOf;
    for (int32_t k = 0; k < 3; ++k)
        positionOf[order[k]] = k;
    // Only the first branch runs when both tests hold; when neither holds, the four fields below
    // are left unchanged.
    if (eigenvalues[0] > 0 && eigenvalues[1] > 0) {
        singleton1 = positionOf[2];
        singleton2 = positionOf[0];
        bandCol1 = {1, 0, 0};
        bandCol2 = {0, 1, 0};
    } else if (eigenvalues[1] < 0 && eigenvalues[2] < 0) {
        singleton1 = positionOf[0];
        singleton2 = positionOf[2];
        bandCol1 = {0, 1, 0};
        bandCol2 = {1, 0, 0};
    }

    rotation.fill(0.0f);
    for (int k = 0; k < 3; ++k) {
        const Vector3& e = eigenvectors[order[k]];
        for (int j = 0; j < 3; ++j)
            rotation[4 * j + k] = static_cast<float>(e[j]);
        // Twice the magnitude, floored: magnitude 0.2 gives 0.4, magnitude 0 gives 0.001.
        radius[k] = std::max(static_cast<float>(2.0 * std::abs(eigenvalues[order[k]])), minimumRadius);
    }
    rotation[15] = 1.0f;
}

} // namespace QuonMath
