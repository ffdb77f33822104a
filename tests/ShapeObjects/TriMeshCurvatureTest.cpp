/*
 * Tests the curvature data that TriMesh::build(true) derives and the passes that reshape it.
 * Covered are bitwise independence from the thread count, deferred line-field smoothing,
 * Gauss–Bonnet and radius checks on icospheres, and the weights at boundary and interior vertices.
 * The tangent frames, the principal directions taken from the shape form, line-field and tensor
 * smoothing, and value colouring are checked as well. Helpers build meshes with the console
 * captured, and derivedValues flattens every derived number into one vector in a fixed order, so
 * two meshes compare element by element.
 */
#include "ShapeObjects/TriMesh.h"
#include "TriMeshFixtures.h"
#include "math/VectorN.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using namespace trimesh_fixtures;

namespace {

constexpr double pi = 3.141592653589793;

// Builds with the flag whose results the curvature tests read, capturing the console so nothing
// prints.
std::unique_ptr<TriMesh> builtMesh(std::unique_ptr<TriMesh> mesh)
{
    ConsoleCapture quiet;
    mesh->build(true);
    return mesh;
}

// Positions are scaled before the build, so every derived quantity sees the final radius.
std::unique_ptr<TriMesh> scaledIcosphere(int levels, double radius)
{
    auto mesh = makeIcosphere(levels);
    for (Vertex* v : mesh->vertices)
        v->position *= radius;
    return builtMesh(std::move(mesh));
}

// |cos| of the angle between two line directions: 1 when they agree up to sign.
double lineAgreement(const Vector3& a, const Vector3& b)
{
    // Line directions have no sign, so the absolute value of the cosine is taken.
    return std::fabs(Vector3::dot(a.normalized(), b.normalized()));
}

// Every value the geometry build derives, per vertex, corner and triangle, with the console
// lines it printed.
struct BuildResult {
    std::vector<double> values;
    std::vector<std::string> lines;
};

// An uneven, partly clockwise icosphere, so no two vertices or triangles look alike; unbuilt.
std::unique_ptr<TriMesh> unevenIcosphere()
{
    // Radii vary by up to ±5% with sin(7·index), so neighbouring vertices differ.
    auto mesh = makeIcosphere(4);
    for (Vertex* v : mesh->vertices)
        v->position *= 1.0 + 0.05 * std::sin(7.0 * v->index);
    // Swapping two vertices reverses the winding of every fifth triangle.
    for (unsigned t = 0; t < mesh->triangles.size(); t += 5)
        std::swap(mesh->triangles[t]->vertices[0], mesh->triangles[t]->vertices[1]);
    return mesh;
}

// The fixed order covers per-vertex vectors and scalars, then each fan's corner indices, then
// corners and triangles, so a changed fan order also shows as a difference.
std::vector<double> derivedValues(const TriMesh& mesh)
{
    std::vector<double> out;
    for (const Vertex* v : mesh.vertices) {
        for (const Vector3& w : {v->normal, v->tangentU, v->tangentV, v->principalDir1, v->principalDir2})
            out.insert(out.end(), {w.x, w.y, w.z});
        out.insert(out.end(), {v->mixedArea, v->gaussianCurvature, v->meanCurvature, v->k1, v->k2, v->weightSum,
                               v->cotWeightSum, v->inverseLengthSum, v->meanNeighborDistance, v->lineField.x,
                               v->lineField.y, v->principalDir1Tangent.x, v->principalDir1Tangent.y,
                               v->principalDir2Tangent.x, v->principalDir2Tangent.y});
        for (const Corner* c : v->corners)
            out.push_back(c->index);
    }
    for (const Corner* c : mesh.corners)
        out.insert(out.end(), {c->angle, c->localPos.x, c->localPos.y, c->edgePerp.x, c->edgePerp.y});
    for (const Triangle* t : mesh.triangles)
        out.insert(out.end(), {t->axisU.x, t->axisU.y, t->axisU.z, t->localV2y, t->centroid.x});
    return out;
}

// Leaving the block restores the thread count and ends the capture; the lines are copied out
// before that.
BuildResult buildWithThreads(int threads)
{
    auto mesh = unevenIcosphere();
    BuildResult result;
    {
        const ThreadCount threadCount(threads);
        ConsoleCapture console;
        mesh->build(true);
        result.lines = console.lines();
    }
    result.values = derivedValues(*mesh);
    return result;
}

} // namespace

