#include "support/SurfaceChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace surface_check;

namespace {

// T(x) = diag(x − 0.3, 1, −(x − 0.3) − 1): det T = −(x − 0.3)(x + 0.7) vanishes in the unit corner
// tetrahedron on the plane x = 0.3 only, where the mode is 0 and e_x is the middle eigenvector.
// Both det and mode fall with x, so the surface faces −x.
Vector5d planeTensor(const Vector3& p)
{
    Vector5d t;
    t << p.x - 0.3, 0.0, 0.0, 1.0, 0.0;
    return t;
}

FieldMesh planeField(const std::vector<Vector3>& positions, const std::vector<std::array<int, 4>>& tets)
{
    FieldMesh field;
    field.positions = positions;
    field.tets = tets;
    for (const Vector3& p : positions) {
        field.tensors.push_back(planeTensor(p));
        field.values.push_back(p.x);
    }
    return field;
}

FieldMesh unitTet()
{
    return planeField({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2, 3}});
}

// The cut x = 0.3 of the corner tetrahedron y, z ≥ 0, x + y + z ≤ 1 as k² triangles over the
// triangle (0.3, 0, 0), (0.3, 0.7, 0), (0.3, 0, 0.7), with the direction e_x, wound and with normals
// facing `facing`·e_x.
Surface planeCut(int k, double facing)
{
    Surface s;
    const auto index = [k](int i, int j) { return i * (k + 1) - i * (i - 1) / 2 + j; };
    for (int i = 0; i <= k; ++i)
        for (int j = 0; i + j <= k; ++j) {
            s.positions.emplace_back(0.3, 0.7 * i / k, 0.7 * j / k);
            s.directions.emplace_back(1, 0, 0);
            s.normals.emplace_back(facing, 0, 0);
        }
    // Wound about +x, then turned to face `facing`.
    for (int i = 0; i < k; ++i)
        for (int j = 0; i + j < k; ++j) {
            s.triangles.push_back({index(i, j), index(i + 1, j), index(i, j + 1)});
            if (i + j + 1 < k)
                s.triangles.push_back({index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)});
        }
    if (facing < 0)
        for (auto& t : s.triangles)
            std::swap(t[1], t[2]);
    return s;
}

std::vector<Fault> faultsOf(const Report& r)
{
    std::vector<Fault> faults;
    for (const Offence& o : r.offences)
        if (std::find(faults.begin(), faults.end(), o.fault) == faults.end())
            faults.push_back(o.fault);
    std::sort(faults.begin(), faults.end());
    return faults;
}

