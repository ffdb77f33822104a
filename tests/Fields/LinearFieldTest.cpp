/*
 * Tests the linear tensor field held by the FieldOnCube fixture: loading its default coefficients
 * with and without a default file, writing the test field into vertex tensors, rebuilding
 * visualizations by switch, parsing panel text, thread-count independence of the vertex passes,
 * face tensor frames, and the invariant polynomials built from the coefficients. Random
 * coefficients always come from a seeded generator, so each run sees the same values. The helpers
 * give squared norms and finite-difference gradients, which the tests use as references for the
 * field's own polynomials.
 */
#include "FieldFixtures.h"
#include "Fields/DesignOperations.h"
#include "Fields/FieldFiles.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "support/TempFolder.h"
#include "support/ThreadCount.h"

#include <cstring>
#include <random>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// The table the field falls back to without a default file: (x, y, z, constant) per component.
constexpr double defaultTable[5][4] = {
    {2.0, -1.0, -1.0, 0.5}, {0.0, 0.5, -1.0, 0.0}, {1.0, 0.0, 0.0, 0.3}, {-1.0, 2.0, -1.0, 0.0}, {0.5, 1.0, 0.0, 0.0}};

// Squared Frobenius norm, the sum of squares of all nine entries; this is the reference for the
// norm polynomial N.
double squaredNorm(const Matrix33& T)
{
    const double n = T.frobeniusNorm();
    return n * n;
}

// ∇f at p for a polynomial f of degree ≤ 3: central differences at h and h/2 combined so that
// their h² terms cancel, which leaves only rounding.
template <class F>
Vector3 cubicGradient(F f, const Vector3& p, double h)
{
    // The spacing comes from the step's length, so the step must be nonzero; the callers pass axis
    // vectors scaled by h or h/2.
    const auto central = [&](const Vector3& step) { return (f(p + step) - f(p - step)) / (2.0 * step.length()); };
    // For a cubic the central-difference error is exactly f'''·h²/6, so 4·D(h/2) − D(h) removes
    // it. Example, f = x³ at 0: D(h) = h², D(h/2) = h²/4, and (h² − h²)/3 = 0 = f'(0).
    const auto exact = [&](const Vector3& axis) { return (4.0 * central(axis * (h / 2)) - central(axis * h)) / 3.0; };
    return {exact(Vector3(1, 0, 0)), exact(Vector3(0, 1, 0)), exact(Vector3(0, 0, 1))};
}

// Overwrites every coefficient with a uniform draw in [−1, 1), so the same seed gives the same
// field.
void randomCoefficients(QuonMath::LinearCoefficients& c, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double& x : c)
        x = u(rng);
}

} // namespace

using LinearField = FieldOnCube;

// The working directory is an empty folder, so no default file can be found. The values are copied
// rather than computed, which is why exact equality is expected.
TEST_F(LinearField, CoefficientMatrixEqualsTheTableWithoutTheDefaultFile)
{
    TempFolder empty;
    WorkingDirectory noData(empty.path("."));
    ConsoleCapture console;
    loadDefaultLinearField(*field);
    const Eigen::Matrix<double, 5, 4> A = field->getCoefficientMatrix();
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(A(i, k), defaultTable[i][k]) << i << ", " << k;
    // The missing file is not reported; the analysis ran.
    EXPECT_FALSE(console.contains("ERROR"));
    EXPECT_TRUE(console.contains("The bifurcation mode:"));
}

