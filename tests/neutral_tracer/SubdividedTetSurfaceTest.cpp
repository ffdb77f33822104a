// The mode and neutral surfaces by marching tetrahedra on a subdivision of each tetrahedron: on
// the surface, complete and wound towards increasing values by the surface checker, the same
// points on a face whichever tetrahedron makes them, and nothing from a field without a crossing.
#include "neutral_tracer/SubdividedTetSurface.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "support/DefaultLinearField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Tetrahedron t's patch, its points in a list of their own (the checker welds them).
void appendPatch(surface_check::Surface& surface, const SubdividedPatch& patch, int t)
{
    const int first = static_cast<int>(surface.positions.size());
    for (const SubdivisionPoint& p : patch.points) {
        surface.positions.push_back(p.position);
        surface.directions.push_back(p.direction);
        surface.normals.push_back(p.normal);
    }
    for (const std::array<int, 3>& tri : patch.triangles) {
        surface.triangles.push_back({tri[0] + first, tri[1] + first, tri[2] + first});
        surface.triangleTets.push_back(t);
    }
}

// Every tetrahedron's patch.
surface_check::Surface subdividedSurface(const ModeMesh& mesh, const TensorLevel& level, int divisions)
{
    surface_check::Surface surface;
    for (size_t t = 0; t < mesh.tets.size(); ++t)
        appendPatch(surface, subdivided_tet_surface(subdivisionTetOf(mesh, static_cast<int>(t)), level, divisions),
                    static_cast<int>(t));
    return surface;
}

surface_check::Surface patchSurface(const SubdividedPatch& patch)
{
    surface_check::Surface surface;
    appendPatch(surface, patch, 0);
    return surface;
}

struct FieldCase {
    const char* name;
    ModeMesh mesh;
};

// x·TX + y·TY + z·TZ: the four corner tensors of any tetrahedron are linearly dependent.
TensorAt vanishingAtOrigin(unsigned seed)
{
    std::mt19937 random(seed);
    const Vector5d tx = randomTensor(random), ty = randomTensor(random), tz = randomTensor(random);
    return [=](const Vector3& p) { return Vector5d(p.x * tx + p.y * ty + p.z * tz); };
}

std::vector<FieldCase> fieldCases()
{
    // A degenerate point of mode +1 at a corner, and one of mode −1 at an edge's midpoint.
    std::array<Vector5d, 4> corner = {diagonal(2, -1), diagonal(1, 0.5), diagonal(-0.5, 1), diagonal(0.3, -1)};
    const std::array<Vector5d, 4> edge = {diagonal(-3, 1.5), diagonal(-1, 0.5), diagonal(1, 0.5), diagonal(0.2, -1)};
    return {{"random tetrahedron", randomTet(7)},
            {"dependent tensors on the reference tetrahedron", referenceTetOf(vanishingAtOrigin(3))},
            {"degenerate point at a corner", singleTet(unitTetCorners(), corner)},
            {"degenerate point at an edge's midpoint", singleTet(unitTetCorners(), edge)},
            {"linear field on 48 tetrahedra", kuhnGrid(2, randomLinearField(11))},
            {"non-linear field on 48 tetrahedra", kuhnGrid(2, wavyTensor)}};
}

} // namespace

TEST(SubdividedTetSurface, PassesTheCheckerForModeAndDeterminant)
{
    surface_check::Options options;
    // On the same lattice the reference's own root finder must find the same points: no finer one.
    // The two triangulate a lattice cell differently, their chords up to about a per cent of the
    // tetrahedron's size apart (how many steps a patch needs is the judge's business). On 24 steps:
    // where two sheets of the set cross a sub-edge from a lattice point on the set, the patch takes
    // the crossing of the sheet that does not pass through the point and the reference the point,
    // and on 12 steps the sheet each leaves out is two per cent of the size long.
    options.referenceDivisions = 2 * tetSubdivisions;
    options.refinedDivisions = 1;
    options.tolerances.distance = 0.02;
    for (const FieldCase& c : fieldCases()) {
        const surface_check::FieldMesh field = fieldMeshOf(c.mesh);
        for (const TensorLevel& level :
             {TensorLevel{TensorLevel::Mode, -0.5}, TensorLevel{TensorLevel::Mode, 0.0},
              TensorLevel{TensorLevel::Mode, 0.7}, TensorLevel{TensorLevel::Determinant, 0.0}}) {
            const surface_check::SurfaceFunction function{
                level.kind == TensorLevel::Mode ? surface_check::Condition::Mode : surface_check::Condition::Neutral,
                level.value};
            const surface_check::Surface surface = subdividedSurface(c.mesh, level, options.referenceDivisions);
            const surface_check::Report report = surface_check::checkSurface(field, function, surface, options);
            // Where the surface folds inside one sub-tetrahedron (around degenerate curves, at the
            // apex of a cone) a triangle can face against the gradient while it winds with its
            // neighbours; such triangles stay rare.
            const int against = report.count(surface_check::Fault::AgainstGradient);
            EXPECT_LT(against, report.triangles / 10) << c.name;
            EXPECT_EQ(int(report.offences.size()), against)
                << c.name << ", " << (level.kind == TensorLevel::Mode ? "mode " : "det ") << level.value << "\n"
                << report.summary();
            EXPECT_GT(report.area, 0.0) << c.name;
        }
    }
}