TEST(TriMeshCurvature, GeometryBuildDoesNotDependOnThreadCount)
{
    // The mesh is large enough for the line-field products to run in parallel as well.
    const BuildResult serial = buildWithThreads(1);
    // At least 2 threads even on a one-core machine, so the parallel path really runs.
    const BuildResult parallel = buildWithThreads(std::max(availableThreads(), 2));
    EXPECT_EQ(serial.lines, parallel.lines);
    ASSERT_EQ(serial.values.size(), parallel.values.size());
    for (size_t i = 0; i < serial.values.size(); ++i)
        ASSERT_EQ(serial.values[i], parallel.values[i]) << "value " << i;
}

// The same uneven surface built twice, the second leaving its line-field smoothing pending.
struct EagerAndDeferred {
    // Members initialise before the constructor body, so both meshes exist when the body sets the
    // flag.
    std::unique_ptr<TriMesh> eager = unevenIcosphere();
    std::unique_ptr<TriMesh> deferred = unevenIcosphere();

    EagerAndDeferred()
    {
        // The flag must be set before build, which decides whether smoothing runs now or stays
        // pending.
        deferred->deferLineField = 1;
        ConsoleCapture quiet;
        eager->build(true);
        deferred->build(true);
    }
};

TEST(TriMeshCurvature, DeferredLineFieldIsTheBuildsOnceAskedFor)
{
    // Until asked, the deferred build leaves the curvature's own directions; then every reader of
    // the directions sees what the build that smoothed at once left.
    const struct {
        const char* reader;
        void (*read)(TriMesh&);
    } readers[] = {
        {"finishLineField", [](TriMesh& m) { m.finishLineField(); }},
        {"smoothLineField", [](TriMesh& m) { m.smoothLineField(2.0); }},
        {"smoothTensorField", [](TriMesh& m) { m.smoothTensorField(1.0); }},
    };
    // Each reader mutates the meshes, so every reader gets a freshly built pair.
    for (const auto& r : readers) {
        EagerAndDeferred meshes;
        // The comparison confirms that something is really pending, so the later equality is not
        // trivial.
        EXPECT_NE(derivedValues(*meshes.eager), derivedValues(*meshes.deferred)) << r.reader;
        ConsoleCapture quiet;
        r.read(*meshes.eager);
        r.read(*meshes.deferred);
        EXPECT_EQ(derivedValues(*meshes.eager), derivedValues(*meshes.deferred)) << r.reader;
        // Asked once: the next reader finds nothing pending.
        r.read(*meshes.eager);
        r.read(*meshes.deferred);
        EXPECT_EQ(derivedValues(*meshes.eager), derivedValues(*meshes.deferred)) << r.reader;
    }
}

TEST(TriMeshCurvature, FreshCurvatureDropsAPendingLineField)
{
    // Fresh curvature replaces the build's directions, smoothed or pending: a later finish
    // must not smooth the fresh ones.
    EagerAndDeferred meshes;
    // Both meshes recompute curvature, so their directions match before any finish.
    meshes.eager->computeCurvatures();
    meshes.deferred->computeCurvatures();
    ConsoleCapture quiet;
    // Only the deferred mesh is finished; matching the eager one shows the pending smoothing was
    // dropped.
    meshes.deferred->finishLineField();
    for (unsigned i = 0; i < meshes.eager->vertices.size(); ++i) {
        const Vector2& e = meshes.eager->vertices[i]->principalDir1Tangent;
        const Vector2& d = meshes.deferred->vertices[i]->principalDir1Tangent;
        ASSERT_EQ(e.x, d.x) << i;
        ASSERT_EQ(e.y, d.y) << i;
    }
}

TEST(TriMeshCurvature, GaussBonnetHoldsOnAClosedSphere)
{
    auto mesh = scaledIcosphere(3, 2.0);
    double total = 0.0;
    for (const Vertex* v : mesh->vertices)
        total += v->gaussianCurvature * v->mixedArea;
    // Each term is 2π minus the vertex's angle sum, so the sum is 2π·χ up to rounding over
    // 642 vertices (each term exact to about 1e-15).
    EXPECT_NEAR(total, 4.0 * pi, 1e-10);
}

