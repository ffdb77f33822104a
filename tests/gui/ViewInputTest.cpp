// The mouse and keys of the three kinds of view (main, Veronese, a basis-tensor glyph view) go
// through one handling: the same drag, wheel notch or key moves each view's camera alike, in both
// mouse schemes, and the modifier keys reach each view's scene.
#include "gui/CanvasInput.h"
#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "OpenGL/wxVessaGLGlyphWindow.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <array>
#include <vector>

namespace {

constexpr int showVeronesePane = 2002;
constexpr int glyphViewSize = 100;
// The pan per pixel as every view takes it: a single-precision 0.005 times the zoom.
constexpr double panPerPixel = 0.005f;

// One view: its canvas, its scene's camera and the rotation its turns change.
struct ViewUnderTest {
    const char* name;
    wxWindow* canvas;
    ViewCamera* camera;
    float* rotation;
};

std::vector<float> turnedRotation(const ViewUnderTest& view)
{
    return std::vector<float>(view.rotation, view.rotation + 16);
}

} // namespace

class ViewInput : public ProgramTest {
protected:
    void TearDown() override
    {
        programUiMode = 0;
        if (glyphFrame)
            glyphFrame->Destroy();
        ProgramTest::TearDown();
    }

    // The program with its Veronese pane shown and the TX glyph view in a frame of its own, each
    // having drawn its first frame (which places its camera).
    void startViews()
    {
        ASSERT_TRUE(startProgram());
        // Quick idle redraws of the views that follow the main one.
        frame->canvas->scene->field->showNewDegenerateCurves = false;
        command(showVeronesePane);
        glyphFrame = new wxFrame(nullptr, wxID_ANY, "glyph view");
        glyph = new wxVessaGLGlyphWindow(glyphFrame, frame->canvas->scene.get(), wxSize(glyphViewSize, glyphViewSize),
                                         wxDefaultPosition, 1);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(glyph, 0, wxALL, 0);
        glyphFrame->SetSizerAndFit(row);
        glyphFrame->Show();
        ASSERT_TRUE(pumpUntil([this] {
            return frame->veroneseCanvas->framesShown() > 0 && glyph->IsShownOnScreen() && glyph->scene->glInitialized;
        }));
        Scene& main = *frame->canvas->scene;
        VeroneseManifoldScene& veronese = *frame->veroneseCanvas->scene;
        views = {ViewUnderTest{"main", frame->canvas, &main, main.rotation},
                 ViewUnderTest{"Veronese", frame->veroneseCanvas, &veronese, veronese.rotation},
                 ViewUnderTest{"glyph", glyph, glyph->scene.get(), glyph->scene->viewRotation[1].data()}};
    }

    wxFrame* glyphFrame = nullptr;
    wxVessaGLGlyphWindow* glyph = nullptr;
    std::array<ViewUnderTest, 3> views{};
};

TEST_F(ViewInput, EveryViewPansAndZoomsByTheSameStepsInBothSchemes)
{
    startViews();
    for (const int scheme : {0, 1}) {
        programUiMode = scheme;
        for (const ViewUnderTest& view : views) {
            ViewCamera& camera = *view.camera;
            const QuonMath::Vector3 start = camera.translation;
            const double zoom = camera.zoom;
            // A middle drag of (10, −6) pixels: right and up on the screen.
            mouse(view.canvas, wxEVT_MIDDLE_DOWN, 40, 40);
            mouse(view.canvas, wxEVT_MOTION, 50, 34, Held::middle);
            mouse(view.canvas, wxEVT_MIDDLE_UP, 50, 34);
            EXPECT_FALSE(view.canvas->HasCapture()) << view.name << scheme;
            EXPECT_NEAR(camera.translation.x - start.x, 10 * panPerPixel * zoom, 1e-12) << view.name << scheme;
            EXPECT_NEAR(camera.translation.y - start.y, 6 * panPerPixel * zoom, 1e-12) << view.name << scheme;
            // The right arrow moves the scene left by 20 pixels.
            const double panned = camera.translation.x;
            key(view.canvas, WXK_RIGHT);
            EXPECT_NEAR(camera.translation.x - panned, -20 * panPerPixel * zoom, 1e-12) << view.name << scheme;
            // One wheel notch forward.
            wheel(view.canvas, 40, 40, 120);
            EXPECT_NEAR(camera.zoom, zoom * 0.975, 1e-12) << view.name << scheme;
        }
    }
}

TEST_F(ViewInput, WASDTurnEachViewAsADragFromItsCentreWithTheModifiersInItsScene)
{
    startViews();
    // Shift held turns the glyph view instead of its basis tensor; the other views ignore it.
    const QuonMath::LinearCoefficients coefficients = frame->canvas->scene->field->linCoeffs;
    for (const ViewUnderTest& view : views) {
        ViewCamera& camera = *view.camera;
        key(view.canvas, WXK_SHIFT);
        EXPECT_TRUE(camera.shiftDown) << view.name;
        const int cx = camera.windowWidth / 2, cy = camera.windowHeight / 2;
        const std::vector<float> start = turnedRotation(view);
        mouse(view.canvas, wxEVT_LEFT_DOWN, cx, cy);
        mouse(view.canvas, wxEVT_MOTION, cx, cy - 20, Held::left);
        mouse(view.canvas, wxEVT_LEFT_UP, cx, cy - 20);
        const std::vector<float> dragged = turnedRotation(view);
        ASSERT_NE(dragged, start) << view.name;

        std::copy(start.begin(), start.end(), view.rotation);
        key(view.canvas, 'W');
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(view.rotation[i], dragged[i], 1e-6) << view.name << " " << i;
        key(view.canvas, WXK_SHIFT, wxEVT_KEY_UP);
        EXPECT_FALSE(camera.shiftDown) << view.name;
        for (const int modifier : {WXK_CONTROL, WXK_ALT}) {
            key(view.canvas, modifier);
            EXPECT_TRUE(modifier == WXK_CONTROL ? camera.controlDown : camera.altDown) << view.name;
            key(view.canvas, modifier, wxEVT_KEY_UP);
            EXPECT_FALSE(camera.controlDown || camera.altDown) << view.name;
        }
    }
    EXPECT_EQ(frame->canvas->scene->field->linCoeffs, coefficients);
}

TEST_F(ViewInput, TheAlternativeSchemeTurnsNoViewWithTheMouse)
{
    startViews();
    programUiMode = 1;
    const QuonMath::LinearCoefficients coefficients = frame->canvas->scene->field->linCoeffs;
    for (const ViewUnderTest& view : views) {
        const std::vector<float> start = turnedRotation(view);
        mouse(view.canvas, wxEVT_LEFT_DOWN, 30, 30);
        mouse(view.canvas, wxEVT_MOTION, 70, 50, Held::left);
        mouse(view.canvas, wxEVT_LEFT_UP, 70, 50);
        EXPECT_FALSE(view.canvas->HasCapture()) << view.name;
        EXPECT_EQ(turnedRotation(view), start) << view.name;
    }
    // Nor the glyph view's basis tensor.
    EXPECT_EQ(frame->canvas->scene->field->linCoeffs, coefficients);
}