// Here the fixture's working directory is used, so the default file is generated and read, and the
// coefficients must differ from the fallback table.
TEST_F(LinearField, DefaultFileGivesADegenerateTensorInsideTheReferenceTetAndANeutralSurfaceThrough)
{
    ConsoleCapture console;
    loadDefaultLinearField(*field);
    EXPECT_FALSE(console.contains("ERROR")) << console.text();
    QuonMath::LinearCoefficients table;
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            table(i, k) = defaultTable[i][k];
    EXPECT_NE(field->linCoeffs, table) << "the generated default file was read";
    // The centroid of the reference tetrahedron carries a degenerate tensor, so a degenerate curve
    // passes through it.
    const Eigen::Vector3d centroid = field->tetCornerPoints.rowwise().mean();
    double l[3];
    Vector3 e[3];
    field->linCoeffs.at(Vector3(centroid(0), centroid(1), centroid(2)))
        .getEigenSystem(l[0], l[1], l[2], e[0], e[1], e[2]);
    // A near-zero smaller eigenvalue gap marks a double eigenvalue; a larger gap above 0.1 rules
    // out a triple, isotropic one.
    EXPECT_LT(std::min(l[0] - l[1], l[1] - l[2]), 1e-12);
    EXPECT_GT(std::max(l[0] - l[1], l[1] - l[2]), 0.1);
    // det T takes both signs at the corners: the neutral surface (and the mode-0 surface) crosses.
    int positive = 0, negative = 0;
    // tetCornerPoints holds one corner per column, with its x, y, z in rows 0 to 2.
    for (int k = 0; k < 4; ++k) {
        const double d =
            field->linCoeffs
                .at(Vector3(field->tetCornerPoints(0, k), field->tetCornerPoints(1, k), field->tetCornerPoints(2, k)))
                .determinant();
        // A corner with zero determinant adds to neither count.
        positive += d > 0;
        negative += d < 0;
    }
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);
}

