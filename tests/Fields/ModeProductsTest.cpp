/*
 * Checks the mode-surface products of a linear tensor field on the cube fixture: mode colours,
 * rotation of the constant term, the map from sphere directions to space points,
 * degenerate-direction collection, the same-frame and gamma-r point searches, the tet-mesh mode
 * surface, cut-plane frames, picked-point reports, stale-flag caching and failure messages. The
 * ModeProducts fixture resets the coefficients to the default linear field, so each test starts
 * from the same field and may then edit columns or rows. Many results are read back from console
 * lines, so each ConsoleCapture is constructed before the call it watches. Expected values are
 * checked against independent recomputation with modeOf, the tracer's own evaluation or plain
 * vector algebra.
 */
#include "Fields/ModeProducts.h"
#include "FieldFixtures.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/SameFramePoints.h"

#include "neutral_tracer/ModeSurfaceParams.h"
#include "support/DefaultLinearField.h"

#include <cmath>
#include <random>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Tensor mode 3√6·det(T)/|T|³, which lies in [−1, 1] for a traceless T. For example, diag(−1, −1,
// 2) has norm √6 and determinant 2, so the mode is 3√6·2/(6√6) = 1; diag(1, 1, −2) gives −1.
double modeOf(const Matrix33& T)
{
    const double n = T.frobeniusNorm();
    return 3.0 * std::sqrt(6.0) * T.determinant() / (n * n * n);
}

// Normalising three independent standard normal samples gives a direction spread uniformly over
// the unit sphere, so sampled directions favour no axis.
Vector3 randomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> g;
    return Vector3(g(rng), g(rng), g(rng)).normalized();
}

// The number in the console line "invalid same frame verts: %d"; −1 without the line.
int reportedFailures(const ConsoleCapture& console)
{
    // rfind with start 0 is a starts-with test; the first matching line wins and stoi reads the
    // integer after the prefix, so "invalid same frame verts: 3" gives 3.
    const std::string prefix = "invalid same frame verts: ";
    for (const std::string& line : console.lines())
        if (line.rfind(prefix, 0) == 0)
            return std::stoi(line.substr(prefix.size()));
    // Callers assert a result of at least 0, so a search that printed no count line fails the test
    // instead of being read as zero failures.
    return -1;
}

// Fixture over the cube field that pins the linear coefficients and offers shortcuts to the
// same-frame points and their search input.
class ModeProducts : public FieldOnCube {
protected:
    void SetUp() override
    {
        FieldOnCube::SetUp();
        // Overwrites whatever the base set-up loaded, so every test begins from the default
        // coefficients however an earlier test edited them.
        field->linCoeffs = defaultLinearCoefficients;
    }

    // The constant column set to a·TX + b·TY: T0 in the span of the spatial tensors.
    void putConstantInSpan(double a, double b)
    {
        // The five rows are the five components read by tracelessFromFive, and column 3 is the
        // constant term; the combination is linear per component, so T0 becomes exactly a·TX +
        // b·TY.
        for (int i = 0; i < 5; ++i)
            field->linCoeffs(i, 3) = a * field->linCoeffs(i, 0) + b * field->linCoeffs(i, 1);
    }

    SameFramePoints& points() { return field->sameFramePoints(); }
    // The field's input of the point searches, over the directions first … last.
    SameFramePointsInput searchInput(int first, int last, bool all, bool onModeSurface)
    {
        // Starts from the input the field would build from its panel text, then overrides only the
        // direction range and the two switches.
        SameFramePointsInput input = sameFramePointsInput(points(), *field, *field, *field, field->panelText);
        input.first = first;
        input.last = last;
        input.all = all;
        input.onModeSurface = onModeSurface;
        return input;
    }

    static Vector3 column(const std::array<float, 16>& m, int c)
    {
        // Reads column c of a column-major 4×4 float matrix and drops its fourth entry; c = 3
        // reads elements 12 to 14, the translation.
        return Vector3(m[4 * c], m[4 * c + 1], m[4 * c + 2]);
    }
};

} // namespace

TEST_F(ModeProducts, ModeColoursFollowTheSignOfTheModeValue)
{
    // Indices into this array name colour sets: at mode 0 the first two colours use set 1 and the
    // last two use set 4.
    const auto& S = field->modeColorSets;
    // A new field already uses the set of its set-up mode 0, so nothing is drawn black.
    ASSERT_EQ(field->modeValue, 0.0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(field->modeColors[k], S[k < 2 ? 1 : 4]) << "set-up colour " << k;
    struct Case {
        double mode;
        std::array<int, 4> sets;
    };
    // Negative mode swaps the pairs of the positive case, and −0.0 behaves like 0.0, so the sign
    // test treats negative zero as zero.
    for (const Case& c :
         {Case{0.3, {0, 2, 3, 5}}, Case{-0.3, {2, 0, 5, 3}}, Case{0.0, {1, 1, 4, 4}}, Case{-0.0, {1, 1, 4, 4}}}) {
        field->modeValue = c.mode;
        field->applyModeSignSettings();
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(field->modeColors[k], S[c.sets[k]]) << c.mode << " colour " << k;
        }
    }
    field->modeValue = 0.3;
    field->applyModeSignSettings();
    // Exact colour values for a positive mode, which tie sets 0, 2, 3 and 5 to concrete RGB
    // triples.
    EXPECT_EQ(field->modeColors[0], Vector3(0, 0.5, 0.5));
    EXPECT_EQ(field->modeColors[1], Vector3(0.8, 0.5, 0));
    EXPECT_EQ(field->modeColors[2], Vector3(0.5, 1, 1));
    EXPECT_EQ(field->modeColors[3], Vector3(1, 0.5, 0.5));
}

