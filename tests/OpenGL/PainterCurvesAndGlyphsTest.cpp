// The glyph, tube and marker routines of the painter, through its recorder and read back pixels.
#include "Fields/BoundSurfSingularity.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DesignOperations.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/HyperstreamlineTracer.h"
#include "Fields/SelectedElement.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "Fields/TensorLine2D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PainterColours.h"
#include "OpenGL/PainterDebugDraw.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/GeometryHelpers.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Returns the GL name of the program bound now; 0 means none. Tests use it to check that a routine
// unbinds its shader before returning.
GLint boundProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

// Identity projection, the model view scaled by scale, and the target cleared to the grey level.
void clearedView(double scale, float level)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The scale is applied after loading identity, so model points are scaled straight into NDC.
    glScaled(scale, scale, scale);
    glClearColor(level, level, level, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The colour that dominates a pixel: the channels (r, g, b) at least 60 above the others, as
// a three-letter mask such as "rg-".
std::string dominant(const Pixel& p)
{
    // For example, (200, 30, 40) has a low of 30 and gives "r--", while (200, 190, 20) gives
    // "rg-".
    std::string mask = "---";
    const int low = std::min({p[0], p[1], p[2]});
    for (int k = 0; k < 3; ++k)
        if (p[k] >= low + 60)
            mask[k] = "rgb"[k];
    return mask;
}

bool isRed(const Pixel& p)
{
    return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

} // namespace

class PainterRoutines : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // When GLTest::SetUp skips the test because there is no GL, nothing below may touch GL.
        if (IsSkipped())
            return;
        canvas = std::make_unique<SceneTestCanvas>(context.get(), viewportSize, viewportSize);
        scene = std::make_unique<Scene>(canvas.get(), viewportSize, viewportSize, viewportSize, viewportSize);
        // An ASSERT in SetUp aborts the test before its body runs.
        ASSERT_TRUE(scene->makeCurrent());
        // The scene owns the painter and the field; the fixture keeps only raw pointers to them.
        painter = scene->painter.get();
        // Every routine records into this fixture's record. Tests reset it with record = {}
        // between draws.
        painter->recorder = &record;
        field = scene->field.get();
    }
    void TearDown() override
    {
        // The scene, with the painter and field it owns, is destroyed before the base teardown
        // runs.
        scene.reset();
        GLTest::TearDown();
    }

    // Every vertex tensor set to T, with the per-vertex analysis.
    void setAllTensors(const Matrix33& T)
    {
        for (TetVert* v : field->mesh->vertices)
            field->vertexTensors[v] = T;
        // Recomputes each vertex's tensor analysis, which the glyph routines read; changing
        // vertexTensors alone is not enough.
        field->updateTensorInfos();
    }

    // The viewport pixel of a model point under clearedView(scale).
    static std::pair<int, int> pixelOf(const Vector3& p, double scale)
    {
        // Maps NDC to a pixel index. At scale 20, x = 0.025 lands at NDC 0.5, three quarters of
        // the way across the viewport.
        const auto at = [](double ndc) { return static_cast<int>(std::floor((ndc * 0.5 + 0.5) * viewportSize)); };
        return {at(p.x * scale), at(p.y * scale)};
    }

    // A curve through the points, owned by the field's tracer.
    DegenerateCurve* addCurve(std::initializer_list<Vector3> positions)
    {
        DegenerateCurve* curve = nullptr;
        for (const Vector3& p : positions) {
            // Each point gets the identity frame: normal x, binormal y and tangent z.
            auto* point = new DegeneratePoint;
            point->position = p;
            point->frameNormal = Vector3(1, 0, 0);
            point->frameBinormal = Vector3(0, 1, 0);
            point->frameTangent = Vector3(0, 0, 1);
            // The first point starts the curve on the field's tracer, and later points are
            // appended after it.
            if (!curve)
                curve = new DegenerateCurve(point, field->degenerateCurves().degenCurveTracer.get());
            else
                curve->append(point);
        }
        // The tracer's list holds the curve; tests call deleteAll on it before adding their own.
        field->degenerateCurves().degenCurveTracer->curves.add(curve);
        return curve;
    }

    OGLOutputHooks hooks;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<Scene> scene;
    OGLShaderPainter* painter = nullptr;
    TensorField3D* field = nullptr;
    PainterRecord record;
};

