/*
 * Tests the analysis of a linear tensor field. It covers the analysis's console report, the
 * characteristic tensors and eigen data it leaves on the field, the critical points at infinity,
 * the mode-dependent complex boundary, the LIC data it writes to a boundary-surface field, and the
 * sphere intersection curves with their stale-then-ensure cycle. The fixture's `analyze` runs
 * `analyzeLinearField` under a console capture. It keeps only the lines that begin with a known
 * report prefix, in console order, so a test can compare the whole report at once. The LIC tests
 * attach a `BoundSurfTensorField` to the mesh's boundary. The sphere tests swap an icosphere in
 * for the boundary surface for a single computation.
 */
#include "Fields/LinearFieldAnalysis.h"
#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/LinearFieldPipeline.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "support/DefaultLinearField.h"

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// The analysis's console lines, in the order it writes them.
const char* const reportPrefixes[] = {"The bifurcation mode:",
                                      "complex boundary cts:",
                                      "number of verts on sphere",
                                      "infinite degenerate point num: ",
                                      "infinite neutral curve num: ",
                                      "Critical points num: ",
                                      "Global Max("};

// `rfind(prefix, 0) == 0` is a starts-with test; the result keeps console order rather than the
// order of the prefixes.
std::vector<std::string> reportLines(const ConsoleCapture& console)
{
    std::vector<std::string> report;
    for (const std::string& line : console.lines())
        for (const char* prefix : reportPrefixes)
            if (line.rfind(prefix, 0) == 0)
                report.push_back(line);
    return report;
}