TEST_F(ModeProducts, RotatingTheConstantKeepsTheSpatialColumnsAndStaysAUnitTensorOrthogonalToThem)
{
    const Eigen::Matrix<double, 5, 4> C = field->getCoefficientMatrix();
    // The unrotated result is the reference for the full-turn check below.
    const Eigen::Matrix<double, 5, 4> atZero = rotateLinearFieldConstant(0.0, C);
    for (double angle : {0.0, 0.4, 1.0, 2.5, -1.3, 3.0 * M_PI / 2.0}) {
        const Eigen::Matrix<double, 5, 4> R = rotateLinearFieldConstant(angle, C);
        // Bitwise equality: the rotation may touch only column 3, never the spatial columns.
        EXPECT_EQ(R.leftCols<3>(), C.leftCols<3>()) << angle;
        const double* r = R.col(3).data();
        const Matrix33 T = QuonMath::tracelessFromFive(r);
        EXPECT_NEAR(T.frobeniusNorm(), 1.0, 1e-12) << angle;
        // In the plane orthogonal to TX, TY, TZ: the span of B̂ and Â.
        for (int k = 0; k < 3; ++k) {
            const double* s = C.col(k).data();
            // A zero Frobenius inner product with each spatial tensor means the rotated constant
            // stays orthogonal to all three.
            EXPECT_NEAR(frobenius(T, QuonMath::tracelessFromFive(s)), 0.0, 1e-12) << angle << " column " << k;
        }
    }
    // Rotation by 2π returns the angle-zero constant, up to rounding.
    EXPECT_TRUE(rotateLinearFieldConstant(2.0 * M_PI, C).isApprox(atZero, 1e-12));
    // A quarter turn apart the constants are orthogonal.
    const Eigen::Matrix<double, 5, 4> quarter = rotateLinearFieldConstant(M_PI / 2.0, C);
    const double* a = atZero.col(3).data();
    const double* b = quarter.col(3).data();
    EXPECT_NEAR(frobenius(QuonMath::tracelessFromFive(a), QuonMath::tracelessFromFive(b)), 0.0, 1e-12);
}

TEST_F(ModeProducts, SpherePointsMapToTheSpacePointWhereTheFieldIsAPositiveMultipleOfTheDirectionsTensor)
{
    std::mt19937 rng(7);
    // Mode 0 is included besides one positive and one negative value.
    for (double mode : {0.5, -0.3, 0.0}) {
        field->modeValue = mode;
        // Releasing first makes buildModeSurface construct a tracer for the mode just set.
        field->releaseModeSurfaceTracers();
        field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
        ASSERT_NE(field->mode_surface_tracer, nullptr);
        int real = 0, notReal = 0, none = 0;
        for (int i = 0; i < 300; ++i) {
            const Vector3 p = randomUnit(rng);
            Vector3 x;
            // Preset to a nonzero value so the no-real branch proves the weight is written as 0.
            double w = 7.0;
            bool noReal = false;
            field->mapSpherePointToSpace(field->modeValue, x, &w, &noReal, p);
            // The mode tracer's own parameterisation over the reference tetrahedron agrees.
            Vector3 traced;
            const bool tracedReal =
                field->mode_surface_tracer->eval_param_point(0, p, std::clamp(mode, -0.9999, 0.9999), traced);
            if (noReal) {
                ++none;
                EXPECT_EQ(w, 0.0);
                EXPECT_FALSE(tracedReal);
                continue;
            }
            const Matrix33 T = field->linCoeffs.at(x);
            // T = w·T_p: |T| = |w|, T_p of mode m with p as its middle eigenvector.
            EXPECT_NEAR(T.frobeniusNorm(), std::abs(w), 1e-9 * std::max(1.0, std::abs(w)));
            // Dividing by the signed weight leaves the unit tensor T_p whose mode and middle
            // eigenvector are checked next.
            const Matrix33 Tp = T * (1.0 / w);
            EXPECT_NEAR(modeOf(Tp), mode, 1e-8);
            const Vector3 Tpp = Tp * p;
            const double middle = Vector3::dot(p, Tpp);
            // If p is an eigenvector, T_p·p has no part orthogonal to p, so this residual is zero.
            EXPECT_NEAR((Tpp - p * middle).length(), 0.0, 1e-8);
            const Eigen::Vector3d l = unit_mode_eigenvalues(mode);
            EXPECT_NEAR(middle, l(1), 1e-8);
            // A positive weight is a real point that the tracer must reproduce; a negative weight
            // is a point the tracer must reject.
            if (w > 0.0) {
                ++real;
                ASSERT_TRUE(tracedReal);
                EXPECT_NEAR((traced - x).length(), 0.0, 1e-7 * std::max(1.0, x.length()));
            } else {
                ++notReal;
                EXPECT_FALSE(tracedReal);
            }
        }
        // With seed 7 and 300 samples each mode must hit both real and non-real directions, so
        // neither branch goes untested.
        EXPECT_GT(real, 0) << mode;
        EXPECT_GT(notReal + none, 0) << mode;
    }

    // Without a weight output the point is written all the same.
    field->modeValue = 0.5;
    const Vector3 p(0.3, -0.5, 0.8);
    Vector3 withWeight, without(9, 9, 9);
    double w = 0.0;
    // Same direction once with a weight pointer and once with null: the point must not depend on
    // whether the weight is requested.
    field->mapSpherePointToSpace(field->modeValue, withWeight, &w, nullptr, p.normalized());
    field->mapSpherePointToSpace(field->modeValue, without, nullptr, nullptr, p.normalized());
    EXPECT_EQ(without, withWeight);
}