TEST_F(PainterRoutines, GlyphsArePlacedAndScaledByTheirTensorsEigenAnalysis)
{
    const double r6 = std::sqrt(6.0), r2 = std::sqrt(2.0);
    const struct {
        Matrix33 tensor;
        Vector3 superquadric;
        Vector3 cube;
        // The crossed ellipsoids' a and b.
        double a, b;
    } cases[] = {
        // λ0 + λ2 > 0: the first branch.
        {Matrix33::diagonal(2, -1, -1), {4 / r6, 2 / r6, 2 / r6}, {4 / r6, 2 / r6, 2 / r6}, 0, 1},
        // A zero eigenvalue keeps the least extent; λ0 + λ2 = 0 takes the second branch.
        {Matrix33::diagonal(1, 0, -1), {2 / r2, 2 / r2, 0.001}, {2 / r2, 0.001, 2 / r2}, 0, 0},
        {Matrix33::diagonal(1, 0.5, -1.5),
         {3 / std::sqrt(3.5), 2 / std::sqrt(3.5), 1 / std::sqrt(3.5)},
         {2 / std::sqrt(3.5), 1 / std::sqrt(3.5), 3 / std::sqrt(3.5)},
         2.0 / 3.0,
         0},
    };
    for (const auto& c : cases) {
        setAllTensors(c.tensor);
        const TetVert* v = field->mesh->vertices[0];
        // Half the mean edge length times the field's glyph scale.
        const double size = 0.5 * v->meanEdgeLength * field->glyphScale;
        const size_t vertexCount = field->mesh->vertices.size();
        using Draw = void (OGLShaderPainter::*)(const DiscreteField&, const DesignState&);
        for (const Draw draw : {&OGLShaderPainter::drawSuperquadricGlyphs, &OGLShaderPainter::drawCubeGlyphs,
                                &OGLShaderPainter::drawCrossedEllipsoidGlyphs}) {
            record = {};
            (painter->*draw)(*field, *field);
            // All tensors are equal, so every vertex gets exactly one glyph.
            ASSERT_EQ(record.glyphs.size(), vertexCount);
            EXPECT_EQ(boundProgram(), 0);
            const PainterRecord::Glyph& g = record.glyphs[0];
            EXPECT_EQ(g.position.x, v->position.x);
            Vector3 expected;
            if (draw == &OGLShaderPainter::drawSuperquadricGlyphs)
                expected = c.superquadric * size;
            else if (draw == &OGLShaderPainter::drawCubeGlyphs)
                expected = c.cube * size;
            else
                expected = Vector3(c.a, c.b, size);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(g.scale[k], expected[k], 1e-9) << k;
            // The axes are unit eigenvectors: the first belongs to the largest magnitude.
            EXPECT_NEAR(g.axes[0].length(), 1.0, 1e-12);
        }
    }
    // Below the least norm no vertex gets a glyph of any kind.
    setAllTensors(Matrix33::diagonal(1e-13, -1e-13, 0));
    record = {};
    painter->drawSuperquadricGlyphs(*field, *field);
    painter->drawCubeGlyphs(*field, *field);
    painter->drawCrossedEllipsoidGlyphs(*field, *field);
    EXPECT_TRUE(record.glyphs.empty());
}

TEST_F(PainterRoutines, SuperquadricGlyphsShowTheirNearSideWhicheverHandTheirFrameHas)
{
    // A round glyph of radius 0.5 at the origin, seen along −z through an orthographic view: the
    // centre pixel holds its near side, eye z = 0.5 at window depth 0.25, with a right-handed and
    // with a left-handed eigenvector frame. Drawing the far side gives 0.75 there.
    QuonMath::Tensor3DInfo info;
    info.compute(Matrix33::diagonal(1, 1, 1), false);
    info.order = {0, 1, 2};
    // Scaling by 0.5 / extent gives the glyph radius 0.5. The identity tensor has norm √3.
    const double extent = 2.0 / info.norm;
    for (const double zSign : {1.0, -1.0}) {
        info.eigenvectors = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, zSign)};
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // With near −1 and far 1, eye z 0.5 maps to NDC −0.5 and window depth (−0.5 + 1) / 2 =
        // 0.25.
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        painter->drawSuperquadricGlyph(info, 0.5 / extent);
        float depth = 0.0f;
        glReadPixels(viewportSize / 2, viewportSize / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_NEAR(depth, 0.25, 0.01) << "z axis " << zSign;
        // The routine leaves face culling off and no program bound.
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_EQ(boundProgram(), 0);
    }
    glDisable(GL_DEPTH_TEST);
}

