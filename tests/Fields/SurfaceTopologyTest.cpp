#include "Fields/BoundSurfTensorField.h"
#include "Fields/SurfaceFieldFixtures.h"
#include "math/SkipList.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector2;
using QuonMath::Vector3;
using surface_field_fixtures::FieldSnapshot;
using surface_field_fixtures::flatLineValue;
using surface_field_fixtures::flatPatch;
using surface_field_fixtures::SurfaceField;
using surface_field_fixtures::triangleNear;

namespace {

// Where the test fields put their singularities, on a 2 × 1.7 patch of edge 0.05.
const Vector2 firstPoint(0.81, 0.84);
const Vector2 secondPoint(1.19, 0.86);
// A background that turns this fast (radians per unit of x) has no harmonic filling of a region
// of radius 0.4 without new singularities, so every region solve in it fails.
constexpr double wildWave = 40.0;

SurfaceField finePatch()
{
    return flatPatch(40, 0.05);
}

// Every vertex gets the line at the world angle lineAngle(x, y).
void setFlatField(BoundSurfTensorField& f, const std::function<double(double, double)>& lineAngle)
{
    for (Vertex* v : f.mesh->vertices) {
        const Vector2 value = flatLineValue(f, v, lineAngle(v->position.x, v->position.y));
        f.setVertexValue(v, value.x, value.y);
    }
}

double turnAbout(const Vector2& p, double x, double y)
{
    return std::atan2(y - p.y, x - p.x);
}

// Lines turning by windingA/2 about firstPoint and windingB/2 about secondPoint on a background
// turning `wave` radians per unit of x; then the singularity search.
void setPair(BoundSurfTensorField& f, int windingA, int windingB, double wave)
{
    setFlatField(f, [&](double x, double y) {
        return 0.5 * (wave * x + windingA * turnAbout(firstPoint, x, y) + windingB * turnAbout(secondPoint, x, y));
    });
    ConsoleCapture quiet;
    f.findSingularities();
}

BoundSurfSingularity* singularityNear(const BoundSurfTensorField& f, const Vector2& p)
{
    for (BoundSurfSingularity* s : f.singularities)
        if (std::hypot(s->position.x - p.x, s->position.y - p.y) < 0.06)
            return s;
    return nullptr;
}

int countLines(const ConsoleCapture& console, const std::string& line)
{
    const std::vector<std::string> lines = console.lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Distance from p to the segment a b.
double distanceToSegment(const Vector3& p, const Vector2& a, const Vector2& b)
{
    const Vector2 q(p.x, p.y);
    const Vector2 ab = b - a;
    const double t = std::clamp(((q - a).x * ab.x + (q - a).y * ab.y) / (ab.x * ab.x + ab.y * ab.y), 0.0, 1.0);
    return (q - (a + ab * t)).length();
}

} // namespace

TEST(SurfaceTopology, SameSignPairIsRefusedAndLeavesTheFieldAndItsRecordsAlone)
{
    for (const int sign : {1, -1}) {
        SurfaceField s = finePatch();
        BoundSurfTensorField& f = *s.field;
        setPair(f, sign, sign, 0.0);
        BoundSurfSingularity* a = singularityNear(f, firstPoint);
        BoundSurfSingularity* b = singularityNear(f, secondPoint);
        ASSERT_TRUE(a && b) << sign;
        ASSERT_EQ(a->index, sign);
        ASSERT_EQ(b->index, sign);
        const auto before = f.singularities.items;
        const FieldSnapshot field(f);
        ConsoleCapture console;
        f.cancelSingularities(a, b);
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>({"CANCEL", "Singularies must have opposite index for cancellation."}));
        EXPECT_TRUE(FieldSnapshot(f) == field) << sign;
        EXPECT_EQ(f.singularities.items, before);
    }
}