TEST(SubdividedTetSurface, NeighboursMakeTheSamePointsOnTheirFaceWhateverTheirCornerOrder)
{
    // Two tetrahedra on the face (0, 1, 2), each listing its corners in another order.
    const std::vector<Vector3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 1}, {0.3, 0.2, -1}};
    std::mt19937 random(5);
    std::vector<Vector5d> tensors;
    for (size_t i = 0; i < positions.size(); ++i)
        tensors.push_back(randomTensor(random));
    const TensorLevel level{TensorLevel::Mode, 0.1};
    SubdivisionTet above{{positions[3], positions[1], positions[0], positions[2]},
                         {tensors[3], tensors[1], tensors[0], tensors[2]},
                         {3, 1, 0, 2}};
    SubdivisionTet below{{positions[2], positions[4], positions[1], positions[0]},
                         {tensors[2], tensors[4], tensors[1], tensors[0]},
                         {2, 4, 1, 0}};
    // The points of each patch that lie on the plane z = 0 of the shared face.
    const auto onFace = [&](const SubdivisionTet& tet) {
        std::map<std::array<double, 3>, int> points;
        for (const SubdivisionPoint& p : subdivided_tet_surface(tet, level).points)
            if (p.position.z == 0.0)
                ++points[{p.position.x, p.position.y, p.position.z}];
        return points;
    };
    const auto shared = onFace(above);
    EXPECT_GE(shared.size(), 2u);
    EXPECT_EQ(shared, onFace(below));
}

TEST(SubdividedTetSurface, AFieldThatStaysOnOneSideGivesNothing)
{
    // Mode 1 nowhere below 0.5, and a determinant of one sign: diag(2, −1, −1) everywhere, scaled.
    SubdivisionTet tet;
    const std::array<Vector3, 4> corners = unitTetCorners();
    for (int k = 0; k < 4; ++k) {
        tet.points[k] = corners[k];
        tet.coeffs[k] = diagonal(2.0 + k, -1.0 - 0.5 * k);
    }
    for (const TensorLevel& level : {TensorLevel{TensorLevel::Mode, 0.5}, TensorLevel{TensorLevel::Determinant, 0.0}})
        EXPECT_TRUE(subdivided_tet_surface(tet, level).triangles.empty());
    // A zero tensor everywhere has no surface either.
    for (Vector5d& t : tet.coeffs)
        t.setZero();
    EXPECT_TRUE(subdivided_tet_surface(tet, TensorLevel{TensorLevel::Mode, 0.5}).triangles.empty());
}