TEST_F(PainterRoutines, CubeFacesAreRedGreenAndBlueAlongTheEigenvectors)
{
    // One cube at the origin, seen along z through identity matrices.
    for (TetVert* v : field->mesh->vertices)
        field->vertexTensors[v] = Matrix33(0.0);
    TetVert* v = field->mesh->vertices[0];
    v->position = Vector3();
    // Size = 0.5 × 2 × 0.2 = 0.2.
    v->meanEdgeLength = 2.0f;
    field->glyphScale = 0.2;
    const struct {
        Matrix33 tensor;
        int channel;
    } cases[] = {
        // The eigenvector of the smallest eigenvalue (local z, blue faces) along the view.
        {Matrix33::diagonal(1, 0.5, -1.5), 2},
        // The largest's (local x, red).
        {Matrix33::diagonal(-1.5, 0.5, 1), 0},
        // The middle one's (local y, green).
        {Matrix33::diagonal(1, -1.5, 0.5), 1},
    };
    for (const auto& c : cases) {
        field->vertexTensors[v] = c.tensor;
        field->updateTensorInfos();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        painter->drawCubeGlyphs(*field, *field);
        const Pixel p = pixelAt(context->readPixels(), viewportSize, viewportSize / 2, viewportSize / 2);
        for (int k = 0; k < 3; ++k)
            if (k != c.channel) {
                // The expected face colour leads each other channel by more than 50.
                EXPECT_GT(p[c.channel], p[k] + 50) << "channel " << c.channel;
            }
    }
}

TEST_F(PainterRoutines, HiddenCurvesLoseTubesAndSpheresButKeepGlyphsAndCaps)
{
    field->degenerateCurves().degenCurveTracer->curves.deleteAll();
    DegenerateCurve* shown = addCurve({{0, 0, 0}, {0.1, 0, 0}, {0.2, 0, 0}});
    DegenerateCurve* hidden = addCurve({{0, 0.5, 0}, {0.1, 0.5, 0}});
    hidden->hidden = true;
    // A boundary code of 2 on the tail gives the hidden curve its cyan cap.
    hidden->tail->boundaryCode = 2;
    for (DegenerateCurve* curve : {shown, hidden})
        for (DegeneratePoint* p = curve->head; p; p = p->next) {
            p->tensorInfo = new QuonMath::Tensor3DInfo;
            p->tensorInfo->compute(Matrix33::diagonal(1, 0.5, -1.5), false);
        }
    field->degenerateCurves().showDegenCurveGlyphs = true;
    painter->drawCutPlaneGlyphs(field->degenerateCurves(), *field);
    // Tubes and point spheres of the shown curve, the cap of the hidden one.
    EXPECT_EQ(record.tubes.size(), 2u);
    ASSERT_EQ(record.spheres.size(), 3u + 1u);
    EXPECT_EQ(record.spheres.back().color, (std::array<float, 4>{0, 1, 1, 1}));
    // Glyphs are drawn for all five points of both curves, hidden or not.
    EXPECT_EQ(record.glyphs.size(), 5u);
    EXPECT_EQ(boundProgram(), 0);

    record = {};
    field->degenerateCurves().showDegenCurveGlyphs = false;
    painter->drawCutPlaneGlyphs(field->degenerateCurves(), *field);
    EXPECT_TRUE(record.glyphs.empty());
}

TEST_F(PainterRoutines, TracedCurveTubesTakeThePointColoursOnlyWithAnOldCurveSwitch)
{
    field->degenerateCurves().degenCurveTracer->curves.deleteAll();
    DegenerateCurve* curve = addCurve({{0, 0, 0}, {0.1, 0, 0}});
    curve->head->setColor(0.25, 1.0, 1.0, 1.0);
    // With new curves off, only the old-curve switch decides the tube colour.
    field->showNewDegenerateCurves = false;
    for (const bool on : {false, true}) {
        field->degenerateCurves().showOldDegenerateCurves = on;
        record = {};
        painter->drawDegenerateCurveTubes(field->degenerateCurves(), *field, *field);
        ASSERT_EQ(record.tubes.size(), 1u);
        // Only with the old-curve switch does the head's 0.25 red reach the tube. Otherwise the
        // red is 0.
        EXPECT_EQ(record.tubes[0].color0.x, on ? 0.25 : 0.0);
        EXPECT_NEAR(record.tubes[0].radius, painter->zoom * 0.015, 1e-15);
    }
}

TEST_F(PainterRoutines, LinearFieldCurvesSkipAntipodalSegmentsAndRaysEndOnTheUnitSphere)
{
    const Vector3 red(1, 0, 0);
    // Consecutive dot products are 0.6, 0.8, 0 and 0.8. The zero segment is skipped, leaving the 3
    // tubes expected below.
    field->degenPoints = {{1, 0, 0}, {0.6, 0.8, 0}, {0, 1, 0}, {-1, 0, 0}, {-0.8, -0.6, 0}};
    field->degenPointKindColors.assign(field->degenPoints.size(), red);
    field->showNewDegenerateCurves = true;

    // A polyline: the segment from (0, 1, 0) to (−1, 0, 0) has a zero dot product.
    field->spatialGradientCase = 1;
    painter->drawDirectionRayTubes(*field, *field, false);
    EXPECT_EQ(record.tubes.size(), 3u);
    EXPECT_EQ(boundProgram(), 0);

    // Straight lines through −c to infinity; in the unit ball their far ends land on the sphere.
    field->spatialGradientCase = 2;
    field->constantFit = Vector3(0.1, 0.2, 0.3);
    record = {};
    // One ray per point, from the ball image of −c out to the unit sphere.
    painter->drawDirectionRayTubes(*field, *field, true);
    ASSERT_EQ(record.tubes.size(), field->degenPoints.size());
    for (const PainterRecord::Tube& tube : record.tubes) {
        EXPECT_NEAR(tube.p1.length(), 1.0, 1e-8);
        EXPECT_NEAR((tube.p0 - QuonMath::mapToUnitBall(Vector3(-0.1, -0.2, -0.3))).length(), 0.0, 1e-15);
    }

    // Neither switch: nothing.
    field->showNewDegenerateCurves = false;
    record = {};
    painter->drawDirectionRayTubes(*field, *field, false);
    EXPECT_TRUE(record.tubes.empty());
}

