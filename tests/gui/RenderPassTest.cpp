/*
 * Renders the running program's scene into its canvas and reads colour and depth back from the
 * back buffer, so each test can count or compare what a render pass put on screen. Frame holds one
 * such read-back and renderFrame produces it; the RenderPass fixture starts the program, takes its
 * Scene and makes the scene's GL context current before each test. Tests flip switches on the
 * painter, the field and the tet mesh, mark cached layers stale through layerDirty or
 * markAllLayersDirty, and compare frames. White (255, 255, 255) is read as background and depth
 * 1.0 as far. A derived fixture starts the program without the peeler's blend shader to check the
 * unpeeled fallback.
 */
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "gui/FieldLevels.h"
#include "gui/ProgramHarness.h"

#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PeelSceneCallback.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/ConsolePane.h"

#include <GL/glew.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One frame of the scene in the canvas's back buffer, read back before any swap.
struct Frame {
    int width = 0;
    // Width and height in pixels, copied from the scene's window size at render time.
    int height = 0;
    // Four bytes per pixel in the row order glReadPixels returns, which starts at the window's
    // bottom-left corner.
    std::vector<unsigned char> rgba;
    // One depth value per pixel, where 1.0 is the far plane that the clear leaves wherever nothing
    // is drawn.
    std::vector<float> depth;

    // Width and height are not compared; only byte-identical colour and bit-identical depth count
    // as equal, so any change in what was drawn makes two frames differ.
    bool operator==(const Frame& other) const { return rgba == other.rgba && depth == other.depth; }
    // Counts pixels whose red, green and blue all match exactly, ignoring alpha; pixelsOf(255,
    // 255, 255) counts the background.
    size_t pixelsOf(unsigned char r, unsigned char g, unsigned char b) const
    {
        size_t n = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            n += rgba[i] == r && rgba[i + 1] == g && rgba[i + 2] == b;
        return n;
    }
};

Frame renderFrame(Scene& scene)
{
    scene.render();
    // Waits for every queued command, so the read-back sees the finished frame.
    glFinish();
    Frame frame;
    frame.width = scene.windowWidth;
    frame.height = scene.windowHeight;
    // Multiplies in size_t so a large window cannot overflow int before the buffers are sized.
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    frame.rgba.resize(pixels * 4);
    frame.depth.resize(pixels);
    // The frame is read from the back buffer because no swap has happened yet.
    glReadBuffer(GL_BACK);
    // Rows are packed with no padding, matching the buffer sizes reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    glReadPixels(0, 0, frame.width, frame.height, GL_DEPTH_COMPONENT, GL_FLOAT, frame.depth.data());
    return frame;
}

} // namespace

class RenderPass : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The base fixture may skip the test, and then there is no program to start.
        if (IsSkipped())
            return;
        // Runs before startProgram so a derived fixture can change the files the program reads
        // when it starts.
        prepareFolder();
        ASSERT_TRUE(startProgram());
        scene = frame->canvas->scene.get();
        // Every GL call made by the tests below needs the scene's context to be current.
        ASSERT_TRUE(scene->makeCurrent());
        ASSERT_TRUE(scene->painter);
    }

    // Changes the program's working folder before it starts.
    virtual void prepareFolder() {}

    // Not owned here; the canvas owns the scene.
    Scene* scene = nullptr;
};

TEST_F(RenderPass, EverySwitchOffGivesTheBackgroundAtFarDepth)
{
    // With the new degenerate curves off, nothing is drawn, under both the SSAO and the plain
    // path.
    scene->field->showNewDegenerateCurves = false;
    for (const bool ssao : {true, false}) {
        scene->painter->ssaoEnabled = ssao;
        const Frame frame = renderFrame(*scene);
        EXPECT_EQ(frame.pixelsOf(255, 255, 255), frame.depth.size()) << "SSAO " << ssao;
        // Cast because std::count returns a signed difference type.
        EXPECT_EQ(std::count(frame.depth.begin(), frame.depth.end(), 1.0f), static_cast<long>(frame.depth.size()));
    }
}

