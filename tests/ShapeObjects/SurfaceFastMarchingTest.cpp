#include "ShapeObjects/SurfaceFastMarching.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;
using namespace trimesh_fixtures;

namespace {

constexpr int patchCells = 24;
constexpr double spacing = 0.1;
constexpr double equilateralRow = spacing * 0.8660254037844386;
// The centre vertex of a lattice patch.
constexpr int centreIndex = (patchCells / 2) * (patchCells + 1) + patchCells / 2;
// First-order marching over this patch stays within half an edge of the exact distance
// (measured 0.039 at the far corner, 2.1 away; the error halves when the mesh is refined twice).
constexpr double equilateralDistanceTolerance = 0.5 * spacing;
// The slope of the marched distance is within 5% of 1 (measured 2.3%, shrinking with refinement).
constexpr double gradientTolerance = 0.05;

std::unique_ptr<TriMesh> builtMesh(std::unique_ptr<TriMesh> mesh)
{
    ConsoleCapture quiet;
    mesh->build(true);
    return mesh;
}

double exactDistance(const Vertex* a, const Vertex* b)
{
    return (a->position - b->position).length();
}

} // namespace

TEST(SurfaceFastMarching, FlatAcuteMeshGivesEuclideanDistanceWithUnitGradient)
{
    auto mesh = builtMesh(makeEquilateralPatch(patchCells, spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* source = mesh->vertices[centreIndex];
    marching.addSource(source, 0.0);
    marching.march(1e10);
    for (const Vertex* v : mesh->vertices) {
        EXPECT_EQ(marching.state[v], SurfaceFastMarching::alive);
        EXPECT_NEAR(marching.distance[v], exactDistance(v, source), equilateralDistanceTolerance) << v->index;
        // Near the source the front is not yet planar; elsewhere the slope is 1.
        if (marching.distance[v] > 3 * spacing) {
            EXPECT_NEAR(marching.vertexGradient[v].length(), 1.0, gradientTolerance) << v->index;
        }
    }
    EXPECT_EQ(marching.touchedTriangles.size(), mesh->triangles.size());
}

TEST(SurfaceFastMarching, ObtuseTrianglesAreUnfoldedWithoutUndershooting)
{
    // Every apex is 118 degrees, so the march takes the obtuse update throughout.
    auto mesh = builtMesh(makeLatticePatch(patchCells, spacing, 0.3 * spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* source = mesh->vertices[centreIndex];
    marching.addSource(source, 0.0);
    marching.march(1e10);
    for (const Vertex* v : mesh->vertices) {
        const double exact = exactDistance(v, source);
        // The wedge update steps to a single unfolded vertex, an edge-like path whose relative
        // error (measured up to 15% in the steep directions) does not shrink with the mesh size.
        EXPECT_GE(marching.distance[v], exact - 1e-12) << v->index;
        EXPECT_LE(marching.distance[v], 1.2 * exact + 1e-12) << v->index;
    }
}

TEST(SurfaceFastMarching, MarchStopsOnceTheTargetIsTaken)
{
    auto mesh = builtMesh(makeEquilateralPatch(patchCells, spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* source = mesh->vertices[centreIndex];
    Vertex* target = mesh->vertices[centreIndex + 4];
    marching.targets.add(target);
    marching.addSource(source, 0.0);
    marching.march(1e10);
    EXPECT_EQ(marching.state[target], SurfaceFastMarching::alive);
    EXPECT_NEAR(marching.distance[target], 4 * spacing, 1e-9);
    int trial = 0, far = 0;
    for (const Vertex* v : mesh->vertices) {
        if (marching.state[v] == SurfaceFastMarching::alive) {
            EXPECT_LE(v->key, target->key + 1e-12);
        }
        trial += marching.state[v] == SurfaceFastMarching::trial;
        if (marching.state[v] == SurfaceFastMarching::far) {
            ++far;
            EXPECT_EQ(marching.distance[v], SurfaceFastMarching::unreached);
        }
    }
    // Vertices on the front keep their tentative keys; the rest of the patch was never reached.
    EXPECT_GT(trial, 0);
    EXPECT_GT(far, 0);
    EXPECT_NE(marching.queue->first(), nullptr);
}

TEST(SurfaceFastMarching, RadiusLimitsTheMarchedRegion)
{
    auto mesh = builtMesh(makeEquilateralPatch(patchCells, spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* source = mesh->vertices[centreIndex];
    const double radius = 0.35;
    marching.addSource(source, 0.0);
    marching.march(radius);
    EXPECT_EQ(marching.queue->first(), nullptr);
    for (const Vertex* v : mesh->vertices) {
        const double exact = exactDistance(v, source);
        if (exact < radius - spacing) {
            EXPECT_NEAR(marching.distance[v], exact, equilateralDistanceTolerance) << v->index;
        }
        if (exact > radius + 2 * spacing) {
            EXPECT_EQ(marching.state[v], SurfaceFastMarching::far) << v->index;
        }
    }
}

TEST(SurfaceFastMarching, SourceGivenTwiceIsRekeyedNotDuplicated)
{
    auto mesh = builtMesh(makeEquilateralPatch(4, spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* v = mesh->vertices[3];
    Vertex* w = mesh->vertices[7];
    marching.addSource(v, 1.0);
    marching.addSource(v, 0.5);
    marching.addSource(w, 0.2);
    marching.addSource(w, 0.9);
    EXPECT_EQ(marching.queue->count(), 2);
    EXPECT_EQ(v->key, 0.5);
    EXPECT_EQ(w->key, 0.2);
    EXPECT_EQ(marching.sources.size(), 2u);
    EXPECT_EQ(marching.touchedVertices.size(), 2u);
    EXPECT_EQ(marching.sourceMark[v], 1);
}

TEST(SurfaceFastMarching, EachVertexRemembersItsNearestSource)
{
    auto mesh = builtMesh(makeEquilateralPatch(patchCells, spacing));
    SurfaceFastMarching marching(mesh.get());
    Vertex* sources[2] = {mesh->vertices[centreIndex - 6], mesh->vertices[centreIndex + 6]};
    for (int k = 0; k < 2; ++k) {
        marching.sourceIndex[sources[k]] = k;
        marching.addSource(sources[k], 0.0);
    }
    marching.march(1e10);
    for (const Vertex* v : mesh->vertices) {
        const double d0 = exactDistance(v, sources[0]);
        const double d1 = exactDistance(v, sources[1]);
        // Away from the bisector the nearer source is unambiguous.
        if (std::fabs(d0 - d1) > 2 * spacing) {
            EXPECT_EQ(marching.sourceIndex[v], d0 < d1 ? 0 : 1) << v->index;
        }
    }
}

TEST(SurfaceFastMarching, ResetUndoesOnlyTheTouchedRegionAndAllowsANewMarch)
{
    auto mesh = builtMesh(makeEquilateralPatch(patchCells, spacing));
    SurfaceFastMarching marching(mesh.get());
    marching.targets.add(mesh->vertices[centreIndex + 1]);
    marching.addSource(mesh->vertices[centreIndex], 0.0);
    marching.march(0.25);
    EXPECT_LT(marching.touchedVertices.size(), mesh->vertices.size() / 10);

    marching.reset();
    EXPECT_TRUE(marching.touchedVertices.empty());
    EXPECT_TRUE(marching.touchedTriangles.empty());
    EXPECT_TRUE(marching.sources.empty());
    EXPECT_TRUE(marching.targets.empty());
    EXPECT_EQ(marching.queue->first(), nullptr);
    for (const Vertex* v : mesh->vertices) {
        EXPECT_EQ(marching.state[v], SurfaceFastMarching::far);
        EXPECT_EQ(v->key, SurfaceFastMarching::unreached);
        EXPECT_EQ(marching.sourceMark[v], 0);
        EXPECT_EQ(marching.targetMark[v], 0);
        EXPECT_EQ(marching.sourceIndex[v], -1);
    }
    for (const Triangle* t : mesh->triangles)
        EXPECT_EQ(marching.triangleDone[t], 0);

    Vertex* second = mesh->vertices[5];
    marching.addSource(second, 0.0);
    marching.march(1e10);
    SurfaceFastMarching fresh(mesh.get());
    fresh.addSource(second, 0.0);
    fresh.march(1e10);
    for (const Vertex* v : mesh->vertices)
        EXPECT_EQ(marching.distance[v], fresh.distance[v]) << v->index;
}

TEST(SurfaceFastMarching, UnfoldingWalkIsBoundedAndFallsBackToTheAcuteUpdate)
{
    // C has a 157-degree corner over the edge between its neighbours; the far vertex I of the
    // triangle beyond lies outside C's wedge, so the walk goes on across one of its other edges.
    auto mesh = builtMesh(makeMesh({{0, 0, 0}, {-1, -0.2, 0}, {1, -0.2, 0}, {-3, -0.5, 0}}, {{0, 1, 2}, {1, 3, 2}}));
    Vertex* C = mesh->vertices[0];
    Triangle* t = C->triangles[0];
    const int i = static_cast<int>(std::find(t->vertices.begin(), t->vertices.end(), C) - t->vertices.begin());
    Corner* s = t->corners[i];
    ASSERT_GT(s->angle, 2.5);
    Corner* o = s->opposite;
    ASSERT_NE(o, nullptr);
    // A corrupt corner table that leads the walk back to the same neighbour forever.
    o->next->opposite = o;
    o->prev->opposite = o;

    SurfaceFastMarching marching(mesh.get());
    mesh->vertices[1]->key = 1.0;
    mesh->vertices[2]->key = 1.2;
    mesh->vertices[3]->key = 0.5;
    marching.solveThirdVertexDistance(t, i);
    const double acute = C->key;
    C->key = SurfaceFastMarching::unreached;
    marching.updateObtuse(t, i);
    EXPECT_EQ(C->key, acute);
    EXPECT_LT(C->key, SurfaceFastMarching::unreached);
}

TEST(SurfaceFastMarching, CornerIndexBeyondTheTriangleDoesNothing)
{
    auto mesh = builtMesh(makeEquilateralPatch(2, spacing));
    SurfaceFastMarching marching(mesh.get());
    Triangle* t = mesh->triangles[0];
    marching.updateObtuse(t, 3);
    marching.solveThirdVertexDistance(t, 3);
    for (const Vertex* v : t->vertices)
        EXPECT_EQ(v->key, SurfaceFastMarching::unreached);
}