TEST_F(PainterRoutines, PickedPointsPairUpAndSegmentListsDrawOnlyWholePairs)
{
    const std::vector<Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const struct {
        size_t count;
        size_t tubes;
    } cases[] = {{0, 0}, {2, 1}, {3, 1}, {4, 2}};
    for (const auto& c : cases) {
        const std::vector<Vector3> list(points.begin(), points.begin() + c.count);
        record = {};
        painter->drawPickedPointTubes(list);
        EXPECT_EQ(record.tubes.size(), c.tubes) << c.count;
        EXPECT_EQ(record.spheres.size(), c.count);
        record = {};
        painter->drawSegmentPairTubes(list);
        EXPECT_EQ(record.tubes.size(), c.tubes);
        EXPECT_TRUE(record.spheres.empty());
        EXPECT_EQ(boundProgram(), 0);
    }
}

TEST_F(PainterRoutines, AxesDrawTheOriginSphereOnlyWithItsSwitch)
{
    for (const bool origin : {true, false}) {
        painter->showOrigin = origin;
        record = {};
        painter->drawAxes();
        ASSERT_EQ(record.spheres.size(), origin ? 1u : 0u);
        if (origin) {
            EXPECT_EQ(record.spheres[0].position.length(), 0.0);
            // The origin sphere's radius follows the zoom.
            EXPECT_DOUBLE_EQ(record.spheres[0].radius, painter->zoom * 0.05);
        }
    }
}

TEST(PainterDebugDraw, RecordsInTheCurrentModeAndRefusesAnUnknownOne)
{
    DebugDrawRecorder& recorder = painterDebugRecorder();
    painterDebugClear();
    // Colour 3 is recorded as (1, 0, 0, 1), the colour checked on the second vertex.
    recorder.setColor(3);
    recorder.setMode(DebugDrawRecorder::Lines);
    painterDebugAddVertex(QuonMath::Vector3(1, 2, 3));
    painterDebugAddVertex(QuonMath::Vector3(4, 5, 6));
    ASSERT_EQ(recorder.vertices(DebugDrawRecorder::Lines).size(), 2u);
    EXPECT_EQ(recorder.colors(DebugDrawRecorder::Lines)[1], (DebugDrawRecorder::Color{1, 0, 0, 1}));
    {
        ConsoleCapture capture;
        // An unknown mode prints one line and records nothing.
        recorder.setMode(3);
        painterDebugAddVertex(QuonMath::Vector3(7, 8, 9));
        EXPECT_EQ(capture.lines().size(), 1u);
        EXPECT_TRUE(capture.contains("Unknown debug draw mode!"));
    }
    for (auto mode : {DebugDrawRecorder::Points, DebugDrawRecorder::Lines, DebugDrawRecorder::Triangles})
        EXPECT_EQ(recorder.vertices(mode).size(), mode == DebugDrawRecorder::Lines ? 2u : 0u);
    painterDebugClear();
    EXPECT_TRUE(recorder.vertices(DebugDrawRecorder::Lines).empty());
    // Clearing empties the vertices but keeps the mode.
    EXPECT_EQ(recorder.mode(), 3);
    // Restores Points mode on the process-wide recorder for whatever uses it next.
    recorder.setMode(DebugDrawRecorder::Points);
}

namespace {

long countLines(const PainterRecord& record, const Rgba& color)
{
    return std::count_if(record.lines.begin(), record.lines.end(),
                         [&](const PainterRecord::Line& l) { return l.color == color; });
}

} // namespace

