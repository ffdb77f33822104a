/*
 * Exercises the Scene class in two ways. Without a GL context, only its model side is built and
 * checked: the tetrahedral mesh, the volume and surface tensor fields, the sphere mesh and the
 * camera state. With a test context from GLTest, initialisation, render targets, projection,
 * lights, resizing and cut-plane handling are checked, often by reading GL state back. Context
 * tests share the SceneTest fixture, which builds a 1000 × 500 canvas and a scene in SetUp and
 * destroys the scene before the context goes; camera and sphere-colour tests share SceneCamera,
 * which never has a context. Many expectations are exact numbers traced through the scene's
 * formulas, so changing a constant there shows up as a mismatch here.
 */
#include "SceneTestCanvas.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "Fields/HyperstreamlineTracer.h"
#include "Fields/PolyIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/PainterDebugDraw.h"
#include "OpenGL/Scene.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/PlyMesh.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Vertex.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The projection bounds (left, right, bottom, top, near, far) read back from GL.
struct Frustum {
    double left, right, bottom, top, near, far;
};

// Inverts the column-major matrix glOrtho or glFrustum would build. For an ortho matrix m[10] =
// −2/(f−n) and m[14] = −(f+n)/(f−n), so (m[14] ± 1)/m[10] gives n and f. For a frustum,
// m[14]/(m[10] ∓ 1) gives n and f, and the side bounds are scaled by near. The caller must say
// which kind is loaded, since the same entries mean different bounds.
Frustum currentProjection(bool perspective)
{
    double m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    if (!perspective) {
        const double near = (m[14] + 1) / m[10], far = (m[14] - 1) / m[10];
        return {-(1 + m[12]) / m[0], (1 - m[12]) / m[0], -(1 + m[13]) / m[5], (1 - m[13]) / m[5], near, far};
    }
    const double near = m[14] / (m[10] - 1), far = m[14] / (m[10] + 1);
    return {near * (m[8] - 1) / m[0],
            near * (m[8] + 1) / m[0],
            near * (m[9] - 1) / m[5],
            near * (m[9] + 1) / m[5],
            near,
            far};
}

// Without a GL context: the model side of the scene.
TEST(SceneWithoutContext, IsBuiltAndDestroyedWithoutAnyGLWork)
{
    // The canvas has no context, so every GL entry point must stay a no-op; the contextRequests
    // checks below rely on that.
    SceneTestCanvas canvas(nullptr, 1000, 500);
    {
        // Captures construction output so that a reported field/mesh mismatch or error fails the
        // test.
        ConsoleCapture console;
        Scene scene(&canvas, 500, 500, 1000, 500);
        for (const std::string& line : console.lines()) {
            EXPECT_EQ(line.find("mismatch"), std::string::npos) << line;
            EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        }
        ASSERT_NE(scene.tetMesh, nullptr);
        ASSERT_NE(scene.field, nullptr);
        ASSERT_NE(scene.surfaceField, nullptr);
        EXPECT_EQ(scene.boundarySurface, scene.tetMesh->boundarySurface);
        EXPECT_EQ(scene.field->boundSurfField, scene.surfaceField.get());
        ASSERT_NE(scene.sphereMesh, nullptr);
        // The vertex count is the one in the sphere file's name.
        EXPECT_EQ(scene.sphereMesh->vlist.size(), 65538u);
        // Built once the first frame is shown; without a canvas, when asked.
        EXPECT_EQ(scene.isoSurfaces, nullptr);
        scene.finishStartUp();
        ASSERT_NE(scene.isoSurfaces, nullptr);
        // The iso-surfaces are bound to the volume field and hold one value per tet-mesh vertex in
        // their first set.
        EXPECT_EQ(scene.isoSurfaces->field, scene.field.get());
        EXPECT_EQ(scene.isoSurfaces->values[0].size(), scene.tetMesh->vertices.size());
        // Defaults before any GL work: no painter, no frame buffer memory, and no context ever
        // asked for.
        EXPECT_EQ(scene.viewportOffsetX, 0);
        EXPECT_EQ(scene.viewportOffsetY, 0);
        EXPECT_EQ(scene.viewportWidth, 500);
        EXPECT_EQ(scene.orthoNear, -100.0);
        EXPECT_EQ(scene.orthoFar, 100.0);
        EXPECT_EQ(scene.transparencyAlpha, 0.3);
        EXPECT_EQ(scene.painter, nullptr);
        EXPECT_FALSE(scene.frameFbo.allocated());
        EXPECT_FALSE(scene.glInitialized);
        EXPECT_EQ(canvas.contextRequests, 0);

        // The surface field holds the default surface field's directions and singularities.
        BoundSurfTensorField read(scene.boundarySurface);
        // Reads the same default file independently so the scene's copy can be compared value by
        // value, with exact equality expected.
        ASSERT_TRUE(readRosyFile(defaultSurfaceFieldPath, read));
        int nonZero = 0;
        for (const Vertex* v : scene.boundarySurface->vertices) {
            EXPECT_EQ(scene.surfaceField->vertexValue[v].x, read.vertexValue[v].x);
            EXPECT_EQ(scene.surfaceField->vertexValue[v].y, read.vertexValue[v].y);
            nonZero += scene.surfaceField->vertexValue[v].x != 0.0 || scene.surfaceField->vertexValue[v].y != 0.0;
        }
        // Every boundary vertex carries a non-zero direction, so the file covers the whole
        // surface.
        EXPECT_EQ(nonZero, static_cast<int>(scene.boundarySurface->vertices.size()));
        EXPECT_EQ(scene.surfaceField->singularities.size(), read.singularities.size());
        // And the field the default linear field.
        auto expected = TensorField3D::create(scene.tetMesh.get());
        ASSERT_TRUE(readLinearFieldFile(defaultLinearFieldPath, *expected));
        EXPECT_EQ(scene.field->linCoeffs, expected->linCoeffs);
        // A GL entry point without a context does nothing.
        scene.setModelView(true);
        EXPECT_FALSE(scene.glInitialized);
        // Resets the counter so the check after the block sees only requests made by the
        // destructor.
        canvas.contextRequests = 0;
    }
    // Destroying a scene that never set GL up must not ask for a context.
    EXPECT_EQ(canvas.contextRequests, 0);
}

class SceneTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // When GLTest cannot provide a context, canvas and scene stay null and the test body does
        // not run.
        if (IsSkipped())
            return;
        canvas = std::make_unique<SceneTestCanvas>(context.get(), 1000, 500);
        scene = std::make_unique<Scene>(canvas.get(), 500, 500, 1000, 500);
    }
    void TearDown() override
    {
        // The scene goes first, while the context still exists, so its GL objects can be released
        // in it.
        scene.reset();
        GLTest::TearDown();
    }
    OGLOutputHooks hooks;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<Scene> scene;
};

TEST_F(SceneTest, InitGLRunsOnceAndTakesTheClientAreaAsViewport)
{
    ConsoleCapture console;
    // makeCurrent initialises GL on first use. It takes the canvas's 1000 × 500 client size
    // instead of the 500-wide viewport the scene had before, and sizes the painter, frame buffers
    // and pickers to it.
    ASSERT_TRUE(scene->makeCurrent());
    ASSERT_TRUE(scene->glInitialized);
    EXPECT_EQ(scene->viewportWidth, 1000);
    EXPECT_EQ(scene->viewportHeight, 500);
    EXPECT_EQ(scene->viewportOffsetX, 0);
    EXPECT_EQ(scene->viewportOffsetY, 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1000);
    EXPECT_EQ(viewport[3], 500);
    ASSERT_NE(scene->painter, nullptr);
    EXPECT_EQ(scene->painter->tetMesh, scene->tetMesh.get());
    ASSERT_NE(scene->faceBatch, nullptr);
    // Three vertices per tet-mesh face.
    EXPECT_EQ(scene->faceBatch->vertexCount(), 3 * static_cast<int>(scene->tetMesh->faces.size()));
    EXPECT_EQ(scene->frameFbo.width(), 1000);
    EXPECT_EQ(scene->painter->sceneFbo.height(), 500);
    EXPECT_EQ(scene->rayPicker->width, 1000);
    EXPECT_EQ(scene->intersectionPicker->height, 500);
    EXPECT_EQ(scene->zoom, 0.75);
    EXPECT_EQ(scene->jitterX[2].size(), 64u);

    const OGLShaderPainter* painter = scene->painter.get();
    const GLuint frame = scene->frameFbo.frameBuffer().getId();
    // A second initGL and makeCurrent must reuse the painter and frame buffer; the pointer and id
    // comparisons catch a rebuild.
    scene->initGL();
    scene->makeCurrent();
    EXPECT_EQ(scene->painter.get(), painter);
    EXPECT_EQ(scene->frameFbo.frameBuffer().getId(), frame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Catches any line containing "Error" or "error".
    for (const std::string& line : console.lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
}

TEST_F(SceneTest, DestructionReleasesTheGLObjectsInTheScenesOwnContext)
{
    ASSERT_TRUE(scene->makeCurrent());
    const GLuint texture = scene->frameColorTex().getId();
    const GLuint layer = scene->painter->layerColorTex(0).getId();
    ASSERT_TRUE(glIsTexture(texture));
    // Another canvas's context is current when the scene goes.
    GLTestContext other(16, 16);
    other.makeCurrent();
    scene.reset();
    context->makeCurrent();
    // Both the frame texture and the painter's first layer texture are gone from the scene's
    // context.
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsTexture(layer));
}

TEST_F(SceneTest, TheSceneDrawsItsMeshThroughItsPainter)
{
    // The test window's size: the default mesh (radius 1 at zoom 0.75) covers its middle.
    scene->resize(64, 64);
    // A black background, so any pixel the mesh covers differs from it.
    scene->painter->backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    glEnable(GL_DEPTH_TEST);
    scene->painter->drawTetCells(scene->tetMesh.get());
    const auto pixels = context->readPixels();
    // The centre pixel (32, 32) is covered by the mesh and the corner pixel (1, 1) is background.
    EXPECT_NE(pixelAt(pixels, 64, 32, 32), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(pixels, 64, 1, 1), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneTest, RenderTargetsAreMadeByTheFramesThatDrawIntoThem)
{
    scene->resize(64, 64);
    OGLShaderPainter& painter = *scene->painter;
    const auto allocated = [&] {
        // Flags in a fixed order: frame, painter scene, each layer target, then each LIC image
        // target.
        std::vector<bool> made = {scene->frameFbo.allocated(), painter.sceneFbo.allocated()};
        for (const RenderTarget& layer : painter.layerFbo)
            made.push_back(layer.allocated());
        for (const RenderTarget& image : painter.licImageFbo)
            made.push_back(image.allocated());
        return made;
    };
    // Set up and sized, nothing is drawn yet: no target holds memory.
    EXPECT_EQ(allocated(), std::vector<bool>(10, false));
    // The start-up view: the frame, the SSAO scene and the curve layer.
    scene->render();
    // The first render allocates only the frame, the scene target (SSAO is on) and the sixth
    // flag's target.
    EXPECT_EQ(allocated(), (std::vector<bool>{true, true, false, false, false, true, false, false, false, false}));
    // The tetrahedra's layer with them; a resize drops every screen target until the next frame.
    scene->tetMesh->showTets = true;
    scene->tetMesh->updateVisibility();
    painter.ssaoEnabled = false;
    scene->render();
    // With tetrahedra shown, the third flag (the first layer target) joins.
    EXPECT_EQ(allocated(), (std::vector<bool>{true, true, true, false, false, true, false, false, false, false}));
    scene->resize(48, 48);
    // Every screen target is dropped by the resize.
    EXPECT_EQ(allocated(), std::vector<bool>(10, false));
    scene->render();
    // With SSAO off, the next frame no longer allocates the scene target (second flag).
    EXPECT_EQ(allocated(), (std::vector<bool>{true, false, true, false, false, true, false, false, false, false}));
    // Targets are made again at the new 48-pixel size.
    EXPECT_EQ(painter.layerColorTex(0).width(), 48);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneTest, ProjectionBoundsFollowTheViewportAndTheZoom)
{
    ASSERT_TRUE(scene->makeCurrent());
    // Each case sets the viewport, projection kind and zoom. In orthographic cases the shorter
    // side's half-extent is 1.3 × zoom: 1000 × 500 at zoom 0.75 gives top 0.975, and aspect 2
    // gives right 1.95. The 1 × 100000 case has aspect 1e-5, taken as 1e-4, so top is 1.3 / 1e-4 =
    // 13000. The perspective case has near 1, half-width 0.05, and half-height 0.05 / 0.5 = 0.1.
    const struct {
        int width, height;
        bool perspective;
        double zoom;
        Frustum expected;
        double painterFar;
    } cases[] = {
        {1000, 500, false, 0.75, {-1.95, 1.95, -0.975, 0.975, -100, 100}, 8.0},
        {500, 1000, true, 1.0, {-0.05, 0.05, -0.1, 0.1, 1, 1000}, 100000.0},
        {500, 500, false, 1.0, {-1.3, 1.3, -1.3, 1.3, -100, 100}, 8.0},
        // An aspect below 1e-4 counts as 1e-4.
        {1, 100000, false, 1.0, {-1.3, 1.3, -13000, 13000, -100, 100}, 8.0},
    };
    for (const auto& c : cases) {
        scene->viewportWidth = c.width;
        scene->viewportHeight = c.height;
        scene->perspective = c.perspective;
        scene->zoom = c.zoom;
        scene->setProjection();
        const Frustum f = currentProjection(c.perspective);
        // Tolerances are relative to each case's scale, since top ranges from 0.1 to 13000.
        const double tolerance = 1e-5 * std::fabs(c.expected.top);
        EXPECT_NEAR(f.left, c.expected.left, tolerance) << c.width << "x" << c.height;
        EXPECT_NEAR(f.right, c.expected.right, tolerance);
        EXPECT_NEAR(f.bottom, c.expected.bottom, tolerance);
        EXPECT_NEAR(f.top, c.expected.top, tolerance);
        EXPECT_NEAR(f.near, c.expected.near, 1e-6 * std::fabs(c.expected.far));
        EXPECT_NEAR(f.far, c.expected.far, 1e-6 * std::fabs(c.expected.far));
        // The painter's near plane is fixed, while its far plane is 8 for orthographic and 100000
        // for perspective.
        EXPECT_EQ(scene->painter->nearPlane, 0.1);
        EXPECT_EQ(scene->painter->farPlane, c.painterFar);
    }
}

TEST_F(SceneTest, ResizeTakesTheClientAreaAndIgnoresAnEmptyOne)
{
    // The first size event sets GL up (at the 1000 × 500 client size), then takes its own size.
    scene->resize(300, 200);
    ASSERT_TRUE(scene->glInitialized);
    EXPECT_EQ(scene->viewportWidth, 300);
    EXPECT_EQ(scene->windowHeight, 200);
    EXPECT_EQ(scene->viewportOffsetX, 0);
    EXPECT_EQ(scene->viewportOffsetY, 0);
    EXPECT_EQ(scene->rayPicker->width, 300);
    EXPECT_EQ(scene->frameColorTex().height(), 200);
    EXPECT_EQ(scene->painter->layerFbo[2].width(), 300);

    // Zero or negative dimensions must be ignored. The viewport stays 300 × 200 and the projection
    // matrix stays finite instead of being built from an empty size.
    for (const auto& size : {std::pair{300, 0}, std::pair{0, 200}, std::pair{-5, 10}}) {
        scene->resize(size.first, size.second);
        EXPECT_EQ(scene->viewportWidth, 300);
        EXPECT_EQ(scene->viewportHeight, 200);
        double m[16];
        glGetDoublev(GL_PROJECTION_MATRIX, m);
        for (double v : m)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(SceneTest, ResetViewRestoresTheDefaultView)
{
    ASSERT_TRUE(scene->makeCurrent());
    // Every view setting is first moved off its default, so the reset is seen to restore each one.
    scene->perspective = 1;
    scene->zoom = 3.0;
    scene->translation = QuonMath::Vector3(1, 2, 3);
    scene->rotation[1] = 0.5f;
    scene->elementTransform[4] = 0.5f;
    scene->showAxes = scene->useStereographicProjection = true;
    scene->viewMode = 4;
    scene->designDimension = 2;
    scene->interactionMode = 2;
    scene->light1.enabled = false;
    Triangle* t = scene->surfaceField->mesh->triangles[0];
    // A surface element is added so that resetView's resizing of elements can be checked.
    scene->surfaceField->elements.add(
        new TensorElem2D(t, TensorElem2D::wedge, t->localCentroid.x, t->localCentroid.y, 1.0));
    scene->resetView();
    EXPECT_EQ(scene->perspective, 0);
    EXPECT_EQ(scene->zoom, 0.75);
    EXPECT_EQ(scene->painter->zoom, 0.75);
    // The element size is 0.15 × zoom, which is 0.1125 at the default 0.75.
    EXPECT_DOUBLE_EQ(scene->elementSize, 0.15 * 0.75);
    // The surface elements take the size, and their handles follow it.
    const TensorElem2D* e = scene->surfaceField->elements[0];
    EXPECT_EQ(e->size, scene->elementSize);
    // The handle size is 0.2 × the element size.
    EXPECT_DOUBLE_EQ(e->handleSize, 0.2 * scene->elementSize);
    EXPECT_EQ(scene->translation.z, -3.0);
    EXPECT_EQ(scene->translation.x, 0.0);
    // i % 5 == 0 picks the diagonal entries 0, 5, 10 and 15 of the column-major 4 × 4.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(scene->rotation[i], i % 5 == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(scene->elementTransform[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_FALSE(scene->showAxes);
    EXPECT_FALSE(scene->useStereographicProjection);
    EXPECT_TRUE(scene->light1.enabled);
    EXPECT_EQ(scene->viewMode, 2);
    EXPECT_EQ(scene->designDimension, 3);
    EXPECT_EQ(scene->interactionMode, 0);
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    // Entry 14 is the z translation, so the reset view has also been loaded into GL.
    EXPECT_EQ(modelView[14], -3.0);
}

TEST_F(SceneTest, LightsReadBackFromGL)
{
    ASSERT_TRUE(scene->makeCurrent());
    // Reads one light parameter back from GL as four floats.
    auto light = [](GLenum l, GLenum what) {
        std::array<float, 4> v{};
        glGetLightfv(l, what, v.data());
        return v;
    };
    using V = std::array<float, 4>;
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE), (V{0.85f, 0.85f, 0.85f, 1}));
    EXPECT_EQ(light(GL_LIGHT1, GL_AMBIENT), (V{0.08f, 0.08f, 0.08f, 1}));
    EXPECT_EQ(light(GL_LIGHT1, GL_SPECULAR), (V{0, 0, 0, 1}));
    // Loaded under the identity: the eye-space position is the record's.
    EXPECT_EQ(light(GL_LIGHT1, GL_POSITION), (V{1.5f, 1.5f, 1.5f, 1}));
    // Light 0 starts disabled, with black diffuse.
    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), (V{0, 0, 0, 1}));
    float shininess = 0, specular[4] = {};
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    // Front material: shininess 70 and white specular.
    EXPECT_EQ(shininess, 70.0f);
    EXPECT_EQ(specular[0], 1.0f);

    // Off: colours black, the record kept; on again: colours and a new position are sent.
    scene->light1.enabled = false;
    // applyLights pushes the light records to GL. A disabled light gets black colours, while its
    // record keeps 0.85.
    scene->applyLights();
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE), (V{0, 0, 0, 1}));
    EXPECT_EQ(scene->light1.diffuse[0], 0.85f);
    scene->light1.enabled = true;
    scene->light1.position[0] = -2.0f;
    // Re-enabling sends both the colours and the changed position.
    scene->applyLights();
    EXPECT_EQ(light(GL_LIGHT1, GL_DIFFUSE), (V{0.85f, 0.85f, 0.85f, 1}));
    EXPECT_EQ(light(GL_LIGHT1, GL_POSITION), (V{-2.0f, 1.5f, 1.5f, 1}));
    scene->light0.enabled = true;
    scene->applyLights();
    // Once enabled, light 0 sends diffuse 0.25 and position (0, 0, 3).
    EXPECT_EQ(light(GL_LIGHT0, GL_DIFFUSE), (V{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_EQ(light(GL_LIGHT0, GL_POSITION), (V{0, 0, 3, 1}));
    // No third light is switched on.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
}

TEST_F(SceneTest, JitterSamplesStayInTheirGridCells)
{
    scene->initJitterTables();
    // The scale applied to the jitter offsets.
    EXPECT_EQ(scene->jitterScale, 0.004);
    const int sampleCounts[jitterTableCount] = {4, 16, 64};
    for (int table = 0; table < jitterTableCount; ++table) {
        const int samples = scene->jitterX[table].size();
        // n is the grid side: 2, 4 and 8 for the three tables.
        const int n = std::lround(std::sqrt(samples));
        ASSERT_EQ(samples, sampleCounts[table]);
        for (int k = 0; k < samples; ++k) {
            const double x = scene->jitterX[table][k], y = scene->jitterY[table][k];
            // Sample k must lie in row k / n and column k % n of an n × n grid over [−0.5, 0.5]².
            // For example, with n = 4 and k = 6, x lies in [−0.25, 0] and y in [0, 0.25].
            EXPECT_GE(x, double(k / n) / n - 0.5);
            EXPECT_LE(x, double(k / n + 1) / n - 0.5);
            EXPECT_GE(y, double(k % n) / n - 0.5);
            EXPECT_LE(y, double(k % n + 1) / n - 0.5);
        }
    }
}

TEST_F(SceneTest, ReinstallingTheMeshKeepsItAndRebuildsEverythingOnIt)
{
    ASSERT_TRUE(scene->makeCurrent());
    TetMesh* mesh = scene->tetMesh.get();
    // Default coefficients of a fresh field on the same mesh, for comparison after the reinstall.
    const auto defaults = TensorField3D::create(mesh)->linCoeffs;
    // Both fields are changed, so a rebuild shows up as a return to the defaults.
    scene->field->linCoeffs[0] = 42.0;
    scene->surfaceField->symmetryOrder = 4;
    // Installing the mesh the scene already owns must keep it. It must also rebuild the field, the
    // surface field, the pickers and the painter links on it.
    ASSERT_TRUE(scene->setTetMesh(mesh));
    EXPECT_EQ(scene->tetMesh.get(), mesh);
    EXPECT_EQ(scene->field->mesh, mesh);
    EXPECT_EQ(scene->field->linCoeffs, defaults);
    EXPECT_EQ(scene->surfaceField->symmetryOrder, BoundSurfTensorField::lineSymmetry);
    EXPECT_EQ(scene->field->boundSurfField, scene->surfaceField.get());
    EXPECT_EQ(scene->rayPicker->mesh, mesh->boundarySurface);
    EXPECT_EQ(scene->intersectionPicker->mesh, &scene->field->tetSurface);
    EXPECT_EQ(scene->rayPicker->width, scene->viewportWidth);
    EXPECT_EQ(scene->painter->surfaceMesh, mesh->boundarySurface);
    // Its face batch, made again.
    ASSERT_NE(scene->faceBatch, nullptr);
    EXPECT_EQ(scene->faceBatch->vertexCount(), 3 * static_cast<int>(mesh->faces.size()));
    // The new field's stream tracer empties the painter's debug drawing when a run starts.
    DebugDrawRecorder& debug = painterDebugRecorder();
    debug.setMode(DebugDrawRecorder::Lines);
    // A stray vertex that the tracer's start must clear.
    painterDebugAddVertex(QuonMath::Vector3(1, 2, 3));
    ASSERT_TRUE(scene->field->streamTracer->startTracing());
    EXPECT_TRUE(debug.vertices(DebugDrawRecorder::Lines).empty());
    // Lets the started run finish before the test returns and TearDown destroys the scene.
    scene->field->streamTracer->waitForRun();
}

// A closed cube and the same cube without its top, as OFF files.
std::string cubeOff(bool open)
{
    // The eight unit-cube corners, then twelve triangles. The open variant drops the two triangles
    // over corners 3, 0, 4 and 7, which all lie on x = 0, and writes 10 as the header's face
    // count.
    std::string faces = "3 0 2 1\n3 0 3 2\n3 4 5 6\n3 4 6 7\n3 0 1 5\n3 0 5 4\n"
                        "3 1 2 6\n3 1 6 5\n3 2 3 7\n3 2 7 6\n";
    const std::string top = "3 3 0 4\n3 3 4 7\n";
    return "OFF\n8 " + std::to_string(open ? 10 : 12) + " 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n0 1 1\n" +
           faces + (open ? "" : top);
}

TEST_F(SceneTest, MeshesThatCannotHoldAFieldAreRefusedAndTheCurrentOneKept)
{
    ASSERT_TRUE(scene->makeCurrent());
    TempFolder folder;
    TetMesh* mesh = scene->tetMesh.get();
    TensorField3D* field = scene->field.get();
    // Four vertices and no tetrahedron: the file is readable but empty.
    const std::string empty = folder.write("empty.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n");
    // Each says why in one line: the reader, the tetrahedralisation, or the installation naming the
    // file; none of them twice.
    const struct {
        std::string what;
        std::function<bool()> load;
        std::string reason;
    } cases[] = {
        {"an unreadable tetrahedral mesh", [&] { return scene->loadTetMesh("missing.tetobj"); },
         "couldn't open missing.tetobj"},
        {"a tetrahedral mesh without tetrahedra", [&] { return scene->loadTetMesh(empty.c_str()); },
         "Cannot load the mesh " + empty + ": the file holds no tetrahedron"},
        {"an open surface", [&] { return scene->loadSurfaceMesh(folder.write("open.off", cubeOff(true)).c_str()); },
         "couldn't tetrahedralize"},
        {"a missing surface", [&] { return scene->loadSurfaceMesh("missing.off"); }, "missing.off"},
    };
    // Each failing load must print exactly one line starting with ERROR or Error and contain the
    // case's reason. It must also leave the mesh and field pointers unchanged.
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_FALSE(c.load()) << c.what;
        const std::vector<std::string> lines = console.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("ERROR") == 0 || l.find("Error") == 0; }),
                  1)
            << c.what << console.text();
        EXPECT_TRUE(console.contains(c.reason)) << c.what << console.text();
        EXPECT_EQ(scene->tetMesh.get(), mesh) << c.what;
        EXPECT_EQ(scene->field.get(), field) << c.what;
    }
    // A closed cube tetrahedralises and replaces the default mesh.
    EXPECT_TRUE(scene->loadSurfaceMesh(folder.write("closed.off", cubeOff(false)).c_str()));
    // The cube's eight corners, not the default mesh.
    EXPECT_EQ(scene->tetMesh->vertices.size(), 8u);
    EXPECT_EQ(scene->field->mesh, scene->tetMesh.get());
    EXPECT_EQ(scene->painter->tetMesh, scene->tetMesh.get());
    // The installed mesh is a root mesh.
    EXPECT_TRUE(scene->tetMesh->isRoot);
}