TEST_F(LinearField, TestFieldAtAPointAndTracelessEverywhere)
{
    // Moves vertex 0 so that the exact tensor expected below can be checked at a known point.
    mesh->vertices[0]->position = Vector3(0.5, 2, 0);
    const auto before = field->linCoeffs;
    for (double a : {1.0, 7.5, 50.0}) {
        setTestField(*field, *field, a);
        for (const Matrix33& T : field->vertexTensors.values)
            EXPECT_NEAR(T.m00 + T.m11 + T.m22, 0.0, 1e-12 * a * a);
    }
    setTestField(*field, *field, 1.0);
    const Matrix33& T = field->vertexTensors.values[0];
    const Matrix33 expected(0.75, 2, 0, 2, 0.25, 0, 0, 0, -1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(T.at(r, c), expected.at(r, c)) << r << ", " << c;
    // setTestField writes only vertex tensors; the coefficient table must stay as it was.
    EXPECT_EQ(field->linCoeffs, before);
    // The analysis records follow the new tensors.
    EXPECT_NEAR(field->vertexInfo.values[0].norm, T.frobeniusNorm(), 1e-12);
}

TEST_F(LinearField, RefreshRebuildsOnlyWhatItsSwitchesSelect)
{
    // Each switch with whether the shared determinant/mode surface is cut again after the refresh,
    // where the draw that shows it extracts it. The other steps (neutral surfaces, tet-mesh mode
    // surface, same-frame and gamma-r points) come with the surface extractions and select nothing
    // here yet; the A-patch leaves this surface alone.
    struct Case {
        // The switch, of the field or of a part it holds.
        bool* (*selector)(TensorField3D& field);
        bool rebuildsIsoSurface;
    };
    const Case cases[] = {{nullptr, false},
                          {[](TensorField3D& f) { return &f.showMatchingTetsNeutralSurface; }, true},
                          {[](TensorField3D& f) { return &f.showModeSurfaceMarchingTets; }, true},
                          {[](TensorField3D& f) { return &f.neutralSurface().showClippingNeutralSurface; }, false},
                          {[](TensorField3D& f) { return &f.neutralSurface().showNeutralSurfaceQuads; }, false},
                          {[](TensorField3D& f) { return &f.showModeSurfaceTetMesh; }, false},
                          {[](TensorField3D& f) { return &f.sameFramePoints().showSameFrameVerts; }, false},
                          {[](TensorField3D& f) { return &f.sameFramePoints().showGammaRZeroPoints; }, false},
                          {[](TensorField3D& f) { return &f.showAPatch; }, false}};
    // diag(x + 0.3, 1, −x − 1.3): the determinant changes sign at x = −0.3, between grid planes.
    field->linCoeffs = {};
    field->linCoeffs[0] = 1.0;
    field->linCoeffs[3] = 0.3;
    field->linCoeffs[15] = 1.0;
    ConsoleCapture quiet;
    InvariantIsoSurfaces& surfaces = field->isoSurfaces();
    // As the main view's render pass cuts the shared surface it shows.
    const auto extractShown = [&] {
        const InvariantIsoSurfacesInput input = invariantIsoSurfacesInput(*field, *field, *field, *field);
        // When both switches are on, the mode surface wins and the determinant surface is not cut.
        if (field->showModeSurfaceMarchingTets)
            surfaces.extractModeIsoSurface(input);
        else if (field->showMatchingTetsNeutralSurface)
            surfaces.extractDetIsoSurface(input);
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh analysis and a determinant surface cut from real tensors.
        // The assert proves that baseline is non-empty, so an empty result later can only come
        // from a recut.
        analyzeLinearField(*field);
        surfaces.extractDetIsoSurface(invariantIsoSurfacesInput(*field, *field, *field, *field));
        ASSERT_FALSE(surfaces.isoSurface.triangles.empty());
        // Zero tensors: a surface cut again is empty.
        field->vertexTensors.values.assign(field->vertexTensors.values.size(), Matrix33());
        if (c.selector)
            *c.selector(*field) = true;
        refreshVisualizations(*field);
        extractShown();
        // Empty exactly when the refresh rebuilt the surface for this switch.
        EXPECT_EQ(surfaces.isoSurface.triangles.empty(), c.rebuildsIsoSurface);
        // Turning the switch back off keeps later cases from seeing it.
        if (c.selector)
            *c.selector(*field) = false;
    }
}

TEST_F(LinearField, PanelTextDefaultsAndUnparsableText)
{
    const PanelTextValues defaults;
    EXPECT_EQ(defaults.sameFrameFirst(), 0.0);
    EXPECT_EQ(defaults.sameFrameSecond(), 0.0);
    EXPECT_EQ(defaults.neutralSphereText(), "4");
    struct Case {
        const char* text;
        double value;
    };
    // parseDouble accepts surrounding spaces and exponents but gives 0 for letters, trailing junk,
    // empty text and "inf".
    for (const Case& c : {Case{"2.5", 2.5}, Case{" -3 ", -3.0}, Case{"abc", 0.0}, Case{"1.5x", 0.0}, Case{"", 0.0},
                          Case{"inf", 0.0}, Case{"1e3", 1000.0}})
        EXPECT_EQ(PanelTextValues::parseDouble(c.text), c.value) << c.text;
    // The text comes from a callable, and sameFrameFirst parses whatever it returns at call time.
    field->panelText.sameFrameFirstText = [] { return std::string("7.9"); };
    EXPECT_EQ(field->panelText.sameFrameFirst(), 7.9);
}

TEST_F(LinearField, VertexPassesGiveTheSameTensorsOnOneThreadAsOnAll)
{
    // A finer grid gives the parallel passes enough vertices to split across threads.
    makeField(12);
    std::mt19937 rng(7);
    randomCoefficients(field->linCoeffs, rng);
    field->tScale = 1.5;
    std::vector<Matrix33> one[2], all[2];
    for (int run = 0; run < 2; ++run) {
        // At least four threads, so the second run is multi-threaded even on a small machine.
        const ThreadCount threads(run == 0 ? 1 : std::max(availableThreads(), 4));
        std::vector<Matrix33>* out = run == 0 ? one : all;
        ConsoleCapture quiet;
        analyzeLinearField(*field);
        out[0] = field->vertexTensors.values;
        setTestField(*field, *field, 3.0);
        out[1] = field->vertexTensors.values;
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::memcmp(one[k].data(), all[k].data(), one[k].size() * sizeof(Matrix33)), 0) << k;
}

TEST_F(LinearField, FaceTensorFramesOfALinearFieldAreItsRestrictionAndDerivatives)
{
    std::mt19937 rng(13);
    randomCoefficients(field->linCoeffs, rng);
    // Vertex tensors are the exact linear field, so interpolation inside a tet reproduces it and
    // its derivatives.
    for (const TetVert* v : mesh->vertices)
        field->vertexTensors[v] = field->linCoeffs.at(v->position);
    // The x, y and z partial derivatives of the field, which are constant for a linear field.
    const Matrix33 G[3] = {field->linCoeffs.TX(), field->linCoeffs.TY(), field->linCoeffs.TZ()};
    for (const Tet* tet : {mesh->tets[0], mesh->tets[mesh->tets.size() / 2]}) {
        const Vector3 p = (tet->vertices[0]->position + tet->vertices[1]->position + tet->vertices[2]->position +
                           tet->vertices[3]->position) *
                          0.25;
        Vector3 u(0.3, -0.4, 0.5);
        u.normalize();
        // v is perpendicular to both u and the z axis, so (u, v) is an orthonormal frame.
        Vector3 v = Vector3::cross(u, Vector3(0, 0, 1));
        v.normalize();
        QuonMath::Matrix22 T, dU, dV;
        computeFaceTensorFrames(field->fieldView(), tet, T, dU, dV, p, u, v);
        // The block of M in the basis (u, v), made traceless.
        const auto block = [&](const Matrix33& M) {
            const double uu = Vector3::dot(u, M * u), uv = Vector3::dot(u, M * v), vv = Vector3::dot(v, M * v);
            // Subtracting half the trace (uu + vv)/2 from the diagonal gives (uu − vv)/2 and its
            // negative.
            return QuonMath::Matrix22((uu - vv) / 2, uv, uv, (vv - uu) / 2);
        };
        // The derivative along u is Σ Gᵢ·uᵢ, and likewise along v.
        const QuonMath::Matrix22 expected[3] = {block(field->linCoeffs.at(p)),
                                                block(G[0] * u.x + G[1] * u.y + G[2] * u.z),
                                                block(G[0] * v.x + G[1] * v.y + G[2] * v.z)};
        const QuonMath::Matrix22* got[3] = {&T, &dU, &dV};
        // m11 is covered through the trace check, so only m00, m01 and m10 are compared.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k]->m00 + got[k]->m11, 0.0, 1e-14);
            EXPECT_NEAR(got[k]->m00, expected[k].m00, 1e-12) << k;
            EXPECT_NEAR(got[k]->m01, expected[k].m01, 1e-12) << k;
            EXPECT_NEAR(got[k]->m10, expected[k].m10, 1e-12) << k;
        }
    }
    // Equal vertex tensors: no derivatives.
    field->vertexTensors.values.assign(field->vertexTensors.size(), Matrix33(1, 2, 0, 2, -3, 1, 0, 1, 2));
    QuonMath::Matrix22 T, dU, dV;
    computeFaceTensorFrames(field->fieldView(), mesh->tets[0], T, dU, dV, Vector3(0.1, 0.1, 0.1), Vector3(1, 0, 0),
                            Vector3(0, 1, 0));
    for (const QuonMath::Matrix22* d : {&dU, &dV})
        EXPECT_NEAR(std::abs(d->m00) + std::abs(d->m01) + std::abs(d->m10) + std::abs(d->m11), 0.0, 1e-13);
    EXPECT_NEAR(T.m00 + T.m11, 0.0, 1e-15);
    // In the (x, y) frame, uu = 1 and vv = −3, so m00 = (1 − (−3))/2 = 2.
    EXPECT_NEAR(T.m00, (1.0 + 3.0) / 2, 1e-14);
}

