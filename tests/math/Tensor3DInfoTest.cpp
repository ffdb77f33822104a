#include "math/Tensor3DInfo.h"

#include "ValueAsserts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Tensor3DInfo;
using QuonMath::Vector3;

namespace {
// The eigen-solver is accurate to a few ulps of the norm, at any gap between eigenvalues.
constexpr double eigenTolerance = 1e-15;

struct GlyphCase {
    std::string name;
    Matrix33 tensor;
    bool normalise;
    double eigenvalues[3];
    int order[3];
    double c_l, c_p;
    int singleton1, singleton2;
    Vector3 bandCol1, bandCol2;
    double radius[3];
};

const double r14 = std::sqrt(14.0);
const double r2 = std::sqrt(2.0);

const GlyphCase glyphCases[] = {
    {"NegativePairNormalised", Matrix33::diagonal(3, -1, -2), true, {3 / r14, -1 / r14, -2 / r14}, {0, 2, 1},
     1.0 / 6, 1.0 / 3, 0, 1, {0, 1, 0}, {1, 0, 0}, {6 / r14, 4 / r14, 2 / r14}},
    {"PositivePairNormalised", Matrix33::diagonal(2, 1, -3), true, {2 / r14, 1 / r14, -3 / r14}, {2, 0, 1},
     1.0 / 6, 1.0 / 3, 0, 1, {1, 0, 0}, {0, 1, 0}, {6 / r14, 4 / r14, 2 / r14}},
    // Not normalised: the eigenvalues are the input's and the radii scale with it.
    {"NegativePairRaw", Matrix33::diagonal(3, -1, -2), false, {3, -1, -2}, {0, 2, 1}, 1.0 / 6, 1.0 / 3, 0, 1,
     {0, 1, 0}, {1, 0, 0}, {6, 4, 2}},
    // Two equal magnitudes and a zero third: c_p is 1 and both measures take the glyph's fixed values;
    // λ1 = 0 takes neither sign case.
    {"PlanarDegenerate", Matrix33::diagonal(1, -1, 0), true, {1 / r2, 0, -1 / r2}, {0, 2, 1},
     static_cast<double>(0.01f), static_cast<double>(0.99f), 0, 0, {}, {},
     {2 / r2, 2 / r2, static_cast<double>(0.001f)}},
    // A double zero eigenvalue stays exactly zero: no anisotropy of the pair, no sign case.
    {"DoubleZero", Matrix33::diagonal(0, 0, 1), true, {1, 0, 0}, {0, 1, 2}, 1, 0, 0, 0, {}, {},
     {2, static_cast<double>(0.001f), static_cast<double>(0.001f)}},
};

class Tensor3DInfoGlyph : public testing::TestWithParam<GlyphCase> {};

TEST_P(Tensor3DInfoGlyph, EigenvaluesOrderAnisotropyAndGlyphData)
{
    const GlyphCase& c = GetParam();
    Tensor3DInfo info;
    info.compute(c.tensor, c.normalise);

    EXPECT_NEAR(info.norm, c.tensor.frobeniusNorm(), 1e-15);
    EXPECT_DOUBLE_EQ(info.determinant, c.tensor.determinant());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(info.eigenvalues[i], c.eigenvalues[i], eigenTolerance) << "eigenvalue " << i;
        EXPECT_EQ(info.order[i], c.order[i]) << "order " << i;
        // Radii are single precision.
        EXPECT_NEAR(info.radius[i], c.radius[i], 1e-6) << "radius " << i;
    }
    EXPECT_NEAR(info.c_l, c.c_l, 1e-12);
    EXPECT_NEAR(info.c_p, c.c_p, 1e-12);
    EXPECT_EQ(info.singleton1, c.singleton1);
    EXPECT_EQ(info.singleton2, c.singleton2);
    EXPECT_EQ(info.bandCol1, c.bandCol1);
    EXPECT_EQ(info.bandCol2, c.bandCol2);
}