// The scene reads the sphere on a thread of its own from its construction on: what its first use
// finds is the sphere a plain read on this thread gives, topology and normals alike.
TEST(SceneSphere, TheSphereReadBesideTheStartIsThePlainReadsSphere)
{
    // No context: the sphere is read without any GL work.
    SceneTestCanvas canvas(nullptr, 100, 100);
    Scene scene(&canvas, 100, 100, 100, 100);
    ASSERT_NE(scene.sphereMesh, nullptr);
    // Reads the file directly from the scene's path and runs the same setup steps: initialize,
    // then face normals before vertex normals.
    PlyMesh plain(std::fopen(Scene::sphereMeshPath, "rb"));
    ASSERT_TRUE(plain.ok());
    plain.initialize();
    plain.calc_face_normals();
    plain.calc_vertex_normals();
    const PlyMesh& kept = *scene.sphereMesh;
    ASSERT_EQ(kept.vlist.size(), plain.vlist.size());
    ASSERT_EQ(kept.tlist.size(), plain.tlist.size());
    EXPECT_EQ(kept.elist.size(), plain.elist.size());
    const auto same = [](const QuonMath::Vector3& a, const QuonMath::Vector3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    };
    // Positions and normals must match exactly, and every vertex must have the same triangle
    // count.
    for (size_t i = 0; i < plain.vlist.size(); ++i) {
        ASSERT_TRUE(same(kept.vlist[i]->position, plain.vlist[i]->position)) << i;
        ASSERT_TRUE(same(kept.vlist[i]->normal, plain.vlist[i]->normal)) << i;
        ASSERT_EQ(kept.vlist[i]->triangles.size(), plain.vlist[i]->triangles.size()) << i;
    }
    for (size_t i = 0; i < plain.tlist.size(); ++i) {
        ASSERT_TRUE(same(kept.tlist[i]->normal, plain.tlist[i]->normal)) << i;
        for (int k = 0; k < 3; ++k) {
            // Triangles must reference the same vertex and edge indices in the same slots.
            ASSERT_EQ(kept.tlist[i]->verts[k]->index, plain.tlist[i]->verts[k]->index) << i;
            ASSERT_EQ(kept.tlist[i]->edges[k]->index, plain.tlist[i]->edges[k]->index) << i;
        }
    }
}

