// "Trace Streamtubes" pressed again and again while the main view repaints the lines of the run
// before, on the real frame. scripts/test runs this program under AddressSanitizer: a line the
// next run deletes while the view draws it is a use after free there.

#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/HyperstreamlineTracer.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxVisPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/combobox.h>

using Streamtubes = ProgramTest;

TEST_F(Streamtubes, TracingAgainWhileTheViewRepaintsTheLastRunsTubes)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    HyperstreamlineTracer& tracer = *scene.field->streamTracer;
    choose(frame->visPanel->viewModeBox, "Streamtubes");
    wxWindow* trace = wxWindow::FindWindowById(1181, frame->tensPanel);
    ASSERT_TRUE(trace);
    // Every repaint asked for is shown; those asked for while a run goes on draw the lines it
    // may delete.
    int repaints = 0, frames = 0, whileTracing = 0;
    const auto repaint = [&] {
        const int shown = frame->canvas->framesShown();
        whileTracing += tracer.busy;
        ++repaints;
        scene.redraw();
        frames += pumpUntil([&] { return frame->canvas->framesShown() > shown; });
    };
    ConsoleCapture console;
    // Lines four times as far apart as by default: a run takes a second, not a minute.
    tracer.separation = 0.2;
    for (int run = 0; run < 4; ++run) {
        // The press starts the next run, which deletes the lines the view has just drawn; a
        // second press while it goes on is refused. The view repaints all along. Holding the
        // lines read here keeps the run from deleting them until the view has repainted once
        // with the run under way, however fast the run is (readers go before a waiting writer).
        {
            const PublishedLines held(tracer);
            click(trace);
            click(trace);
            repaint();
        }
        ASSERT_TRUE(pumpUntil(
            [&] {
                repaint();
                return !tracer.busy;
            },
            300))
            << run;
    }
    EXPECT_EQ(console.lines(),
              std::vector<std::string>(4, "Identical thread running for this object. Retry when finished."));
    EXPECT_EQ(frames, repaints);
    // At least the repaint of each run made while its lines were held.
    EXPECT_GE(whileTracing, 4);
    repaint();
    const CanvasImage tubes = canvasImage();
    tubes.save("streamtubes.png");
    // Grey tubes (the curves are green and orange) over a good part of the view.
    long grey = 0;
    for (uint32_t p : tubes.pixels) {
        const int r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        grey += r == g && g == b && r > 0 && r < 200;
    }
    EXPECT_GT(grey, static_cast<long>(tubes.pixels.size()) / 10);
}