// The judge of a patch made inside a tetrahedron, on T = diag(x, 1, −1 − x): det T = −x(x + 1)
// vanishes on the planes x = 0 and x = −1, and increases towards −x on the first. The reach is 8/9
// of half a per cent of the longest edge, 0.0089 here.
TEST(SubdividedTetSurface, ATriangleFollowsTheLevelSetWithinReachAndFacingIncreasingValues)
{
    SubdivisionTet tet;
    tet.points = {Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int k = 0; k < 4; ++k)
        tet.coeffs[k] << tet.points[k].x, 0, 0, 1, 0;
    const TetLevelFunction det(tet, TensorLevel{TensorLevel::Determinant, 0.0});
    // Corners at x, wound to face −x, or +x when flipped.
    const auto triangle = [](double x, bool flipped) {
        const Vector3 a(x, 0.1, 0.1), b(x, 0.5, 0.1), c(x, 0.1, 0.5);
        return flipped ? std::array<Vector3, 3>{a, b, c} : std::array<Vector3, 3>{a, c, b};
    };
    struct Case {
        const char* what;
        std::array<Vector3, 3> corners;
        bool follows;
    };
    const Case cases[] = {
        {"in the plane", triangle(0.0, false), true},
        {"in the plane, facing decreasing det", triangle(0.0, true), false},
        {"just within reach", triangle(0.0075, false), true},
        {"beyond reach", triangle(0.012, false), false},
        {"corners on both planes, its middle between them", {Vector3(0, 0.1, 0.1), Vector3(-1, 0.5, 0.1),
                                                             Vector3(0, 0.1, 0.5)}, false},
        {"in the plane x = −1, which faces +x", triangle(-1.0, true), true},
        {"a triangle smaller than the reach", {Vector3(0, 0.1, 0.1), Vector3(0.004, 0.1, 0.105),
                                               Vector3(0, 0.105, 0.1)}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(det.follows(c.corners), c.follows) << c.what;
    // The plane x = 0 crosses the faces opposite corners 2 and 3 along a segment each, and meets
    // the other two faces only at the tetrahedron's edge from corner 2 to corner 3 (no sign change
    // inside them); x = −1 passes through corner 0 alone.
    for (int k = 0; k < 4; ++k) {
        const std::vector<Vector3> points = det.face_curve_points(k);
        EXPECT_EQ(points.empty(), k < 2) << "face " << k;
        for (const Vector3& p : points)
            EXPECT_NEAR(p.x, 0.0, 1e-4) << "face " << k;
    }
}

// The judges take det T's signs from its cubic in the corner weights where that decides: they must
// be the signs of det T evaluated from the tensor everywhere, also where the cubic cannot decide
// (points halved down to the set, tensors whose det vanishes on whole regions, tiny and huge tensors
// whose cubes under- or overflow, a tetrahedron far from the origin). Where det T changes sign on a
// face, its curve there has points (the cubic's sign over the whole tetrahedron skips none).
TEST(SubdividedTetSurface, SignsOfTheDeterminantAreThoseEvaluated)
{
    std::mt19937 random(81);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const std::array<Vector3, 4> corners = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0.2, 1, 0),
                                            Vector3(0.3, 0.1, 0.8)};
    const auto tetOf = [&](const std::function<double()>& entry, double scale, const Vector3& offset) {
        SubdivisionTet tet;
        for (int k = 0; k < 4; ++k) {
            tet.points[k] = corners[k] + offset;
            for (int i = 0; i < 5; ++i)
                tet.coeffs[k](i) = scale * entry();
        }
        return tet;
    };
    const auto anyEntry = [&] { return uniform(random); };
    const auto structuredEntry = [&] {
        static const double values[] = {0.0, 0.5, -0.5, 1.0, -1.0};
        return values[std::uniform_int_distribution<int>(0, 4)(random)];
    };
    struct Case {
        std::string what;
        SubdivisionTet tet;
    };
    std::vector<Case> cases;
    for (int n = 0; n < 8; ++n) {
        cases.push_back({"random " + std::to_string(n), tetOf(anyEntry, 1.0, Vector3(0, 0, 0))});
        cases.push_back({"structured " + std::to_string(n), tetOf(structuredEntry, 1.0, Vector3(0, 0, 0))});
    }
    cases.push_back({"tiny", tetOf(anyEntry, 1e-120, Vector3(0, 0, 0))});
    cases.push_back({"small", tetOf(anyEntry, 1e-60, Vector3(0, 0, 0))});
    cases.push_back({"huge", tetOf(anyEntry, 1e120, Vector3(0, 0, 0))});
    cases.push_back({"far from the origin", tetOf(anyEntry, 1.0, Vector3(3e5, -2e5, 1e5))});
    Case dependent{"dependent tensors", tetOf(anyEntry, 1.0, Vector3(0, 0, 0))};
    dependent.tet.coeffs[3] = dependent.tet.coeffs[0] + 0.5 * (dependent.tet.coeffs[1] - dependent.tet.coeffs[2]);
    cases.push_back(dependent);
    Case rankTwo{"rank two everywhere", tetOf(anyEntry, 1.0, Vector3(0, 0, 0))};
    for (Vector5d& t : rankTwo.tet.coeffs)
        t(1) = t(2) = t(4) = t(0) = 0.0;
    cases.push_back(rankTwo);

    const auto signOf = [](double v) { return v < 0.0 ? -1.0 : v == 0.0 ? 0.0 : 1.0; };
    for (const Case& c : cases) {
        const TetLevelFunction det(c.tet, TensorLevel{TensorLevel::Determinant, 0.0});
        // Points of the tetrahedron and a little around it.
        const auto point = [&] {
            std::array<double, 4> w;
            double sum = 0.0;
            for (double& x : w)
                sum += x = 0.5 * (uniform(random) + 1.0) * 1.2 - 0.05;
            Vector3 p(0, 0, 0);
            for (int k = 0; k < 4; ++k)
                p += c.tet.points[k] * (w[k] / sum);
            return toEigen(p);
        };
        int mismatches = 0;
        for (int pair = 0; pair < 200; ++pair) {
            Eigen::Vector3d a = point(), b = point();
            mismatches += det.sign_at(a) != signOf(det.value_at(a));
            const double fa = det.sign_at(a), fb = det.sign_at(b);
            if (fa == fb || fa == 0.0 || fb == 0.0)
                continue;
            // Halved to the last bits of the segment, as roots are narrowed down.
            for (int step = 0; step < 60; ++step) {
                const Eigen::Vector3d m = (a + b) / 2.0;
                const double fm = det.sign_at(m);
                mismatches += fm != signOf(det.value_at(m));
                if (fm == 0.0)
                    break;
                (fm == fa ? a : b) = m;
            }
        }
        EXPECT_EQ(mismatches, 0) << c.what;
        for (int k = 0; k < 4; ++k) {
            // Points of the face opposite corner k.
            std::array<Vector3, 3> face;
            for (int i = 0, j = 0; i < 4; ++i)
                if (i != k)
                    face[j++] = c.tet.points[i];
            bool changes = false;
            double first = 0.0;
            for (int n = 0; n < 200 && !changes; ++n) {
                const double u = 0.5 * (uniform(random) + 1.0), v = 0.5 * (uniform(random) + 1.0) * (1.0 - u);
                const double sign = signOf(det.value_at(toEigen(face[0] + (face[1] - face[0]) * u + (face[2] - face[0]) * v)));
                changes = n > 0 && sign != 0.0 && first != 0.0 && sign != first;
                if (n == 0 || first == 0.0)
                    first = sign;
            }
            if (changes) {
                EXPECT_FALSE(det.face_curve_points(k).empty()) << c.what << ", face " << k;
            }
        }
    }
}