TEST(SceneSphere, AnUnreadableSphereFileIsReportedAndLeavesNoSphere)
{
    const struct {
        const char* what;
        const char* content; // null: no file
        const char* line;
    } cases[] = {
        {"missing", nullptr, "cannot open the sphere mesh \"../data/common_models/sphere_V65538.ply\""},
        {"malformed", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nend_header\n1\n",
         "cannot read the sphere mesh \"../data/common_models/sphere_V65538.ply\": "},
    };
    // Each case builds a fresh folder holding src and data/common_models, so the relative path
    // "../data/…" read from inside src lands in it.
    for (const auto& c : cases) {
        TempFolder folder;
        std::filesystem::create_directories(folder.path("src"));
        std::filesystem::create_directories(folder.path("data/common_models"));
        // The missing case writes nothing. The malformed header declares three vertices, but only
        // one value follows.
        if (c.content)
            folder.write("data/common_models/sphere_V65538.ply", c.content);
        // Moves the working directory into src for the scene's relative read.
        WorkingDirectory inside(folder.path("src"));
        SceneTestCanvas canvas(nullptr, 100, 100);
        ConsoleCapture console;
        Scene scene(&canvas, 100, 100, 100, 100);
        // A failed read leaves no sphere, and one console line names the path.
        EXPECT_EQ(scene.sphereMesh, nullptr) << c.what;
        EXPECT_TRUE(console.contains(c.line)) << c.what << "\n" << console.text();
        // Colouring with no sphere must still return.
        scene.colorSphereVertices();
    }
}

} // namespace