// Exact equality, because the LIC switch tests expect directions to be copied unchanged, not
// recomputed.
bool same(const Vector2& a, const Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

class LinearFieldAnalysis : public FieldOnCube {
protected:
    void analyze()
    {
        // The capture covers only the analysis call, so only its lines are read.
        ConsoleCapture console;
        analyzeLinearField(*field);
        report = reportLines(console);
    }
    std::vector<std::string> report;
};

TEST_F(LinearFieldAnalysis, ZeroFieldReportAndCharacteristicTensors)
{
    field->linCoeffs = {};
    analyze();
    for (double t : field->t0Prime)
        EXPECT_EQ(t, 0.0);
    // A symmetric pair of 0.5 entries has eigenvalues 0.5, 0 and −0.5, sorted from largest down;
    // with a zero middle eigenvalue the mode is 0.
    const Matrix33 expected(0, 0, 0, 0, 0, 0.5, 0, 0.5, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(field->tBarPrime.at(r, c), expected.at(r, c), 1e-15);
    EXPECT_NEAR(field->tBarPrimeEigenvalues[0], 0.5, 1e-15);
    EXPECT_NEAR(field->tBarPrimeEigenvalues[1], 0.0, 1e-15);
    EXPECT_NEAR(field->tBarPrimeEigenvalues[2], -0.5, 1e-15);
    EXPECT_NEAR(field->tBarPrimeMode, 0.0, 1e-15);
    // The span of TX, TY, TZ is {0}: the degenerate tensors orthogonal to (0,0,0,1,0) and
    // (0,0,0,0,1) in the dual layout are those with x² = 2y², z = 0: two directions up to sign.
    // The complement's first tensor, the dual of e3, has a double eigenvalue at both ends of the
    // half turn, so the two frame pairings tie (1); the two degenerate directions have no weights
    // in the empty span and are listed as the two global maxima.
    const std::vector<std::string> lines = {"The bifurcation mode:1.00000000",
                                            "complex boundary cts:1.000000",
                                            "number of verts on sphere27",
                                            "infinite degenerate point num: 2",
                                            "infinite neutral curve num: 1",
                                            "Critical points num: 2",
                                            "Global Max(2) Local Max(0) Local Min(0) Saddle(0)"};
    EXPECT_EQ(report, lines);
    // With every coefficient zero, every vertex tensor is zero too.
    for (const Matrix33& T : field->vertexTensors.values)
        EXPECT_EQ(T.frobeniusNorm(), 0.0);
}

TEST_F(LinearFieldAnalysis, TableFieldCharacteristicTensorsVertexTensorsAndSections)
{
    field->linCoeffs = defaultLinearCoefficients;
    // As the vertex check below expects, tScale 2 and tzScale 0.5 evaluate the table at (2x, 2y,
    // z) with a further argument of 2.0.
    field->tScale = 2.0;
    field->tzScale = 0.5;
    analyze();
    ASSERT_EQ(report.size(), 7u);
    const Matrix33 T0 = field->linCoeffs.T0();
    // Ordered as the coefficient columns: column k of `linCoeffs` holds TX, TY, TZ and then T0,
    // each as five entries.
    const Matrix33 basis[4] = {field->linCoeffs.TX(), field->linCoeffs.TY(), field->linCoeffs.TZ(), T0};
    // tBarPrime: unit, det ≥ 0, Frobenius-orthogonal to the four basis tensors.
    EXPECT_NEAR(field->tBarPrimeNorm, field->tBarPrime.frobeniusNorm(), 1e-15);
    EXPECT_GE(field->tBarPrimeDet, 0.0);
    for (const Matrix33& B : basis)
        EXPECT_NEAR(frobenius(field->tBarPrime, B), 0.0, 1e-12);
    // t0Prime picks the constant term: 1 on T0, 0 on TX, TY, TZ.
    for (int k = 0; k < 4; ++k) {
        double dot = 0.0;
        // The dot product of `t0Prime` with column k's five entries; it is 1 only for column 3,
        // T0.
        for (int i = 0; i < 5; ++i)
            dot += field->t0Prime[i] * field->linCoeffs(i, k);
        EXPECT_NEAR(dot, k == 3 ? 1.0 : 0.0, 1e-12) << k;
        EXPECT_NEAR(frobenius(field->t0PrimeTensor, basis[k]), k == 3 ? 1.0 : 0.0, 1e-12) << k;
    }
    // Clamping keeps `1 − mode²` non-negative, so the expected value is never NaN (see the last
    // test).
    const double mode = std::clamp(field->tBarPrimeMode, -1.0, 1.0);
    char expected[64];
    // Uses the same eight-decimal format the report prints.
    std::snprintf(expected, sizeof expected, "The bifurcation mode:%.8f", std::sqrt(1.0 - mode * mode));
    EXPECT_EQ(report[0], expected);
    // The scaled field at every vertex.
    for (const TetVert* v : mesh->vertices) {
        const Vector3& p = v->position;
        const Matrix33 T = field->linCoeffs.at(Vector3(2 * p.x, 2 * p.y, p.z), 2.0);
        EXPECT_NEAR((field->vertexTensors[v] - T).frobeniusNorm(), 0.0, 1e-14);
        EXPECT_NEAR(field->vertexInfo[v].norm, T.frobeniusNorm(), 1e-12);
    }
    // On the plane normal to each section direction the form of tBarPrime is its middle eigenvalue.
    for (const Vector3& n : field->sectionDirs) {
        EXPECT_NEAR(n.length(), 1.0, 1e-12);
        // Builds an orthonormal pair a and b spanning the plane normal to n, using the cross
        // product with an axis that is not parallel to n.
        const Vector3 a =
            Vector3::cross(n, firstNonParallelAxis(n)) / Vector3::cross(n, firstNonParallelAxis(n)).length();
        const Vector3 b = Vector3::cross(n, a);
        // Three angles sample the circle in that plane; the quadratic form must give the middle
        // eigenvalue at each one.
        for (double t : {0.0, 0.7, 2.0}) {
            const Vector3 x = a * std::cos(t) + b * std::sin(t);
            EXPECT_NEAR(Vector3::dot(x, field->tBarPrime * x), field->tBarPrimeEigenvalues[1], 1e-12);
        }
    }
    // The invariant polynomials were rebuilt for the coefficients.
    EXPECT_FALSE(field->gradCrossPolys[0].terms.empty());
}

TEST_F(LinearFieldAnalysis, CriticalPointsAtInfinityAreCountedByKind)
{
    // LF1: TX = diag(1, −1, 0), TY = E01 + E10, TZ = E02 + E20, T0 = diag(1, −1, 0).
    field->linCoeffs = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 0};
    // Seeds five stale points, so the count check shows that the analysis replaces the list rather
    // than adding to it.
    field->criticalPoints.assign(5, ModeCriticalPoint());
    analyze();
    ASSERT_EQ(report.size(), 7u);
    for (size_t i = 0; i < report.size(); ++i)
        EXPECT_EQ(report[i].rfind(reportPrefixes[i], 0), 0u) << report[i];
    EXPECT_EQ(report[3], "infinite degenerate point num: 2");
    // Reads the number after the prefix; either of the two counts is accepted.
    const int turns = std::atoi(report[4].c_str() + std::strlen(reportPrefixes[4]));
    EXPECT_TRUE(turns == 1 || turns == 2) << report[4];
    const std::vector<ModeCriticalPoint>& points = field->criticalPoints;
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(report[5], "Critical points num: " + std::to_string(points.size()));
    int kinds[4] = {0, 0, 0, 0};
    // Each kind's value indexes the four counts in the order the report prints them.
    for (const ModeCriticalPoint& p : points)
        ++kinds[p.kind];
    char counts[96];
    std::snprintf(counts, sizeof counts, "Global Max(%d) Local Max(%d) Local Min(%d) Saddle(%d)", kinds[0], kinds[1],
                  kinds[2], kinds[3]);
    EXPECT_EQ(report[6], counts);
    // The two real degenerate directions (±√2, 0, 1) lead the list.
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(points[0].kind, ModeCriticalPoint::Degenerate);
    EXPECT_EQ(points[1].kind, ModeCriticalPoint::Degenerate);
    EXPECT_NEAR(points[0].barycentric(2) / points[0].barycentric(0), std::sqrt(2.0), 1e-12);
}

// The analysis of a basis alone (no mesh, no field) finds what the field's analysis leaves on the
// field, bit for bit, with the same report; a second analysis replaces the first one's results.
TEST_F(LinearFieldAnalysis, TheBasisAloneGivesTheFieldsResults)
{
    // A fixed seed makes the random case the same on every run.
    std::mt19937 rng(11);
    QuonMath::LinearCoefficients random;
    for (double& c : random)
        c = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    // TX, TY, TZ dependent: TZ = TX + TY.
    QuonMath::LinearCoefficients dependent = random;
    for (int i = 0; i < 5; ++i)
        dependent(i, 2) = dependent(i, 0) + dependent(i, 1);
    const QuonMath::LinearCoefficients cases[] = {
        defaultLinearCoefficients,
        {{1.0, 0.5, 0.0, -0.5, 0.0, 0.0, -1.0, 0.5, 0.0, 1.0, 0.5, 0.0, -1.0, 1.0, 0.0, 0.5, 0.0, 0.0, 1.0, -0.5}},
        {{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 0, 0, 0}},
        random,
        dependent};
    const auto sameVector = [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const auto sameTensor = [](const Matrix33& a, const Matrix33& b) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (a.at(r, c) != b.at(r, c))
                    return false;
        return true;
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        LinearFieldBasis basis;
        basis.linCoeffs = cases[n];
        field->linCoeffs = cases[n];
        // The cases get mode values −0.5, −0.2, 0.1, 0.4 and 0.7, so the reports differ from case
        // to case.
        field->modeValue = 0.3 * static_cast<double>(n) - 0.5;
        std::vector<std::string> alone;
        LinearFieldAnalysisResults found;
        {
            ConsoleCapture console;
            // The basis analysis gets the vertex count in place of a mesh.
            found = analyzeLinearFieldBasis(basis, field->modeValue, mesh->vertices.size());
            alone = reportLines(console);
        }
        analyze();
        EXPECT_EQ(alone, report) << n;
        ASSERT_EQ(report.size(), 7u) << n;
        EXPECT_EQ(report[5], "Critical points num: " + std::to_string(found.criticalPoints.size())) << n;
        // Exact equality of doubles: both paths must give bit-identical results.
        EXPECT_EQ(found.t0Prime, field->t0Prime) << n;
        EXPECT_TRUE(sameTensor(found.t0PrimeTensor, field->t0PrimeTensor)) << n;
        EXPECT_TRUE(sameTensor(found.tBarPrime, field->tBarPrime)) << n;
        EXPECT_EQ(found.tBarPrimeEigenvalues, field->tBarPrimeEigenvalues) << n;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(sameVector(found.tBarPrimeEigenvectors[k], field->tBarPrimeEigenvectors[k])) << n;
        EXPECT_EQ(found.tBarPrimeNorm, field->tBarPrimeNorm) << n;
        EXPECT_EQ(found.tBarPrimeDet, field->tBarPrimeDet) << n;
        EXPECT_EQ(found.tBarPrimeMode, field->tBarPrimeMode) << n;
        for (int k = 0; k < 2; ++k)
            EXPECT_TRUE(sameVector(found.sectionDirs[k], field->sectionDirs[k])) << n;
        ASSERT_EQ(found.criticalPoints.size(), field->criticalPoints.size()) << n;
        for (size_t i = 0; i < found.criticalPoints.size(); ++i) {
            const ModeCriticalPoint &a = found.criticalPoints[i], &b = field->criticalPoints[i];
            EXPECT_EQ(a.kind, b.kind) << n << " point " << i;
            EXPECT_EQ(a.barycentric, b.barycentric) << n << " point " << i;
            EXPECT_EQ(a.tensor, b.tensor) << n << " point " << i;
            EXPECT_EQ(a.mode, b.mode) << n << " point " << i;
        }
    }
}

TEST_F(LinearFieldAnalysis, ComplexBoundaryLineFollowsTheModeValue)
{
    field->linCoeffs = defaultLinearCoefficients;
    struct Case {
        double modeValue;
        double cosSquared;
    };
    // For mode 0.5: asin(0.5)/3 = π/18, tan is about 0.1763, times √3 is about 0.3054, so
    // cos²(alphaHalf) = 1 − 0.3054² ≈ 0.9067. For mode 0 the angle is 0 and cos² = 1; for ±1 it
    // reaches ±π/2, and cos² = 0.
    const double alphaHalf = std::asin(std::sqrt(3.0) * std::tan(std::asin(0.5) / 3.0));
    for (const Case& c :
         {Case{0.0, 1.0}, Case{1.0, 0.0}, Case{-1.0, 0.0}, Case{0.5, std::cos(alphaHalf) * std::cos(alphaHalf)}}) {
        field->modeValue = c.modeValue;
        analyze();
        char expected[64];
        // `%f` gives six decimals, the report's format for this line.
        std::snprintf(expected, sizeof expected, "complex boundary cts:%f", c.cosSquared);
        ASSERT_EQ(report.size(), 7u);
        EXPECT_EQ(report[1], expected) << c.modeValue;
    }
}

TEST_F(LinearFieldAnalysis, SelectEvDirectionsBisectTheInPlaneEigenDirections)
{
    field->linCoeffs = defaultLinearCoefficients;
    // The select directions must lie in the plane normal to this vector.
    field->pickedMid = Vector3(0.3, -0.5, 0.8);
    field->showSelectEVs = true;
    analyze();
    // The analysis only marks the directions stale; the ensure computes them.
    ASSERT_TRUE(field->selectEvDirsStale);
    ensureSelectEvDirections(*field, *field, *field);
    EXPECT_FALSE(field->selectEvDirsStale);
    const Vector3 &s = field->selectEvDirs[0], &d = field->selectEvDirs[1];
    const Matrix33& C = field->tBarPrime;
    EXPECT_NEAR(s.length(), 1.0, 1e-12);
    EXPECT_NEAR(d.length(), 1.0, 1e-12);
    EXPECT_NEAR(Vector3::dot(s, field->pickedMid), 0.0, 1e-12);
    EXPECT_NEAR(Vector3::dot(d, field->pickedMid), 0.0, 1e-12);
    EXPECT_NEAR(Vector3::dot(s, d), 0.0, 1e-6);
    // Halfway between the eigen directions the form takes the mean of the two eigenvalues.
    EXPECT_NEAR(Vector3::dot(s, C * s), Vector3::dot(d, C * d), 1e-6);
}

class LinearFieldLic : public LinearFieldAnalysis {
protected:
    void SetUp() override
    {
        LinearFieldAnalysis::SetUp();
        surfaceField = std::make_unique<BoundSurfTensorField>(mesh->boundarySurface);
        field->boundSurfField = surfaceField.get();
        field->linCoeffs = defaultLinearCoefficients;
    }
    void TearDown() override { field->boundSurfField = nullptr; }

    // The in-plane block of tBarPrime in the vertex's tangent frame.
    Eigen::Matrix2d inPlane(const Vertex* s) const
    {
        const Matrix33& C = field->tBarPrime;
        const Vector3* e[2] = {&s->tangentU, &s->tangentV};
        Eigen::Matrix2d B;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                B(r, c) = Vector3::dot(*e[r], C * *e[c]);
        return B;
    }

    std::unique_ptr<BoundSurfTensorField> surfaceField;
};

TEST_F(LinearFieldLic, NeutralSurfaceLicStoresTheInPlaneDeviatorAndWinsOverMesLic)
{
    field->showNeutralSurfaceLic = true;
    field->showMesLic = true;
    analyze();
    int boundary = 0;
    for (const Vertex* s : mesh->boundarySurface->vertices) {
        const Eigen::Matrix2d B = inPlane(s);
        const Vector2& value = surfaceField->vertexValue[s];
        // The stored value is the deviator pair ((B00 − B11)/2, B01); its half angle gives the
        // major direction. For example, B = diag(1, 0) stores (0.5, 0), angle 0, so the line runs
        // along tangentU.
        EXPECT_NEAR(value.x, (B(0, 0) - B(1, 1)) / 2, 1e-12);
        EXPECT_NEAR(value.y, B(0, 1), 1e-12);
        // The stored line runs along the in-plane major eigenvector.
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> eigen(B);
        // Skipped where the two eigenvalues nearly coincide, because the major eigenvector is then
        // undefined.
        if (eigen.eigenvalues()(1) - eigen.eigenvalues()(0) > 1e-9) {
            const double angle = std::atan2(value.y, value.x) / 2;
            const Eigen::Vector2d major = eigen.eigenvectors().col(1);
            EXPECT_NEAR(std::abs(major.dot(Eigen::Vector2d(std::cos(angle), std::sin(angle)))), 1.0, 1e-9);
        }
        ++boundary;
    }
    EXPECT_EQ(boundary, 26);
}

TEST_F(LinearFieldLic, MesLicSwitchTable)
{
    field->showMesLic = true;
    // A mode of 0.8 gives a nonzero α, so the rotation below actually changes P.
    field->modeValue = 0.8;
    analyze();
    const auto directions = [&] {
        std::vector<std::pair<Vector2, Vector2>> d;
        for (const Vertex* s : mesh->boundarySurface->vertices)
            d.emplace_back(surfaceField->vertexDirection[s], surfaceField->vertexPerpDirection[s]);
        return d;
    };
    const auto plain = directions();
    // The complex case (trace² < 4·det of P = B·R(α)ᵀ) keeps one direction twice.
    const double alpha = std::asin(std::sqrt(3.0) * std::tan(std::asin(0.8) / 3.0));
    Eigen::Matrix2d Rt;
    Rt << std::cos(alpha), std::sin(alpha), -std::sin(alpha), std::cos(alpha);
    int complex = 0, real = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        const Eigen::Matrix2d P = inPlane(mesh->boundarySurface->vertices[i]) * Rt;
        // A negative discriminant means P, which is not symmetric, has complex eigenvalues.
        if (P.trace() * P.trace() - 4 * P.determinant() < 0) {
            ++complex;
            EXPECT_TRUE(same(plain[i].first, plain[i].second));
        } else {
            real += !same(plain[i].first, plain[i].second);
        }
    }
    EXPECT_GT(complex, 0);
    EXPECT_GT(real, 0);

    struct Switches {
        bool major, minor;
        int kept; // −1: both as made, 0: the first twice, 1: the second twice
    };
    // Both switches on keeps the directions as made; only `majorLic` copies the first direction
    // into both; only `minorLic` copies the second.
    for (const Switches& c : {Switches{true, true, -1}, Switches{true, false, 0}, Switches{false, true, 1}}) {
        field->majorLic = c.major;
        field->minorLic = c.minor;
        analyze();
        const auto now = directions();
        for (size_t i = 0; i < now.size(); ++i) {
            const Vector2 first = c.kept == 1 ? plain[i].second : plain[i].first;
            const Vector2 second = c.kept == 0 ? plain[i].first : plain[i].second;
            EXPECT_TRUE(same(now[i].first, first)) << i;
            EXPECT_TRUE(same(now[i].second, second)) << i;
        }
    }
}

