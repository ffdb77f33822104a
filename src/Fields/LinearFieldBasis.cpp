// The four basis tensors of the linear field: their invariants, frames and axis–angle form, and
// the way back from edited invariants to the coefficients.
#include "Fields/LinearFieldBasis.h"

#include "Fields/LinearFieldMath.h"
#include "math/Constants.h"
#include "math/Quaternion.h"

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Quaternion;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

using QuonMath::zeroNorm;
using QuonMath::twoPi;

// The arrays that run T0, TX, TY, TZ hold basis tensor j in coefficient column basisColumn(j).
using QuonMath::LinearCoefficients;

Matrix33 columnsOf(const Vector3& e0, const Vector3& e1, const Vector3& e2)
{
    // Matrix33 takes its entries row by row, so e0, e1 and e2 become the first, second and third
    // columns.
    return {e0.x, e1.x, e2.x, e0.y, e1.y, e2.y, e0.z, e1.z, e2.z};
}

// The basis tensor of a coefficient column as its axis–angle parameters give it, with the
// rotation R: R·diag(λ)·Rᵀ, R the turn by the angle (in turns) about the axis, none for a zero axis.
Matrix33 tensorFromParameters(const LinearFieldBasis& field, int column, Matrix33& R)
{
    Vector3 a = field.basisAxes[column];
    a.normalize();
    // Angles are stored in turns; for example, 0.25 gives θ = π/2.
    const double theta = twoPi * field.basisAngles[column];
    R = Matrix33::identity();
    if (a.length() > zeroNorm) {
        const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
        // This is the row-major rotation by θ about the unit axis a: c + t·a.x² leads the
        // diagonal, and the ±s terms give the skew part.
        R = Matrix33(c + t * a.x * a.x, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y, t * a.x * a.y + s * a.z,
                     c + t * a.y * a.y, t * a.y * a.z - s * a.x, t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x,
                     c + t * a.z * a.z);
    }
    const Vector3& p = field.basisEigenvalueParams[column];
    // This is the eigenvalue parameters placed on the rotated frame, R·diag(p)·Rᵀ.
    return R * Matrix33::diagonal(p.x, p.y, p.z) * R.transpose();
}

// Parameters derived from the coefficients give them back to rounding; a loaded or edited field
// differs far beyond it.
constexpr double parameterTolerance = 1e-9;

} // namespace

double tensorMode(double determinant, double norm)
{
    // For example, diag(2, −1, −1) has det 2 and norm √6, so 3√6·2/(6√6) gives mode 1. A norm at
    // or below zeroNorm gives 0, not a division.
    return norm > zeroNorm ? 3.0 * std::sqrt(6.0) * determinant / (norm * norm * norm) : 0.0;
}

void setModeSliderFromTensor(ModeSlider* slider, const Matrix33& T)
{
    double l1, l2, l3;
    Vector3 e1, e2, e3;
    T.getEigenSystem(l1, l2, l3, e1, e2, e3);
    const double magnitude = std::sqrt(l1 * l1 + l2 * l2 + l3 * l3);
    if (magnitude > zeroNorm) {
        const double a = l1 - l2, b = l2 - l3;
        // The slider mode is taken from the eigenvalue gaps a and b. (2,−1,−1) gives a = 3, b = 0
        // and mode 0; (1,0,−1) gives 0.5; (1,1,−2) gives a = 0, b = 3 and mode 1. A tensor near
        // zero keeps the old slider mode.
        slider->mode = b > a ? 1.0 - a / (2.0 * b) : b / (2.0 * a);
    }
    // Flipping e1 makes the frame a proper rotation; the sign of an eigenvector does not change
    // the tensor.
    if (columnsOf(e1, e2, e3).determinant() < 0)
        e1 = -e1;
    slider->magnitude = magnitude;
    slider->frame = columnsOf(e1, e2, e3);
    slider->updateTensor();
}

LinearFieldBasis::LinearFieldBasis()
{
    // The slider row at the bottom left of the view.
    constexpr double sliderSize = 0.25;
    // The four sliders sit side by side from x = −1 in steps of 0.25, all at y = −1.
    for (int k = 0; k < 4; ++k)
        modeSliders[k] = std::make_unique<ModeSlider>(sliderSize, Vector2(-1.0 + sliderSize * k, -1.0));
    updateBasisTensorInfo();
    ensureBasisAnalysis();
}

void LinearFieldBasis::ensureBasisAnalysis()
{
    if (analysedCoefficients == linCoeffs)
        return;
    computeBasisModes();
    updateBasisEigenFrames();
    // The coefficients are recorded only after both steps, and each step resets the record when it
    // starts.
    analysedCoefficients = linCoeffs;
}

void LinearFieldBasis::computeBasisModes()
{
    analysedCoefficients.reset();
    for (int j = 0; j < 4; ++j) {
        const Matrix33 B = linCoeffs.tensor(LinearCoefficients::basisColumn(j));
        basisNorms[j] = B.frobeniusNorm();
        basisDets[j] = B.determinant();
        basisModes[j] = tensorMode(basisDets[j], basisNorms[j]);
    }
}

