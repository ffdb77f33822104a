// The mode surfaces in the real frame: in the main view the shaded surface of "Show MS ALL (Para)",
// the translucent one through the depth peeling, the curvature convolution's lazy build, the wire
// frame's state, the rows of the mode tracer's curves, points and complex boundaries and of the
// same-frame, gamma-r, level-set and projected critical points; the Veronese view's mode steps.
// What each row issues is read through the painters' recorders.

#include "gui/ProgramHarness.h"

#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "QuonOGL/src/SurfaceProgramGL.h"
#include "ShapeObjects/TetMesh.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/ConsoleCapture.h"
#include "support/ModeTracerFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using QuonMath::Vector3;

namespace {

class ModeSurfaceView : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        scene = frame->canvas->scene.get();
        field = scene->field.get();
        // The view alone, without the start-up curves.
        field->showNewDegenerateCurves = false;
        field->modeValue = 0.5;
        // "Use Quad Mesh": the interior of each patch from the direction grid.
        field->useQuadMesh = true;
        scene->painter->markAllLayersDirty();
        scene->painter->recorder = &record;
    }
    void TearDown() override
    {
        if (scene && scene->painter)
            scene->painter->recorder = nullptr;
        ProgramTest::TearDown();
    }

    // The next frame on screen; record holds what it issued.
    CanvasImage shown()
    {
        record = {};
        const int before = frame->canvas->framesShown();
        scene->redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > before; }));
        return canvasImage();
    }

    // The opaque frame the pass drew before peeling or copying.
    std::vector<unsigned char> opaqueFrame() const
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(scene->frameColorTex().width()) *
                                        scene->frameColorTex().height() * 4);
        glBindTexture(GL_TEXTURE_2D, scene->frameColorTex().getId());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgba;
    }

    // One Veronese frame, with the Veronese painter's recorder set for it.
    PainterRecord veroneseFrame()
    {
        VeroneseManifoldScene& view = *frame->veroneseCanvas->scene;
        PainterRecord drawn;
        EXPECT_TRUE(view.makeCurrent());
        view.painter->recorder = &drawn;
        view.render();
        view.painter->recorder = nullptr;
        return drawn;
    }

    // The Veronese view's frame as drawn into its current draw buffer.
    CanvasImage veroneseImage()
    {
        veroneseFrame();
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        return readCanvasPixels(viewport[2], viewport[3]);
    }

    Scene* scene = nullptr;
    TensorField3D* field = nullptr;
    PainterRecord record;
};

using Rgba = std::array<float, 4>;

// A row of a view: its switch and what it draws from the hand-made tracer and field lists.
struct Row {
    const char* name;
    bool* on;
    std::function<void(const PainterRecord&)> check;
};

bool anyTubeOf(const PainterRecord& r, const Vector3& color)
{
    return std::any_of(r.tubes.begin(), r.tubes.end(), [&](const PainterRecord::Tube& t) {
        return t.color0.x == color.x && t.color0.y == color.y && t.color0.z == color.z;
    });
}

} // namespace

TEST_F(ModeSurfaceView, ShowModeSurfaceAllDrawsTheShadedSurfaceInsideTheMesh)
{
    const CanvasImage plain = shown();
    ASSERT_EQ(plain.countOtherThan(background), 0);
    ASSERT_EQ(field->mode_surface_tracer, nullptr);

    field->showModeSurface = true;
    const CanvasImage surface = shown();
    // Built on demand; the view's painter made the program it draws with at this first draw.
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_NE(scene->painter->modeSurfaceGL.gl, nullptr);
    EXPECT_NE(scene->painter->modeSurfaceGL.gl->program, 0u);
    EXPECT_FALSE(field->mode_surface_tracer->region_verts.empty());
    EXPECT_GT(surface.countOtherThan(background), 5000);
    // In colour mode 3 (by normal) the surface shows many colours.
    std::set<uint32_t> colours(surface.pixels.begin(), surface.pixels.end());
    EXPECT_GT(colours.size(), 50u);

    scene->painter->showWireframe = true;
    const CanvasImage wire = shown();
    wire.save("mode-surface-view.png");
    EXPECT_GT(std::count(wire.pixels.begin(), wire.pixels.end(), 0u), 100);

    field->showModeSurface = false;
    EXPECT_EQ(shown().countOtherThan(background), 0);
}