TEST_F(LinearFieldLic, WithoutALicSwitchOnlyTheVertexTensorsChange)
{
    // "Show MES LIC" is on at set-up.
    field->showMesLic = false;
    analyze();
    for (const Vertex* s : mesh->boundarySurface->vertices) {
        EXPECT_TRUE(same(surfaceField->vertexValue[s], Vector2()));
        EXPECT_TRUE(same(surfaceField->vertexDirection[s], Vector2()));
    }
}

// The zero curves on the sphere of directions, on an icosphere in place of the boundary surface.
class SphereIntersection : public FieldOnCube {
protected:
    // The fixture's own boundary surface is put back because the icosphere is freed when the test
    // ends.
    void compute(const TriMesh* sphere)
    {
        TriMesh* own = mesh->boundarySurface;
        mesh->boundarySurface = const_cast<TriMesh*>(sphere);
        computeSphereIntersectionCurves(*field, *field, *field, *field);
        mesh->boundarySurface = own;
    }
};

TEST_F(SphereIntersection, CoincidentCornersAndNoSpatialPartLeaveTheirListsEmpty)
{
    const auto sphere = trimesh_fixtures::makeIcosphere(2);
    field->linCoeffs = defaultLinearCoefficients;
    for (int k = 0; k < 4; ++k)
        field->tetCornerPoints.col(k) = Eigen::Vector3d(0.2, -0.1, 0.4);
    for (int i = 0; i < 20; i += 4)
        field->linCoeffs[i] = field->linCoeffs[i + 1] = field->linCoeffs[i + 2] = 0.0;
    compute(sphere.get());
    for (const auto& segments : field->sphereIntersectionSegments)
        EXPECT_TRUE(segments.empty());
}

