/*
 * Tests what TensorField3D::create builds on the cube fixture: one entry per vertex in every
 * per-vertex array and one per tet in tetMaxNorm, the initial constraint, the default settings,
 * and the slice-disk and reference-tetrahedron meshes. It also checks that a null, empty or
 * unbuilt mesh is refused with a console message. The last test fills a field with elements,
 * degenerate curves and streamlines and only destroys it, so a leak checker can catch anything
 * left behind.
 */
#include "Fields/TensorField3D.h"
#include "FieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "ShapeObjects/Edge.h"
#include "ShapeObjects/TetFace.h"
#include "math/ValueAsserts.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using FieldTest = FieldOnCube;

} // namespace

TEST_F(FieldTest, NewFieldHasOneEntryPerElementAndOnlyTheFirstVertexConstrained)
{
    const size_t n = mesh->vertices.size(), m = mesh->tets.size();
    for (size_t size : {field->vertexInfo.size(), field->vertexTensors.size(), field->baseTensors.size(),
                        field->fixedTensors.size(), field->constrainedFlags.size(), field->fixedFlags.size(),
                        field->restPositions.size()})
        EXPECT_EQ(size, n);
    EXPECT_EQ(field->tetMaxNorm.size(), m);
    EXPECT_TRUE(field->pointElements.empty());
    EXPECT_TRUE(field->curveElements.empty());
    EXPECT_TRUE(field->pointElements.trackIndex);
    EXPECT_TRUE(field->curveElements.trackIndex);

    // Adding up the flags counts the constrained vertices.
    int constrained = 0;
    for (const TetVert* v : mesh->vertices) {
        constrained += field->constrainedFlags[v];
        EXPECT_EQ(field->restPositions[v], v->position);
        if (v->index != 0) {
            EXPECT_TRUE(matricesNear(field->vertexTensors[v], Matrix33(), 0.0));
        }
    }
    // Exactly one vertex is constrained, and it is vertex 0, the only one with a preset tensor.
    EXPECT_EQ(constrained, 1);
    EXPECT_EQ(field->constrainedFlags.values[0], 1);
    // Symmetric, with trace 0.75 + 0.25 − 1 = 0.
    EXPECT_TRUE(matricesNear(field->vertexTensors.values[0], Matrix33(0.75, 2, 1, 2, 0.25, 3, 1, 3, -1), 0.0));
    // The tetrahedra's norms were taken before vertex 0 got its tensor.
    for (double norm : field->tetMaxNorm.values)
        EXPECT_EQ(norm, 0.0);
    EXPECT_EQ(field->aPatch, nullptr);
    EXPECT_EQ(field->boundSurfField, nullptr);
}

TEST_F(FieldTest, SliceDiskIsTheRefinedHexagon)
{
    const TriMesh& disk = *field->slicePlaneMesh;
    // These counts match a hexagon of 6 triangles refined three times: 6·4³ = 384 triangles, and V
    // − E + F = 217 − 600 + 384 = 1, as a disk requires.
    EXPECT_EQ(disk.vertices.size(), 217u);
    EXPECT_EQ(disk.triangles.size(), 384u);
    EXPECT_EQ(disk.edges.size(), 600u);
    int rim = 0;
    for (const Edge* e : disk.edges)
        rim += e->triangles.size() == 1;
    // Rim edges have one triangle each: 6 sides × 2³ = 48.
    EXPECT_EQ(rim, 48);
    for (const Vertex* v : disk.vertices) {
        EXPECT_EQ(v->position.z, 0.0);
        // The bound lies just above 5/6 ≈ 0.8333, the corner radius that vertex 0 has on the y
        // axis.
        EXPECT_LE(v->position.length(), 0.8334);
    }
    EXPECT_NEAR(disk.vertices[0]->position.y, 0.833333, 1e-6);
    // Vertex 6 is the centre.
    EXPECT_NEAR(disk.vertices[6]->position.length(), 0.0, 1e-12);
    // One orientation throughout: every inner edge is run in opposite directions by its two triangles.
    for (const Triangle* t : disk.triangles)
        EXPECT_GT(Vector3::dot(t->normal, disk.triangles[0]->normal), 0.99);
}