// Either order of the pair: a trisector first is reflected into the vector form and back.
TEST(SurfaceTopology, CancellingAWedgeTrisectorPairLeavesNoSingularityAndTheFieldAwayFromItAlone)
{
    for (const int first : {1, -1}) {
        SurfaceField s = finePatch();
        BoundSurfTensorField& f = *s.field;
        setPair(f, first, -first, 0.0);
        ASSERT_EQ(f.singularities.size(), 2u);
        BoundSurfSingularity* a = singularityNear(f, firstPoint);
        BoundSurfSingularity* b = singularityNear(f, secondPoint);
        ASSERT_TRUE(a && b);
        const FieldSnapshot before(f);
        ConsoleCapture console;
        f.cancelSingularities(a, b);
        EXPECT_EQ(console.lines(), std::vector<std::string>({"CANCEL", "Canceling...", "Success!"})) << first;
        EXPECT_TRUE(f.singularities.empty()) << first;
        EXPECT_EQ(f.symmetryOrder, 2);
        // The region lies within 0.4 of the path (one edge more for its triangles).
        int away = 0;
        for (const Vertex* v : s.mesh->vertices) {
            if (distanceToSegment(v->position, firstPoint, secondPoint) < 0.6)
                continue;
            ++away;
            EXPECT_EQ(f.vertexValue[v].x, before.values[v->index].x) << v->index;
            EXPECT_EQ(f.vertexValue[v].y, before.values[v->index].y) << v->index;
        }
        EXPECT_GT(away, 100);
    }
}

TEST(SurfaceTopology, FailedCancelRestoresTheSavedFieldExactly)
{
    SurfaceField s = finePatch();
    BoundSurfTensorField& f = *s.field;
    setPair(f, 1, -1, wildWave);
    ASSERT_EQ(f.singularities.size(), 2u);
    BoundSurfSingularity* a = singularityNear(f, firstPoint);
    BoundSurfSingularity* b = singularityNear(f, secondPoint);
    ASSERT_TRUE(a && b);
    const Vector3 where[2] = {a->position, b->position};
    const FieldSnapshot before(f);
    ConsoleCapture console;
    f.cancelSingularities(a, b);
    EXPECT_EQ(console.lines(), std::vector<std::string>({"CANCEL", "Canceling...", "Cancelation failed."}));
    EXPECT_TRUE(FieldSnapshot(f) == before);
    EXPECT_EQ(f.symmetryOrder, 2);
    ASSERT_EQ(f.singularities.size(), 2u);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ((f.singularities[k]->position - where[k]).length(), 0.0);
}

TEST(SurfaceTopology, RestoreWithCopiesOfTheWrongLengthReportsAndChangesNothing)
{
    SurfaceField s = flatPatch(6, 1.0);
    BoundSurfTensorField& f = *s.field;
    setPair(f, 1, 0, 0.0);
    const size_t n = s.mesh->vertices.size();
    const FieldSnapshot before(f);
    const struct {
        size_t values;
        size_t means;
    } wrong[] = {{n - 1, n}, {n, n - 1}, {n + 1, n + 1}, {0, 0}};
    for (const auto& sizes : wrong) {
        ConsoleCapture console;
        EXPECT_FALSE(f.restoreValues(std::vector<Vector2>(sizes.values, Vector2(1, 0)),
                                     std::vector<double>(sizes.means, 2.0)));
        EXPECT_TRUE(console.contains("field size mismatch.")) << sizes.values << " " << sizes.means;
        EXPECT_TRUE(console.contains("ERROR"));
        EXPECT_TRUE(FieldSnapshot(f) == before);
    }
    // Copies of the right length are written back whole.
    EXPECT_TRUE(f.restoreValues(std::vector<Vector2>(n, Vector2(0, 1)), std::vector<double>(n, 2.0)));
    for (const Vertex* v : s.mesh->vertices) {
        EXPECT_EQ(f.vertexValue[v].y, 1.0);
        EXPECT_EQ(f.vertexMean[v], 2.0);
        EXPECT_NEAR(f.vertexDirection[v].length(), 1.0, 1e-15);
    }
}

TEST(SurfaceTopology, MoveCarriesTheSingularityIntoTheTargetTriangle)
{
    for (const int index : {1, -1}) {
        SurfaceField s = finePatch();
        BoundSurfTensorField& f = *s.field;
        setPair(f, index, 0, 0.0);
        ASSERT_EQ(f.singularities.size(), 1u);
        Triangle* target = triangleNear(*s.mesh, 1.05, 0.8);
        ConsoleCapture console;
        f.moveSingularity(f.singularities[0], target);
        EXPECT_EQ(console.lines(), std::vector<std::string>({"Moving...", "Config good", "Success!"})) << index;
        EXPECT_EQ(f.symmetryOrder, 2);
        ASSERT_EQ(f.singularities.size(), 1u) << index;
        EXPECT_EQ(f.singularities[0]->index, index);
        EXPECT_EQ(f.singularities[0]->triangle, target) << index;
    }
}