TEST(LinearFieldInvariants, NormAndDeterminantPolynomialsAtRandomPoints)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    QuonMath::LinearCoefficients c;
    randomCoefficients(c, rng);
    QuonMath::Polynomial N, D;
    // N and D are polynomials in (x, y, z) for the squared norm and the determinant of the field.
    linearFieldInvariants(c, N, D);
    for (int k = 0; k < 20; ++k) {
        const Vector3 p(u(rng), u(rng), u(rng));
        const Matrix33 T = c.at(p);
        const std::vector<double> x = {p.x, p.y, p.z};
        // The tolerance is relative, 1e-12 times (1 + value), so large values are not held to an
        // absolute bound.
        EXPECT_NEAR(N.evaluate(x), squaredNorm(T), 1e-12 * (1 + squaredNorm(T)));
        EXPECT_NEAR(D.evaluate(x), T.determinant(), 1e-12 * (1 + std::abs(T.determinant())));
    }
}

TEST_F(LinearField, InvariantPolynomialsAreTheCrossProductOfTheInvariantGradients)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 4; ++trial) {
        // Trial 0 keeps the fixture's own coefficients; later trials use random ones.
        if (trial > 0)
            randomCoefficients(field->linCoeffs, rng);
        field->buildInvariantPolynomials();
        const auto& c = field->linCoeffs;
        for (int k = 0; k < 5; ++k) {
            const Vector3 p(u(rng), u(rng), u(rng));
            const auto D = [&c](const Vector3& x) { return c.at(x).determinant(); };
            const auto N = [&c](const Vector3& x) { return squaredNorm(c.at(x)); };
            // D is cubic and N quadratic in position, so cubicGradient is exact up to rounding
            // even with h = 1e-2.
            const Vector3 cross = Vector3::cross(cubicGradient(D, p, 1e-2), cubicGradient(N, p, 1e-2));
            const std::vector<double> x = {p.x, p.y, p.z};
            const double tolerance = 1e-9 * (1.0 + cross.length());
            // The order is z, x, y: polynomial 0 is checked against the z component, 1 against x
            // and 2 against y.
            EXPECT_NEAR(field->gradCrossPolys[0].evaluate(x), cross.z, tolerance);
            EXPECT_NEAR(field->gradCrossPolys[1].evaluate(x), cross.x, tolerance);
            EXPECT_NEAR(field->gradCrossPolys[2].evaluate(x), cross.y, tolerance);
        }
    }
}