TEST_F(ModeSurfaceView, ShowAsTransSendsTheSurfaceThroughThePeelingOnly)
{
    shown();
    const std::vector<unsigned char> plainOpaque = opaqueFrame();
    const CanvasImage plain = canvasImage();
    struct Case {
        const char* name;
        bool* on;
    };
    for (const Case& c : {Case{"all", &field->showModeSurface}, Case{"inside tet", &field->showModeSurfaceInTet},
                          Case{"two inside tet", &field->showTwoModeSurfacesInTet}}) {
        field->releaseModeSurfaceTracers();
        *c.on = true;
        field->showModeSurfaceTransparent = true;
        const CanvasImage peeled = shown();
        EXPECT_GT(scene->painter->depthPeeler().passCount(), 0) << c.name;
        // The opaque frame holds nothing of the surface: M12 to M14 drew nothing.
        ASSERT_TRUE(scene->makeCurrent());
        EXPECT_EQ(opaqueFrame(), plainOpaque) << c.name;
        EXPECT_GT(peeled.differingPixels(plain), 1000) << c.name;
        field->showModeSurfaceTransparent = false;
        *c.on = false;
    }
}

TEST_F(ModeSurfaceView, CurvatureLicBuildsTheSurfaceOnceAndLaterFramesReuseIt)
{
    field->showModeSurfaceLic = true;
    const CanvasImage first = shown();
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_NE(field->modeSurfaceMesh, nullptr);
    const ModeSurfaceTracer* tracer = field->mode_surface_tracer.get();
    const TriMesh* mesh = field->modeSurfaceMesh.get();
    EXPECT_GT(first.countOtherThan(background), 1000);
    shown();
    EXPECT_EQ(field->mode_surface_tracer.get(), tracer);
    EXPECT_EQ(field->modeSurfaceMesh.get(), mesh);
}

// Every mode-surface routine gives back fill mode, no polygon offset and depth writes, so the next
// translucent drawing is not drawn as lines.
TEST_F(ModeSurfaceView, TheRoutinesLeaveFillModeAndNoOffset)
{
    ASSERT_TRUE(scene->makeCurrent());
    OGLShaderPainter& painter = *scene->painter;
    painter.showWireframe = true;
    field->showTwoModeSurfacesAll = true;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), false);
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"wire frame", [&] { painter.drawModeSurfaceWireframe(*field); }},
        {"shaded", [&] { painter.drawModeSurfaceShaded(*field, false); }},
        {"shaded in the ball", [&] { painter.drawModeSurfaceShaded(*field, true); }},
        {"translucent", [&] { painter.drawModeSurface(*field, true, true, false, false); }},
        {"through the program", [&] { painter.drawModeSurface(*field, false, true, false, true); }},
        {"Veronese", [&] { painter.drawModeSurfaceColored(*field); }},
        {"peel", [&] { painter.drawModeSurfacePeel(*field, true, 0); }},
    };
    for (const Case& c : cases) {
        c.draw();
        GLint mode[2] = {0, 0};
        GLboolean depthWrites = GL_FALSE;
        glGetIntegerv(GL_POLYGON_MODE, mode);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(mode[0], GL_FILL) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL)) << c.name;
        EXPECT_EQ(depthWrites, GL_TRUE) << c.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
    }
    ASSERT_NE(field->modeTracer2, nullptr);
}

