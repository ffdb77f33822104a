// Long commands run their work on a worker thread under the one progress dialog: Cancel keeps
// the current mesh, field and view; work let run to its end is installed and shown.
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/WorkProgress.h"
#include "gui/wxTetPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/statusbr.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

constexpr int openSurfaceCommand = 1011;
constexpr int openTetMeshCommand = 1083;

} // namespace

class LongWork : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }

    // A frame drawn after everything pending, so two of them compare the model they show.
    CanvasImage settledFrame()
    {
        pump();
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }
};

TEST_F(LongWork, CancelKeepsTheMeshFieldAndView)
{
    const std::string demo = unpackDemoMeshes({"femur"});
    folder.write("src/one.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nt 1 2 3 4\n");
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    const struct {
        const char* what;
        const char* title;
        std::function<void()> run;
    } commands[] = {
        {"File > Open of a surface", "Opening femur.off",
         [&] { commandWithFile(openSurfaceCommand, demo + "femur.off"); }},
        {"File > Open of a tetrahedral mesh", "Opening one.tetobj",
         [&] { commandWithFile(openTetMeshCommand, folder.path("src/one.tetobj")); }},
        {"Tetrahedralize", "Tetrahedralize", [&] { click(frame->tetPanel->tetrahedralizeButton); }},
    };
    // Cancel at the first update, however far the worker has come.
    pressCancel = [](const ProgressUpdate&) { return true; };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const TetMesh* mesh = scene().tetMesh.get();
        const TensorField3D* field = scene().field.get();
        const QuonMath::LinearCoefficients coefficients = field->linCoeffs;
        const size_t tets = mesh->tets.size();
        const CanvasImage before = settledFrame();
        progressUpdates.clear();
        ConsoleCapture console;
        c.run();
        ASSERT_EQ(progressUpdates.size(), 1u);
        EXPECT_EQ(progressUpdates[0].title, c.title);
        EXPECT_EQ(progressUpdates[0].total, 0);
        EXPECT_EQ(scene().tetMesh.get(), mesh);
        EXPECT_EQ(scene().field.get(), field);
        EXPECT_EQ(field->mesh, mesh);
        EXPECT_EQ(field->linCoeffs, coefficients);
        EXPECT_EQ(mesh->tets.size(), tets);
        EXPECT_TRUE(console.contains("cancelled; the current mesh is kept")) << console.text();
        EXPECT_FALSE(console.contains("rror")) << console.text();
        const CanvasImage after = settledFrame();
        EXPECT_EQ(after.differingPixels(before), 0);
    }
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Opening one.tetobj cancelled; the current mesh is kept");
}

TEST_F(LongWork, AnOpenLetRunIsShownWithItsStagesReported)
{
    const std::string demo = unpackDemoMeshes({"femur"});
    ASSERT_TRUE(startProgram());
    const TetMesh* before = scene().tetMesh.get();
    commandWithFile(openSurfaceCommand, demo + "femur.off");
    ASSERT_NE(scene().tetMesh.get(), before);
    EXPECT_EQ(scene().field->mesh, scene().tetMesh.get());
    EXPECT_GT(scene().tetMesh->tets.size(), 1000u);
    ASSERT_FALSE(progressUpdates.empty());
    for (const ProgressUpdate& update : progressUpdates) {
        EXPECT_EQ(update.title, "Opening femur.off");
        EXPECT_TRUE(update.message.EndsWith("...")) << update.message;
    }
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString().rfind("Loaded femur.off: ", 0), 0u);
    const CanvasImage image = settledFrame();
    image.save("open-mesh-after-progress.png");
    EXPECT_GT(image.countOtherThan(background), static_cast<long>(image.pixels.size()) / 20);
}

// runInBackground itself: Cancel reaches the work through its status, the work's exception
// reaches the caller, and the toolkit's own dialog shows slow work without blocking a test.
TEST_F(LongWork, TheRunnerPassesCancelAndExceptionsAndShowsTheToolkitsDialog)
{
    ASSERT_TRUE(startProgram());
    pressCancel = [](const ProgressUpdate&) { return true; };
    bool sawStop = false;
    EXPECT_FALSE(runInBackground(frame, "Waiting", [&](QuonMath::WorkStatus& status) {
        status.enter("Waiting for Cancel");
        // Bounded, so a lost request fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!status.stopRequested() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawStop = status.stopRequested();
    }));
    EXPECT_TRUE(sawStop);

    pressCancel = nullptr;
    EXPECT_THROW(runInBackground(frame, "Failing", [](QuonMath::WorkStatus&) { throw std::runtime_error("lost"); }),
                 std::runtime_error);

    progressFunction = nullptr;
    bool ran = false;
    EXPECT_TRUE(runInBackground(frame, "Slow", [&](QuonMath::WorkStatus& status) {
        status.enter("Sleeping");
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ran = true;
    }));
    EXPECT_TRUE(ran);
}
