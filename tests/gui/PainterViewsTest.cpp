#include "gui/FieldLevels.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"
#include "support/VolumeFiles.h"

#include <cstdint>

namespace {

int red(uint32_t pixel)
{
    return (pixel >> 16) & 0xff;
}

int blue(uint32_t pixel)
{
    return pixel & 0xff;
}

constexpr int solidTextureCommand = 1143;
constexpr int magnitudeSurfaceBox = 1212;
constexpr int showTetsBox = 1098;

} // namespace

class PainterViews : public ProgramTest {
protected:
    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        frame->canvas->scene->redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }
};

TEST_F(PainterViews, SolidTexSynthShowsTheLoadedVolumeOnTheBoundaryFaces)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    choose(frame->visPanel->viewModeBox, "Shaded Tets");
    const CanvasImage shadedTets = nextFrame();
    // Without a texture the mode draws nothing of its own.
    choose(frame->visPanel->viewModeBox, "Solid Tex Synth");
    ASSERT_EQ(scene.viewMode, 3);
    EXPECT_EQ(nextFrame().differingPixels(shadedTets), 0);

    commandWithFile(solidTextureCommand,
                    folder.write("solid.vol", volumeFileBytes(VolHeader{}, volumeTexels2(sidedTexelColour))));
    ASSERT_EQ(fileDialogs.size(), 1u);
    const CanvasImage textured = nextFrame();
    textured.save("solid-texture.png");
    const uint32_t background = textured.at(0, 0);
    // Across the middle row of the mesh (the sphere |p| ≤ 1 seen along z, x to the right): where
    // x > 0.5 the boundary shows only x = 1 texels (no blue), where x < −0.5 only x = 0 texels;
    // the ambient-occlusion pass may leave a trace of its neighbours.
    const int row = textured.height / 2;
    int left = 0, right = textured.width - 1;
    while (left < right && textured.at(left, row) == background)
        ++left;
    while (right > left && textured.at(right, row) == background)
        --right;
    ASSERT_GT(right - left, textured.width / 4);
    const int quarter = (right - left) / 4;
    for (int x = right - quarter + 2; x < right - 2; ++x) {
        EXPECT_GT(red(textured.at(x, row)), 40) << x;
        EXPECT_LE(blue(textured.at(x, row)), 4) << x;
    }
    for (int x = left + 2; x < left + quarter - 2; ++x) {
        EXPECT_LE(red(textured.at(x, row)), 4) << x;
        EXPECT_GT(blue(textured.at(x, row)), 40) << x;
    }

    // The clean cut through the centre takes the near half away and shows the texture inside:
    // on the plane x = 0 the texels of both x sides mix (below the centre, clear of the curves).
    command(tetPaneCommand);
    click(frame->visPanel->checkBox(showTetsBox), true);
    slide(frame->tetPanel->cutSlider, 500000);
    click(frame->tetPanel->cleanCutBox, true);
    ASSERT_FALSE(scene.tetMesh->cutPolygons.empty());
    const CanvasImage cut = nextFrame();
    cut.save("solid-texture-cut.png");
    const int middle = (left + right) / 2;
    const int below = row - quarter * 3 / 2; // rows count from the bottom
    EXPECT_GT(red(cut.at(middle, below)), 40);
    EXPECT_GT(blue(cut.at(middle, below)), 40);
    EXPECT_GT(cut.differingPixels(textured), textured.width * textured.height / 10);
}

TEST_F(PainterViews, MagnitudeSurfaceAndTheTranslucentCutPlaneMarker)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    TensorField3D& field = *scene.field;
    setMagnitudeLevelAtMedian(field);
    const CanvasImage plain = nextFrame();

    click(frame->visPanel->checkBox(magnitudeSurfaceBox), true);
    EXPECT_TRUE(field.showMagnitudeSurface);
    const CanvasImage surface = nextFrame();
    ASSERT_GT(field.isoSurfaces().normIsoSurface.triangles.size(), 0u);
    surface.save("magnitude-surface.png");
    EXPECT_GT(surface.differingPixels(plain), plain.width * plain.height / 20);

    // The marker across the middle of the view, seen through in the depth-peeling pass.
    click(frame->visPanel->checkBox(magnitudeSurfaceBox), false);
    field.cutPlaneMarker.normal = QuonMath::Vector3(0, 0.5, 1);
    field.cutPlaneMarker.halfSize = 1.2;
    field.showTransPlane = true;
    const CanvasImage marker = nextFrame();
    marker.save("trans-plane.png");
    EXPECT_GT(scene.painter->depthPeeler().passCount(), 0);
    EXPECT_GT(marker.differingPixels(plain), plain.width * plain.height / 20);
}

TEST_F(PainterViews, TheTranslucentIntersectionTetrahedronOverTheTetrahedra)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    click(frame->visPanel->checkBox(showTetsBox), true);
    const CanvasImage tets = nextFrame();

    scene.painter->showIntersectionTetTrans = true;
    const CanvasImage peeled = nextFrame();
    peeled.save("tets-peeled.png");
    // Its front faces, its back faces and the tetrahedra behind them: two passes.
    EXPECT_EQ(scene.painter->depthPeeler().passCount(), 2);
    EXPECT_GT(peeled.differingPixels(tets), tets.width * tets.height / 10);
    // The peeling leaves no state behind that changes the next frame.
    scene.painter->showIntersectionTetTrans = false;
    EXPECT_EQ(nextFrame().differingPixels(tets), 0);
}