TEST_F(RenderPass, TetrahedraComeFromTheirLayerUntilItIsMarkedStale)
{
    scene->tetMesh->showTets = true;
    scene->tetMesh->updateVisibility();
    // Marking every layer stale makes this first frame draw the tetrahedra into layer 0.
    scene->painter->markAllLayersDirty();
    const Frame drawn = renderFrame(*scene);
    EXPECT_FALSE(scene->painter->layerDirty[0]);
    // The mesh covers the middle of the view; the corners stay background.
    EXPECT_LT(drawn.pixelsOf(255, 255, 255), drawn.depth.size() * 9 / 10);
    // Index 0 is the bottom-left pixel, a corner of the view.
    const size_t corner = 0;
    EXPECT_EQ(drawn.depth[corner], 1.0f);

    // A changed drawing reaches the window only once its layer is stale.
    scene->painter->showWireframe = !scene->painter->showWireframe;
    // Wireframe was toggled but layer 0 was not marked stale, so the cached layer is reused and
    // the frame is identical.
    EXPECT_EQ(renderFrame(*scene), drawn);
    scene->painter->layerDirty[0] = true;
    EXPECT_FALSE(renderFrame(*scene) == drawn);
}

TEST_F(RenderPass, WithoutPeelingTheWindowReceivesTheFrameExactly)
{
    scene->tetMesh->showTets = true;
    scene->tetMesh->updateVisibility();
    scene->painter->markAllLayersDirty();
    const Frame window = renderFrame(*scene);
    // The frame textures match the window in size, so they can be compared with it pixel by pixel.
    ASSERT_EQ(scene->frameDepthTex().width(), window.width);
    std::vector<float> frameDepth(window.depth.size());
    std::vector<unsigned char> frameColor(window.rgba.size());
    glBindTexture(GL_TEXTURE_2D, scene->frameDepthTex().getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, frameDepth.data());
    glBindTexture(GL_TEXTURE_2D, scene->frameColorTex().getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, frameColor.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(window.rgba, frameColor);
    // The window's depth buffer holds 24 bits.
    float largest = 0;
    for (size_t i = 0; i < frameDepth.size(); ++i)
        largest = std::max(largest, std::abs(frameDepth[i] - window.depth[i]));
    // The bound 1/2^23 lets the window's depth differ by up to two steps of a 24-bit value (each
    // step is 2^-24).
    EXPECT_LE(largest, 1.0f / (1 << 23));
    // No translucent switch is on, so the depth peeler ran no passes.
    EXPECT_EQ(scene->painter->depthPeeler().passCount(), 0);
}

TEST_F(RenderPass, EachTranslucentSwitchFinishesTheFrameByDepthPeelingAndShowsItsGeometry)
{
    TensorField3D& field = *scene->field;
    // A selected face is needed for the transparent-face case to draw anything.
    field.selectedTetFace = 1;
    const Frame plain = renderFrame(*scene);
    EXPECT_EQ(scene->painter->depthPeeler().passCount(), 0);
    struct Case {
        const char* name;
        // Points at the switch itself, so each case can turn its geometry on and then off again.
        bool* on;
    };
    const Case cases[] = {{"intersection tetrahedron", &scene->painter->showIntersectionTetTrans},
                          {"cut-plane marker", &field.showTransPlane},
                          {"selected tetrahedron face", &field.showTetFaceTransparent}};
    for (const Case& c : cases) {
        *c.on = true;
        const Frame peeled = renderFrame(*scene);
        *c.on = false;
        EXPECT_GT(scene->painter->depthPeeler().passCount(), 0) << c.name;
        // After a peeled frame, the peel callback's global painter is this scene's painter, and
        // all three peel sources point at this scene's field.
        EXPECT_EQ(gPeelPainter, scene->painter.get());
        const TensorField3D* f = scene->field.get();
        EXPECT_EQ(scene->painter->peelTet, f);
        EXPECT_EQ(scene->painter->peelSurfaces, f);
        EXPECT_EQ(scene->painter->peelSwitches, f);
        // The translucent geometry shows over the background.
        EXPECT_LT(peeled.pixelsOf(255, 255, 255), plain.pixelsOf(255, 255, 255)) << c.name;
    }
}

TEST_F(RenderPass, TheMagnitudeSurfaceIsCutWhenShownAndDrawnInTheTetModesOnly)
{
    TensorField3D& field = *scene->field;
    // Held by reference, so its size shows the cut made by the most recent frame.
    const std::vector<IsoTriangle>& triangles = field.isoSurfaces().normIsoSurface.triangles;
    setMagnitudeLevelAtMedian(field);
    const Frame plain = renderFrame(*scene);
    // Hidden, it is not cut.
    EXPECT_TRUE(triangles.empty());
    field.showMagnitudeSurface = true;
    const Frame surface = renderFrame(*scene);
    // The surface is cut only once it is shown and a frame is rendered.
    ASSERT_GT(triangles.size(), 0u);
    EXPECT_LT(surface.pixelsOf(255, 255, 255), plain.pixelsOf(255, 255, 255) - 1000);
    // A new level is drawn at the next frame, and the old one again after that.
    const size_t atMedian = triangles.size();
    const double median = field.normIsoLevel;
    // A quarter of the median gives a different cut, so the next frame differs.
    field.normIsoLevel = median / 4.0;
    EXPECT_FALSE(renderFrame(*scene) == surface);
    EXPECT_NE(triangles.size(), atMedian);
    field.normIsoLevel = median;
    // Returning to the median reproduces the first surface frame exactly.
    EXPECT_EQ(renderFrame(*scene), surface);
    scene->viewMode = 0;
    const Frame shaded = renderFrame(*scene);
    field.showMagnitudeSurface = false;
    // In view mode 0, hiding the surface leaves the frame unchanged, so that mode does not draw
    // it.
    EXPECT_EQ(renderFrame(*scene), shaded);
}

namespace {

// Pixels that are background in frame a but drawn in frame b.
size_t drawnOnlyIn(const Frame& b, const Frame& a)
{
    // Counts pixels that are white in a but not in b; drawnOnlyIn(oldOnly, newOnly) counts the old
    // curves' pixels where the new-only frame shows background.
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        const bool backgroundInA = a.rgba[i] == 255 && a.rgba[i + 1] == 255 && a.rgba[i + 2] == 255;
        const bool backgroundInB = b.rgba[i] == 255 && b.rgba[i + 1] == 255 && b.rgba[i + 2] == 255;
        n += backgroundInA && !backgroundInB;
    }
    return n;
}

} // namespace