namespace {

// The camera operations on a scene without a context: the state they keep.
class SceneCamera : public ::testing::Test {
protected:
    // No context: these tests only see the state the camera operations keep.
    SceneTestCanvas canvas{nullptr, 200, 100};
    Scene scene{&canvas, 100, 100, 200, 100};
};

TEST_F(SceneCamera, ZoomStepsAreRelativeAndBounded)
{
    scene.zoom = 1.0;
    scene.zoomView(0.0);
    EXPECT_EQ(scene.zoom, 1.0);
    // A step of 0.2 takes the zoom from 1.0 to 0.9, and the step of −0.2 below brings it back to
    // 1.0. The element size follows as 0.15 × zoom.
    scene.zoomView(0.2);
    EXPECT_DOUBLE_EQ(scene.zoom, 0.9);
    EXPECT_DOUBLE_EQ(scene.elementSize, 0.15 * 0.9);
    scene.zoomView(-0.2);
    EXPECT_NEAR(scene.zoom, 1.0, 1e-15);
    // A factor of zero or less hits the lower bound.
    scene.zoomView(2.0);
    // The lower bound is 1e-6.
    EXPECT_EQ(scene.zoom, 1e-6);
    scene.zoom = 1999.0;
    // Stepping out from 1999 passes 2000 and is clamped there. The element size stops at 1.0
    // instead of 0.15 × 2000.
    scene.zoomView(-0.2);
    EXPECT_EQ(scene.zoom, 2000.0);
    EXPECT_EQ(scene.elementSize, 1.0);
    // One refresh per zoomView call, the 0.0 step included.
    EXPECT_EQ(canvas.refreshes, 5);
}

TEST_F(SceneCamera, PanMovesByHalfAPercentOfTheZoomPerPixel)
{
    scene.zoom = 1.0;
    scene.translation = QuonMath::Vector3(0, 0, -3);
    // 20 pixels × 0.005 × zoom 1 = 0.1 along x.
    scene.pan(20, 0);
    EXPECT_NEAR(scene.translation.x, 0.1, 1e-8);
    scene.zoom = 2.0;
    // 10 pixels × 0.005 × zoom 2 = 0.1, negative on y because screen y runs the other way; depth
    // is untouched.
    scene.pan(0, 10);
    EXPECT_NEAR(scene.translation.y, -0.1, 1e-8);
    EXPECT_EQ(scene.translation.z, -3.0);
}

TEST_F(SceneCamera, RotationsFollowTheTrackballAndTheYAxis)
{
    // No motion: the rotation stays.
    float ndc[2];
    pointerToNdc(150, 20, 200, 100, ndc);
    // Setting the last pointer to the current one makes the drag below empty.
    scene.lastPointerNdc[0] = ndc[0];
    scene.lastPointerNdc[1] = ndc[1];
    const std::vector<float> before(scene.rotation, scene.rotation + 16);
    scene.rotateView(150, 20);
    EXPECT_EQ(std::vector<float>(scene.rotation, scene.rotation + 16), before);

    // A drag to the right turns the scene's x axis toward the eye... about the y axis.
    pointerToNdc(100, 50, 200, 100, ndc);
    scene.lastPointerNdc[0] = ndc[0];
    scene.lastPointerNdc[1] = ndc[1];
    // The drag goes from NDC x 0 to 0.4 (140 of 200 pixels). The y axis stays fixed, the x axis
    // turns, and the last pointer is updated.
    scene.rotateView(140, 50);
    EXPECT_NEAR(scene.rotation[5], 1.0f, 1e-6f);
    EXPECT_LT(scene.rotation[0], 1.0f);
    EXPECT_EQ(scene.lastPointerNdc[0], 0.4f);

    // rotateY(90) from the identity: the x axis goes to +z in eye space (a turn by −90° about y).
    std::fill(scene.rotation, scene.rotation + 16, 0.0f);
    // Resets the rotation to the identity.
    for (int i = 0; i < 4; ++i)
        scene.rotation[5 * i] = 1.0f;
    scene.rotateY(90.0f);
    // Column-major: entry 2 is the x axis's z part and entry 8 is the z axis's x part.
    EXPECT_NEAR(scene.rotation[0], 0.0f, 1e-6f);
    EXPECT_NEAR(scene.rotation[2], 1.0f, 1e-6f);
    EXPECT_NEAR(scene.rotation[8], -1.0f, 1e-6f);
    EXPECT_NEAR(scene.rotation[5], 1.0f, 1e-6f);
}

TEST_F(SceneCamera, IntersectionTetrahedronScalesAndMovesAboutItsCentroid)
{
    ASSERT_NE(scene.field, nullptr);
    auto& corners = scene.field->tetCornerPoints;
    const Eigen::Vector3d centroid = corners.rowwise().mean();
    const Eigen::Matrix<double, 3, 4> original = corners;
    // A factor of log 2 scales the corners by 2 about their centroid.
    scene.scaleIntersectionTet(std::log(2.0));
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((corners.col(k) - centroid - 2.0 * (original.col(k) - centroid)).norm(), 0.0, 1e-12);
    scene.zoom = 1.0;
    // Same pixel rate as pan: 20 × 0.005 × 1 = 0.1 along x.
    scene.translateIntersectionTet(20, 0);
    EXPECT_NEAR(corners.rowwise().mean().x() - centroid.x(), 0.1, 1e-8);
    // The field's surface follows its corners.
    EXPECT_NEAR(scene.field->tetSurface.vertices[0]->position.x, corners(0, 0), 1e-12);
}

} // namespace

