/*
 * Tests how TensorField3D keeps its four basis tensors in step with their derived analysis: norms,
 * determinants, modes, eigen frames, eigenvalues, axis-angle parameters and mode sliders. Each
 * basis tensor is stored as five coefficients in one column of linCoeffs. The local helpers pack a
 * traceless symmetric matrix into such a column and rebuild it from one. Tests run both ways, from
 * coefficients to analysis and from analysis back to coefficients, and check that only the
 * targeted column changes.
 */
#include "FieldFixtures.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using BasisTest = FieldOnCube;

// Coefficient column of the basis tensors T0, TX, TY, TZ.
constexpr int columns[4] = {3, 0, 1, 2};

// Rebuilds the traceless matrix from its five stored entries, with m22 = −(m00 + m11); for
// example, stored 1 and −0.5 give m22 = −0.5.
Matrix33 storedTensor(const QuonMath::LinearCoefficients& c, int column)
{
    return {c(0, column), c(1, column), c(2, column),
            c(1, column), c(3, column), c(4, column),
            c(2, column), c(4, column), -(c(0, column) + c(3, column))};
}

// Only five entries are written and m22 is dropped, so a tensor with nonzero trace reads back with
// m22 replaced by −(m00 + m11).
void store(QuonMath::LinearCoefficients& c, int column, const Matrix33& B)
{
    c(0, column) = B.m00;
    c(1, column) = B.m01;
    c(2, column) = B.m02;
    c(3, column) = B.m11;
    c(4, column) = B.m12;
}

// These are traceless eigenvalue patterns: linear has one large and two equal small values,
// neutral has a middle value of 0, and planar has two equal large values.
const Matrix33 linearPattern = Matrix33::diagonal(1, -0.5, -0.5);
const Matrix33 neutralPattern = Matrix33::diagonal(1, 0, -1);
const Matrix33 planarPattern = Matrix33::diagonal(0.5, 0.5, -1);

} // namespace

TEST_F(BasisTest, ModesOfTheCharacteristicPatterns)
{
    // Scaling by 2 and 3 shows the mode ignores magnitude.
    const Matrix33 tensors[4] = {Matrix33(), linearPattern * 2.0, neutralPattern, planarPattern * 3.0};
    const double modes[4] = {0.0, 1.0, 0.0, -1.0};
    for (int j = 0; j < 4; ++j)
        store(field->linCoeffs, columns[j], tensors[j]);
    field->computeBasisModes();
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(field->basisNorms[j], tensors[j].frobeniusNorm(), 1e-15);
        EXPECT_NEAR(field->basisDets[j], tensors[j].determinant(), 1e-15);
        EXPECT_NEAR(field->basisModes[j], modes[j], 1e-14) << "basis " << j;
    }
    // For the zero tensor the mode is exactly 0.0, with no tolerance.
    EXPECT_EQ(field->basisModes[0], 0.0);
}

TEST(ModeSliderFromTensor, ModeParameterFollowsTheEigenvaluePattern)
{
    struct Case {
        Matrix33 tensor;
        double mode;
    };
    // On the slider, linear gives 0, planar gives 1 and neutral gives 0.5. The off-diagonal case
    // has eigenvalues 1, −1 and 0, so it is neutral as well.
    const Case cases[] = {{linearPattern, 0.0},
                          {neutralPattern * 4.0, 0.5},
                          {planarPattern, 1.0},
                          {Matrix33(0, 1, 0, 1, 0, 0, 0, 0, 0), 0.5},
                          {Matrix33::diagonal(1, -0.25, -0.75), 0.2}};
    ModeSlider slider(0.25, {0, 0});
    for (const Case& c : cases) {
        setModeSliderFromTensor(&slider, c.tensor);
        EXPECT_NEAR(slider.mode, c.mode, 1e-14);
        EXPECT_NEAR(slider.magnitude, c.tensor.frobeniusNorm(), 1e-14);
        // A determinant of 1 means the frame is a proper rotation and not a reflection.
        EXPECT_NEAR(slider.frame.determinant(), 1.0, 1e-12);
        // The slider's tensor has the eigenvectors of the given one.
        const Matrix33 R = slider.frame.transpose() * c.tensor * slider.frame;
        // Transforming into the frame must give a diagonal matrix whose eigenvalues fall in
        // descending order.
        EXPECT_TRUE(matricesNear(R, Matrix33::diagonal(R.m00, R.m11, R.m22), 1e-12));
        EXPECT_GE(R.m00, R.m11);
        EXPECT_GE(R.m11, R.m22);
    }
    const double previous = slider.mode;
    // A zero tensor has no pattern, so the previous mode is kept and only the magnitude drops to
    // 0.
    setModeSliderFromTensor(&slider, Matrix33());
    EXPECT_EQ(slider.mode, previous);
    EXPECT_EQ(slider.magnitude, 0.0);
}