TEST_F(FieldTest, ReferenceTetrahedronIsRegularAndClosed)
{
    // Alternate corners of the cube [−1,1]³; each pair differs by 2 in two coordinates, so every
    // edge is √8 = 2√2.
    const Vector3 expected[4] = {{-1, -1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(field->tetSurface.vertices[k]->position, expected[k]);
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NEAR((expected[i] - expected[j]).length(), 2.0 * std::sqrt(2.0), 1e-15);

    const TriMesh& surface = field->tetSurface;
    ASSERT_EQ(surface.triangles.size(), 4u);
    ASSERT_EQ(surface.edges.size(), 6u);
    // Counts each directed edge over all triangles; on a closed, consistently oriented surface
    // each edge is used once in each direction.
    std::map<std::pair<const Vertex*, const Vertex*>, int> directedUses;
    for (const Triangle* t : surface.triangles)
        for (int k = 0; k < 3; ++k)
            ++directedUses[{t->vertices[k], t->vertices[(k + 1) % 3]}];
    for (const Edge* e : surface.edges) {
        EXPECT_EQ(e->triangles.size(), 2u);
        EXPECT_EQ(directedUses[std::make_pair(e->end0, e->end1)], 1);
        EXPECT_EQ(directedUses[std::make_pair(e->end1, e->end0)], 1);
    }
    // Outward normals after the corners are applied.
    for (const Triangle* t : surface.triangles)
        EXPECT_GT(Vector3::dot(t->normal, t->vertices[0]->position), 0.0);
}

TEST_F(FieldTest, ConstructionSetsTheDefaults)
{
    EXPECT_EQ(field->designWorkflow, 2);
    EXPECT_EQ(field->designMode, 0);
    EXPECT_DOUBLE_EQ(field->glyphScale, 0.35);
    EXPECT_DOUBLE_EQ(field->brushRadius, 0.5);
    EXPECT_EQ(field->pickedCorner, -1);
    EXPECT_DOUBLE_EQ(field->invariantIsoLevel, 0.0);
    EXPECT_DOUBLE_EQ(field->normIsoLevel, 0.1);
    EXPECT_DOUBLE_EQ(field->sphereTracer->normIsoLevel, 0.1);
    EXPECT_EQ(field->linCoeffs[0], 2.0);
    EXPECT_EQ(field->linCoeffs[6], -1.0);
    for (int k = 0; k < 4; ++k) {
        const ModeSlider& slider = *field->modeSliders[k];
        // The sliders lie in a row starting at x = −1, each shifted by their size of 0.25.
        EXPECT_DOUBLE_EQ(slider.position.x, -1.0 + 0.25 * k);
        EXPECT_DOUBLE_EQ(slider.position.y, -1.0);
        EXPECT_DOUBLE_EQ(slider.size, 0.25);
    }
    // The slider of TX was set from TX = [[2, 0, 1], [0, −1, 0], [1, 0, −1]].
    EXPECT_NEAR(field->modeSliders[1]->magnitude, field->basisNorms[1], 1e-12);
    for (const TetVert* v : mesh->vertices)
        EXPECT_EQ(v->color()[0], 0.5);
}

TEST(TensorField3DCreate, EmptyOrUnbuiltMeshIsRefused)
{
    TetMesh empty;
    auto unbuilt = cubeTetMesh(1);
    // A null pointer, a mesh with nothing in it and a mesh on which build was never called must
    // each give null and the same message.
    for (TetMesh* mesh : {static_cast<TetMesh*>(nullptr), &empty, unbuilt.get()}) {
        ConsoleCapture console;
        EXPECT_EQ(TensorField3D::create(mesh), nullptr);
        EXPECT_TRUE(console.contains("empty or unbuilt")) << console.text();
    }
}

// Run under LeakSanitizer in the sanitizer build: every element and helper object must go.
TEST(TensorField3DLifetime, DestroyingTheFieldFreesItsElementsAndHelpers)
{
    // builtCubeMesh gives a built mesh, unlike cubeTetMesh alone, which the previous test treats
    // as unbuilt.
    auto mesh = builtCubeMesh(2);
    ConsoleCapture quiet;
    auto field = TensorField3D::create(mesh.get());
    ASSERT_NE(field, nullptr);
    field->pointElements.add(new TensorElem3D(mesh->tets[0], {0, 0, 0}));
    auto* curve = new TensorCurveElem(Vector3(0, 0, 0));
    curve->curve->addPoint({0.1, 0, 0});
    field->curveElements.add(curve);
    field->currentCurveElem = curve;
    // Copying the current curve adds a second element with its own polyline, which must be freed
    // too.
    field->copyCurrentCurveElem();

    DegenCurveTracer& tracer = *field->degenerateCurves().degenCurveTracer;
    auto* first = new DegeneratePoint();
    // first owns a tensorInfo and a streamline, and tracer.points gets a second point made by its
    // copy constructor, so both points must be released with the field.
    first->tensorInfo = new QuonMath::Tensor3DInfo();
    first->streamlines.add(new Hyperstreamline(Vector3(), nullptr));
    tracer.curves.add(new DegenerateCurve(first, &tracer));
    tracer.points.add(new DegeneratePoint(*first));
    field->streamTracer->streamlines.add(new Hyperstreamline(Vector3(), nullptr));
    // tetPoints gets one slot per tet, and slot 0 holds a heap vector the field has to free.
    field->streamTracer->tetPoints.init(mesh->tets, nullptr);
    field->streamTracer->tetPoints.values[0] = new QuonMath::GPVector<StreamPoint>();
    // Destroying the field inside the test releases everything before the leak check runs.
    field.reset();
}
