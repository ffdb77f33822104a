// The "Neutral Surface Vis Options" pane on the real frame: its switches build and draw the
// neutral surfaces, the quads' shared switch, the icosphere switch, the face spin and the sphere
// text.

#include "Fields/NeutralSurfaceState.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "gui/PanelSupport.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxVisPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {


} // namespace

class NeutralPane : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }
    wxCheckBox* box(int id) { return frame->neutralVisPanel->checkBoxes.at(id); }

    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }
    // Pixels of one colour family: red well above green and blue.
    static long reddish(const CanvasImage& image)
    {
        return std::count_if(image.pixels.begin(), image.pixels.end(), [](uint32_t c) {
            const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
            return r > 150 && g < 80 && b < 80;
        });
    }
};

// Each display draws its result; the surfaces differ from the bare view inside the mesh.
TEST_F(NeutralPane, SwitchesBuildAndDrawTheNeutralSurfaces)
{
    ASSERT_TRUE(startProgram());
    command(2006);
    ASSERT_TRUE(frame->auiManager->GetPane("neutralVisPanel").IsShown());
    // The default curves off, so the bare view is the background.
    field().showNewDegenerateCurves = false;
    markAllLayers(scene());
    const CanvasImage bare = nextFrame();

    click(box(3000), true);
    ASSERT_NE(field().neutralSurface().neutralTracer, nullptr);
    const CanvasImage clipped = nextFrame();
    clipped.save("neutral-surface.png");
    EXPECT_GT(clipped.differingPixels(bare), 2000);
    EXPECT_NE(clipped.at(clipped.width / 2, clipped.height / 2), background);
    click(box(3000), false);
    EXPECT_EQ(field().neutralSurface().neutralTracer, nullptr);

    click(box(3003), true);
    const CanvasImage param = nextFrame();
    ASSERT_NE(field().neutralSurface().neutral_surface_param_tracer, nullptr);
    param.save("neutral-param-surface-view.png");
    EXPECT_GT(param.differingPixels(bare), 2000);
    click(box(3003), false);

    click(box(3006), true);
    const CanvasImage curves = nextFrame();
    curves.save("neutral-face-curves.png");
    const long allCurves = reddish(curves);
    EXPECT_GT(allCurves, 50);
    click(box(3006), false);
    // The spin stores the face and repaints nothing; the one-face display then shows that face's
    // curves alone.
    const auto spinTo = [this](int face) {
        wxSpinCtrl* spin = frame->neutralVisPanel->faceSpin;
        spin->SetValue(face);
        wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
        event.SetEventObject(spin);
        event.SetInt(face);
        spin->GetEventHandler()->ProcessEvent(event);
    };
    // After the frames still due (a switch's rebuild under the progress dialog held a paint).
    pump();
    const int shown = frame->canvas->framesShown();
    spinTo(1);
    EXPECT_EQ(field().selectedTetFace, 1);
    pump();
    EXPECT_EQ(frame->canvas->framesShown(), shown);
    click(box(3007), true);
    long faces = 0;
    for (int face = 1; face <= 4; ++face) {
        spinTo(face);
        const long oneFace = reddish(nextFrame());
        EXPECT_LT(oneFace, allCurves) << face;
        faces += oneFace > 0;
    }
    EXPECT_GE(faces, 2);
    click(box(3007), false);

    click(box(2415), true);
    EXPECT_FALSE(field().neutralSurface().neutralQuads.empty());
    const CanvasImage quads = nextFrame();
    quads.save("neutral-quads.png");
    EXPECT_GT(quads.differingPixels(bare), 2000);
}

// "Show all quads" and "Show neutral surface quads" share one switch; unticking the second clears
// it and the quads while the first stays ticked on screen. Unticking the icosphere switch clears
// the clipping-based surface and its box in the same event.
TEST_F(NeutralPane, SharedQuadSwitchAndTheIcosphereSwitch)
{
    ASSERT_TRUE(startProgram());
    command(2006);
    click(box(2416), true);
    EXPECT_TRUE(field().neutralSurface().showNeutralSurfaceQuads);
    const size_t all = field().neutralSurface().neutralQuads.size();
    EXPECT_GT(all, 0u);
    click(box(2415), false);
    EXPECT_FALSE(field().neutralSurface().showNeutralSurfaceQuads);
    EXPECT_TRUE(field().neutralSurface().neutralQuads.empty());
    EXPECT_TRUE(box(2416)->GetValue());

    click(box(3000), true);
    click(box(2418), true);
    ASSERT_NE(field().neutralSurface().neutralTracer, nullptr);
    EXPECT_EQ(field().neutralSurface().neutralIcosParameterization.size(),
              field().neutralSurface().neutralTracer->triangles.size());
    EXPECT_FALSE(field().neutralSurface().neutralIcosParameterization.empty());
    click(box(2418), false);
    EXPECT_FALSE(field().neutralSurface().showClippingNeutralSurface);
    EXPECT_FALSE(box(3000)->GetValue());
    EXPECT_EQ(field().neutralSurface().neutralTracer, nullptr);
    EXPECT_TRUE(field().neutralSurface().neutralIcosParameterization.empty());
}