namespace {

using QuonMath::Vector3;

// Copies the per-vertex colours so two colourings can be compared.
std::vector<Vector3> sphereColors(const Scene& scene)
{
    std::vector<Vector3> colors;
    for (const PlyMeshVertex* v : scene.sphereMesh->vlist)
        colors.push_back(v->color);
    return colors;
}

TEST_F(SceneCamera, AntipodalSphereDirectionsShareTheirClassification)
{
    ASSERT_NE(scene.sphereMesh, nullptr);
    scene.colorSphereVertices();
    // Positions rounded to find each vertex's antipode.
    std::map<std::tuple<long, long, long>, const PlyMeshVertex*> byPosition;
    // Rounding to 1e-6 matches a position with its negation despite float error.
    auto key = [](const Vector3& p) {
        return std::make_tuple(std::lround(p.x * 1e6), std::lround(p.y * 1e6), std::lround(p.z * 1e6));
    };
    for (const PlyMeshVertex* v : scene.sphereMesh->vlist)
        byPosition[key(v->position)] = v;
    int cyan = 0, magenta = 0, pairs = 0;
    for (const PlyMeshVertex* v : scene.sphereMesh->vlist) {
        // A zero red part counts as cyan and a zero green part as magenta.
        cyan += v->color.x == 0.0;
        magenta += v->color.y == 0.0;
        const auto antipode = byPosition.find(key(-v->position));
        if (antipode == byPosition.end())
            continue;
        ++pairs;
        EXPECT_EQ(antipode->second->color.x, v->color.x);
        EXPECT_EQ(antipode->second->color.y, v->color.y);
    }
    // Every vertex found its antipode.
    EXPECT_EQ(pairs, 65538);
    // The default field classifies directions both ways.
    EXPECT_GT(cyan, 0);
    EXPECT_GT(magenta, 0);
}

TEST_F(SceneCamera, SphereColoursWithoutASpatialPartAreWhiteAndDoNotDependOnTheThreads)
{
    ASSERT_NE(scene.sphereMesh, nullptr);
    std::vector<Vector3> one, all;
    {
        // First one worker thread, then the default count; the two colourings must agree bit for
        // bit.
        ThreadCount threads(1);
        scene.colorSphereVertices();
        one = sphereColors(scene);
    }
    scene.colorSphereVertices();
    all = sphereColors(scene);
    ASSERT_EQ(one.size(), all.size());
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_TRUE(one[i].x == all[i].x && one[i].y == all[i].y && one[i].z == all[i].z) << i;

    // Only the constant tensor T0 (column 3) left: every direction is white.
    for (int i = 0; i < 20; ++i)
        if (i % 4 != 3)
            scene.field->linCoeffs[i] = 0.0;
    // With only coefficients 3, 7, 11, 15 and 19 left non-zero, every vertex turns white.
    scene.colorSphereVertices();
    for (const Vector3& c : sphereColors(scene))
        ASSERT_TRUE(c.x == 1.0 && c.y == 1.0 && c.z == 1.0);
}

TEST(DirectionDiscriminant, AxisDirectionsTakeTheNextAxisAsAuxiliary)
{
    // Three symmetric matrices used as the field's x, y and z parts.
    const QuonMath::Matrix33 TX{1, 0.3, 0, 0.3, -0.5, 0.2, 0, 0.2, -0.5}, TY{0, 1, 0.4, 1, 0.2, 0, 0.4, 0, -0.2},
        TZ{-0.3, 0, 1, 0, 0.6, 0.1, 1, 0.1, -0.3};
    // The discriminant does not depend on the frame chosen in the plane, so it is continuous:
    // on an axis it must match the directions just beside it (the x axis as auxiliary axis of
    // d = x would give no frame at all and 0).
    for (const Vector3& axis : {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(-1, 0, 0)}) {
        const double onAxis = directionDiscriminant(axis, TX, TY, TZ);
        // A direction about 1e-7 off the axis, renormalised.
        const double beside = directionDiscriminant((axis + Vector3(1e-7, 2e-7, -1e-7)).normalized(), TX, TY, TZ);
        EXPECT_NE(onAxis, 0.0);
        // The tolerance is relative to the on-axis value.
        EXPECT_NEAR(onAxis, beside, 1e-5 * std::fabs(onAxis));
    }
}

} // namespace