// diag(0, 0, 1) used to come out with eigenvalues ±2.9e-9 and take a sign case the tensor does
// not have: λ1 = 0 keeps the previous tensor's glyph fields, and c_p is exactly 0.
TEST(Tensor3DInfo, DoubleZeroEigenvalueKeepsThePreviousSignCase)
{
    Tensor3DInfo info;
    info.compute(Matrix33::diagonal(2, 1, -3), true);
    info.compute(Matrix33::diagonal(0, 0, 1), true);
    EXPECT_EQ(info.eigenvalues[1], 0.0);
    EXPECT_EQ(info.eigenvalues[2], 0.0);
    EXPECT_EQ(info.c_p, 0.0);
    EXPECT_EQ(info.singleton1, 0);
    EXPECT_EQ(info.singleton2, 1);
    EXPECT_EQ(info.bandCol1, Vector3(1, 0, 0));
    EXPECT_EQ(info.bandCol2, Vector3(0, 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Tensor3DInfo, Tensor3DInfoGlyph, testing::ValuesIn(glyphCases),
                         [](const testing::TestParamInfo<GlyphCase>& info) { return info.param.name; });

// A random symmetric tensor with entries in [−1, 1].
Matrix33 randomSymmetric(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const double a = u(rng), b = u(rng), c = u(rng), d = u(rng), e = u(rng), f = u(rng);
    return {a, b, c, b, d, e, c, e, f};
}

TEST(Tensor3DInfo, EigenpairsAndGlyphFrameOfRandomTensors)
{
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        const Matrix33 tensor = randomSymmetric(rng) * 10.0;
        Tensor3DInfo info;
        info.compute(tensor, true);
        const Matrix33 normalised = tensor * (1.0 / tensor.frobeniusNorm());
        EXPECT_GE(info.eigenvalues[0], info.eigenvalues[1]);
        EXPECT_GE(info.eigenvalues[1], info.eigenvalues[2]);
        for (int i = 0; i < 3; ++i) {
            const Vector3& e = info.eigenvectors[i];
            EXPECT_NEAR(e.length(), 1.0, eigenTolerance);
            EXPECT_TRUE(vectorsNear(normalised * e, info.eigenvalues[i] * e, 1e-10)) << "trial " << trial;
        }
        EXPECT_GE(std::abs(info.eigenvalues[info.order[0]]), std::abs(info.eigenvalues[info.order[1]]));
        EXPECT_GE(std::abs(info.eigenvalues[info.order[1]]), std::abs(info.eigenvalues[info.order[2]]));
        // Column k of the row-major 4×4 frame is the eigenvector of eigenvalue order[k].
        for (int k = 0; k < 3; ++k) {
            const Vector3& e = info.eigenvectors[info.order[k]];
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(info.rotation[4 * j + k], static_cast<float>(e[j]));
        }
        for (int zero : {3, 7, 11, 12, 13, 14})
            EXPECT_EQ(info.rotation[zero], 0.0f);
        EXPECT_EQ(info.rotation[15], 1.0f);
    }
}

TEST(Tensor3DInfo, TinyTensorIsAnalysedAsZeroButKeepsItsNormAndDeterminant)
{
    // norm = √3·a = 1e-14, below the 1e-13 zero threshold.
    const double a = 1e-14 / std::sqrt(3.0);
    const Matrix33 tiny = Matrix33::diagonal(a, a, a);
    Tensor3DInfo info;
    info.compute(Matrix33::diagonal(2, 1, -3), true);
    info.compute(tiny, true);

    EXPECT_NEAR(info.norm, 1e-14, 1e-28);
    EXPECT_DOUBLE_EQ(info.determinant, a * a * a);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.eigenvalues[i], 0.0);
        EXPECT_EQ(info.radius[i], 0.001f);
    }
    // 0/0: consumers skip records of such a small norm.
    EXPECT_TRUE(std::isnan(info.c_l));
    EXPECT_TRUE(std::isnan(info.c_p));
    // Neither sign case applies, so the glyph fields of the previous tensor stay.
    EXPECT_EQ(info.singleton1, 0);
    EXPECT_EQ(info.singleton2, 1);
    EXPECT_EQ(info.bandCol1, Vector3(1, 0, 0));
    EXPECT_EQ(info.bandCol2, Vector3(0, 1, 0));
}

TEST(Tensor3DInfo, NewRecordDescribesTheZeroTensor)
{
    const Tensor3DInfo info;
    EXPECT_EQ(info.norm, 0.0);
    EXPECT_EQ(info.determinant, 0.0);
    EXPECT_EQ(info.singleton1, 0);
    EXPECT_EQ(info.singleton2, 0);
    EXPECT_EQ(info.bandCol1, Vector3());
    EXPECT_EQ(info.bandCol2, Vector3());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.eigenvalues[i], 0.0);
        EXPECT_EQ(info.radius[i], 0.001f);
    }
    EXPECT_EQ(info.rotation[15], 1.0f);
}

} // namespace