TEST_F(BasisTest, EigenvaluesFromNormAndModeRebuildEachBasisTensor)
{
    using Member = void (TensorField3D::*)();
    const Member members[4] = {&TensorField3D::computeT0Eigenvalues, &TensorField3D::computeTXEigenvalues,
                               &TensorField3D::computeTYEigenvalues, &TensorField3D::computeTZEigenvalues};
    struct Case {
        double norm, mode;
        Matrix33 pattern;
    };
    const double s3 = std::sqrt(3.0) / 2.0;
    // Modes 1.7 and −3 are clamped to the linear and planar patterns. Norm 0 must give the zero
    // tensor for any mode.
    const Case cases[] = {{1.0, 1.0, linearPattern},
                          {2.0, -1.0, planarPattern},
                          {1.0, 1.7, linearPattern},
                          {1.0, -3.0, planarPattern},
                          {1.0, 0.0, Matrix33::diagonal(s3, 0, -s3)},
                          {0.0, 0.4, Matrix33()}};
    for (int j = 0; j < 4; ++j)
        for (const Case& c : cases) {
            // Filling with 7 is a sentinel that exposes any write outside the target column.
            field->linCoeffs.fill(7.0);
            // An identity frame makes the stored tensor diagonal, with its eigenvalues in order.
            field->basisFrames[j] = Matrix33::identity();
            field->basisNorms[j] = c.norm;
            field->basisModes[j] = c.mode;
            (field.get()->*members[j])();
            const double patternNorm = c.pattern.frobeniusNorm();
            // The pattern is scaled to the requested norm. For example, norm 2 with the planar
            // pattern (norm √1.5) gives diag(0.816, 0.816, −1.633).
            const Matrix33 expected = patternNorm > 0 ? c.pattern * (c.norm / patternNorm) : Matrix33();
            EXPECT_TRUE(matricesNear(storedTensor(field->linCoeffs, columns[j]), expected, 1e-14))
                << "basis " << j << " mode " << c.mode;
            EXPECT_NEAR(field->basisEigenvalues[j][0], expected.m00, 1e-14);
            EXPECT_NEAR(field->basisEigenvalues[j][2], expected.m22, 1e-14);
            // Only the basis tensor's own column changes.
            for (int i = 0; i < 20; ++i) {
                // Flat index i belongs to column i % 4, because the 20 coefficients are 5 rows of
                // 4 columns.
                if (i % 4 != columns[j]) {
                    EXPECT_EQ(field->linCoeffs[i], 7.0);
                }
            }
        }
}

TEST_F(BasisTest, EigenvaluesUseTheStoredFrame)
{
    const Matrix33 swapXY(0, 1, 0, 1, 0, 0, 0, 0, 1);
    // Basis 1 (TX) is stored in column 0. Its neutral eigenvalues 1, 0, −1 go onto the frame's
    // columns, so swapping x and y yields diag(0, 1, −1).
    field->basisFrames[1] = swapXY;
    field->basisNorms[1] = neutralPattern.frobeniusNorm();
    field->basisModes[1] = 0.0;
    field->computeTXEigenvalues();
    EXPECT_TRUE(matricesNear(storedTensor(field->linCoeffs, 0), Matrix33::diagonal(0, 1, -1), 1e-15));
}