TEST_F(SceneTest, CutPlaneOffsetAndNormalChangeIndependentlyAndFollowTheView)
{
    ASSERT_TRUE(scene->makeCurrent());
    TetMesh& mesh = *scene->tetMesh;
    mesh.fixCutPlane = false;
    // The camera the scene last applied is the view the plane follows.
    scene->appliedModelView.setIdentity();
    // Under the identity view, the view's (0, 0, −2) is normalised into the world normal (0, 0,
    // −1).
    scene->setCutPlaneNormalFromView(0.0, 0.0, -2.0);
    EXPECT_NEAR((mesh.cutNormal - QuonMath::Vector3(0, 0, -1)).length(), 0.0, 1e-12);
    // Setting the offset moves both the offset and the slider and leaves the normal alone.
    scene->setCutPlaneOffset(0.25);
    EXPECT_EQ(mesh.cutOffset, 0.25);
    EXPECT_EQ(mesh.cutSliderOffset, 0.25);
    EXPECT_NEAR((mesh.cutNormal - QuonMath::Vector3(0, 0, -1)).length(), 0.0, 1e-12);

    // A view turned 90° about y: the view's −z is world +x; the offset stays.
    scene->appliedModelView = Eigen::Affine3d(Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitY())).matrix();
    scene->setCutPlaneNormalFromView(0.0, 0.0, -1.0);
    EXPECT_NEAR((mesh.cutNormal - QuonMath::Vector3(1, 0, 0)).length(), 0.0, 1e-6);
    EXPECT_EQ(mesh.cutOffset, 0.25);
    // A vertex is visible exactly when normal · position + offset ≥ 0, which here is x + 0.25 ≥ 0.
    for (const TetVert* v : mesh.vertices)
        EXPECT_EQ(v->visible != 0, v->position.x + 0.25 >= 0.0);

    // Fixed to the view, a camera turn keeps the eye-space normal and turns the world one.
    mesh.fixCutPlane = true;
    // Applies the camera so the fixed plane has a current view to follow.
    scene->setModelView(true);
    const QuonMath::Vector3 eye = scene->cutNormalInEye();
    const QuonMath::Vector3 before = mesh.cutNormal;
    scene->rotateY(90.0f);
    ASSERT_TRUE(scene->makeCurrent());
    EXPECT_NEAR((scene->cutNormalInEye() - eye).length(), 0.0, 1e-5);
    // After a 90° turn, the new world normal is perpendicular to the old one.
    EXPECT_NEAR(QuonMath::Vector3::dot(mesh.cutNormal, before), 0.0, 1e-5);

    // A zero direction leaves a zero normal: d < 0 hides every vertex, d ≥ 0 none.
    mesh.fixCutPlane = false;
    scene->setCutPlaneNormalFromView(0.0, 0.0, 0.0);
    EXPECT_EQ(mesh.cutNormal.length(), 0.0);
    scene->setCutPlaneOffset(-0.1);
    // With a zero normal only the sign of the offset decides, so every vertex is hidden at −0.1.
    EXPECT_TRUE(mesh.visibleVertices.empty());
    scene->setCutPlaneOffset(0.0);
    EXPECT_EQ(mesh.visibleVertices.size(), mesh.vertices.size());
}