TEST_F(PainterRoutines, SingularSurfaceElementsDrawTwoMinusTheirTypeSpokes)
{
    BoundSurfTensorField& surface = *scene->surfaceField;
    Triangle* t = surface.mesh->triangles[0];
    const struct {
        int type;
        long spokes;
        Rgba color;
    } cases[] = {{1, 1, yellow},
                 {-1, 3, cyan},
                 {4, 2, yellow},
                 {2, 0, yellow},
                 // No more than a trisector's, however far the type lies (2147483647 froze the view).
                 {std::numeric_limits<int>::max(), 3, yellow},
                 {std::numeric_limits<int>::min(), 3, cyan}};
    for (const auto& c : cases) {
        surface.elements.deleteAll();
        // The last argument, 0.2, sets the spoke length 0.7 × 0.2 = 0.14.
        auto* e = new TensorElem2D(t, TensorElem2D::wedge, t->localCentroid.x, t->localCentroid.y, 0.2);
        e->type = c.type;
        surface.elements.add(e);
        record = {};
        drawSurfaceDesignElements(*painter, &surface);
        EXPECT_EQ(countLines(record, c.color), c.spokes) << c.type;
        for (const PainterRecord::Line& l : record.lines)
            if (l.color == c.color) {
                EXPECT_NEAR((l.p1 - l.p0).length(), 0.7f * 0.2, 1e-12);
                // Spokes lie in the triangle's plane.
                EXPECT_NEAR(Vector3::dot(l.p1 - l.p0, t->normal), 0.0, 1e-12);
            }
        // Handles: the lifted position, the grounded one, the axis end, the corner and the rotation.
        EXPECT_EQ(record.spheres.size(), 5u) << c.type;
        // checkGLErrors returns false when GL reports no error.
        EXPECT_FALSE(painter->checkGLErrors(__LINE__));
    }
    surface.elements.deleteAll();
}

TEST_F(PainterRoutines, RegionElementDiscsAreYellowWhenSelectedAndOnlyMarkedWhileTheVolumeIsEdited)
{
    BoundSurfTensorField& surface = *scene->surfaceField;
    std::array<BoundSurfTensorRegionElem*, 2> elements;
    for (int i = 0; i < 2; ++i) {
        auto* e = new BoundSurfTensorRegionElem();
        for (int k = 0; k < 3; ++k) {
            // The first element covers vertices 0–2 and the second covers 3–5.
            e->coveredVertices.add(surface.mesh->vertices[3 * i + k]);
            e->coveredDirections3D.push_back(Vector3(1, 0, 0));
            e->coveredPerps3D.push_back(Vector3(0, 1, 0));
        }
        surface.regionElems.add(e);
        elements[i] = e;
    }
    // Selecting the second element makes its three discs yellow; the first element's discs stay
    // blue.
    gSelectedElement = elements[1];
    Vertex* marked = surface.mesh->vertices[4];
    marked->flag = 1;
    record = {};
    // Mode 2 draws a disc at every covered vertex, six in all.
    painter->drawSurfaceRegionElements(&surface, 2);
    ASSERT_EQ(record.glyphs.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const PainterRecord::Glyph& g = record.glyphs[i];
        EXPECT_EQ(g.color, i < 3 ? blue : yellow) << i;
        const double d = 0.75 * surface.mesh->vertices[i]->meanNeighborDistance;
        EXPECT_NEAR(g.scale.z, 0.05 * d, 1e-15);
    }
    record = {};
    // Mode 3 draws only at the flagged vertex, vertex 4.
    painter->drawSurfaceRegionElements(&surface, 3);
    ASSERT_EQ(record.glyphs.size(), 1u);
    EXPECT_EQ(record.glyphs[0].position.x, marked->position.x);
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
    // The flag and the region elements are cleared because the scene's surface field outlives this
    // test's changes.
    marked->flag = 0;
    surface.deleteCurrentRegionElem();
    deleteRegionElemList(surface.regionElems);
}

TEST_F(PainterRoutines, TheGrabbedConstraintHandlesArrowsAreWhite)
{
    auto* element = new TensorCurveElem(Vector3(0, 0, 0));
    element->curve->addPoint(Vector3(0.2, 0, 0));
    element->curve->addPoint(Vector3(0.4, 0, 0));
    field->curveElements.add(element);
    // The constraint sits on the middle of the curve's three points.
    element->addOConst(element->curve->head->next);
    element->attachOConsts();
    field->currentCurveElem = element;
    field->showOrientConstraints = true;
    gActiveOConst = element->oConstHead;
    const struct {
        int handle;
        // Which pair is white: 0 none, else 1 … 3.
        int whitePair;
    } cases[] = {{1, 1}, {2, 2}, {0, 3}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // gGrabbedHandle and gActiveOConst are globals that the routine reads.
        gGrabbedHandle = c.handle;
        record = {};
        painter->drawCurveDesignElements(2.0, *field, *field);
        ASSERT_EQ(record.arrows.size(), 6u);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(record.arrows[k].color, k / 2 + 1 == c.whitePair ? white : red) << c.handle << " " << k;
        // Three curve points with yellow spheres, then the constraint's two blue handles.
        ASSERT_EQ(record.spheres.size(), 5u);
        // Sphere radius is the first argument times 0.02.
        EXPECT_EQ(record.spheres[0].radius, 2.0 * 0.02);
        EXPECT_EQ(record.spheres[0].color, yellow);
        EXPECT_EQ(record.spheres[3].color, blue);
    }
    // Another constraint is never highlighted; without the switch no constraint is drawn.
    gActiveOConst = nullptr;
    gGrabbedHandle = 1;
    record = {};
    painter->drawCurveDesignElements(2.0, *field, *field);
    for (const PainterRecord::Arrow& a : record.arrows)
        EXPECT_EQ(a.color, red);
    field->showOrientConstraints = false;
    record = {};
    painter->drawCurveDesignElements(2.0, *field, *field);
    EXPECT_TRUE(record.arrows.empty());
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
    // Clears the design elements so the globals and the field do not carry this constraint into
    // other tests.
    clearDesignElements(*field, *field, *field, field->degenerateCurves(), *field, *field);
}