TEST_F(BasisTest, AxisAngleFormReproducesTheCoefficients)
{
    const QuonMath::LinearCoefficients before = field->linCoeffs;
    field->updateBasisTensorInfo();
    for (int k = 0; k < 4; ++k) {
        // Angles are in turns within [0, 1], and axes are of unit length.
        EXPECT_GE(field->basisAngles[k], 0.0);
        EXPECT_LE(field->basisAngles[k], 1.0);
        EXPECT_NEAR(field->basisAxes[k].length(), 1.0, 1e-12);
    }
    // Zeroing the coefficients first proves they are rebuilt from the axes, angles and eigenvalue
    // parameters alone.
    field->linCoeffs.fill(0.0);
    field->setBasisFromAxisAngle();
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(field->linCoeffs[i], before[i], 1e-12) << "coefficient " << i;
}

TEST_F(BasisTest, AxisAngleTable)
{
    struct Case {
        Vector3 axis;
        double turns;
        Vector3 eigenvalues;
        Matrix33 expected;
    };
    const Case cases[] = {
        // No axis: the identity frame.
        {Vector3(), 0.3, Vector3(1, 2, -3), Matrix33::diagonal(1, 2, -3)},
        // A quarter turn about z takes x to y.
        {Vector3(0, 0, 5), 0.25, Vector3(1, 2, -3), Matrix33::diagonal(2, 1, -3)},
        // Half a turn about x: the diagonal stays.
        {Vector3(1, 0, 0), 0.5, Vector3(1, 0, -1), Matrix33::diagonal(1, 0, -1)},
        // Eigenvalues that do not sum to 0: only the traceless tensor with those entries is kept.
        {Vector3(), 0.0, Vector3(1, 2, 4), Matrix33::diagonal(1, 2, -3)},
    };
    // All four bases get the same inputs, so every column must match the same expected tensor. The
    // length-5 axis in one case shows the axis is normalized.
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            field->basisAxes[k] = c.axis;
            field->basisAngles[k] = c.turns;
            field->basisEigenvalueParams[k] = c.eigenvalues;
        }
        field->setBasisFromAxisAngle();
        for (int j = 0; j < 4; ++j) {
            const Matrix33 stored = storedTensor(field->linCoeffs, columns[j]);
            EXPECT_TRUE(matricesNear(stored, c.expected, 1e-14)) << "turns " << c.turns;
            // Norm, determinant and mode describe the stored tensor.
            EXPECT_NEAR(field->basisNorms[j], c.expected.frobeniusNorm(), 1e-13);
            EXPECT_NEAR(field->basisDets[j], c.expected.determinant(), 1e-13);
            // Whatever the inputs, the mode stays within [−1, 1].
            EXPECT_LE(std::abs(field->basisModes[j]), 1.0 + 1e-12);
        }
    }
}

TEST_F(BasisTest, RotateBasisTensorTurnsOnlyTheChosenTensor)
{
    const Matrix33 quarterZ(0, -1, 0, 1, 0, 0, 0, 0, 1);
    store(field->linCoeffs, 0, neutralPattern);
    const QuonMath::LinearCoefficients before = field->linCoeffs;
    // The out-of-range indices 4 and −1 must leave every coefficient untouched.
    field->rotateBasisTensor(4, quarterZ);
    field->rotateBasisTensor(-1, quarterZ);
    EXPECT_EQ(field->linCoeffs, before);

    // Index 1 turns only column 0. A quarter turn about z swaps the x and y diagonal entries,
    // turning diag(1, 0, −1) into diag(0, 1, −1).
    field->rotateBasisTensor(1, quarterZ);
    EXPECT_TRUE(matricesNear(storedTensor(field->linCoeffs, 0), Matrix33::diagonal(0, 1, -1), 1e-15));
    for (int column : {1, 2, 3})
        EXPECT_TRUE(matricesNear(storedTensor(field->linCoeffs, column), storedTensor(before, column), 0.0));
}