TEST_F(RenderPass, OldAndNewCurvesBothStayAfterACameraChangeAndLaterRepaints)
{
    TensorField3D& field = *scene->field;
    // The new curves must be traced before they can be shown; the assertion below checks that at
    // least one curve exists.
    traceDegenerateCurves(field.degenerateCurves(), field, field, field);
    ASSERT_GT(field.degenerateCurves().degenCurveTracer->curves.size(), 0u);
    scene->rotateY(30.0f);
    auto curvesFrame = [&](bool oldCurves, bool newCurves) {
        field.degenerateCurves().showOldDegenerateCurves = oldCurves;
        field.showNewDegenerateCurves = newCurves;
        // Layer 3 holds the curves and is marked stale so each switch setting is drawn anew rather
        // than taken from the cache.
        scene->painter->layerDirty[3] = true;
        return renderFrame(*scene);
    };
    const Frame oldOnly = curvesFrame(true, false);
    const Frame newOnly = curvesFrame(false, true);
    const Frame both = curvesFrame(true, true);
    // Both sets, each where it is drawn alone (their tubes may cover each other only).
    EXPECT_GT(drawnOnlyIn(oldOnly, newOnly), 100u);
    EXPECT_GT(drawnOnlyIn(newOnly, oldOnly), 500u);
    // With both sets shown, fewer than a twentieth of the old-only pixels fall back to background.
    EXPECT_LT(drawnOnlyIn(oldOnly, both), drawnOnlyIn(oldOnly, newOnly) / 20);
    EXPECT_LT(drawnOnlyIn(newOnly, both), drawnOnlyIn(newOnly, oldOnly) / 20);

    // A camera change marks every layer stale; the curves are drawn again, and then kept.
    scene->setModelView(true);
    // The camera change has marked the curve layer stale.
    EXPECT_TRUE(scene->painter->layerDirty[3]);
    const Frame again = renderFrame(*scene);
    EXPECT_EQ(again, both);
    // A second frame with no change reuses the cache and still matches.
    EXPECT_EQ(renderFrame(*scene), both);
}