TEST_F(PainterRoutines, MarkerSpheresKeepTheirSizeAtAnyZoomAndTakeTheirOwnColours)
{
    constexpr double scale = 20.0;
    // Zoom is 5, yet the radius below stays 0.02.
    painter->zoom = 5.0;
    const std::vector<Vector3> points = {{-0.025, 0, 0}, {0.025, 0, 0}, {0, 0.03, 0}};
    clearedView(scale, 0.0f);
    // The third point has no colour and is left out.
    painter->drawMarkerSpheres(points, {{1, 0, 0}, {0, 0, 1}});
    ASSERT_EQ(record.spheres.size(), 2u);
    for (const auto& sphere : record.spheres)
        EXPECT_EQ(sphere.radius, 0.02);
    EXPECT_EQ(record.spheres[1].color, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(boundProgram(), 0);
    const std::vector<unsigned char> pixels = context->readPixels();
    const char* expected[] = {"r--", "--b", "---"};
    for (int i = 0; i < 3; ++i) {
        const auto [x, y] = pixelOf(points[i], scale);
        EXPECT_EQ(dominant(pixelAt(pixels, viewportSize, x, y)), expected[i]) << i;
    }
    // Radius 0.02 is 12.8 pixels here: a pixel 16 pixels from a centre is background.
    const auto [x, y] = pixelOf(points[0], scale);
    EXPECT_EQ(pixelAt(pixels, viewportSize, x, y + 16), (Pixel{0, 0, 0, 255}));
}

TEST_F(PainterRoutines, DesignPointsAreRedOrBlueBySignAndPolygonsBlackOutlines)
{
    constexpr double scale = 20.0;
    painter->zoom = 1.0;
    // Sign 1 draws red and −1 draws blue.
    field->aPatchControlPoints = {{Vector3(-0.025, 0.01, 0), 1}, {Vector3(0.025, 0.01, 0), -1}};
    field->aPatchPolygons = {{{{-0.04, -0.04, 0}, {0.04, -0.04, 0}, {0.04, 0.04, 0}, {-0.04, 0.04, 0}}, {0, 0, 1}}};
    clearedView(scale, 1.0f);
    painter->drawDesignPoints(*field);
    ASSERT_EQ(record.spheres.size(), 2u);
    EXPECT_DOUBLE_EQ(record.spheres[0].radius, 0.02);
    const std::vector<unsigned char> pixels = context->readPixels();
    // Row 35 is a few pixels below the spheres' centres and still inside their 0.02 × 20 = 0.4 NDC
    // radius.
    EXPECT_EQ(dominant(pixelAt(pixels, viewportSize, pixelOf(Vector3(-0.025, 0.01, 0), scale).first, 35)), "r--");
    EXPECT_EQ(dominant(pixelAt(pixels, viewportSize, pixelOf(Vector3(0.025, 0.01, 0), scale).first, 35)), "--b");
    // The outline only: black on the square's edge, white inside it below the spheres.
    const auto black = [](const Pixel& p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; };
    int edge = 0;
    // The square's right edge sits at NDC 0.8, inside columns 54–60 of row 10.
    for (int x = 54; x <= 60; ++x)
        edge += black(pixelAt(pixels, viewportSize, x, 10)) ? 1 : 0;
    EXPECT_GE(edge, 1);
    EXPECT_EQ(pixelAt(pixels, viewportSize, 32, 12), (Pixel{255, 255, 255, 255}));
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    // Outline drawing has to restore GL_FILL afterwards.
    EXPECT_EQ(mode[0], GL_FILL);
}

TEST_F(PainterRoutines, CutPlaneGlyphsMarkPointsWhosePartnerHasTheOtherSign)
{
    constexpr double scale = 20.0;
    painter->zoom = 0.5;
    field->degenerateCurves().degenCurveTracer->curves.deleteAll();
    // Four one-point curves (no tubes): a pair of opposite signs, a point whose partner has its
    // sign and one without a partner.
    DegenerateCurve* curves[4];
    // Points 0 and 1 are partners with opposite signs. Point 2's partner, point 0, has the same
    // sign as point 2, and point 3 has no partner.
    const Vector3 places[4] = {{-0.025, 0.02, 0}, {0.025, 0.02, 0}, {-0.025, -0.02, 0}, {0.025, -0.02, 0}};
    for (int i = 0; i < 4; ++i) {
        curves[i] = addCurve({places[i]});
        curves[i]->head->wedgeSign = i == 1 ? -1 : 1;
    }
    curves[0]->head->partner = curves[1]->head;
    curves[1]->head->partner = curves[0]->head;
    curves[2]->head->partner = curves[0]->head;
    clearedView(scale, 0.0f);
    painter->drawCutPlaneGlyphs(field->degenerateCurves(), *field);
    std::vector<Vector3> marked;
    for (const auto& sphere : record.spheres)
        if (sphere.color == (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}) && sphere.radius == painter->zoom * 0.03)
            marked.push_back(sphere.position);
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0], places[0]);
    EXPECT_EQ(marked[1], places[1]);
    EXPECT_EQ(boundProgram(), 0);
    // The grey marker (6 pixels) shows around the point sphere (2 pixels).
    const std::vector<unsigned char> pixels = context->readPixels();
    const auto grey = [](const Pixel& p) {
        return p[0] > 30 && std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 20;
    };
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = pixelOf(places[i], scale);
        // Four pixels to the right lies outside the point sphere but inside the marker.
        EXPECT_EQ(grey(pixelAt(pixels, viewportSize, x + 4, y)), i < 2) << i;
    }
}