// A chord of the set's curve on a face is judged within the face: the set beyond the face is the
// neighbour's. With T = diag(x + z, 1, −1 − x − z) on the same tetrahedron, det vanishes on the
// plane x = −z, which meets the face z = 0 in the line x = 0; a triangle with an edge in that face at
// x = 0.01 lies 0.01 from that line within the face, beyond the reach, though the plane passes
// 0.0071 from the edge's middle outside the tetrahedron.
TEST(SubdividedTetSurface, AChordInAFaceIsJudgedWithinTheFace)
{
    SubdivisionTet tet;
    tet.points = {Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int k = 0; k < 4; ++k)
        tet.coeffs[k] << tet.points[k].x + tet.points[k].z, 0, 0, 1, 0;
    const TetLevelFunction det(tet, TensorLevel{TensorLevel::Determinant, 0.0});
    // Wound to face increasing det, towards −x − z; the third corner on the plane.
    const auto triangle = [](double x) {
        return std::array<Vector3, 3>{Vector3(x, 0.2, 0), Vector3(-0.3, 0.35, 0.3), Vector3(x, 0.5, 0)};
    };
    EXPECT_FALSE(det.follows(triangle(0.01)));
    EXPECT_TRUE(det.follows(triangle(0.006)));
}

// A patch's directions take one sign across each of its edges where the middle eigenvector turns
// smoothly, so a colouring by direction does not tear inside it.
TEST(SubdividedTetSurface, DirectionsKeepOneSignAcrossThePatch)
{
    const ModeMesh mesh = randomTet(7);
    const SubdividedPatch patch =
        subdivided_tet_surface(subdivisionTetOf(mesh, 0), TensorLevel{TensorLevel::Determinant, 0.0});
    ASSERT_FALSE(patch.triangles.empty());
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e)
            EXPECT_GE(Vector3::dot(patch.points[t[e]].direction, patch.points[t[(e + 1) % 3]].direction), 0.0);
}