TEST_F(SphereIntersection, CrossingsConvergeQuadraticallyToTheZeroSet)
{
    field->linCoeffs = defaultLinearCoefficients;
    double previous = 0.0;
    for (int levels = 2; levels <= 5; ++levels) {
        const auto sphere = trimesh_fixtures::makeIcosphere(levels);
        compute(sphere.get());
        double worst = 0.0;
        for (int curve = 0; curve < 5; ++curve) {
            ASSERT_FALSE(field->sphereIntersectionSegments[curve].empty()) << curve;
            Matrix33 M[3];
            for (int k = 0; k < 3; ++k) {
                // Curve c leaves out corner c; for curve 2 the corners used are 0, 1 and 3. Curve
                // 4 uses the first three basis tensors instead.
                const int corner = k + (k >= curve);
                M[k] = curve < 4 ? field->linCoeffs.at(Vector3(field->tetCornerPoints(0, corner),
                                                               field->tetCornerPoints(1, corner),
                                                               field->tetCornerPoints(2, corner)))
                                 : field->linCoeffs.tensor(k);
            }
            for (const SphereSegment& s : field->sphereIntersectionSegments[curve])
                for (const Vector3& x : {s.start, s.end}) {
                    EXPECT_NEAR(x.length(), 1.0, 1e-12);
                    // The triple product of M0·x, M1·x and M2·x; it vanishes exactly on the curve.
                    worst = std::max(worst, std::abs(Vector3::dot(M[0] * x, Vector3::cross(M[1] * x, M[2] * x))));
                }
        }
        // Each level halves the edges: the interpolation error falls about fourfold.
        if (levels > 2) {
            // The bound asks for a threefold drop, leaving a margin below the expected fourfold
            // one.
            EXPECT_LT(worst, previous / 3.0) << levels;
        }
        previous = worst;
    }
}