TEST_F(ModeProducts, DegenerateDirectionsOfTheConeQzAndDependentCases)
{
    ConsoleCapture console;
    const auto collect = [&] {
        // Recollects into the same list after each coefficient edit, so every stage sees only its
        // own directions.
        collectDegenerateDirections(points().sameFrameDirections, *field, field->linCoeffs.T0(), field->linCoeffs.TX(),
                                    field->linCoeffs.TY(), field->linCoeffs.TZ());
    };
    // Cone: 629 unit directions, each degenerate with the constant term along it.
    collect();
    ASSERT_EQ(points().sameFrameDirections.size(), 629u);
    for (const Vector3& d : points().sameFrameDirections) {
        EXPECT_NEAR(d.length(), 1.0, 1e-6);
    }

    // T0 in the span: the isolated directions, then their opposites (0, 4 or 8).
    putConstantInSpan(0.4, -0.7);
    collect();
    const std::vector<Vector3> isolated = points().sameFrameDirections;
    // The first half holds unit directions and the second half their negations in the same order,
    // so index i pairs with i + size/2.
    ASSERT_TRUE(isolated.size() == 0 || isolated.size() == 4 || isolated.size() == 8) << isolated.size();
    for (size_t i = 0; i < isolated.size() / 2; ++i) {
        EXPECT_NEAR(isolated[i].length(), 1.0, 1e-12);
        EXPECT_EQ(isolated[i + isolated.size() / 2], isolated[i] * -1.0);
    }

    // Dependent spatial tensors: one line and no directions.
    for (int i = 0; i < 5; ++i)
        field->linCoeffs(i, 1) = field->linCoeffs(i, 0);
    // A fresh capture, so the "linear dependent" message must come from this collection alone.
    ConsoleCapture dependent;
    collect();
    EXPECT_TRUE(points().sameFrameDirections.empty());
    EXPECT_TRUE(dependent.contains("linear dependent"));
    // The searches then leave their lists as they were.
    points().sameFrameVerts.assign(3, SameFramePoint());
    points().gammaRZeroPoints.assign(2, SameFramePoints::GammaRZeroPoint());
    points().findSameFrameVertices(searchInput(0, 10, true, true), *field);
    points().findGammaRZeroPoints(searchInput(0, 0, false, false), *field);
    EXPECT_EQ(points().sameFrameVerts.size(), 3u);
    EXPECT_EQ(points().gammaRZeroPoints.size(), 2u);
}

TEST_F(ModeProducts, SameFrameSearchUsesTheIndexRangeOrAllAndCountsFailedSolves)
{
    field->modeValue = 0.0;
    struct Case {
        int first;
        int last;
        bool all;
        int calls;
        int direction; // the one direction used, or −1 for several
    };
    // From the table: first > last searches only direction first; negative indices clamp to
    // direction 0; 3…6 is inclusive, four directions; all covers all 629; indices past the end
    // clamp to the last direction, 628.
    for (const Case& c : {Case{5, 2, false, 1, 5}, Case{-3, -1, false, 1, 0}, Case{3, 6, false, 4, -1},
                          Case{5, 2, true, 629, -1}, Case{700, 900, false, 1, 628}}) {
        ConsoleCapture console;
        points().findSameFrameVertices(searchInput(c.first, c.last, c.all, true), *field);
        const int failures = reportedFailures(console);
        ASSERT_GE(failures, 0);
        // Every successful solve gives the two points of ±v.
        EXPECT_EQ(points().sameFrameVerts.size() % 2, 0u);
        // Each solve adds either a ± pair of points or one counted failure, so pairs plus failures
        // equals the number of solves.
        EXPECT_EQ(static_cast<int>(points().sameFrameVerts.size() / 2) + failures, c.calls) << c.first << " " << c.last;
        for (const SameFramePoint& p : points().sameFrameVerts) {
            // Mode 0 is handed over as 1e-5.
            EXPECT_EQ(p.mode_value, 1e-5);
            if (c.direction >= 0) {
                EXPECT_EQ(p.query_direction, points().sameFrameDirections[c.direction]);
            }
        }
    }
}