// "Show icos parameterization" draws the icosphere's parameterisation on the sphere of directions in
// place of everything the frame held: the same picture with the clipping-based surface drawn before
// it or not, grey triangles with black outlines.
TEST_F(NeutralPane, TheIcosTubeSceneReplacesTheFrame)
{
    ASSERT_TRUE(startProgram());
    command(2006);
    field().showNewDegenerateCurves = false;
    click(box(3000), true);
    ASSERT_NE(field().neutralSurface().neutralTracer, nullptr);
    const CanvasImage surface = nextFrame();

    click(box(2418), true);
    ASSERT_NE(field().neutralSurface().neutralTracer, nullptr);
    ASSERT_FALSE(field().neutralSurface().neutralIcosParameterization.empty());
    markAllLayers(scene());
    const CanvasImage tubes = nextFrame();
    tubes.save("icos-tube-scene.png");
    EXPECT_GT(tubes.differingPixels(surface), 2000);
    long grey = 0, black = 0;
    for (uint32_t c : tubes.pixels) {
        const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
        grey += r == g && g == b && r > 60 && r < 250;
        black += r < 40 && g < 40 && b < 40;
    }
    EXPECT_GT(grey, 2000);
    EXPECT_GT(black, 500);

    // Without the surface underneath, not one pixel changes.
    field().neutralSurface().showClippingNeutralSurface = false;
    markAllLayers(scene());
    const CanvasImage alone = nextFrame();
    ASSERT_NE(field().neutralSurface().neutralTracer, nullptr);
    EXPECT_EQ(alone.differingPixels(tubes), 0);
}

// The sphere text is the text field's own, spaces kept; the check box with the same id is another
// control. The curvature convolution logs its line and builds the surface once.
TEST_F(NeutralPane, SphereTextAndTheCurvatureConvolution)
{
    ASSERT_TRUE(startProgram());
    wxTextCtrl* text = frame->neutralVisPanel->sphereText;
    EXPECT_EQ(frame->visPanel->getNeutralSphereText(), "4");
    text->ChangeValue(" 3 ");
    EXPECT_EQ(frame->visPanel->getNeutralSphereText(), " 3 ");
    EXPECT_EQ(field().panelText.neutralSphereLevel(), 3);
    text->ChangeValue("");
    EXPECT_EQ(frame->visPanel->getNeutralSphereText(), "");
    text->ChangeValue("4");
    EXPECT_NE(static_cast<wxWindow*>(box(3000)), static_cast<wxWindow*>(text));

    ConsoleCapture console;
    click(box(4046), true);
    const std::vector<std::string> lines = console.lines();
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "Show the neutral surface with LIC") != lines.end());
    nextFrame();
    const NeutralSurfaceParamTracer* built = field().neutralSurface().neutral_surface_param_tracer.get();
    ASSERT_NE(built, nullptr);
    ASSERT_NE(field().neutralSurface().neutralParamSurfaceMesh, nullptr);
    nextFrame();
    EXPECT_EQ(field().neutralSurface().neutral_surface_param_tracer.get(), built);
}

// The singularity displays draw the field's end-point lists as tubes in the curve layer: one tube
// per pair, spheres at the parameterised surface's points.
TEST_F(NeutralPane, SingularityDisplaysDrawTheirPairs)
{
    ASSERT_TRUE(startProgram());
    field().showNewDegenerateCurves = false;
    struct Case {
        bool param;
        size_t points;
        size_t tubes, spheres;
    };
    for (const Case& c : {Case{true, 2, 1, 2}, Case{true, 4, 2, 4}, Case{false, 4, 2, 0}, Case{false, 6, 3, 0}}) {
        std::vector<QuonMath::Vector3> points;
        for (size_t i = 0; i < c.points; ++i)
            points.emplace_back(0.1 * i, 0.2, -0.1 * i);
        field().neutralSurface().showParamSingularities = c.param;
        field().neutralSurface().showClippingSingularities = !c.param;
        (c.param ? field().neutralSurface().allParaSingVerts : field().neutralSurface().allClipSingVerts) = points;
        PainterRecord record;
        scene().painter->recorder = &record;
        scene().painter->layerDirty[3] = true;
        nextFrame();
        scene().painter->recorder = nullptr;
        EXPECT_EQ(record.tubes.size(), c.tubes) << c.param << " " << c.points;
        EXPECT_EQ(record.spheres.size(), c.spheres) << c.param << " " << c.points;
    }
}
