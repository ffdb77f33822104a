// The mode surfaces in the main view on the real frame: the shaded surface of "Show MS ALL (Para)",
// the translucent one through the depth peeling, the curvature convolution's lazy build, and the
// wire frame's state.

#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/SurfaceProgramGL.h"

#include <GL/glew.h>

#include <functional>
#include <set>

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
    }

    CanvasImage shown()
    {
        const int before = frame->canvas->framesShown();
        scene->redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > before; }));
        return canvasImage();
    }

    // The opaque frame the pass drew before peeling or copying.
    std::vector<unsigned char> opaqueFrame() const
    {
        std::vector<unsigned char> rgba(static_cast<size_t>(scene->frameColorTex->width()) *
                                        scene->frameColorTex->height() * 4);
        glBindTexture(GL_TEXTURE_2D, scene->frameColorTex->getId());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgba;
    }

    Scene* scene = nullptr;
    TensorField3D* field = nullptr;
};

constexpr uint32_t background = 0xffffffu;

} // namespace

TEST_F(ModeSurfaceView, ShowModeSurfaceAllDrawsTheShadedSurfaceInsideTheMesh)
{
    const CanvasImage plain = shown();
    ASSERT_EQ(plain.countOtherThan(background), 0);
    ASSERT_EQ(field->mode_surface_tracer, nullptr);

    field->showModeSurface = true;
    const CanvasImage surface = shown();
    // Built on demand with the view's context, so it has its program.
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_NE(field->mode_surface_tracer->gl, nullptr);
    EXPECT_NE(field->mode_surface_tracer->gl->program, 0u);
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
        EXPECT_GT(scene->painter->depthPeeler->passCount(), 0) << c.name;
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
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"wire frame", [&] { painter.drawModeSurfaceWireframe(field); }},
        {"shaded", [&] { painter.drawModeSurfaceShaded(field, false); }},
        {"shaded in the ball", [&] { painter.drawModeSurfaceShaded(field, true); }},
        {"translucent", [&] { painter.drawModeSurface(field, true, true, false, false); }},
        {"through the program", [&] { painter.drawModeSurface(field, false, true, false, true); }},
        {"Veronese", [&] { painter.drawModeSurfaceColored(field); }},
        {"peel", [&] { painter.drawModeSurfacePeel(field, true, 0); }},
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