// Each mode row of the main sequence draws while its switch is on and nothing once it is off.
TEST_F(ModeSurfaceView, EachMainViewRowDrawsWhileItsSwitchIsOn)
{
    field->mode_surface_tracer = curveModeTracer();
    field->mode_surface_tracer->far_verts = {modeVertex(Vector3(0.2, 0.2, 0.2), Vector3(0, 0, 1), 0)};
    field->infiniteDualVerts = {modeVertex(Vector3(-0.2, 0.1, 0.2), Vector3(0, 1, 0), 0)};
    field->complexBoundaryVerts = {modeVertex(Vector3(0.1, 0, 0), Vector3(1, 0, 0), 4),
                                   modeVertex(Vector3(0.2, 0, 0), Vector3(1, 0, 0), 0, 0)};
    field->modeLevelSetVerts = {modeVertex(Vector3(0, 0.3, 0), Vector3(0, 1, 0), 0),
                                modeVertex(Vector3(0, 0.4, 0), Vector3(0, 1, 0), 7, 0)};
    field->sameFramePoints().sameFrameVerts = {
        {0.5, Vector3(0.1, 0.2, 0.3), Vector3(1, 0, 0), Vector3(0, 1, 0), true},
        {0.5, Vector3(0.3, 0.2, 0.1), Vector3(1, 0, 0), Vector3(0, 1, 0), false}};
    field->sameFramePoints().gammaRZeroPoints = {{Vector3(1, 0, 0), Vector3(0.2, 0.3, 0.1), 1}};
    field->sameFramePoints().sameFrameVertsStale = field->sameFramePoints().gammaRZeroPointsStale = false;
    field->criticalPoints.assign(1, ModeCriticalPoint{});
    field->criticalPoints[0].barycentric = Eigen::Vector3d(0, 0, 1);
    field->criticalPoints[0].kind = ModeCriticalPoint::LocalMax;
    // The lists stand for built ones: the draws keep them.
    field->complexBoundaryStale = field->modeTetQuadsStale = field->modeLevelSetsStale = false;
    field->infiniteDualVertsStale = field->sphereIntersectionStale = false;
    const double zoom = scene->painter->zoom;
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, cyan{0, 1, 1, 1}, orange{1, 0.5f, 0, 1};
    const Row rows[] = {
        {"Show Verts with Same Frame Tensors", &field->sameFramePoints().showSameFrameVerts,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_EQ(r.spheres[0].color, red);
             EXPECT_DOUBLE_EQ(r.spheres[0].radius, 0.02);
         }},
        {"Show gamma_r zero points", &field->sameFramePoints().showGammaRZeroPoints,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_DOUBLE_EQ(r.spheres[0].position.y, 0.3);
         }},
        {"Show GammaRsq - GammaSsq levelsets", &field->showGammaLevelsets,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_EQ(r.spheres[0].color, green);
         }},
        {"Show infinite dual verts", &field->showInfiniteDualVerts,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 2u);
             EXPECT_EQ(r.spheres[1].color, cyan);
         }},
        {"Show Quad Vertices", &field->showQuadVertices,
         [&](const PainterRecord& r) { EXPECT_EQ(r.spheres.size(), 1u); }},
        {"Show MS Edge Intersection", &field->showModeEdgeIntersections,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_DOUBLE_EQ(r.spheres[0].radius, 0.05 * zoom);
         }},
        {"Show MS Face Intersection", &field->showModeFaceIntersections,
         [&](const PainterRecord& r) {
             EXPECT_EQ(r.tubes.size(), 4u);
             EXPECT_TRUE(anyTubeOf(r, Vector3(0, 0, 1)));
         }},
        {"Show MS sub Face info", &field->showModeSubFaceInfo,
         [&](const PainterRecord& r) { EXPECT_EQ(r.spheres.size(), 8u); }},
        {"Show MS Complex Section", &field->showModeComplexSection,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.tubes.size(), 1u);
             EXPECT_TRUE(anyTubeOf(r, Vector3(0, 1, 0)));
         }},
        {"Show MS Complex Face Intersection", &field->showModeComplexFaceIntersections,
         [&](const PainterRecord& r) { EXPECT_EQ(r.spheres.size(), 4u); }},
        {"Show projected critical points", &field->showProjectedCriticalPoints,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 2u);
             EXPECT_EQ(r.spheres[0].color, orange);
             // Pushed out along the direction and mapped onto the unit sphere.
             EXPECT_NEAR(r.spheres[0].position.z, 1.0, 1e-7);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        *row.on = true;
        shown();
        row.check(record);
        *row.on = false;
        shown();
        EXPECT_TRUE(record.spheres.empty() && record.tubes.empty());
    }
}