TEST_F(SceneTest, VisibilityCarvingFollowsEveryTurnOfTheView)
{
    ASSERT_TRUE(scene->makeCurrent());
    TetMesh& mesh = *scene->tetMesh;
    mesh.fixCutPlane = false;
    // With the mask on, each cut's carving is kept across later cuts.
    mesh.setVertexMaskEnabled(true);
    // A cut at offset 0 through the middle carves the half x < 0 away.
    mesh.cutNormal = QuonMath::Vector3(1, 0, 0);
    scene->setCutPlaneOffset(0.0);
    std::vector<int> carved;
    for (TetVert* v : mesh.vertices)
        carved.push_back(mesh.vertexMask[v]);
    // Both kept and carved vertices must exist, or the later comparison would prove nothing.
    ASSERT_NE(std::count(carved.begin(), carved.end(), 0), 0);
    ASSERT_NE(std::count(carved.begin(), carved.end(), 1), 0);

    // A steeper plane across it cuts y < −1/2 at offset 1: the turn puts the plane there and clips.
    mesh.cutNormal = QuonMath::Vector3(0, 2, 0);
    // Layer flags are cleared so the turn's re-marking can be seen.
    scene->painter->layerDirty = {false, false, false, false};
    scene->rotateY(30.0f);
    // After the turn, the offset and slider both read 1.0 and layers 0 and 1 are marked dirty.
    EXPECT_EQ(mesh.cutOffset, 1.0);
    EXPECT_EQ(mesh.cutSliderOffset, 1.0);
    EXPECT_TRUE(scene->painter->layerDirty[0]);
    EXPECT_TRUE(scene->painter->layerDirty[1]);
    // The mask keeps the earlier carving and loses what the new cut takes away.
    int i = 0, lost = 0;
    for (TetVert* v : mesh.vertices) {
        // A vertex stays only if the earlier carving kept it and 2y + 1 ≥ 0.
        const int kept = carved[i++] && 2.0 * v->position.y + 1.0 >= 0.0;
        lost += carved[i - 1] && !kept;
        EXPECT_EQ(mesh.vertexMask[v], kept) << v->index;
        EXPECT_EQ(v->visible, kept) << v->index;
    }
    // The new cut must take away at least one vertex the first one kept.
    EXPECT_GT(lost, 0);

    // Without carving a turn leaves the plane where the slider put it.
    mesh.setVertexMaskEnabled(false);
    mesh.cutNormal = QuonMath::Vector3(1, 0, 0);
    scene->setCutPlaneOffset(0.25);
    scene->rotateY(30.0f);
    EXPECT_EQ(mesh.cutOffset, 0.25);
}