// The kept values of a move whose attempts all fail still hold the singularity where it was,
// so the region counts one: that is no success.
TEST(SurfaceTopology, MoveWithoutAGoodConfigurationFailsAndRestoresTheFieldExactly)
{
    SurfaceField s = finePatch();
    BoundSurfTensorField& f = *s.field;
    setPair(f, 1, 0, wildWave);
    ASSERT_EQ(f.singularities.size(), 1u);
    const FieldSnapshot before(f);
    ConsoleCapture console;
    f.moveSingularity(f.singularities[0], triangleNear(*s.mesh, 1.05, 0.8));
    EXPECT_EQ(countLines(console, "Config bad"), 6);
    EXPECT_EQ(countLines(console, "Config good"), 0);
    EXPECT_TRUE(console.contains("Movement failed."));
    EXPECT_FALSE(console.contains("Success!"));
    EXPECT_TRUE(FieldSnapshot(f) == before);
    EXPECT_EQ(f.singularities.size(), 1u);
}

// Two patches side by side, not joined: a march from one never reaches the other, so the
// steepest descent from a target there finds no lower neighbour and must stop.
TEST(SurfaceTopology, PathThatCannotDescendEndsAndRestoresTheField)
{
    const std::unique_ptr<TriMesh> one = trimesh_fixtures::makeEquilateralPatch(12, 0.1);
    std::vector<Vector3> points;
    std::vector<trimesh_fixtures::Triple> faces;
    for (const double shift : {0.0, 5.0}) {
        const int offset = static_cast<int>(points.size());
        for (const Vertex* v : one->vertices)
            points.push_back(v->position + Vector3(shift, 0, 0));
        for (const Triangle* t : one->triangles)
            faces.push_back({offset + t->vertices[0]->index, offset + t->vertices[1]->index,
                             offset + t->vertices[2]->index});
    }
    SurfaceField s(trimesh_fixtures::makeMesh(points, faces));
    BoundSurfTensorField& f = *s.field;
    setFlatField(f, [](double x, double y) { return 0.5 * turnAbout({0.6, 0.5}, x, y); });
    {
        ConsoleCapture quiet;
        f.findSingularities();
    }
    ASSERT_EQ(f.singularities.size(), 1u);
    const FieldSnapshot before(f);
    ConsoleCapture console;
    f.moveSingularity(f.singularities[0], triangleNear(*s.mesh, 5.6, 0.5));
    EXPECT_TRUE(console.contains("Path search stuck: no lower neighbour."));
    EXPECT_TRUE(console.contains("Movement failed."));
    EXPECT_FALSE(console.contains("Moving..."));
    EXPECT_TRUE(FieldSnapshot(f) == before);
    EXPECT_EQ(f.singularities.size(), 1u);
}

// With the seed inside a flat patch the reference field is the seed's u axis everywhere.
TEST(SurfaceTopology, ReferenceFieldCarriesTheSeedAxisAndNeedsTheSeedInTheRegion)
{
    SurfaceField s = flatPatch(16, 0.1);
    BoundSurfTensorField& f = *s.field;
    Triangle* seed = triangleNear(*s.mesh, 1.2, 0.7);
    std::vector<Vector2> reference;
    f.computeReferenceField(seed, reference, nullptr, nullptr);
    ASSERT_EQ(reference.size(), s.mesh->vertices.size());
    for (const Vertex* v : s.mesh->vertices) {
        const Vector2 expected = v->worldToTangent(seed->axisU);
        EXPECT_NEAR(reference[v->index].x, expected.x, 1e-6) << v->index;
        EXPECT_NEAR(reference[v->index].y, expected.y, 1e-6) << v->index;
    }

    // A region of the first few vertices, which the seed lies outside.
    GPVector<Vertex> region;
    std::vector<char> flags(s.mesh->vertices.size(), 0);
    for (int i = 0; i < 5; ++i) {
        region.add(s.mesh->vertices[i]);
        flags[i] = 1;
    }
    const std::vector<Vector2> kept(reference.size(), Vector2(3, 4));
    reference = kept;
    ConsoleCapture console;
    f.computeReferenceField(seed, reference, &region, &flags);
    EXPECT_TRUE(console.contains("Seed tri not in region"));
    EXPECT_TRUE(console.contains("ERROR"));
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(reference[i].x, 3.0);
}