// "Show Complex Boundaries" and "Show Colored Complex Boundaries" build the mode surface on
// demand (the complex-boundary path) and draw its arcs as tubes, green or in the palette; the
// tet-mesh mode surface of "Show MS (Tet Mesh)" is drawn as a grey region surface.
TEST_F(ModeSurfaceView, ComplexBoundariesBuildTheSurfaceAndShowItsArcs)
{
    ASSERT_EQ(shown().countOtherThan(background), 0);
    field->showComplexBoundaries = true;
    const CanvasImage green = shown();
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_FALSE(field->mode_surface_tracer->complex_boundary_arcs.empty());
    ASSERT_FALSE(record.tubes.empty());
    for (const PainterRecord::Tube& t : record.tubes)
        EXPECT_EQ(t.color0.y, 1.0);
    EXPECT_GT(green.countOtherThan(background), 200);
    field->showComplexBoundaries = false;

    field->showColoredComplexBoundaries = true;
    field->showModeSurface = true;
    const CanvasImage colored = shown();
    colored.save("complex-boundaries.png");
    EXPECT_TRUE(anyTubeOf(record, Vector3(1, 0, 0)));
    EXPECT_TRUE(anyTubeOf(record, Vector3(0, 1, 0)));
    field->showColoredComplexBoundaries = false;
    field->showModeSurface = false;

    buildTetMeshModeSurface(*field, *field, *field, *field);
    ASSERT_NE(field->tetMeshModeSurface, nullptr);
    ASSERT_GT(field->tetMeshModeSurface->triangles.size(), 0u);
    field->showModeSurfaceTetMesh = true;
    EXPECT_GT(shown().countOtherThan(background), 200);
}