TEST_F(RenderPass, StreamtubesModeDrawsOnlyTheCurveSteps)
{
    TensorField3D& field = *scene->field;
    traceDegenerateCurves(field.degenerateCurves(), field, field, field);
    field.degenerateCurves().showOldDegenerateCurves = true;
    // View mode 4 is the streamtubes mode.
    scene->viewMode = 4;
    scene->painter->markAllLayersDirty();
    const Frame curves = renderFrame(*scene);
    // Something was drawn, so the frame is not all background.
    EXPECT_LT(curves.pixelsOf(255, 255, 255), curves.depth.size());

    // Tetrahedra and glyphs belong to the other modes.
    scene->tetMesh->showTets = true;
    scene->tetMesh->updateVisibility();
    field.showTensorGlyphs = true;
    scene->painter->markAllLayersDirty();
    // Tetrahedra and glyphs are switched on, yet mode 4 leaves the frame unchanged.
    EXPECT_EQ(renderFrame(*scene), curves);
    scene->viewMode = 2;
    scene->painter->markAllLayersDirty();
    // In mode 2 the same switches change the frame.
    EXPECT_FALSE(renderFrame(*scene) == curves);
}

namespace {

std::vector<float> depthTexels(const OGLTexture& texture)
{
    // Reads level 0, sized from the texture's own width and height.
    std::vector<float> depth(static_cast<size_t>(texture.width()) * texture.height());
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return depth;
}

std::vector<unsigned char> colorTexels(const OGLTexture& texture)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(texture.width()) * texture.height() * 4);
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return rgba;
}

} // namespace

// The curve layer reaches the target the view draws into (the SSAO scene, or the frame without
// SSAO) at every pixel it holds: nothing there lies behind it, and where its depth shows its
// colour shows. With SSAO the frame takes the scene's depth exactly. Checked when the layer is
// drawn, when it is cached, and after a camera change moves the curves.
TEST_F(RenderPass, ACachedLayerReachesItsTargetAtEveryPixelItHolds)
{
    // The test needs some curves shown by default, or layer 3 would hold nothing to check.
    ASSERT_TRUE(scene->field->degenerateCurves().showOldDegenerateCurves || scene->field->showNewDegenerateCurves);
    for (const bool ssao : {true, false}) {
        scene->painter->ssaoEnabled = ssao;
        scene->painter->markAllLayersDirty();
        for (const char* step : {"drawn", "cached", "turned"}) {
            if (std::string(step) == "turned") {
                scene->rotateY(40.0f);
                // Rotating alone does not redraw the cached curve layer, so it is marked stale
                // here.
                scene->painter->layerDirty[3] = true;
            }
            renderFrame(*scene);
            // With SSAO the curve layer is composited into the painter's scene target; without it,
            // into the frame.
            RenderTarget& target = ssao ? scene->painter->sceneFbo : scene->frameFbo;
            const std::vector<float> layerDepth = depthTexels(scene->painter->layerDepthTex(3));
            const std::vector<unsigned char> layerColor = colorTexels(scene->painter->layerColorTex(3));
            const std::vector<float> depth = depthTexels(target.depthTexture());
            const std::vector<unsigned char> color = colorTexels(target.colorTexture());
            ASSERT_EQ(depth.size(), layerDepth.size());
            size_t held = 0, behind = 0, otherColor = 0;
            for (size_t i = 0; i < depth.size(); ++i) {
                // A layer depth of 1.0 means the layer drew nothing at that pixel.
                if (layerDepth[i] >= 1.0f)
                    continue;
                ++held;
                // A greater depth in the target means something farther replaced the layer's
                // fragment.
                behind += depth[i] > layerDepth[i];
                // Where the depths are equal, the layer's fragment is the one shown, so its colour
                // must match too.
                if (depth[i] == layerDepth[i])
                    otherColor += !std::equal(&color[4 * i], &color[4 * i + 4], &layerColor[4 * i]);
            }
            const std::string where = std::string(ssao ? "SSAO, " : "") + step;
            EXPECT_GT(held, 1000u) << where;
            EXPECT_EQ(behind, 0u) << where;
            EXPECT_EQ(otherColor, 0u) << where;
            if (ssao) {
                // With SSAO the frame's depth must equal the scene target's depth exactly.
                EXPECT_EQ(depthTexels(scene->frameDepthTex()), depth) << where;
            }
        }
    }
}