void LinearFieldBasis::updateBasisEigenFrames()
{
    analysedCoefficients.reset();
    for (int j = 0; j < 4; ++j) {
        Vector3 e[3];
        auto& l = basisEigenvalues[j];
        linCoeffs.tensor(LinearCoefficients::basisColumn(j)).getEigenSystem(l[0], l[1], l[2], e[0], e[1], e[2]);
        basisFrames[j] = columnsOf(e[0], e[1], e[2]);
    }
    // These are four fixed corners of the cube [−1,1]³, one for each basis glyph.
    const Vector3 glyphPositions[4] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    for (int k = 0; k < 4; ++k)
        basisElements[k].position = glyphPositions[k];
    // Sliders TX, TY, TZ first, then T0.
    for (int j : {1, 2, 3, 0})
        setModeSliderFromTensor(modeSliders[j].get(), linCoeffs.tensor(LinearCoefficients::basisColumn(j)));
}

void LinearFieldBasis::updateBasisTensorInfo()
{
    computeBasisModes();
    for (int j = 0; j < 4; ++j) {
        const int column = LinearCoefficients::basisColumn(j);
        Vector3 e[3];
        auto& l = basisEigenvalues[j];
        linCoeffs.tensor(column).getEigenSystem(l[0], l[1], l[2], e[0], e[1], e[2]);
        basisFrames[j] = columnsOf(e[0], e[1], e[2]);
        Matrix33 F = basisFrames[j];
        // The first eigenvector is negated when the frame is a reflection, so
        // Quaternion::fromMatrix gets a rotation. F·diag·Fᵀ stays the same because the sign of a
        // column cancels.
        if (F.determinant() < 0)
            F = columnsOf(-e[0], e[1], e[2]);
        Vector3 axis;
        double angle = 0.0;
        Quaternion::fromMatrix(F).toAxisAngle(axis, angle);
        // When the axis is degenerate, the x axis with angle 0 is stored in its place.
        if (axis.length() < zeroNorm) {
            axis = Vector3(1, 0, 0);
            angle = 0.0;
        }
        basisAxes[column] = axis;
        // Dividing by twoPi stores turns, the inverse of the scaling in tensorFromParameters.
        basisAngles[column] = angle / twoPi;
        basisEigenvalueParams[column] = Vector3(l[0], l[1], l[2]);
    }
}

void LinearFieldBasis::rebuildFromInvariants(int j)
{
    analysedCoefficients.reset();
    // These are the eigenvalues of a traceless tensor from its norm N and mode μ: λk = s·cos(θ −
    // 2πk/3), with s = 2N/√6 and θ = acos(μ)/3. For example, N = √6 and μ = 1 give s = 2 and θ =
    // 0, so the values are −1, −1 and 2.
    const double s = 2.0 / std::sqrt(6.0) * basisNorms[j];
    const double theta = std::acos(std::clamp(basisModes[j], -1.0, 1.0)) / 3.0;
    std::array<double, 3> values;
    for (int k = 1; k <= 3; ++k)
        values[k - 1] = s * std::cos(theta - twoPi * k / 3.0);
    // After the descending sort, the largest eigenvalue goes on the first column of the frame that
    // is kept.
    std::sort(values.begin(), values.end(), std::greater<double>());
    basisEigenvalues[j] = values;
    const Matrix33& F = basisFrames[j];
    const Matrix33 B = F * Matrix33::diagonal(values[0], values[1], values[2]) * F.transpose();
    linCoeffs.setTensor(LinearCoefficients::basisColumn(j), B);
}

void LinearFieldBasis::computeT0Eigenvalues()
{
    rebuildFromInvariants(0);
}

void LinearFieldBasis::computeTXEigenvalues()
{
    rebuildFromInvariants(1);
}

void LinearFieldBasis::computeTYEigenvalues()
{
    rebuildFromInvariants(2);
}

void LinearFieldBasis::computeTZEigenvalues()
{
    rebuildFromInvariants(3);
}

void LinearFieldBasis::setBasisFromAxisAngle()
{
    for (int j = 0; j < 4; ++j) {
        const int column = LinearCoefficients::basisColumn(j);
        // The rotation that builds each tensor is written into basisFrames[j].
        linCoeffs.setTensor(column, tensorFromParameters(*this, column, basisFrames[j]));
    }
    // Of the traceless tensors actually stored, not of products whose eigenvalues need not sum to 0.
    computeBasisModes();
}

void LinearFieldBasis::refreshBasisParameters()
{
    // Any stored tensor that differs from its parameters by more than 1e-9·max(1, norm) triggers a
    // rebuild of every parameter from the coefficients. For example, a norm of 100 allows a
    // difference of 1e-7.
    for (int column = 0; column < 4; ++column) {
        Matrix33 R;
        const Matrix33 stored = linCoeffs.tensor(column);
        const double scale = std::max(1.0, stored.frobeniusNorm());
        if ((tensorFromParameters(*this, column, R) - stored).frobeniusNorm() > parameterTolerance * scale) {
            updateBasisTensorInfo();
            return;
        }
    }
}

void LinearFieldBasis::rotateBasisTensor(int which, const Matrix33& R)
{
    // Indices outside T0..TZ leave the coefficients unchanged.
    if (which < 0 || which > 3)
        return;
    const int column = LinearCoefficients::basisColumn(which);
    // The tensor is conjugated as Rᵀ·T·R, so its eigenvalues are kept.
    linCoeffs.setTensor(column, R.transpose() * linCoeffs.tensor(column) * R);
}

Eigen::Matrix<double, 5, 4> LinearFieldBasis::getCoefficientMatrix() const
{
    return linCoeffs.matrix();
}