TEST(TriMeshCurvature, SphereCurvaturesMatchTheRadius)
{
    const double radius = 2.0;
    auto mesh = scaledIcosphere(3, radius);
    double area = 0.0;
    for (const Vertex* v : mesh->vertices) {
        // The icosphere's vertices lie on the sphere and its faces are nearly regular: the
        // discrete curvatures are within 2% of the smooth ones (measured 0.4%).
        EXPECT_NEAR(v->meanCurvature, 1.0 / radius, 0.02 / radius);
        EXPECT_NEAR(v->gaussianCurvature, 1.0 / (radius * radius), 0.02 / (radius * radius));
        // The principal curvatures get a looser 10% bound than the mean and Gaussian ones.
        EXPECT_NEAR(v->k1, 1.0 / radius, 0.1 / radius);
        EXPECT_NEAR(v->k2, 1.0 / radius, 0.1 / radius);
        area += v->mixedArea;
    }
    // Mixed areas tile the surface.
    EXPECT_NEAR(area, mesh->totalArea, 1e-9);
}

TEST(TriMeshCurvature, BoundaryVertexHasUniformWeightsAndNoMeanCurvature)
{
    // Vertex 0 of the patch lies on its rim.
    auto mesh = builtMesh(makeEquilateralPatch(3, 0.5));
    const Vertex* corner = mesh->vertices[0];
    ASSERT_TRUE(corner->isBoundary());
    EXPECT_EQ(corner->meanCurvature, 0.0);
    const double count = corner->neighbors.size();
    // Every neighbour weighs 1 at a boundary vertex, so both sums equal the neighbour count and
    // each normalised weight is 1/count.
    EXPECT_EQ(corner->weightSum, count);
    EXPECT_EQ(corner->cotWeightSum, count);
    EXPECT_EQ(corner->inverseLengthSum, 0.0);
    for (const Vertex* q : corner->neighbors)
        EXPECT_DOUBLE_EQ(corner->meanValueWeight(q), 1.0 / count);
}

TEST(TriMeshCurvature, InteriorMeanValueWeightsSumToOne)
{
    auto mesh = scaledIcosphere(2, 1.0);
    for (const Vertex* v : mesh->vertices) {
        double sum = 0.0;
        for (const Vertex* q : v->neighbors)
            sum += v->meanValueWeight(q);
        EXPECT_NEAR(sum, 1.0, 1e-12) << v->index;
        EXPECT_GT(v->inverseLengthSum, 0.0);
    }
}

TEST(TriMeshCurvature, TangentFrameIsOrthonormalAndFansAreOrdered)
{
    auto mesh = scaledIcosphere(2, 1.0);
    for (const Vertex* v : mesh->vertices) {
        EXPECT_NEAR(v->tangentU.length(), 1.0, 1e-12);
        EXPECT_NEAR(Vector3::dot(v->tangentU, v->normal), 0.0, 1e-12);
        EXPECT_NEAR((Vector3::cross(v->normal, v->tangentU) - v->tangentV).length(), 0.0, 1e-12);
        ASSERT_EQ(v->corners.size(), v->triangles.size());
        // Consecutive corners of the fan share an edge.
        for (unsigned k = 0; k < v->corners.size(); ++k) {
            const Corner* c = v->corners[k];
            EXPECT_EQ(c->triangle, v->triangles[k]);
            // From corner c, step to the triangle's next corner, cross its edge with opposite, and
            // step on once more; this must land on the fan's next corner. The modulo wraps last to
            // first, which holds since the icosphere is closed.
            EXPECT_EQ(c->next->opposite->next, v->corners[(k + 1) % v->corners.size()]);
        }
    }
}

struct ShapeFormCase {
    const char* name;
    double a, b, c;
};

class PrincipalDirections : public ::testing::TestWithParam<ShapeFormCase> {};