// The Veronese view's mode steps follow their switches: each draws on the sphere of directions
// while it is on and nothing once it is off.
TEST_F(ModeSurfaceView, TheVeroneseStepsFollowTheirSwitches)
{
    // Only the steps: no sphere shading, no picked mid point.
    field->showMesLic = false;
    field->pickFromModeSurface = false;
    field->mode_surface_tracer = curveModeTracer();
    field->mode_surface_tracer->far_verts = {modeVertex(Vector3(0.2, 0.2, 0.2), Vector3(0, 0, 1), 0)};
    field->mode_surface_tracer->complexBoundary_verts = {modeVertex(Vector3(0.1, 0, 0), Vector3(1, 0, 0), 4),
                                                         modeVertex(Vector3(0.2, 0, 0), Vector3(1, 0, 0), 4)};
    field->mode_surface_tracer->complex_boundary_arcs = {{0, 1}};
    field->infiniteDualVerts = {modeVertex(Vector3(-0.2, 0.1, 0.2), Vector3(0, 1, 0), 0)};
    field->complexBoundaryVerts = {modeVertex(Vector3(0.1, 0, 0), Vector3(0, 0, 1), 4, 0)};
    field->modeLevelSetVerts = {modeVertex(Vector3(0, 0.3, 0), Vector3(0, 1, 0), 7, 0)};
    field->sameFramePoints().sameFrameVerts = {{0.5, Vector3(0.1, 0.2, 0.3), Vector3(1, 0, 0), Vector3(0, 1, 0), true}};
    field->sameFramePoints().gammaRZeroPoints = {{Vector3(1, 0, 0), Vector3(0.2, 0.3, 0.1), 1}};
    field->sameFramePoints().sameFrameVertsStale = field->sameFramePoints().gammaRZeroPointsStale = false;
    field->criticalPoints.assign(2, ModeCriticalPoint{});
    field->criticalPoints[1].position = Eigen::Vector3d(0, 0, 1);
    field->criticalPoints[1].kind = ModeCriticalPoint::LocalMin;
    for (auto& list : field->sphereIntersectionSegments)
        list = {{Vector3(1, 0, 0), Vector3(0, 1, 0)}};
    // The lists stand for built ones: the draws keep them.
    field->complexBoundaryStale = field->modeTetQuadsStale = field->modeLevelSetsStale = false;
    field->infiniteDualVertsStale = field->sphereIntersectionStale = false;
    const Vector3 mirroredV1 = field->mode_surface_tracer->mode_tets_verts[1].direction * -1.0;
    const Rgba blue{0, 0, 1, 1};
    bool infinityIntersection = false;
    const Row rows[] = {
        {"Show projected critical points", &field->showProjectedCriticalPoints,
         [&](const PainterRecord& r) {
             // Marked only: the kind-0 point is left out, the other at its position and opposite.
             ASSERT_EQ(r.spheres.size(), 2u);
             EXPECT_EQ(r.spheres[0].color, blue);
             EXPECT_EQ(r.spheres[1].position.z, -1.0);
         }},
        {"Show Quad Vertices", &field->showQuadVertices,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_EQ(r.spheres[0].position.z, 1.0);
         }},
        {"Show Infinity Intersection", &infinityIntersection,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.tubes.size(), 1u);
             EXPECT_EQ(r.tubes[0].color0.x, 1.0);
             EXPECT_EQ(r.tubes[0].color0.z, 1.0);
         }},
        {"Show Complex Boundaries", &field->showComplexBoundaries,
         [&](const PainterRecord& r) {
             EXPECT_EQ(r.tubes.size(), 1u);
             EXPECT_EQ(r.spheres.size(), 2u);
         }},
        {"Show Colored Complex Boundaries", &field->showColoredComplexBoundaries,
         [&](const PainterRecord& r) { EXPECT_TRUE(anyTubeOf(r, Vector3(1, 0, 0))); }},
        {"Show MS Face Intersection", &field->showModeFaceIntersections,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.tubes.size(), 4u);
             EXPECT_DOUBLE_EQ(r.tubes[0].p1.x, mirroredV1.x);
         }},
        {"Show MS Edge Intersection", &field->showModeEdgeIntersections,
         [&](const PainterRecord& r) { EXPECT_EQ(r.spheres.size(), 1u); }},
        {"Show MS Complex Section", &field->showModeComplexSection,
         [&](const PainterRecord& r) { EXPECT_EQ(r.tubes.size(), 1u); }},
        {"Show MS Complex Face Intersection", &field->showModeComplexFaceIntersections,
         [&](const PainterRecord& r) { EXPECT_EQ(r.spheres.size(), 8u); }},
        {"Show infinite dual verts", &field->showInfiniteDualVerts,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 2u);
             EXPECT_NEAR(r.spheres[1].position.length(), 0.3 / (1.0 + std::sqrt(1.09)), 1e-12);
         }},
        {"Show Verts with Same Frame Tensors", &field->sameFramePoints().showSameFrameVerts,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 2u);
             EXPECT_EQ(r.spheres[0].position.y, 1.0);
             EXPECT_DOUBLE_EQ(r.spheres[1].radius, 0.06);
         }},
        {"Show gamma_r zero points", &field->sameFramePoints().showGammaRZeroPoints,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_EQ(r.spheres[0].position.x, 1.0);
         }},
        {"Show GammaRsq - GammaSsq levelsets", &field->showGammaLevelsets,
         [&](const PainterRecord& r) {
             ASSERT_EQ(r.spheres.size(), 1u);
             EXPECT_EQ(r.spheres[0].position.y, 1.0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        *row.on = true;
        scene->tetMesh->showInfinityIntersection = infinityIntersection;
        row.check(veroneseFrame());
        *row.on = false;
        scene->tetMesh->showInfinityIntersection = infinityIntersection;
        const PainterRecord off = veroneseFrame();
        EXPECT_TRUE(off.spheres.empty() && off.tubes.empty());
    }
}

// On the sphere of directions each same-frame record shows its query direction red and its
// surface point's direction light blue, and a found gamma-r zero point its direction green; with
// the switches off those places show the background.
TEST_F(ModeSurfaceView, TheVeroneseViewMarksSameFrameAndGammaZeroDirectionsWhereTheyPoint)
{
    field->showMesLic = false;
    field->pickFromModeSurface = false;
    const Vector3 query(0, 1, 0), direction(1, 0, 0), gammaDirection(-0.6, -0.8, 0);
    field->sameFramePoints().sameFrameVerts = {{0.5, Vector3(0.1, 0.2, 0.3), direction, query, true}};
    field->sameFramePoints().gammaRZeroPoints = {{gammaDirection, Vector3(0.2, 0.3, 0.1), 1},
                                                 {Vector3(0, -1, 0), Vector3(0.3, 0.1, 0.2), 0}};
    field->sameFramePoints().sameFrameVertsStale = field->sameFramePoints().gammaRZeroPointsStale = false;
    VeroneseManifoldScene& view = *frame->veroneseCanvas->scene;
    ASSERT_TRUE(view.makeCurrent());
    view.resetView();
    // The pixel drawn where a direction lies, as 0xRRGGBB.
    const auto pixelAt = [&](const Vector3& p) {
        const Eigen::Vector4d clip =
            view.projectionMatrix() * view.modelViewMatrix() * Eigen::Vector4d(p.x, p.y, p.z, 1);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int x = viewport[0] + static_cast<int>((clip.x() / clip.w() + 1) / 2 * viewport[2]);
        const int y = viewport[1] + static_cast<int>((clip.y() / clip.w() + 1) / 2 * viewport[3]);
        unsigned char rgb[3] = {0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    };
    const auto channel = [](uint32_t c, int shift) { return static_cast<int>(c >> shift & 0xff); };

    field->sameFramePoints().showSameFrameVerts = true;
    field->sameFramePoints().showGammaRZeroPoints = true;
    const CanvasImage marked = veroneseImage();
    marked.save("veronese-same-frame.png");
    const uint32_t red = pixelAt(query), lightBlue = pixelAt(direction), green = pixelAt(gammaDirection);
    EXPECT_GT(channel(red, 16), channel(red, 0) + 60) << std::hex << red;
    EXPECT_GT(channel(red, 16), channel(red, 8) + 60) << std::hex << red;
    EXPECT_GT(channel(lightBlue, 0), channel(lightBlue, 16) + 60) << std::hex << lightBlue;
    EXPECT_GT(channel(lightBlue, 8), channel(lightBlue, 16) + 30) << std::hex << lightBlue;
    EXPECT_GT(channel(green, 8), channel(green, 16) + 60) << std::hex << green;
    EXPECT_GT(channel(green, 8), channel(green, 0) + 60) << std::hex << green;
    // The zero point not found is not drawn.
    EXPECT_EQ(pixelAt(Vector3(0, -1, 0)), background);

    field->sameFramePoints().showSameFrameVerts = false;
    field->sameFramePoints().showGammaRZeroPoints = false;
    ASSERT_EQ(veroneseImage().countOtherThan(background), 0);
    for (const Vector3& p : {query, direction, gammaDirection})
        EXPECT_EQ(pixelAt(p), background);
}

// A field change leaves the shown same-frame and gamma-r points stale, and the next frame of either
// view finds those of the new field.
TEST_F(ModeSurfaceView, ShownSameFramePointsAreThoseOfTheCurrentFieldAfterAChange)
{
    SameFramePoints& points = field->sameFramePoints();
    points.showSameFrameVerts = points.showGammaRZeroPoints = true;
    points.showSameFrameLinesOnModeSurface = true;
    // What a part of its own finds from the field's current input.
    const auto current = [&] {
        SameFramePoints fresh;
        fresh.showSameFrameLinesOnModeSurface = true;
        LinearFieldResults results;
        fresh.ensureSameFramePoints(sameFramePointsInput(fresh, *field, *field, *field, field->panelText), {true, true},
                                    results);
        return fresh;
    };
    const auto expectPoints = [&](const SameFramePoints& expected) {
        ASSERT_EQ(points.sameFrameVerts.size(), expected.sameFrameVerts.size());
        for (size_t i = 0; i < expected.sameFrameVerts.size(); ++i) {
            EXPECT_EQ(points.sameFrameVerts[i].point, expected.sameFrameVerts[i].point) << i;
            EXPECT_EQ(points.sameFrameVerts[i].query_direction, expected.sameFrameVerts[i].query_direction) << i;
        }
        ASSERT_EQ(points.gammaRZeroPoints.size(), expected.gammaRZeroPoints.size());
        for (size_t i = 0; i < expected.gammaRZeroPoints.size(); ++i) {
            EXPECT_EQ(points.gammaRZeroPoints[i].direction, expected.gammaRZeroPoints[i].direction) << i;
            EXPECT_EQ(points.gammaRZeroPoints[i].point, expected.gammaRZeroPoints[i].point) << i;
        }
    };
    ConsoleCapture quiet;
    analyzeLinearField(*field);
    EXPECT_TRUE(points.sameFrameVertsStale && points.gammaRZeroPointsStale);
    shown();
    EXPECT_FALSE(points.sameFrameVertsStale || points.gammaRZeroPointsStale);
    const SameFramePoints before = current();
    ASSERT_FALSE(before.sameFrameVerts.empty());
    expectPoints(before);

    // T0 in the span of the spatial tensors: isolated directions instead of the cone.
    for (int i = 0; i < 5; ++i)
        field->linCoeffs(i, 3) = 0.4 * field->linCoeffs(i, 0) - 0.7 * field->linCoeffs(i, 1);
    analyzeLinearField(*field);
    EXPECT_TRUE(points.sameFrameVertsStale && points.gammaRZeroPointsStale);
    veroneseFrame();
    const SameFramePoints after = current();
    EXPECT_NE(after.sameFrameDirections.size(), before.sameFrameDirections.size());
    expectPoints(after);
}

// On the sphere of directions the traced surface's regions lie translucent over the sphere, its
// face curves as tubes: the Veronese view builds the surface itself and draws on in its context.
TEST_F(ModeSurfaceView, TheVeroneseViewShowsTheTracedRegionsAndCurves)
{
    field->pickFromModeSurface = false;
    // At 0.5 the traced patch sags more than half a per cent and is redone on a subdivision, which
    // has no regions of directions; at 0 it is traced.
    field->modeValue = 0.0;
    const CanvasImage sphere = veroneseImage();
    field->showMesTetRegions = true;
    field->showModeFaceIntersections = true;
    field->showModeComplexSection = true;
    const CanvasImage traced = veroneseImage();
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    EXPECT_FALSE(field->mode_surface_tracer->tet_infos.front().tet_boundaries.empty());
    traced.save("veronese-mode-surface.png");
    EXPECT_GT(traced.differingPixels(sphere), 500);
}

// The two wire-frame steps of the Veronese view, the tet-mesh mode surface ("Show MS (Tet Mesh)")
// and the mode quads on the sphere ("Show MES Quad Mesh"), each built as its check box builds it:
// with its switch on the frame gains black lines over the sphere, with it off the frame is as before.
TEST_F(ModeSurfaceView, TheVeroneseWireFramesOfTheTetMeshSurfaceAndTheModeQuadsDraw)
{
    field->pickFromModeSurface = false;
    const struct {
        const char* name;
        bool* on;
        std::function<void()> build;
        const char* screenshot;
    } steps[] = {{"tet-mesh surface", &field->showModeSurfaceTetMesh,
                  [&] { buildTetMeshModeSurface(*field, *field, *field, *field); }, "veronese-tet-mesh-surface.png"},
                 {"mode quads", &field->showMesQuadMesh,
                  [&] { updateModeTetPatches(*field, *field, *field, field->panelText, 0); },
                  "veronese-mode-quads.png"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const CanvasImage sphere = veroneseImage();
        step.build();
        *step.on = true;
        const CanvasImage wire = veroneseImage();
        wire.save(step.screenshot);
        long changed = 0;
        long black = 0;
        for (size_t i = 0; i < wire.pixels.size(); ++i)
            if (wire.pixels[i] != sphere.pixels[i]) {
                ++changed;
                black += wire.pixels[i] == 0u;
            }
        EXPECT_GT(changed, 500);
        EXPECT_GT(black, changed * 9 / 10);
        *step.on = false;
        EXPECT_EQ(veroneseImage().differingPixels(sphere), 0);
    }
}