TEST_F(BasisTest, EigenFramesPlaceTheGlyphsAndSetTheSliders)
{
    for (int j = 0; j < 4; ++j)
        store(field->linCoeffs, columns[j], Matrix33::diagonal(1, 0, -1) * (j + 1.0));
    field->updateBasisEigenFrames();
    // Each glyph sits at a fixed corner of the [−1, 1] cube.
    const Vector3 positions[4] = {{1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(field->basisElements[k].position, positions[k]);
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(field->basisEigenvalues[j][0], j + 1.0, 1e-14);
        // The magnitude of (j + 1)·diag(1, 0, −1) is √2·(j + 1), and its neutral pattern gives
        // slider mode 0.5.
        EXPECT_NEAR(field->modeSliders[j]->magnitude, std::sqrt(2.0) * (j + 1.0), 1e-14);
        EXPECT_NEAR(field->modeSliders[j]->mode, 0.5, 1e-14);
    }
}

// Coefficients written by any path (a new field taking the user's, a load, an edit) are what the
// analysis describes once a reader asks for it; a writer of part of the analysis in between (the
// eigen frames of other coefficients) does not leave it looking current when the coefficients
// come back.
TEST_F(BasisTest, TheAnalysisIsThatOfTheCoefficientsWhicheverPathWroteThem)
{
    // Each frame column v must satisfy B·v = λ·v with eigenvalues in descending order. For the
    // repeated pair the frame is not unique, so only this equation is checked.
    const auto expectAnalysisOf = [&](const Matrix33(&tensors)[4]) {
        field->ensureBasisAnalysis();
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(j);
            const Matrix33& B = tensors[j];
            EXPECT_NEAR(field->basisNorms[j], B.frobeniusNorm(), 1e-14);
            EXPECT_NEAR(field->basisDets[j], B.determinant(), 1e-14);
            EXPECT_NEAR(field->modeSliders[j]->magnitude, B.frobeniusNorm(), 1e-13);
            for (int k = 0; k < 3; ++k) {
                const Vector3 v(field->basisFrames[j].at(0, k), field->basisFrames[j].at(1, k),
                                field->basisFrames[j].at(2, k));
                EXPECT_NEAR((B * v - v * field->basisEigenvalues[j][k]).length(), 0.0, 1e-13) << k;
            }
            EXPECT_GE(field->basisEigenvalues[j][0], field->basisEigenvalues[j][1]);
            EXPECT_GE(field->basisEigenvalues[j][1], field->basisEigenvalues[j][2]);
        }
    };
    // A general tensor, a repeated pair, a zero one and a neutral one.
    const Matrix33 first[4] = {Matrix33(0.3, -0.7, 0.2, -0.7, 0.45, 0.1, 0.2, 0.1, -0.75), planarPattern * 0.5,
                               Matrix33(), neutralPattern};
    const Matrix33 second[4] = {linearPattern, Matrix33(), neutralPattern * -2.0, planarPattern};
    const auto write = [&](const Matrix33(&tensors)[4]) {
        for (int j = 0; j < 4; ++j)
            store(field->linCoeffs, columns[j], tensors[j]);
    };
    write(first);
    expectAnalysisOf(first);
    // Eigen frames computed for the second set must not count as current once the first set is
    // written back, so ensureBasisAnalysis has to redo the work.
    write(second);
    field->updateBasisEigenFrames();
    write(first);
    expectAnalysisOf(first);
    // The second set is written without any explicit update, and it must still be analysed on
    // demand.
    write(second);
    expectAnalysisOf(second);
}