namespace {

// The linear field T0 + x·TX + y·TY + z·TZ, from its ".lintens3d" rows, on the given tetrahedron
// (by default the regular one the field hands its extractors).
SubdivisionTet structuredTet(const std::array<std::array<double, 5>, 4>& rows,
                             const std::array<Vector3, 4>& corners = {Vector3(-1, -1, -1), Vector3(1, 1, -1),
                                                                      Vector3(1, -1, 1), Vector3(-1, 1, 1)})
{
    SubdivisionTet tet;
    for (int k = 0; k < 4; ++k) {
        const Vector3& p = corners[k];
        tet.points[k] = p;
        for (int i = 0; i < 5; ++i)
            tet.coeffs[k](i) = rows[0][i] + p.x * rows[1][i] + p.y * rows[2][i] + p.z * rows[3][i];
    }
    return tet;
}

// A field from {0, ±0.5, ±1} on the cube [−1, 1]³ cut into 4³ cells: the tensor at the vertex
// (−0.5, 0, 0) has mode 0.5, and the mode is 0 along the cells' edges from (0, 0, −1) to
// (0, 0.5, −0.5), from (0, 1, 0) to (0, 0.5, −0.5) and from (0, 1, 0) to (0.5, 1, 0).
constexpr std::array<std::array<double, 5>, 4> cubeRows = {
    {{0, 0, 0.5, -0.5, 0}, {0, 0, 0, 0, 1}, {0, 0, 0, 0.5, 0}, {1, 0, -0.5, -0.5, 0}}};

// The patch finest_needed_patch makes for the mode's level in the cube's cell of these corners,
// which the checker must pass.
SubdividedPatch checkedCubePatch(const std::array<Vector3, 4>& corners, double mode)
{
    const SubdivisionTet tet = structuredTet(cubeRows, corners);
    surface_check::FieldMesh field;
    field.tets = {{0, 1, 2, 3}};
    field.positions.assign(tet.points.begin(), tet.points.end());
    field.tensors.assign(tet.coeffs.begin(), tet.coeffs.end());
    const SubdividedPatch patch = TetLevelFunction(tet, {TensorLevel::Mode, mode}).finest_needed_patch();
    const surface_check::Report report =
        surface_check::checkSurface(field, {surface_check::Condition::Mode, mode}, patchSurface(patch));
    EXPECT_TRUE(report.passed()) << report.summary();
    return patch;
}

} // namespace

// Coefficients from {0, ±0.5, ±1} put lines and planes of lattice points exactly on the set: the
// lattice values there are exact zeros, not rounding noise of either sign (which made two copies of
// a piece, or three triangles on an edge), and a sheet that crosses a sub-edge from such a point is
// not pulled onto it. On every lattice the patch is a manifold without duplicate triangles, and the
// patch the judge picks passes the checker.
TEST(SubdividedTetSurface, LatticePointsOnTheSetGiveAManifold)
{
    struct Case {
        const char* what;
        std::array<std::array<double, 5>, 4> rows;
    };
    const Case cases[] = {
        {"a line of the set in a smooth sheet",
         {{{0, 0.5, 0.5, 0, -0.5}, {0, 0, 0, -0.5, 0}, {0, 0.5, 1, 0, -0.5}, {0, 0, 1, 0, -1}}}},
        {"planes of lattice points on the set",
         {{{0, 0, 0, 0, -0.5}, {0, 0, 0, 0.5, 0}, {1, -1, 0, -1, 0}, {0, -0.5, 0.5, 1, 0}}}},
        {"sheets crossing at lattice points",
         {{{0, -0.5, 1, 0, 0}, {0, 0.5, 0, -1, 0.5}, {0, 0.5, 0, 1, -1}, {0, -1, 0, 0, -0.5}}}},
        {"a sheet touching a face along a line",
         {{{0.5, 0, 0, -1, -1}, {-0.5, 0, 0, 0, 0}, {-0.5, 0, 0, 0.5, 1}, {-0.5, 1, -0.5, -1, 0}}}},
    };
    surface_check::FieldMesh field;
    field.tets = {{0, 1, 2, 3}};
    for (const Case& c : cases) {
        const SubdivisionTet tet = structuredTet(c.rows);
        field.positions.assign(tet.points.begin(), tet.points.end());
        field.tensors.assign(tet.coeffs.begin(), tet.coeffs.end());
        for (const TensorLevel& level : {TensorLevel{TensorLevel::Mode, 0.0}, TensorLevel{TensorLevel::Determinant, 0.0}}) {
            const surface_check::SurfaceFunction function{
                level.kind == TensorLevel::Mode ? surface_check::Condition::Mode : surface_check::Condition::Neutral,
                level.value};
            for (const int divisions : {tetSubdivisions, 2 * tetSubdivisions, 4 * tetSubdivisions}) {
                SCOPED_TRACE(std::string(c.what) + (level.kind == TensorLevel::Mode ? ", mode 0, " : ", det, ") +
                             std::to_string(divisions) + " steps");
                const SubdividedPatch patch = subdivided_tet_surface(tet, level, divisions);
                ASSERT_FALSE(patch.triangles.empty());
                const surface_check::Report report =
                    surface_check::checkSurface(field, function, patchSurface(patch));
                EXPECT_EQ(report.count(surface_check::Fault::NonManifoldEdge), 0) << report.summary();
                EXPECT_EQ(report.count(surface_check::Fault::DuplicateTriangle), 0) << report.summary();
            }
            const SubdividedPatch judged = TetLevelFunction(tet, level).finest_needed_patch();
            if (judged.follows) {
                const surface_check::Report report =
                    surface_check::checkSurface(field, function, patchSurface(judged));
                EXPECT_TRUE(report.passed()) << c.what << "\n" << report.summary();
            }
        }
    }
}