TEST_F(PainterRoutines, SurfaceSeparatricesAndSingularityStrokesAreRedLines)
{
    BoundSurfTensorField& surface = *scene->surfaceField;
    // The singularities list the lines they start; both lists are made here.
    deleteSingularityList(surface.singularities);
    deleteTensorLineList(surface.separatrixLines);
    // One separatrix of two segments along y = 0.5 from x = −0.75 to 0.75.
    auto* line = new TensorLine2D;
    const Vector3 ends[3] = {{-0.75, 0.5, 0}, {0, 0.5, 0}, {0.75, 0.5, 0}};
    for (const Vector3& e : ends) {
        auto* p = new TensorLinePoint2D;
        p->position = e;
        line->points.add(p);
    }
    for (int i = 0; i < 2; ++i) {
        auto* segment = new TensorLineSegment2D;
        segment->line = line;
        segment->pointCount = 2;
        segment->points[0] = line->points[i];
        segment->points[1] = line->points[i + 1];
        line->segments.add(segment);
    }
    surface.separatrixLines.add(line);
    clearedView(1.0, 0.0f);
    drawSurfaceSeparatrices(&surface);
    std::vector<unsigned char> pixels = context->readPixels();
    // Along the line, red.
    for (const double x : {-0.6, -0.1, 0.1, 0.6}) {
        const auto [px, py] = pixelOf(Vector3(x, 0.5, 0), 1.0);
        // y = 0.5 falls on a pixel boundary, so the line may be rasterized in the row below.
        EXPECT_TRUE(isRed(pixelAt(pixels, viewportSize, px, py)) || isRed(pixelAt(pixels, viewportSize, px, py - 1)))
            << x;
    }
    // Nothing else drawn: no pixel with green or blue in it.
    EXPECT_EQ(countPixels(pixels, viewportSize, viewportSize, [](const Pixel& p) { return p[1] > 30 || p[2] > 30; }),
              0);

    // A singularity's strokes: zoom × 0.06 along each separatrix direction, beside its sphere.
    painter->zoom = 10.0;
    auto* singularity = new BoundSurfSingularity(scene->boundarySurface->triangles[0], 0.0, 0.0);
    singularity->position = Vector3(-0.5, -0.5, 0);
    singularity->index = -1;
    singularity->directions3D = {{1, 0, 0}, {0, 1, 0}};
    surface.singularities.add(singularity);
    clearedView(1.0, 0.0f);
    painter->drawSurfaceSingularities(&surface);
    ASSERT_EQ(record.spheres.size(), 1u);
    // zoom × 0.03 = 0.3.
    EXPECT_DOUBLE_EQ(record.spheres[0].radius, 0.3);
    EXPECT_EQ(record.spheres[0].color, (std::array<float, 4>{0, 1, 1, 1}));
    pixels = context->readPixels();
    // The strokes reach 0.6 from the centre, past the sphere's 0.3; not beyond.
    const auto [cx, cy] = pixelOf(singularity->position, 1.0);
    // The sphere off the strokes, which start at its centre.
    EXPECT_EQ(dominant(pixelAt(pixels, viewportSize, cx - 4, cy - 4)), "-gb");
    const auto nearRed = [&](int x, int y) {
        for (int d = -1; d <= 1; ++d)
            if (isRed(pixelAt(pixels, viewportSize, x + d, y)) || isRed(pixelAt(pixels, viewportSize, x, y + d)))
                return true;
        return false;
    };
    // Fourteen pixels lies inside the 0.6 NDC stroke length and 24 lies outside it. There is no
    // stroke toward −x, because only +x and +y are directions.
    EXPECT_TRUE(nearRed(cx + 14, cy));
    EXPECT_TRUE(nearRed(cx, cy + 14));
    EXPECT_FALSE(nearRed(cx + 24, cy));
    EXPECT_FALSE(nearRed(cx - 14, cy));
    deleteSingularityList(surface.singularities);
}