TEST_F(ModeProducts, SameFrameSweepRunsTwoHundredAndOneModeValuesPerDirectionEndingAtOne)
{
    ConsoleCapture console;
    // Off the mode surface each direction is swept over 201 mode values, so directions 10 to 12
    // give 3·201 = 603 solves.
    points().findSameFrameVertices(searchInput(10, 12, false, false), *field);
    const int failures = reportedFailures(console);
    EXPECT_EQ(static_cast<int>(points().sameFrameVerts.size() / 2) + failures, 3 * 201);
    double largest = -2.0;
    for (const SameFramePoint& p : points().sameFrameVerts) {
        EXPECT_GE(p.mode_value, -1.0);
        largest = std::max(largest, p.mode_value);
        if (p.valid) {
            // A valid point lies on the mode surface of its mode value.
            EXPECT_NEAR(modeOf(field->linCoeffs.at(p.point)), p.mode_value, 1e-6);
        }
    }
    // largest keeps its start of −2 when no point was found, so the upper bound is checked only
    // with points present.
    if (!points().sameFrameVerts.empty()) {
        EXPECT_LE(largest, 1.0);
    }
}

TEST_F(ModeProducts, GammaRPointsComeInPairsForEachDirectionAndItsOppositeWithTheTracersFlags)
{
    // With T0 in the span the directions are the isolated ones and their opposites.
    putConstantInSpan(0.4, -0.7);
    field->modeValue = 0.4;
    points().findGammaRZeroPoints(searchInput(0, 0, false, false), *field);
    const std::vector<Vector3>& dirs = points().sameFrameDirections;
    // Two entries per direction: the direction itself at even indices, its opposite at odd ones.
    ASSERT_EQ(points().gammaRZeroPoints.size(), 2 * dirs.size());
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    for (size_t i = 0; i < dirs.size(); ++i) {
        for (int k = 0; k < 2; ++k) {
            const SameFramePoints::GammaRZeroPoint& g = points().gammaRZeroPoints[2 * i + k];
            EXPECT_EQ(g.direction, k == 0 ? dirs[i] : dirs[i] * -1.0);
            Vector3 point;
            // The tracer is queried at the field's own mode, 0.4, so a successful point must match
            // the stored one exactly.
            const bool ok = field->mode_surface_tracer->eval_param_point(0, g.direction, 0.4, point);
            EXPECT_EQ(g.success, ok ? 1 : 0);
            if (ok) {
                EXPECT_EQ(g.point, point);
            }
        }
    }
}