// The analysis computes no intersection curves: it marks them stale; the ensure computes them once,
// and again after the next analysis.
TEST_F(LinearFieldAnalysis, IntersectionCurvesAreBuiltByTheirEnsureAfterEachAnalysis)
{
    field->linCoeffs = defaultLinearCoefficients;
    // Both display flags are on, so the ensure has curves to build.
    mesh->showIntersectionTet = mesh->showInfinityIntersection = true;
    analyze();
    for (const auto& segments : field->sphereIntersectionSegments)
        EXPECT_TRUE(segments.empty());
    EXPECT_TRUE(field->sphereIntersectionStale);
    ensureSphereIntersectionCurves(*field, *field, *field, *field);
    EXPECT_FALSE(field->sphereIntersectionStale);
    // A copy of curve 4, used to compare its count after the next analysis.
    const std::vector<SphereSegment> first = field->sphereIntersectionSegments[4];
    ASSERT_FALSE(first.empty());
    // Current: cleared by hand, it stays cleared.
    field->sphereIntersectionSegments[4].clear();
    ensureSphereIntersectionCurves(*field, *field, *field, *field);
    EXPECT_TRUE(field->sphereIntersectionSegments[4].empty());
    // The next analysis makes them stale: the ensure computes them again.
    analyze();
    ensureSphereIntersectionCurves(*field, *field, *field, *field);
    EXPECT_EQ(field->sphereIntersectionSegments[4].size(), first.size());
}