TEST_F(LinearField, ConstantFieldHasNoGradientAndZeroInvariantCross)
{
    field->linCoeffs = {};
    // Only the constant column is nonzero, so the tensor is the same at every point.
    for (int i = 0; i < 5; ++i)
        field->linCoeffs(i, 3) = i + 1.0;
    field->buildInvariantPolynomials();
    for (const auto& p : field->gradCrossPolys)
        for (const auto& term : p.terms)
            EXPECT_EQ(term.coefficient, 0.0);
    EXPECT_EQ(field->directionalGradient(0.3, -2, 1), 0.0);
}

TEST_F(LinearField, DirectionalGradientIsOddScaleInvariantAndTheNormalDerivative)
{
    std::mt19937 rng(5);
    randomCoefficients(field->linCoeffs, rng);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int k = 0; k < 8; ++k) {
        Vector3 d(u(rng), u(rng), u(rng));
        const double g = field->directionalGradient(d.x, d.y, d.z);
        // Reversing d flips the sign, and scaling by 3 leaves the value unchanged, so only the
        // direction counts.
        EXPECT_NEAR(field->directionalGradient(-d.x, -d.y, -d.z), -g, 1e-14);
        EXPECT_NEAR(field->directionalGradient(3 * d.x, 3 * d.y, 3 * d.z), g, 1e-14);
        d.normalize();
        // d(dᵀT(s·d)d)/ds; the constant term drops out.
        const auto along = [&](double s) { return Vector3::dot(d, field->linCoeffs.at(d * s) * d); };
        // For a linear field, dᵀT(s·d)d is linear in s, so its difference over s from 0 to 1
        // equals its derivative.
        EXPECT_NEAR(g, along(1.0) - along(0.0), 1e-13);
    }
    // The zero direction gives 0.
    EXPECT_EQ(field->directionalGradient(0, 0, 0), 0.0);
}