TEST_P(PrincipalDirections, AreUnitEigenvectorsOfTheShapeForm)
{
    const ShapeFormCase& form = GetParam();
    // A right-handed frame: cross(normal, tangentU) = (0,0,1)×(0,1,0) = (−1,0,0) = tangentV.
    Vertex v(0, 0, 0);
    v.normal = {0, 0, 1};
    v.tangentU = {0, 1, 0};
    v.tangentV = {-1, 0, 0};
    v.shapeForm[0] = form.a;
    v.shapeForm[1] = form.b;
    v.shapeForm[2] = form.c;
    v.computePrincipalDirections();
    // Eigenvalues of the symmetric form [[a,b],[b,c]]. For Coupled (1, 0.5, −2), delta = √10 ≈
    // 3.162, giving about −2.081 and 1.081.
    const double delta = std::sqrt((form.c - form.a) * (form.c - form.a) + 4 * form.b * form.b);
    const double smaller = (form.a + form.c - delta) / 2;
    const double larger = (form.a + form.c + delta) / 2;
    const struct {
        Vector2 tangent;
        Vector3 world;
        double eigenvalue;
    } directions[] = {{v.principalDir1Tangent, v.principalDir1, smaller},
                      {v.principalDir2Tangent, v.principalDir2, larger}};
    // Residuals are relative to the size of the form's entries.
    const double tolerance = 1e-12 * std::max(1.0, std::fabs(form.a) + std::fabs(form.b) + std::fabs(form.c));
    for (const auto& d : directions) {
        // A zero vector here was the old failure for b = 0.
        ASSERT_NEAR(d.tangent.length(), 1.0, 1e-12);
        // Each tangent direction must satisfy the eigen equation, with direction 1 paired to the
        // smaller eigenvalue.
        EXPECT_NEAR(form.a * d.tangent.x + form.b * d.tangent.y, d.eigenvalue * d.tangent.x, tolerance);
        EXPECT_NEAR(form.b * d.tangent.x + form.c * d.tangent.y, d.eigenvalue * d.tangent.y, tolerance);
        EXPECT_NEAR((v.tangentToWorld(d.tangent.x, d.tangent.y) - d.world).length(), 0.0, 1e-12);
    }
}

// Covers both diagonal orders, off-diagonal terms near zero, a repeated eigenvalue where any unit
// vector passes, and a genuinely coupled form.
INSTANTIATE_TEST_SUITE_P(Forms, PrincipalDirections,
                         ::testing::Values(ShapeFormCase{"DiagonalSmallerFirst", 1.0, 0.0, 3.0},
                                           ShapeFormCase{"DiagonalLargerFirst", 3.0, 0.0, 1.0},
                                           ShapeFormCase{"NearlyDiagonal", 1.0, 1e-15, 3.0},
                                           ShapeFormCase{"Isotropic", 2.0, 0.0, 2.0},
                                           ShapeFormCase{"Coupled", 1.0, 0.5, -2.0},
                                           ShapeFormCase{"TinyCouplingOfLargeForm", 1e6, 1e-9, 1e6 + 1e-3}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a smaller than c, direction 1 follows tangentU; swapping the entries moves it onto
// tangentV.
TEST(TriMeshCurvature, DiagonalFormGivesTheFrameAxes)
{
    Vertex v(0, 0, 0);
    v.tangentU = {1, 0, 0};
    v.tangentV = {0, 1, 0};
    v.shapeForm[0] = 1.0;
    v.shapeForm[1] = 0.0;
    v.shapeForm[2] = 3.0;
    v.computePrincipalDirections();
    EXPECT_NEAR(lineAgreement(v.principalDir1, v.tangentU), 1.0, 1e-15);
    EXPECT_NEAR(lineAgreement(v.principalDir2, v.tangentV), 1.0, 1e-15);
    v.shapeForm[0] = 3.0;
    v.shapeForm[2] = 1.0;
    v.computePrincipalDirections();
    EXPECT_NEAR(lineAgreement(v.principalDir1, v.tangentV), 1.0, 1e-15);
}

TEST(TriMeshCurvature, LineFieldWithWeightZeroIsUnchanged)
{
    auto mesh = scaledIcosphere(2, 1.0);
    std::vector<Vector2> before;
    for (Vertex* v : mesh->vertices) {
        // Arbitrary angles, 0.37 radians apart per index, give a field that is far from smooth.
        const double angle = 0.37 * v->index;
        v->principalDir1Tangent = {std::cos(angle), std::sin(angle)};
        before.push_back(v->principalDir1Tangent);
    }
    mesh->smoothLineField(0.0);
    for (const Vertex* v : mesh->vertices) {
        const Vector2& b = before[v->index];
        const Vector2& a = v->principalDir1Tangent;
        // The absolute dot product allows a sign flip, since a line field has no orientation.
        EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y), 1.0, 1e-9) << v->index;
    }
}