// Vector form and back is the identity on the lines; reflecting twice is too.
TEST(SurfaceTopology, VectorFormRoundTripAndDoubleReflectionKeepTheLines)
{
    SurfaceField s = flatPatch(10, 0.2);
    BoundSurfTensorField& f = *s.field;
    setPair(f, 1, -1, 3.0);
    std::vector<Vector2> reference(s.mesh->vertices.size());
    for (const Vertex* v : s.mesh->vertices)
        reference[v->index] = Vector2(std::cos(0.3 * v->index), std::sin(0.3 * v->index));
    const FieldSnapshot before(f);
    f.toVectorField(reference, s.mesh->vertices);
    EXPECT_EQ(f.symmetryOrder, 1);
    f.reflectAbout(reference, s.mesh->vertices);
    f.reflectAbout(reference, s.mesh->vertices);
    f.toLineField(reference, s.mesh->vertices);
    EXPECT_EQ(f.symmetryOrder, 2);
    for (const Vertex* v : s.mesh->vertices) {
        EXPECT_NEAR(f.vertexValue[v].x, before.values[v->index].x, 1e-12) << v->index;
        EXPECT_NEAR(f.vertexValue[v].y, before.values[v->index].y, 1e-12) << v->index;
    }
}

// The growing queue yields corners by ascending key of the triangle across; corners without
// one come last.
TEST(SurfaceTopology, AcrossTriangleKeysOrderTheGrowingQueue)
{
    SurfaceField s = flatPatch(4, 1.0);
    for (Triangle* t : s.mesh->triangles)
        t->key = static_cast<double>((7 * t->index) % 11);
    std::vector<Corner*> withOpposite;
    std::vector<Corner*> without;
    for (Corner* c : s.mesh->corners)
        (c->opposite ? withOpposite : without).push_back(c);
    ASSERT_FALSE(withOpposite.empty());
    ASSERT_FALSE(without.empty());
    QuonMath::SkipList queue(compareAcrossTriangleKey, static_cast<int>(s.mesh->corners.size()));
    for (Corner* c : s.mesh->corners)
        queue.insert(c);
    double previous = -1.0;
    size_t taken = 0;
    while (void* item = queue.first()) {
        queue.remove(item);
        const Corner* c = static_cast<Corner*>(item);
        if (taken++ < withOpposite.size()) {
            ASSERT_NE(c->opposite, nullptr);
            EXPECT_GE(c->opposite->triangle->key, previous);
            previous = c->opposite->triangle->key;
        } else {
            EXPECT_EQ(c->opposite, nullptr);
        }
    }
    EXPECT_EQ(taken, s.mesh->corners.size());
}

// Keys of triangles the last march did not reach are left from earlier work (here 0, below any
// limit): growing must stop at the march's edge instead of flooding the surface.
TEST(SurfaceTopology, RegionGrowsOnlyIntoTrianglesTheLastMarchReached)
{
    SurfaceField s = flatPatch(20, 0.1);
    BoundSurfTensorField& f = *s.field;
    SurfaceFastMarching& fm = *f.fastMarching;
    for (Triangle* t : s.mesh->triangles)
        t->key = 0.0;
    Triangle* seed = triangleNear(*s.mesh, 1.5, 0.85);
    fm.reset();
    fm.addSource(seed->vertices[0], 0.0);
    fm.march(0.25);
    for (Triangle* t : fm.touchedTriangles)
        t->key = std::max({fm.distance[t->vertices[0]], fm.distance[t->vertices[1]], fm.distance[t->vertices[2]]});
    GPVector<Triangle> region;
    std::vector<char> flags(s.mesh->triangles.size(), 0);
    const std::vector<char> excluded(s.mesh->triangles.size(), 0);
    region.add(seed);
    flags[seed->index] = 1;
    f.growRegion(region, flags, excluded, 1.0);
    EXPECT_EQ(region.size(), fm.touchedTriangles.size());
    for (const Triangle* t : region)
        EXPECT_EQ(fm.triangleDone[t], 1) << t->index;
}