// With coefficients from {0, ±0.5, ±1} a mesh vertex can lie exactly on the set, and a mesh edge
// in it: the mode there, evaluated from the corner tensor or from a lattice's sum, is rounding noise
// of either sign about the level. It is on the set for the lattice and the judge alike: else the
// judge looks for the set beside a vertex the lattice took as below it, or for a crossing of a face
// the surface only touches there, finds none on any steps, and names a right patch off. Cells of
// the cube about the vertex (−0.5, 0, 0), whose tensor has mode 0.5, and along the edge from
// (0, 0, −1) to (0, 0.5, −0.5), where the mode is 0.
TEST(SubdividedTetSurface, AVertexOrEdgeOnTheSetFollowsOnTheCoarsestSteps)
{
    struct Case {
        const char* what;
        std::array<Vector3, 4> corners;
        double mode;
        bool empty;
    };
    const Case cases[] = {
        {"touching the tetrahedron at a vertex only",
         {Vector3(-1, -0.5, 0), Vector3(-0.5, -0.5, 0), Vector3(-0.5, 0, 0), Vector3(-0.5, 0, 0.5)},
         0.5,
         true},
        {"through a vertex, touching a face there",
         {Vector3(-1, -0.5, -0.5), Vector3(-1, -0.5, 0), Vector3(-0.5, -0.5, 0), Vector3(-0.5, 0, 0)},
         0.5,
         false},
        {"through a vertex",
         {Vector3(-0.5, 0, -0.5), Vector3(-0.5, 0, 0), Vector3(-0.5, 0.5, 0), Vector3(0, 0.5, 0)},
         0.5,
         false},
        {"through an edge",
         {Vector3(-0.5, 0, -1), Vector3(0, 0, -1), Vector3(0, 0.5, -1), Vector3(0, 0.5, -0.5)},
         0.0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SubdividedPatch patch = checkedCubePatch(c.corners, c.mode);
        EXPECT_TRUE(patch.follows);
        EXPECT_EQ(patch.divisions, tetSubdivisions);
        EXPECT_EQ(patch.triangles.empty(), c.empty);
    }
}

// Beside an edge of the tetrahedron on the set the function may only touch the level. On the cube
// at mode 0, det T ≥ 0 in the middle tetrahedron below, vanishing on its edges from
// (0, 1, 0) to (0, 0.5, −0.5) and to (0.5, 1, 0); the sheets of the other two end on those edges,
// each on its own part of the second. Each patch passes the checker (a root search on segments finds
// it within a quarter per cent of the set), yet no sign showed the judge the set beside the edges,
// and a lattice point on an edge where only the neighbour's sheet ends was asked of the patch: each
// was named off even on 192 steps.
TEST(SubdividedTetSurface, APatchBesideAnEdgeOnTheSetFollows)
{
    struct Case {
        const char* what;
        std::array<Vector3, 4> corners;
    };
    const Case cases[] = {
        {"a sheet from both edges",
         {Vector3(0, 0.5, -0.5), Vector3(0, 1, -0.5), Vector3(0, 1, 0), Vector3(0.5, 1, 0)}},
        {"touching the set along both edges",
         {Vector3(0, 0.5, -0.5), Vector3(0, 0.5, 0), Vector3(0, 1, 0), Vector3(0.5, 1, 0)}},
        {"a sheet from the far part of one edge",
         {Vector3(0, 0.5, 0), Vector3(0, 1, 0), Vector3(0.5, 1, 0), Vector3(0.5, 1, 0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(checkedCubePatch(c.corners, 0.0).follows);
    }
}

// Where two sheets of the set cross along a line of lattice points, the marching ends each sheet's
// triangles on that line, four on an edge: close to the set, on points the judges take as on it,
// but not a surface. No steps of it are taken as following (the tetrahedron is named).
TEST(SubdividedTetSurface, SheetsCrossingAlongALatticeLineDoNotFollow)
{
    const SubdivisionTet tet =
        structuredTet({{{0.5, 0, -0.5, 0, 0}, {0.5, 0.5, 1, 0, 0}, {-1, 0.5, -0.5, 0, 0}, {1, 0, -0.5, 0, -1}}});
    for (const TensorLevel& level : {TensorLevel{TensorLevel::Mode, 0.0}, TensorLevel{TensorLevel::Determinant, 0.0}}) {
        SCOPED_TRACE(level.kind == TensorLevel::Mode ? "mode 0" : "det");
        std::map<std::pair<int, int>, int> uses;
        for (const std::array<int, 3>& t : subdivided_tet_surface(tet, level, 2 * tetSubdivisions).triangles)
            for (int e = 0; e < 3; ++e)
                ++uses[std::minmax(t[e], t[(e + 1) % 3])];
        EXPECT_TRUE(std::any_of(uses.begin(), uses.end(), [](const auto& use) { return use.second == 4; }));
        EXPECT_FALSE(TetLevelFunction(tet, level).finest_needed_patch().follows);
    }
}

// Where the set holds an edge of the tetrahedron, the lattice points on it are on the set and the
// lattice edges from them show no change of sign: the face's curve is still found up to where it
// meets that edge, so a patch that stops a lattice step short of it is not judged whole. On the unit
// tetrahedron T = diag(x − c, y + z, c − x − y − z): det vanishes on the edge y = z = 0, and the curve
// x = c on the face z = 0 (and on y = 0) runs into it at (c, 0, 0).
TEST(SubdividedTetSurface, TheFaceCurveIsFoundUpToAnEdgeOnTheSet)
{
    for (const double c : {0.3, 0.55}) {
        SubdivisionTet tet;
        tet.points = unitTetCorners();
        for (int k = 0; k < 4; ++k) {
            const Vector3& p = tet.points[k];
            tet.coeffs[k] = diagonal(p.x - c, p.y + p.z);
        }
        const TetLevelFunction det(tet, TensorLevel{TensorLevel::Determinant, 0.0});
        const Vector3 meeting(c, 0, 0);
        // Corners 3 (0, 0, 1) and 2 (0, 1, 0) are opposite the faces z = 0 and y = 0.
        for (const int k : {2, 3}) {
            double nearest = INFINITY;
            for (const Vector3& p : det.face_curve_points(k))
                nearest = std::min(nearest, (p - meeting).length());
            EXPECT_LE(nearest, 2.0 * det.reach_distance()) << "c " << c << ", face " << k;
        }
    }
}

// The face's curve is sampled along its length about the reach apart, not only where it crosses
// the edges of a coarse lattice: between two such crossings it can bulge from a patch's chord by
// more than the reach. On T = [[x − 0.2, y − 0.3, 0], [y − 0.3, 1, 0], [0, 0, 0.8 − x]] det has the
// factor x − 0.2 − (y − 0.3)², a parabola on the face z = 0 of the tetrahedron.
TEST(SubdividedTetSurface, TheFaceCurveIsSampledAlongItsLength)
{
    SubdivisionTet tet;
    tet.points = {Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int k = 0; k < 4; ++k)
        tet.coeffs[k] << tet.points[k].x - 0.2, tet.points[k].y - 0.3, 0, 1, 0;
    const TetLevelFunction det(tet, TensorLevel{TensorLevel::Determinant, 0.0});
    // Corner 3 is opposite the face z = 0.
    const std::vector<Vector3> points = det.face_curve_points(3);
    for (double y = 0.0; y <= 0.66; y += 0.01) {
        const Vector3 onCurve(0.2 + (y - 0.3) * (y - 0.3), y, 0);
        double nearest = INFINITY;
        for (const Vector3& p : points)
            nearest = std::min(nearest, (p - onCurve).length());
        EXPECT_LE(nearest, 2.0 * det.reach_distance()) << "y " << y;
    }
}

namespace {

// V − E + F over the points the patch's triangles use.
int eulerCharacteristic(const SubdividedPatch& patch)
{
    std::set<int> used;
    std::set<std::pair<int, int>> edges;
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e) {
            used.insert(t[e]);
            edges.insert(std::minmax(t[e], t[(e + 1) % 3]));
        }
    return static_cast<int>(used.size()) - static_cast<int>(edges.size()) + static_cast<int>(patch.triangles.size());
}

} // namespace

// Where even 48 steps cut across the surface by a little more than half a per cent (near
// degenerate points of the default field's mode surfaces, along an edge where det T vanishes),
// finer steps about the surface follow it: the patch passes the judge and the checker, nothing is
// left named, and it keeps the lattice's topology. The tetrahedron whose four tensors are exactly
// dependent (T0 + x·TX + y·TY + z·(TX + TY)) is a disc within half a per cent of its size.
TEST(SubdividedTetSurface, FinerStepsAboutTheSurfaceFollowWhere48StepsAreOff)
{
    const std::array<Vector3, 4> corners = {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1),
                                            Vector3(-1, 1, 1)};
    SubdivisionTet defaultField;
    defaultField.points = corners;
    for (int k = 0; k < 4; ++k) {
        const std::array<double, 5> t = QuonMath::fiveComponents(defaultLinearCoefficients.at(corners[k]));
        for (int i = 0; i < 5; ++i)
            defaultField.coeffs[k](i) = t[i];
    }
    // Corner tensors that annihilate e_z on the edge between corners 0 and 1.
    SubdivisionTet detZeroAlongAnEdge;
    detZeroAlongAnEdge.points = corners;
    detZeroAlongAnEdge.coeffs = {diagonal(1, -1), diagonal(1, -1), Vector5d(), Vector5d()};
    detZeroAlongAnEdge.coeffs[1](1) = 1;
    detZeroAlongAnEdge.coeffs[2] << 0, 0, 1, 0.5, 0;
    detZeroAlongAnEdge.coeffs[3] << -0.5, 0, 0, 0, 1;
    struct Case {
        const char* what;
        SubdivisionTet tet;
        TensorLevel level;
        // Whether 48 steps are off (else any steps do), and the Euler characteristic it keeps.
        bool finer;
        int euler;
    };
    const Case cases[] = {
        {"default field, mode -0.5", defaultField, {TensorLevel::Mode, -0.5}, true, -1},
        {"default field, mode 0.9", defaultField, {TensorLevel::Mode, 0.9}, true, 0},
        {"det 0 along an edge", detZeroAlongAnEdge, {TensorLevel::Determinant, 0.0}, true, 1},
        {"dependent tensors, mode -0.5",
         structuredTet({{{0.5, 0, 1, -0.5, 0}, {1, 0, 0, 0, 0.5}, {0, 0.5, 0, 1, 0}, {1, 0.5, 0, 1, 0.5}}}),
         {TensorLevel::Mode, -0.5},
         false,
         1},
    };
    surface_check::FieldMesh field;
    field.tets = {{0, 1, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.positions.assign(c.tet.points.begin(), c.tet.points.end());
        field.tensors.assign(c.tet.coeffs.begin(), c.tet.coeffs.end());
        const surface_check::SurfaceFunction function{
            c.level.kind == TensorLevel::Mode ? surface_check::Condition::Mode : surface_check::Condition::Neutral,
            c.level.value};
        const SubdividedPatch patch = TetLevelFunction(c.tet, c.level).finest_needed_patch();
        EXPECT_TRUE(patch.follows);
        if (c.finer) {
            EXPECT_GT(patch.divisions, 4 * tetSubdivisions);
            EXPECT_FALSE(
                surface_check::checkSurface(field, function, patchSurface(subdivided_tet_surface(c.tet, c.level, 48)))
                    .passed());
        }
        const surface_check::Report report = surface_check::checkSurface(field, function, patchSurface(patch));
        EXPECT_TRUE(report.passed()) << report.summary();
        EXPECT_EQ(eulerCharacteristic(patch), c.euler);
    }
}