TEST(TriMeshCurvature, LineFieldSmoothingAlignsAConstantWorldField)
{
    // A field that is constant in world space is already smooth: strong smoothing keeps it.
    auto mesh = builtMesh(makeEquilateralPatch(6, 0.2));
    const Vector3 direction = Vector3(1, 2, 0).normalized();
    for (Vertex* v : mesh->vertices) {
        Vector2 t = v->worldToTangent(direction);
        t.normalize();
        v->principalDir1Tangent = t;
    }
    // A heavy weight, so any drift away from the constant field would be visible.
    mesh->smoothLineField(50.0);
    for (const Vertex* v : mesh->vertices) {
        const Vector2& t = v->principalDir1Tangent;
        EXPECT_NEAR(lineAgreement(v->tangentToWorld(t.x, t.y), direction), 1.0, 1e-6) << v->index;
    }
}

TEST(TriMeshCurvature, TensorSmoothingKeepsAConstantFieldOnAPlane)
{
    auto mesh = builtMesh(makeEquilateralPatch(6, 0.2));
    const Vector3 direction = Vector3(2, -1, 0).normalized();
    for (Vertex* v : mesh->vertices) {
        Vector2 t = v->worldToTangent(direction);
        t.normalize();
        v->principalDir1Tangent = t;
        // Constant curvatures everywhere, so tensor smoothing has nothing to average away.
        v->k1 = 2.0;
        v->k2 = 0.5;
    }
    mesh->smoothTensorField(1.0);
    // The solve stops at a relative residual of 1e-10; the system is well conditioned
    // (diagonal 2 against off-diagonal sums of 1), so values agree to about 1e-9.
    for (const Vertex* v : mesh->vertices) {
        EXPECT_NEAR(v->k1, 2.0, 1e-8) << v->index;
        EXPECT_NEAR(v->k2, 0.5, 1e-8) << v->index;
        const Vector2& t = v->principalDir1Tangent;
        EXPECT_NEAR(lineAgreement(v->tangentToWorld(t.x, t.y), direction), 1.0, 1e-8) << v->index;
        const Vector2& t2 = v->principalDir2Tangent;
        // Direction 2 must stay perpendicular to direction 1 in tangent coordinates.
        EXPECT_NEAR(t.x * t2.x + t.y * t2.y, 0.0, 1e-12);
    }
}

TEST(TriMeshCurvature, ColoringMapsMinimumToBlueAndMaximumToRed)
{
    auto mesh = builtMesh(makeEquilateralPatch(2, 1.0));
    QuonMath::VectorN values(static_cast<int>(mesh->vertices.size()), 0.0);
    QuonMath::GPVector<Vertex> coloured;
    const struct {
        double value;
        Vector3 colour;
    } cases[] = {{1.0, {0, 0, 1}}, {3.0, {1, 0, 0}}, {-5.0, {0, 0, 1}}, {9.0, {1, 0, 0}}, {2.0, {0, 1, 0}}};
    for (int k = 0; k < 5; ++k) {
        values[k] = cases[k].value;
        coloured.add(mesh->vertices[k]);
    }
    colorVerticesByValue(values, coloured, 3.0, mesh.get(), 1.0);
    for (int k = 0; k < 5; ++k) {
        const Vertex* v = mesh->vertices[k];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(v->color()[c], cases[k].colour[c], 1e-6) << "value " << cases[k].value;
        // Alpha is 1 for every coloured vertex.
        EXPECT_EQ(v->color()[3], 1.0);
    }
    // Vertices outside the coloured list keep their colour, whose red and blue read 0.5.
    for (unsigned k = 5; k < mesh->vertices.size(); ++k) {
        EXPECT_EQ(mesh->vertices[k]->color()[0], 0.5);
        EXPECT_EQ(mesh->vertices[k]->color()[2], 0.5);
    }
}

TEST(TriMeshCurvature, ColoringWithAnEmptyRangeGivesTheMinimumColourNotNaN)
{
    auto mesh = builtMesh(makeEquilateralPatch(2, 1.0));
    QuonMath::VectorN values(static_cast<int>(mesh->vertices.size()), 2.0);
    QuonMath::GPVector<Vertex> coloured;
    coloured.add(mesh->vertices[0]);
    // Both bounds are 2, a zero-width range, where normalising by the width would divide by zero.
    colorVerticesByValue(values, coloured, 2.0, mesh.get(), 2.0);
    const Vector3 blue(0, 0, 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(mesh->vertices[0]->color()[c], blue[c]);
}