// The program started on a shader folder without the peeler's blend fragment shader.
class RenderPassWithoutABlendShader : public RenderPass {
protected:
    void prepareFolder() override
    {
        // The shader folder as links to the real files, less that one.
        const std::filesystem::path shaders = folder.path("shaders");
        // In the prepared folder, shaders is a link; read_symlink finds the folder it points to.
        const std::filesystem::path real = std::filesystem::read_symlink(shaders);
        std::filesystem::remove(shaders);
        std::filesystem::create_directory(shaders);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
            // Mirrors each entry's path relative to the real folder; the iterator visits a folder
            // before its contents, so each folder exists before links are made in it.
            const std::filesystem::path copy = shaders / std::filesystem::relative(entry.path(), real);
            if (entry.is_directory())
                std::filesystem::create_directory(copy);
            else if (entry.path().filename() != "dual_peeling_blend_fragment.glsl")
                std::filesystem::create_symlink(entry.path(), copy);
        }
    }
};

TEST_F(RenderPassWithoutABlendShader, TheMissingFileIsNamedAndTranslucentGeometryIsDrawnUnpeeled)
{
    // The peeler is made at its first use, and names the file then.
    const wxString missing = "Could not read shader \"../shaders/DualDepthPeeling/dual_peeling_blend_fragment.glsl\"";
    // Before its first use the peeler has not been made, so the message is not yet in the console.
    EXPECT_EQ(consoleTextCtrl->GetValue().Find(missing), wxNOT_FOUND);
    // Calling depthPeeler() makes the peeler, which fails to load the missing shader.
    ASSERT_FALSE(scene->painter->depthPeeler().isUsable());
    // Processing pending events lets the message reach the console.
    pump();
    EXPECT_NE(consoleTextCtrl->GetValue().Find(missing), wxNOT_FOUND);
    TensorField3D& field = *scene->field;
    field.selectedTetFace = 1;
    const Frame plain = renderFrame(*scene);
    struct Case {
        const char* name;
        bool* on;
        const char* screenshot;
    };
    const Case cases[] = {
        {"intersection tetrahedron", &scene->painter->showIntersectionTetTrans, "unpeeled-tetrahedron.png"},
        {"cut-plane marker", &field.showTransPlane, nullptr},
        {"selected tetrahedron face", &field.showTetFaceTransparent, nullptr}};
    for (const Case& c : cases) {
        *c.on = true;
        const Frame drawn = renderFrame(*scene);
        // Only the tetrahedron case saves a screenshot of the canvas.
        if (c.screenshot)
            canvasImage().save(c.screenshot);
        *c.on = false;
        // Without a usable peeler, no peeling passes run, yet the geometry is still drawn.
        EXPECT_EQ(scene->painter->depthPeeler().passCount(), 0) << c.name;
        EXPECT_LT(drawn.pixelsOf(255, 255, 255), plain.pixelsOf(255, 255, 255)) << c.name;
        // Over the background it is translucent: no drawn pixel is darker than the background
        // lets through two layers (each geometry is convex) at the view's opacity.
        const double through = 1 - scene->transparencyAlpha;
        // For example, an opacity of 0.5 lets through 0.5 per layer, so 255·0.25 = 63.75,
        // truncated to 63, minus 1 gives 62; a background pixel counts as too dark if any of its
        // channels is below 62.
        const int lightest = static_cast<int>(255 * through * through) - 1;
        size_t tooDark = 0;
        for (size_t i = 0; i < drawn.rgba.size(); i += 4) {
            const bool background = plain.rgba[i] == 255 && plain.rgba[i + 1] == 255 && plain.rgba[i + 2] == 255;
            if (background && std::min({drawn.rgba[i], drawn.rgba[i + 1], drawn.rgba[i + 2]}) < lightest)
                ++tooDark;
        }
        EXPECT_EQ(tooDark, 0u) << c.name;
    }
}