TEST(TetMeshModeSurface, OnTheDefaultMeshEveryVertexIsMarkedAndEverySurfaceVertexLiesOnTheSurface)
{
    ConsoleCapture quiet;
    // The mesh path is relative to the working directory the tests run in.
    TetMesh mesh("../data/common_models/sphere_vec.tetobj");
    auto field = TensorField3D::create(&mesh);
    ASSERT_NE(field, nullptr);
    loadDefaultLinearField(*field);
    for (double mode : {0.5, -0.7}) {
        field->modeValue = mode;
        buildTetMeshModeSurface(*field, *field, *field, *field);
        ASSERT_NE(field->tetMeshModeSurface, nullptr);
        const TriMesh& surface = *field->tetMeshModeSurface;
        ASSERT_GT(surface.triangles.size(), 0u) << mode;
        // One mark per mesh vertex: a 0/1 flag, then two surface-vertex indices, −1 where unused.
        ASSERT_EQ(field->tetMeshModeSurfaceMarks.values.size(), mesh.vertices.size());
        // Each surface vertex belongs to one mark of one mesh vertex.
        std::vector<int> owners(surface.vertices.size(), 0);
        for (const std::array<int, 3>& mark : field->tetMeshModeSurfaceMarks.values) {
            EXPECT_TRUE(mark[0] == 0 || mark[0] == 1);
            if (mark[0] == 0) {
                EXPECT_TRUE(mark[1] == -1 && mark[2] == -1);
            }
            // Counts how often each surface vertex is referenced by any mark slot; the next loop
            // requires exactly once.
            for (int k = 1; k < 3; ++k)
                if (mark[k] >= 0) {
                    ASSERT_LT(mark[k], static_cast<int>(owners.size()));
                    ++owners[mark[k]];
                }
        }
        for (int n : owners) {
            EXPECT_EQ(n, 1);
        }
        // On the surface: the field there has the mode value.
        for (const Vertex* v : surface.vertices) {
            // Every surface vertex must have the chosen mode, which checks that vertices were
            // solved, not merely interpolated.
            EXPECT_NEAR(modeOf(field->linCoeffs.at(v->position)), mode, 1e-7);
        }
        // Every triangle joins the same solution of three corners of one tetrahedron.
        for (const Triangle* t : surface.triangles) {
            bool found = false;
            for (const Tet* tet : mesh.tets)
                for (int k = 1; k < 3 && !found; ++k) {
                    int hits = 0;
                    for (int c = 0; c < 4; ++c) {
                        const int s = field->tetMeshModeSurfaceMarks.values[tet->vertices[c]->index][k];
                        for (int j = 0; j < 3; ++j)
                            hits += s == t->vertices[j]->index;
                    }
                    found = hits == 3;
                }
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(ModeProducts, CutPlaneFramesIncludingTheNegativeAxesAndTheZeroDirection)
{
    field->modeValue = 0.5;
    struct Case {
        Vector3 n;
        Vector3 u;
        Vector3 w;
    };
    const double r = 1.0 / std::sqrt(3.0), h = 1.0 / std::sqrt(2.0), s5 = std::sqrt(5.0), s6 = std::sqrt(6.0);
    // Length of (−1, 1e−3, 0), used to normalise that normal and its expected w.
    const double nearX = std::sqrt(1.0 + 1e-6);
    // For n = (0, 0, 1) the axis is (1, 0, 1); n × axis = (0, 1, 0) = u and n × u = (−1, 0, 0) =
    // w, matching the first row.
    const Case cases[] = {
        // The auxiliary axis is n with its smallest signed component set to 1.
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {{r, r, r}, {0, h, -h}, Vector3(-2, 1, 1) / s6},
        {Vector3(2, -2, 1) / 3.0, Vector3(-1, 0, 2) / s5, Vector3(-4, -5, -2) / (3.0 * s5)},
        // Close to −e_x that axis still gives a proper frame.
        {Vector3(-1, 1e-3, 0) / nearX, {0, 0, -1}, Vector3(-1e-3, -1, 0) / nearX},
        // On −e_x, −e_y, −e_z it is parallel to n: the axis of n's smallest magnitude serves.
        {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
        // n is used unnormalised: w = n × u has its length.
        {{0, -2, 0}, {0, 0, 1}, {-2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = (" << c.n.x << ", " << c.n.y << ", " << c.n.z << ")");
        field->pickedMid = c.n;
        ConsoleCapture quiet;
        // Neither the opposite plane nor the ball view, so results go to planeMatrix and
        // planeNormal.
        field->updateSlicePlanes(field->linCoeffs, false, false);
        // Columns 0, 1 and 2 of the plane matrix hold u, w and the unnormalised n.
        EXPECT_NEAR((column(field->planeMatrix, 0) - c.u).length(), 0.0, 1e-7);
        EXPECT_NEAR((column(field->planeMatrix, 1) - c.w).length(), 0.0, 1e-7);
        EXPECT_NEAR((column(field->planeMatrix, 2) - c.n).length(), 0.0, 1e-7);
        EXPECT_EQ(field->planeNormal, c.n);
    }
    // Nothing picked: a zero normal, zero axes, every disk vertex evaluated at the origin.
    field->pickedMid = Vector3();
    ConsoleCapture console;
    field->updateSlicePlanes(field->linCoeffs, false, false);
    // The zero normal is printed with %f formatting, six decimals per component.
    EXPECT_TRUE(console.contains("plane Normal:0.000000, 0.000000, 0.000000"));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(column(field->planeMatrix, c), Vector3());
    }
    // The homogeneous corner stays 1 even when all three axes are zero.
    EXPECT_EQ(field->planeMatrix[15], 1.0f);
    EXPECT_EQ(field->planeDirections.values.size(), field->slicePlaneMesh->vertices.size());
}

TEST_F(ModeProducts, CutPlaneDirectionsTurnOffTheRealRegionAndUnderTheOppositeSwitchAndCompressIntoTheBall)
{
    field->pickedMid = Vector3(0.3, -0.5, 0.8).normalized();
    field->pickedPoint = Vector3(0.2, 0.1, -0.3);
    // Sets both switches, recomputes the plane and copies its directions, so each call is
    // independent of the previous one.
    const auto directions = [&](bool real, bool ibfv) {
        field->midInRealRegion = real;
        field->ibfvOppositeDir = ibfv;
        field->updateSlicePlanes(field->linCoeffs, false, false);
        return field->planeDirections.values;
    };
    const auto realPlain = directions(true, false);
    const auto notRealIbfv = directions(false, true);
    const auto notReal = directions(false, false);
    ASSERT_EQ(realPlain.size(), notReal.size());
    for (size_t i = 0; i < realPlain.size(); ++i) {
        // Off the real region with the opposite switch on, the directions equal those in the real
        // region.
        EXPECT_NEAR(realPlain[i].x, notRealIbfv[i].x, 1e-12);
        EXPECT_NEAR(realPlain[i].y, notRealIbfv[i].y, 1e-12);
        // Off the real region: the minor direction, a quarter turn from the major one.
        EXPECT_NEAR(realPlain[i].x * notReal[i].x + realPlain[i].y * notReal[i].y, 0.0, 1e-9);
        EXPECT_NEAR(std::hypot(realPlain[i].x, realPlain[i].y), 1.0, 1e-12);
    }
    // The stored direction is the major eigenvector of the in-plane restriction at the vertex.
    const Vertex* v = field->slicePlaneMesh->vertices[40];
    const Vector3 a1 = column(field->planeMatrix, 0), a2 = column(field->planeMatrix, 1);
    const Vector3 O = column(field->planeMatrix, 3);
    const Vector3 X = O + a1 * v->position.x + a2 * v->position.y;
    const Matrix33 T = field->linCoeffs.at(X);
    const Vector3 a3 = column(field->planeMatrix, 2);
    // F carries the vertex's tangent frame from plane coordinates into space, using the plane's
    // three axes.
    const Matrix33 F(a1.x, a2.x, a3.x, a1.y, a2.y, a3.y, a1.z, a2.z, a3.z);
    const Vector3 e1 = F * v->tangentU, e2 = F * v->tangentV;
    const Vector3 dir = e1 * realPlain[v->index].x + e2 * realPlain[v->index].y;
    const Vector3 across = e1 * -realPlain[v->index].y + e2 * realPlain[v->index].x;
    // The Rayleigh quotient along the stored direction exceeds that across it, so it is the major
    // in-plane eigenvector.
    EXPECT_GT(Vector3::dot(dir, T * dir), Vector3::dot(across, T * across));

    // The ball view: (3, 4, 0) drawn at length 5/(1 + √26).
    field->pickedPoint = Vector3(3, 4, 0);
    field->updateSlicePlanes(field->linCoeffs, false, true);
    // |(3, 4, 0)| = 5 and √26 ≈ 5.0990, so the drawn origin has length 5/6.0990 ≈ 0.819804.
    EXPECT_NEAR(column(field->planeMatrix, 3).length(), 0.819804, 1e-6);
    // The opposite plane goes to its own members and prints its own line.
    field->pickedMidOpposite = field->pickedMid * -1.0;
    field->pickedOppositePoint = Vector3(0, 0, 1);
    ConsoleCapture console;
    // The first flag selects the opposite plane, which reads pickedMidOpposite and
    // pickedOppositePoint.
    field->updateSlicePlanes(field->linCoeffs, true, false);
    EXPECT_TRUE(console.contains("oppo plane Normal:"));
    EXPECT_NEAR((column(field->oppositePlaneMatrix, 3) - Vector3(0, 0, 1)).length(), 0.0, 1e-7);
    EXPECT_EQ(field->oppositePlaneDirections.values.size(), field->slicePlaneMesh->vertices.size());
}

TEST_F(ModeProducts, PickedPointAndRealRegionReports)
{
    field->modeValue = 0.5;
    field->pickedPoint = Vector3(0.1, 0.2, 0.3);
    field->pickedOppositePoint = Vector3(-0.4, 0.0, 0.5);
    {
        ConsoleCapture console;
        field->reportPickedPoint(field->linCoeffs);
        // One point prints five lines: eigenvalues, three eigenvectors and the mode value.
        ASSERT_EQ(console.lines().size(), 5u);
        EXPECT_EQ(console.lines()[0].rfind("picked Point eigenvalues: ", 0), 0u);
        EXPECT_EQ(console.lines()[4].rfind("picked Point mode value: ", 0), 0u);
    }
    field->showOppositePicked = true;
    {
        ConsoleCapture console;
        field->reportPickedPoint(field->linCoeffs);
        const std::vector<std::string> lines = console.lines();
        // With the opposite point shown the report doubles to ten lines, the opposite point's mode
        // value last.
        ASSERT_EQ(lines.size(), 10u);
        for (const char* label : {"eigenvalues", "eigenvector_1", "eigenvector_2", "eigenvector_3", "mode value"}) {
            EXPECT_TRUE(console.contains(std::string("picked Oppo Point ") + label + ": "));
        }
        const Matrix33 T = field->linCoeffs.at(field->pickedOppositePoint);
        char expected[64];
        // The expected line uses %f, matching the six-decimal printing of the report.
        std::snprintf(expected, sizeof expected, "picked Oppo Point mode value: %f", modeOf(T));
        EXPECT_EQ(lines[9], expected);
    }
    // The real-region test agrees with the weight of each direction.
    std::mt19937 rng(3);
    int seen[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
        field->pickedMid = randomUnit(rng);
        field->pickedMidOpposite = field->pickedMid * -1.0;
        ConsoleCapture console;
        // Prints one line for the mid direction, then one for the opposite, and sets both region
        // flags.
        field->reportMidPointRegion(*field, field->modeValue);
        for (int k = 0; k < 2; ++k) {
            const Vector3& d = k == 0 ? field->pickedMid : field->pickedMidOpposite;
            Vector3 x;
            double w = 0.0;
            field->mapSpherePointToSpace(field->modeValue, x, &w, nullptr, d);
            const bool real = k == 0 ? field->midInRealRegion : field->oppositeMidInRealRegion;
            // A direction counts as real exactly when its mapped weight is positive.
            EXPECT_EQ(real, w > 0.0);
            ++seen[real];
            const std::string line =
                std::string(k == 0 ? "mid" : "oppo mid") + (real ? " is in real region" : " is in NOT real region");
            EXPECT_EQ(console.lines()[k], line);
        }
    }
    // With seed 3 and 40 directions both outcomes occur, so both branches of the region test are
    // covered.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(ModeProducts, DegeneratePointPlaneTurnsItsDirectionsForAPlanarPointAndNeedsAPick)
{
    // Nothing is picked yet, so no directions are produced.
    field->updatePickedCurvePlane(field->linCoeffs);
    EXPECT_TRUE(field->curvePlaneDirections.values.empty());

    DegeneratePoint point;
    point.position = Vector3(0.1, -0.2, 0.3);
    point.uniqueEigenvector = Vector3(0.0, 0.6, 0.8);
    field->setPickedDegeneratePoint(field->linCoeffs, &point, nullptr);
    std::vector<QuonMath::Vector2> byType[2];
    // Type 1 runs first, then type 0; the normal is zeroed before each so the check shows the
    // update wrote it.
    for (int type : {1, 0}) {
        point.type = type;
        field->planeNormal = Vector3();
        field->updatePickedCurvePlane(field->linCoeffs);
        byType[type] = field->curvePlaneDirections.values;
        EXPECT_EQ(field->planeNormal, point.uniqueEigenvector);
        EXPECT_NEAR((column(field->curvePlaneMatrix, 3) - point.position).length(), 0.0, 1e-7);
    }
    ASSERT_EQ(byType[0].size(), field->slicePlaneMesh->vertices.size());
    for (size_t i = 0; i < byType[0].size(); ++i) {
        // Switching the type between 1 and 0 turns every direction by a quarter turn.
        EXPECT_NEAR(byType[0][i].x * byType[1][i].x + byType[0][i].y * byType[1][i].y, 0.0, 1e-9);
    }
    // The offset moves the plane along the unturned normal.
    field->planeOffset = 0.5;
    field->updatePickedCurvePlane(field->linCoeffs);
    EXPECT_NEAR((column(field->curvePlaneMatrix, 3) - (point.position + point.uniqueEigenvector * 0.5)).length(), 0.0,
                1e-7);
    // Null clears the picked point at the end of the test.
    field->setPickedDegeneratePoint(field->linCoeffs, nullptr, nullptr);
}

// The analysis builds none of the mode tracer's products: it marks them stale, each ensure then
// builds its own once, and the next analysis marks it stale again.
TEST_F(ModeProducts, AnalysisMarksTheProductsStaleAndEachEnsureBuildsItOnce)
{
    ConsoleCapture quiet;
    field->modeValue = 0.5;
    // A one-vertex list at a point no product has marks a list no ensure has rebuilt.
    const Vector3 mark(99.0, 99.0, 99.0);
    const auto setSentinel = [&](ModeSurfaceState& s, int product) {
        ModeSurfaceVertex v;
        v.position = mark;
        switch (product) {
        case 0: s.complexBoundaryVerts = {v}; break;
        case 1: s.modeTetQuads.assign(1, TetQuad{{v, v, v, v}}); break;
        case 2: s.modeLevelSetVerts = {v}; break;
        default: s.infiniteDualVerts = {v}; break;
        }
    };
    const auto sentinelKept = [&](const ModeSurfaceState& s, int product) {
        const auto one = [&](const std::vector<ModeSurfaceVertex>& list) {
            return list.size() == 1 && list[0].position == mark;
        };
        switch (product) {
        case 0: return one(s.complexBoundaryVerts);
        case 1: return s.modeTetQuads.size() == 1 && s.modeTetQuads[0].verts[0].position == mark;
        case 2: return one(s.modeLevelSetVerts);
        default: return one(s.infiniteDualVerts);
        }
    };
    const struct {
        const char* name;
        ModeProductsShown shown;
        // Member pointer to the stale flag of each product, read from the field through .*.
        bool ModeSurfaceState::*stale;
    } products[] = {{"complex boundary", {true, false, false, false}, &ModeSurfaceState::complexBoundaryStale},
                    {"quads", {false, true, false, false}, &ModeSurfaceState::modeTetQuadsStale},
                    {"level sets", {false, false, true, false}, &ModeSurfaceState::modeLevelSetsStale},
                    {"dual vertices", {false, false, false, true}, &ModeSurfaceState::infiniteDualVertsStale}};
    const auto ensure = [&](const ModeProductsShown& shown) {
        ensureModeProducts(*field, *field, *field, field->panelText, shown);
    };
    // With every display on the analysis still builds no tracer and leaves every list as it is.
    field->showQuadVertices = field->showMesQuadMesh = field->showGammaLevelsets = field->showInfiniteDualVerts = true;
    for (int p = 0; p < 4; ++p)
        setSentinel(*field, p);
    analyzeLinearField(*field);
    EXPECT_EQ(field->mode_surface_tracer, nullptr);
    for (int p = 0; p < 4; ++p) {
        const auto& product = products[p];
        EXPECT_TRUE(sentinelKept(*field, p)) << product.name;
        EXPECT_TRUE((*field).*product.stale) << product.name;
        // Ensure with only this product shown must rebuild it and clear its stale flag.
        ensure(product.shown);
        EXPECT_FALSE(sentinelKept(*field, p)) << product.name;
        EXPECT_FALSE((*field).*product.stale) << product.name;
        // Nothing that is not shown is built.
        for (int q = p + 1; q < 4; ++q) {
            EXPECT_TRUE(sentinelKept(*field, q)) << product.name << " built " << products[q].name;
            EXPECT_TRUE((*field).*products[q].stale) << product.name << " built " << products[q].name;
        }
        // Current: a second ensure builds nothing.
        setSentinel(*field, p);
        ensure(product.shown);
        EXPECT_TRUE(sentinelKept(*field, p)) << product.name;
    }
    EXPECT_NE(field->mode_surface_tracer, nullptr);
    // A new analysis makes every product stale again, so each ensure rebuilds.
    analyzeLinearField(*field);
    for (int p = 0; p < 4; ++p) {
        ensure(products[p].shown);
        EXPECT_FALSE(sentinelKept(*field, p)) << products[p].name;
    }
    EXPECT_FALSE(field->complexBoundaryVerts.empty());
    EXPECT_FALSE(field->modeTetQuads.empty());
    EXPECT_FALSE(field->modeLevelSetVerts.empty());
    // Every kept dual vertex is a real point of its reversed far direction.
    for (const ModeSurfaceVertex& v : field->infiniteDualVerts) {
        Vector3 x;
        double w = 0.0;
        bool none = true;
        // none starts as true so the call must clear it for a real point.
        field->mapSpherePointToSpace(field->modeValue, x, &w, &none, v.direction);
        EXPECT_GT(w, 0.0);
        EXPECT_EQ(x, v.position);
    }
    // Without a tracer the dual vertices stay as they are: here the build fails, T22 being zero
    // everywhere (the T11 row the negative of the T00 row).
    field->infiniteDualVerts.assign(1, ModeSurfaceVertex());
    // Setting the T11 row to minus the T00 row makes T22 = −(T00 + T11) zero at every point.
    for (int k = 0; k < 4; ++k)
        field->linCoeffs(3, k) = -field->linCoeffs(0, k);
    analyzeLinearField(*field);
    ensure(products[3].shown);
    // The tracer build fails on this field, so ensure has nothing to rebuild from.
    ASSERT_EQ(field->mode_surface_tracer, nullptr);
    EXPECT_EQ(field->infiniteDualVerts.size(), 1u);
}

// The refresh rebuilds what its switches ask for, then releases the mode tracer; it leaves the
// same-frame and gamma-r points stale for the draw that shows them, which finds them from the
// panel's two fields.
TEST_F(ModeProducts, RefreshHooksRunWithTheirSwitchesOnly)
{
    ConsoleCapture quiet;
    field->modeValue = 0.5;
    // All switches are off, so no tet-mesh mode surface is made.
    refreshVisualizations(*field);
    EXPECT_EQ(field->tetMeshModeSurface, nullptr);
    field->showModeSurfaceTetMesh = true;
    points().showSameFrameVerts = true;
    points().showSameFrameLinesOnModeSurface = true;
    points().showGammaRZeroPoints = true;
    // Cleared so the refresh can be seen to set both flags again.
    points().sameFrameVertsStale = points().gammaRZeroPointsStale = false;
    // Text providers read later by ensureSameFramePoints to get the direction range.
    field->panelText.sameFrameFirstText = [] { return std::string("7.9"); };
    field->panelText.sameFrameSecondText = [] { return std::string("abc"); };
    refreshVisualizations(*field);
    EXPECT_NE(field->tetMeshModeSurface, nullptr);
    EXPECT_EQ(field->mode_surface_tracer, nullptr);
    EXPECT_TRUE(points().sameFrameVerts.empty());
    EXPECT_TRUE(points().gammaRZeroPoints.empty());
    EXPECT_TRUE(points().sameFrameVertsStale);
    EXPECT_TRUE(points().gammaRZeroPointsStale);

    ConsoleCapture console;
    // Both lists are requested, and each is built on demand because both are stale.
    points().ensureSameFramePoints(sameFramePointsInput(points(), *field, *field, *field, field->panelText),
                                   {true, true}, *field);
    // "7.9" → 7, "abc" → 0 raised to 7: one direction, number 7.
    const int failures = reportedFailures(console);
    EXPECT_EQ(static_cast<int>(points().sameFrameVerts.size() / 2) + failures, 1);
    for (const SameFramePoint& p : points().sameFrameVerts) {
        EXPECT_EQ(p.query_direction, points().sameFrameDirections[7]);
    }
    // Gamma-r points are found over every direction, two per direction.
    EXPECT_EQ(points().gammaRZeroPoints.size(), 2 * points().sameFrameDirections.size());
}

TEST_F(ModeProducts, AFailedTracerQueryLeavesItsListEmptyAndSaysWhyOnTheConsole)
{
    using List = std::vector<ModeSurfaceVertex>;
    const struct {
        const char* name;
        // Each query updates the state from the basis, reference tetrahedron and panel text,
        // filling the list named by the member pointer.
        void (*update)(ModeSurfaceState&, const LinearFieldBasis&, const ReferenceTet&, const PanelTextValues&);
        List TensorField3D::*list;
    } queries[] = {{"complex boundary and quad vertices", updateModeSurfaceLines, &TensorField3D::complexBoundaryVerts},
                   {"level-set curves", updateModeLevelSetCurves, &TensorField3D::modeLevelSetVerts}};
    // Both queries need the mode surface shown in the tetrahedron to fill their lists.
    field->showModeSurfaceInTet = true;
    // The start-up field gives both lists.
    for (const auto& q : queries) {
        ConsoleCapture quiet;
        q.update(*field, *field, *field, field->panelText);
        EXPECT_FALSE((field.get()->*q.list).empty()) << q.name;
    }
    // T22 zero everywhere (the T11 row the negative of the T00 row): the normal tensor has a double
    // eigenvalue, and sampling the complex boundary fails.
    for (int k = 0; k < 4; ++k)
        field->linCoeffs(3, k) = -field->linCoeffs(0, k);
    // Releasing the tracers makes the next queries rebuild from the edited coefficients.
    field->releaseModeSurfaceTracers();
    for (const auto& q : queries) {
        ConsoleCapture console;
        q.update(*field, *field, *field, field->panelText);
        // The failed sampling must leave the list empty, not holding points from the earlier
        // field.
        EXPECT_TRUE((field.get()->*q.list).empty()) << q.name;
        EXPECT_TRUE(console.contains("sampling complex boundary goes wrong, eigenvalues of the normal tensor coincide"))
            << q.name;
    }
}