TEST_F(LinearFieldAnalysis, BifurcationModeOfALinearTBarPrimeIsZeroNotNaN)
{
    // T0, TX, TY, TZ span everything Frobenius-orthogonal to a linear tensor (diag(2, −1, −1) turned
    // about the z axis), so tBarPrime is that tensor normalised: mode 1, which rounding may carry
    // past 1, where √(1 − mode²) would be NaN.
    int beyondOne = 0;
    for (double angle : {0.0, 0.1, 0.2, 0.3, 0.5, 0.7, 1.1, 1.3, 1.7, 2.3}) {
        const double c = std::cos(angle), s = std::sin(angle);
        const Matrix33 R(c, -s, 0, s, c, 0, 0, 0, 1);
        // Rotating these four tensors about z by the same R keeps them orthogonal to the rotated
        // linear tensor.
        const Matrix33 basis[4] = {Matrix33(0, 1, 0, 1, 0, 0, 0, 0, 0), Matrix33(0, 0, 1, 0, 0, 0, 1, 0, 0),
                                   Matrix33(0, 0, 0, 0, 0, 1, 0, 1, 0), Matrix33(0, 0, 0, 0, 1, 0, 0, 0, -1)};
        for (int k = 0; k < 4; ++k) {
            const Matrix33 B = R * basis[k] * R.transpose();
            // The five independent entries of the rotated tensor fill column k, in the same order
            // as the coefficient rows.
            const double entries[5] = {B.m00, B.m01, B.m02, B.m11, B.m12};
            for (int i = 0; i < 5; ++i)
                field->linCoeffs(i, k) = entries[i];
        }
        analyze();
        EXPECT_NEAR(std::abs(field->tBarPrimeMode), 1.0, 1e-12);
        beyondOne += std::abs(field->tBarPrimeMode) > 1.0;
        ASSERT_FALSE(report.empty());
        // Parses the number after the prefix; with |mode| = 1, √(1 − mode²) is 0, which must print
        // as finite and near zero.
        const double printed = std::strtod(report[0].c_str() + std::strlen("The bifurcation mode:"), nullptr);
        EXPECT_TRUE(std::isfinite(printed)) << report[0];
        EXPECT_LT(printed, 1e-7) << report[0];
    }
    // The fixture reaches the case the clamp is for (on this platform two of the ten turns do).
    EXPECT_GT(beyondOne, 0);
}