TEST_F(PainterRoutines, SpherePointsMarkBothSectionDirectionsAndTheirOpposites)
{
    constexpr double scale = 0.5;
    painter->zoom = 10.0;
    const Vector3 a(1, 0, 0), b(0.6, 0.8, 0);
    field->sectionDirs = {a, b};
    clearedView(scale, 0.0f);
    painter->drawSpherePoints(*field);
    // Both directions first, then their opposites.
    const Vector3 places[4] = {a, b, a * -1.0, b * -1.0};
    // Opposite points take half the brightness.
    const std::array<float, 4> bright{1, 1, 0, 1}, dark{0.5f, 0.5f, 0, 1};
    ASSERT_EQ(record.spheres.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record.spheres[i].position, places[i]) << i;
        EXPECT_DOUBLE_EQ(record.spheres[i].radius, 0.3);
        EXPECT_EQ(record.spheres[i].color, i < 2 ? bright : dark) << i;
    }
    EXPECT_EQ(boundProgram(), 0);
    // Read back: a yellowish sphere at each place (its shade depends on the light), nothing at the
    // centre.
    const std::vector<unsigned char> pixels = context->readPixels();
    for (int i = 0; i < 4; ++i) {
        const auto [x, y] = pixelOf(places[i], scale);
        const Pixel seen = pixelAt(pixels, viewportSize, x, y);
        EXPECT_GT(seen[0] + seen[1], 60) << i;
        EXPECT_GE(seen[0], seen[2]) << i;
        EXPECT_GE(seen[1], seen[2]) << i;
    }
    // Nothing is drawn at the origin.
    EXPECT_EQ(pixelAt(pixels, viewportSize, 32, 32), (Pixel{0, 0, 0, 255}));
}

TEST_F(PainterRoutines, TracerStreamlinesAreWideBlueLinesBetweenConsecutivePoints)
{
    HyperstreamlineTracer& tracer = *field->streamTracer;
    tracer.clearStreamlines();
    // An L of two segments; a one-point line adds nothing.
    auto* line = new Hyperstreamline(Vector3(-0.5, -0.5, 0), nullptr);
    line->addPoint(Vector3(0.5, -0.5, 0));
    line->addPoint(Vector3(0.5, 0.5, 0));
    tracer.streamlines.add(line);
    // A one-point streamline adds no segment.
    tracer.streamlines.add(new Hyperstreamline(Vector3(-0.5, 0.5, 0), nullptr));
    clearedView(1.0, 1.0f);
    drawTracerStreamlineLines(*field);
    const std::vector<unsigned char> pixels = context->readPixels();
    const auto isBlue = [](const Pixel& p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; };
    for (const Vector3& p : {Vector3(0, -0.5, 0), Vector3(0.5, 0, 0)}) {
        const auto [x, y] = pixelOf(p, 1.0);
        EXPECT_TRUE(isBlue(pixelAt(pixels, viewportSize, x, y))) << p.x << ", " << p.y;
    }
    // Six pixels wide: about 6 × 64 pixels for the two segments of 32.
    const int blue = countPixels(pixels, viewportSize, viewportSize, isBlue);
    // Each segment is one NDC unit long. At six pixels wide, the two segments give roughly 6 × 64
    // blue pixels, and the test accepts between 4 × 64 and 8 × 64.
    EXPECT_GT(blue, 4 * 64);
    EXPECT_LT(blue, 8 * 64);
    const auto [x, y] = pixelOf(Vector3(-0.5, 0.5, 0), 1.0);
    EXPECT_FALSE(isBlue(pixelAt(pixels, viewportSize, x, y)));
    // The streamlines are cleared from the field's tracer, which outlives the test.
    tracer.clearStreamlines();
}