// The index of the vertex at (0.3, y, z) of planeCut(k, ·).
int vertexAt(const Surface& s, double y, double z)
{
    for (size_t i = 0; i < s.positions.size(); ++i)
        if (std::abs(s.positions[i].y - y) < 1e-12 && std::abs(s.positions[i].z - z) < 1e-12)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TEST(SurfaceChecker, PlanarCutOfATetrahedronPassesForEveryConditionThatDefinesIt)
{
    struct Case {
        const char* name;
        SurfaceFunction function;
        double facing;
    };
    const Case cases[] = {{"neutral", {Condition::Neutral, 0.0}, -1.0},
                          {"mode 0", {Condition::Mode, 0.0}, -1.0},
                          {"vertex values x = 0.3", {Condition::VertexValues, 0.3}, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = planeCut(4, c.facing);
        if (c.function.condition == Condition::VertexValues)
            s.directions.clear();
        const Report r = checkSurface(unitTet(), c.function, s);
        EXPECT_TRUE(r.passed()) << r.summary();
        EXPECT_NEAR(r.area, 0.5 * 0.7 * 0.7, 1e-12);
        EXPECT_NEAR(r.referenceArea, r.area, 1e-9);
        EXPECT_LT(r.vertexResidual, 1e-12);
        EXPECT_LT(r.normalDegrees, 1e-9);
        EXPECT_EQ(r.boundaryEdges, 3 * 4);
    }
}

TEST(SurfaceChecker, EachBrokenCutFailsWithItsOwnReport)
{
    const int k = 4;
    struct Case {
        const char* name;
        std::function<void(Surface&)> breakIt;
        std::vector<Fault> faults;
    };
    const Case cases[] = {
        {"hole: the middle triangles gone",
         [](Surface& s) {
             // The six triangles around the inner vertex (0.3, 0.175, 0.175).
             const int centre = vertexAt(s, 0.175, 0.175);
             s.triangles.erase(std::remove_if(s.triangles.begin(), s.triangles.end(),
                                              [centre](const std::array<int, 3>& t) {
                                                  return std::find(t.begin(), t.end(), centre) != t.end();
                                              }),
                               s.triangles.end());
         },
         // The centre vertex is left over.
         {Fault::MissingPiece, Fault::AreaMismatch, Fault::InteriorBoundaryEdge, Fault::UnusedVertex}},
        {"flipped triangle",
         [](Surface& s) { std::swap(s.triangles[4][1], s.triangles[4][2]); },
         {Fault::InconsistentEdge, Fault::AgainstGradient}},
        {"non-manifold edge: a second triangle on an inner edge",
         [](Surface& s) {
             const int a = vertexAt(s, 0.175, 0.175), b = vertexAt(s, 0.35, 0.175), far = vertexAt(s, 0.0, 0.7);
             s.triangles.push_back({a, far, b});
         },
         {Fault::AreaMismatch, Fault::NonManifoldEdge, Fault::InteriorBoundaryEdge}},
        {"vertex off the surface",
         [](Surface& s) { s.positions[vertexAt(s, 0.175, 0.175)].x += 0.1; },
         {Fault::OffSurface, Fault::FarFromReference, Fault::MissingPiece, Fault::AreaMismatch}},
        {"wrong direction",
         [](Surface& s) { s.directions[vertexAt(s, 0.35, 0.175)] = Vector3(0, 1, 0); },
         {Fault::WrongDirection}},
        {"normal against the gradient",
         [](Surface& s) { s.normals[vertexAt(s, 0.35, 0.175)].x = 1.0; },
         {Fault::WrongNormal}},
        {"duplicate triangle",
         [](Surface& s) { s.triangles.push_back(s.triangles[3]); },
         {Fault::AreaMismatch, Fault::NonManifoldEdge, Fault::DuplicateTriangle}},
        {"all triangles facing decreasing det",
         [](Surface& s) {
             for (auto& t : s.triangles)
                 std::swap(t[1], t[2]);
         },
         {Fault::AgainstGradient}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = planeCut(k, -1.0);
        c.breakIt(s);
        const Report r = checkSurface(unitTet(), {Condition::Neutral, 0.0}, s);
        std::vector<Fault> expected = c.faults;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(faultsOf(r), expected) << r.summary();
        EXPECT_EQ(r.failingTets(), std::vector<int>{0}) << r.summary();
    }
}

TEST(SurfaceChecker, OffencesNameTheEdgesAndFiguresThatFail)
{
    Surface s = planeCut(4, -1.0);
    const int a = vertexAt(s, 0.175, 0.175), b = vertexAt(s, 0.35, 0.175), far = vertexAt(s, 0.0, 0.7);
    s.triangles.push_back({a, far, b});
    s.positions[vertexAt(s, 0.525, 0.0)].x = 0.31;
    const Report r = checkSurface(unitTet(), {Condition::Mode, 0.0}, s);
    ASSERT_EQ(r.count(Fault::NonManifoldEdge), 3) << r.summary();
    for (const Offence& o : r.offences)
        if (o.fault == Fault::NonManifoldEdge) {
            const bool ab = (o.a - s.positions[a]).length() < 1e-12 && (o.b - s.positions[b]).length() < 1e-12;
            const bool ba = (o.a - s.positions[b]).length() < 1e-12 && (o.b - s.positions[a]).length() < 1e-12;
            EXPECT_TRUE(ab || ba);
            EXPECT_EQ(o.value, 3.0);
        }
    // The mode at x = 0.31 of diag(0.01, 1, −1.01).
    ASSERT_EQ(r.count(Fault::OffSurface), 1);
    const double d = 0.01 * 1.0 * -1.01, n = std::sqrt(0.01 * 0.01 + 1.0 + 1.01 * 1.01);
    EXPECT_NEAR(r.vertexResidual, std::abs(3.0 * std::sqrt(6.0) * d / (n * n * n)), 1e-12);
    EXPECT_NE(r.summary().find("edge of more than two triangles: 3, in 1 tetrahedra: 0"), std::string::npos)
        << r.summary();
}

TEST(SurfaceChecker, ASurfaceStoppingAtAnInnerFaceNamesBothTetrahedra)
{
    // The unit tetrahedron and its mirror through the plane y = 0 share the face y = 0; the cut of
    // the first alone ends on that face.
    const FieldMesh field =
        planeField({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 2, 3}, {0, 1, 3, 4}});
    const Surface s = planeCut(4, -1.0);
    const Report r = checkSurface(field, {Condition::Neutral, 0.0}, s);
    EXPECT_EQ(r.count(Fault::InteriorBoundaryEdge), 4) << r.summary();
    for (const Offence& o : r.offences)
        if (o.fault == Fault::InteriorBoundaryEdge) {
            EXPECT_EQ(o.tet, 0);
            EXPECT_EQ(o.otherTet, 1);
            EXPECT_NEAR(o.a.y, 0.0, 1e-15);
        }
    EXPECT_GT(r.count(Fault::MissingPiece), 0);
    EXPECT_GT(r.count(Fault::AreaMismatch), 0);
    EXPECT_EQ(r.failingTets(), (std::vector<int>{0, 1}));

    // Mirrored into the second tetrahedron, the whole cut passes.
    Surface whole = s;
    const int n = static_cast<int>(s.positions.size());
    for (int i = 0; i < n; ++i) {
        whole.positions.emplace_back(0.3, -s.positions[i].y, s.positions[i].z);
        whole.directions.push_back(s.directions[i]);
        whole.normals.push_back(s.normals[i]);
    }
    for (const auto& t : s.triangles)
        whole.triangles.push_back({t[0] + n, t[2] + n, t[1] + n});
    const Report both = checkSurface(field, {Condition::Neutral, 0.0}, whole);
    EXPECT_TRUE(both.passed()) << both.summary();
    EXPECT_EQ(both.boundaryEdges, 2 * 4 + 2 * 4);
}

TEST(SurfaceChecker, ReferencePointsLieOnTheCurvedSurfaceAndItsAreaConverges)
{
    // diag(x, y, −x − y) + offset: the neutral set x·y·(x + y) = 0 of a shifted field is curved.
    FieldMesh field;
    field.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    field.tets = {{0, 1, 2, 3}};
    for (const Vector3& p : field.positions) {
        Vector5d t;
        t << p.x - 0.2, 0.3 * p.z, 0.1, p.y - 0.3 + 0.5 * p.z, 0.2 * p.x;
        field.tensors.push_back(t);
    }
    for (const SurfaceFunction f : {SurfaceFunction{Condition::Neutral, 0.0}, SurfaceFunction{Condition::Mode, 0.5}}) {
        const ReferenceSurface coarse = referenceSurface(field, f, {8}), fine = referenceSurface(field, f, {32});
        ASSERT_FALSE(fine.triangles.empty());
        for (size_t i = 0; i < fine.points.size(); ++i) {
            const auto& p = fine.points[i];
            const std::array<double, 4> b{1.0 - p.x - p.y - p.z, p.x, p.y, p.z};
            EXPECT_LT(std::abs(functionValue(field, f, 0, b)), 1e-11);
        }
        const auto area = [](const ReferenceSurface& r) {
            double sum = 0.0;
            for (const auto& t : r.triangles)
                sum += 0.5 * Vector3::cross(r.points[t[1]] - r.points[t[0]], r.points[t[2]] - r.points[t[0]]).length();
            return sum;
        };
        EXPECT_NEAR(area(coarse), area(fine), 0.02 * area(fine));
    }
}

TEST(SurfaceChecker, AnEmptySurfaceMissesEverything)
{
    const Report r = checkSurface(unitTet(), {Condition::Neutral, 0.0}, Surface{});
    EXPECT_FALSE(r.passed());
    EXPECT_TRUE(std::isinf(r.distanceFromReference));
    EXPECT_GT(r.count(Fault::MissingPiece), 0);
    EXPECT_EQ(r.failingTets(), std::vector<int>{0});
}

TEST(SurfaceChecker, ATriangleOutsideTheVerticesIsAnOffenceNotACrash)
{
    Surface s = planeCut(2, -1.0);
    s.triangles.push_back({0, 1, static_cast<int>(s.positions.size())});
    s.triangles.push_back({-1, 0, 1});
    const Report r = checkSurface(unitTet(), {Condition::Neutral, 0.0}, s);
    EXPECT_EQ(r.count(Fault::BadIndex), 2) << r.summary();
    EXPECT_EQ(r.offences.size(), 2u) << r.summary();
}

// An output list holds only the vertices its triangles use, none of them not a number: a vertex
// left over, or one that is not a number (whose triangles the other checks then leave out), fails
// the surface, and no tetrahedron can excuse it.
TEST(SurfaceChecker, AVertexLeftOverOrNotANumberFailsTheSurface)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void(Surface&)> spoil;
        std::vector<Fault> faults;
        int offences;
    };
    const Case cases[] = {
        {"one vertex left over",
         [](Surface& s) {
             s.positions.push_back({0.3, 0.1, 0.1});
         },
         {Fault::UnusedVertex},
         1},
        {"a vertex left over, not a number",
         [nan](Surface& s) {
             s.positions.push_back({nan, 0.1, 0.1});
         },
         {Fault::UnusedVertex, Fault::NonFiniteVertex},
         2},
        {"a corner not a number",
         [nan](Surface& s) { s.positions[vertexAt(s, 0.175, 0.175)].y = nan; },
         {Fault::NonFiniteVertex, Fault::MissingPiece, Fault::AreaMismatch, Fault::InteriorBoundaryEdge},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s = planeCut(4, -1.0);
        s.directions.clear();
        s.normals.clear();
        c.spoil(s);
        const Report r = checkSurface(unitTet(), {Condition::Neutral, 0.0}, s);
        std::vector<Fault> expected = c.faults;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(faultsOf(r), expected) << r.summary();
        if (c.offences >= 0) {
            EXPECT_EQ(r.offences.size(), size_t(c.offences)) << r.summary();
        }
        for (const Offence& o : r.offences) {
            if (o.fault == Fault::UnusedVertex || o.fault == Fault::NonFiniteVertex) {
                EXPECT_EQ(o.tet, -1);
            }
        }
    }
}

// A function that only touches 0 along edges has no surface there: the reference's roots fall on the
// corners of its sub-tetrahedra and make triangles without area, which an empty surface does not miss.
TEST(SurfaceChecker, WhereTheFunctionOnlyTouchesZeroAnEmptySurfacePasses)
{
    FieldMesh field;
    field.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    field.tets = {{0, 1, 2, 3}};
    for (const Vector3& p : field.positions) {
        // diag(−s, 1, s − 1) with s = y + z: det T = s·(1 − s) ≥ 0, 0 on the edges s = 0 and s = 1.
        Vector5d t;
        t << -(p.y + p.z), 0.0, 0.0, 1.0, 0.0;
        field.tensors.push_back(t);
        // y + z ≥ 0, 0 on the edge y = z = 0.
        field.values.push_back(p.y + p.z);
    }
    // A triangle without area along the edge where it touches draws nothing and is no offence.
    Surface line;
    line.positions = {{0, 0, 0}, {0.5, 0, 0}, {1, 0, 0}};
    line.triangles = {{0, 1, 2}};
    for (const Condition condition : {Condition::Neutral, Condition::VertexValues})
        for (const Surface& s : {Surface{}, line}) {
            const Report r = checkSurface(field, {condition, 0.0}, s);
            EXPECT_TRUE(r.passed()) << r.summary();
            EXPECT_EQ(r.referenceArea, 0.0);
        }
    // Where it crosses 0 as well, the empty surface still misses that part.
    field.values = {-0.5, -0.5, 0.5, 0.5};
    EXPECT_GT(checkSurface(field, {Condition::VertexValues, 0.0}, Surface{}).count(Fault::MissingPiece), 0);
}

// Values x + z − 0.3 above the face z = 0 and x − 0.3 below it: the surface kinks along the face,
// where a normal may be the mean of the two sides' gradients, each side counted once.
TEST(SurfaceChecker, ANormalOnAFaceMayBeTheMeanOfBothSides)
{
    FieldMesh field;
    field.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    field.tets = {{0, 1, 2, 3}, {0, 2, 1, 4}};
    field.values = {-0.3, 0.7, -0.3, 0.7, -0.3};
    for (const Vector3& p : field.positions)
        field.tensors.push_back(planeTensor(p));
    const Vector3 above = Vector3(1, 0, 1).normalized(), below(1, 0, 0);
    Surface s;
    // On the face, above, below.
    s.positions = {{0.3, 0, 0}, {0.3, 0.7, 0}, {0, 0, 0.3}, {0, 0.7, 0.3}, {0.3, 0, -0.7}};
    const Vector3 mean = (above + below).normalized();
    s.normals = {mean, mean, above, above, below};
    s.triangles = {{0, 1, 2}, {1, 3, 2}, {1, 0, 4}};
    s.triangleTets = {0, 0, 1};
    const Report r = checkSurface(field, {Condition::VertexValues, 0.0}, s);
    EXPECT_TRUE(r.passed()) << r.summary();
    // A normal leaning past the mean is still wrong.
    s.normals[0] = (above * 2.0 + below).normalized();
    EXPECT_EQ(checkSurface(field, {Condition::VertexValues, 0.0}, s).count(Fault::WrongNormal), 1);
}
