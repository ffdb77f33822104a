// Long commands run their work on a worker thread (or, for GL passes, in steps on the GUI
// thread) under the one progress dialog: Cancel keeps the current mesh, field and view; work let
// run to its end is installed and shown; the views keep their last frame meanwhile.
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "gui/BoxSurface.h"
#include "gui/CanvasInput.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"
#include "gui/ScreenClick.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenCurveTreeFinder.h"
#include "Fields/ElementFiles.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/WorkProgress.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/eventfilter.h>
#include <wx/progdlg.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

constexpr int openSurfaceCommand = 1011;
constexpr int openTetMeshCommand = 1083;
// The Window menu's command showing the Neutral Surface Vis Options pane.
constexpr int neutralPaneCommand = 2006;

} // namespace

namespace {

bool sameTensors(const std::vector<QuonMath::Matrix33>& a, const std::vector<QuonMath::Matrix33>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] - b[i]).frobeniusNorm() != 0.0)
            return false;
    return true;
}

// Writes what the screen shows in the area as build/screenshots/<name>, through the project's own
// image writer (the toolkit's PNG handler is registered only by an export).
void saveScreenArea(const wxRect& area, const std::string& name)
{
    wxScreenDC screen;
    wxBitmap bitmap(area.width, area.height);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    const wxImage shot = bitmap.ConvertToImage();
    RGBImage image;
    image.width = shot.GetWidth();
    image.height = shot.GetHeight();
    // Bottom row first, as the views' pixels are.
    for (int y = image.height - 1; y >= 0; --y)
        image.pixels.insert(image.pixels.end(), shot.GetData() + image.rowBytes() * y,
                            shot.GetData() + image.rowBytes() * (y + 1));
    std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
    writeImageFile(std::string(VELTRANE_SCREENSHOT_DIR) + "/" + name, image);
}

} // namespace

class LongWork : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }
    TensorField3D& field() { return *scene().field; }
    wxWindow* fieldButton(int id) { return wxWindow::FindWindowById(id, frame->tensPanel); }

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
        // Each says so in the status bar, in place of what the one before said.
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
                  std::string(c.title) + " cancelled; the current mesh is kept");
    }
}

TEST_F(LongWork, AnOpenLetRunIsShownWithItsStagesReported)
{
    const std::string demo = unpackDemoMeshes({"femur"});
    ASSERT_TRUE(startProgram());
    const TetMesh* before = scene().tetMesh.get();
    // The view is painted again between the file dialog and the work, which holds its paints: the
    // dialog's picture stayed over it until the mesh was made.
    pump();
    const int framesBefore = frame->canvas->framesShown();
    int framesAtWork = -1;
    const ProgressFunction answer = progressFunction;
    progressFunction = [&](const ProgressUpdate& update) {
        if (framesAtWork < 0)
            framesAtWork = frame->canvas->framesShown();
        return answer(update);
    };
    commandWithFile(openSurfaceCommand, demo + "femur.off");
    EXPECT_GT(framesAtWork, framesBefore);
    ASSERT_NE(scene().tetMesh.get(), before);
    EXPECT_EQ(scene().field->mesh, scene().tetMesh.get());
    EXPECT_GT(scene().tetMesh->tets.size(), 1000u);
    ASSERT_FALSE(progressUpdates.empty());
    for (const ProgressUpdate& update : progressUpdates) {
        EXPECT_EQ(update.title, "Opening femur.off");
        EXPECT_TRUE(update.message.EndsWith("...")) << update.message;
    }
    // The mesh made, its installation goes on under the same dialog in steps (the window showed
    // nothing for seconds).
    std::vector<int> installSteps;
    for (const ProgressUpdate& update : progressUpdates)
        if (update.message == "Installing the mesh...") {
            EXPECT_TRUE(update.cancellable);
            EXPECT_EQ(update.total, Scene::installStages + 1);
            installSteps.push_back(update.done);
        }
    EXPECT_EQ(installSteps, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString().rfind("Loaded femur.off: ", 0), 0u);
    const CanvasImage image = settledFrame();
    image.save("open-mesh-after-progress.png");
    EXPECT_GT(image.countOtherThan(background), static_cast<long>(image.pixels.size()) / 20);
}

TEST_F(LongWork, TetrahedralizeLetRunInstallsTheMeshInStepsUnderTheDialog)
{
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    const TetMesh* before = scene().tetMesh.get();
    click(frame->tetPanel->tetrahedralizeButton);
    ASSERT_NE(scene().tetMesh.get(), before);
    // Made on the worker, then installed on this thread in steps without Cancel: seconds over a
    // large mesh with no dialog before.
    std::vector<int> installSteps;
    for (const ProgressUpdate& update : progressUpdates) {
        EXPECT_EQ(update.title, "Tetrahedralize");
        if (update.message == "Installing the mesh...") {
            EXPECT_FALSE(update.cancellable);
            EXPECT_EQ(update.total, Scene::installStages);
            installSteps.push_back(update.done);
        }
    }
    EXPECT_EQ(installSteps, (std::vector<int>{1, 2, 3}));
}

// The first frame of a new mesh (its layers: the tetrahedra, the curves' tubes) is drawn under the
// installation's dialog: 2.5 s of a software renderer after an open and 2.1 s after Tetrahedralize
// held the window with the dialog gone. No layer is rebuilt outside it until the new mesh shows.
TEST_F(LongWork, ANewMeshsFirstFrameIsDrawnUnderTheInstallationsDialog)
{
    const std::string cube = folder.write("src/cube.off", "OFF\n8 12 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n"
                                                          "1 1 1\n0 1 1\n3 0 2 1\n3 0 3 2\n3 4 5 6\n3 4 6 7\n"
                                                          "3 0 1 5\n3 0 5 4\n3 3 7 6\n3 3 6 2\n3 0 4 7\n3 0 7 3\n"
                                                          "3 1 2 6\n3 1 6 5\n");
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    const struct {
        const char* what;
        std::function<void()> run;
    } commands[] = {
        {"File > Open of a surface", [&] { commandWithFile(openSurfaceCommand, cube); }},
        {"Tetrahedralize", [&] { click(frame->tetPanel->tetrahedralizeButton); }},
    };
    int rebuiltOutside = 0;
    scene().afterLayer = [&rebuiltOutside] { ++rebuiltOutside; };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        const CanvasImage before = settledFrame();
        const TetMesh* mesh = scene().tetMesh.get();
        rebuiltOutside = 0;
        const int shown = frame->canvas->framesShown();
        c.run();
        ASSERT_NE(scene().tetMesh.get(), mesh);
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        for (int i = 0; i < 20; ++i)
            pump();
        EXPECT_EQ(rebuiltOutside, 0);
        if (c.what == commands[0].what) {
            EXPECT_GT(canvasImage().differingPixels(before), 0);
        }
    }
    scene().afterLayer = nullptr;
}

// Export Image moves its dialog between the layers of each pass, not only after a pass (one pass
// of a 1024² image held the window 2.7 s), and counts the passes alone as its steps.
TEST_F(LongWork, ExportImageMovesItsDialogWithinEachPass)
{
    ASSERT_TRUE(startProgram());
    scene().snapshotSize = 64;
    // A layer of their own in every pass, where the start-up curves' tubes would take a minute.
    field().showNewDegenerateCurves = false;
    field().showTensorGlyphs = true;
    settledFrame();
    int pulses = 0;
    progressWaitRound = [&pulses] { ++pulses; };
    seriesProgress.clear();
    commandWithFile(1022, folder.path("main.png"));
    progressWaitRound = nullptr;
    EXPECT_TRUE(std::filesystem::exists(folder.path("main.png")));
    EXPECT_EQ(seriesProgress.size(), 64u);
    EXPECT_GE(pulses, 64);
}

namespace {

// Holds a stream tracer's published lines on a thread of its own until released: a run started
// meanwhile waits for them before its first step, so it is still going when a command needs the
// field. The bound only ends a test that would otherwise hang.
class HeldTrace {
public:
    explicit HeldTrace(const HyperstreamlineTracer& tracer)
        : holder([this, &tracer] {
              const PublishedLines held(tracer);
              std::unique_lock<std::mutex> lock(mutex);
              taken = true;
              changed.notify_all();
              changed.wait_for(lock, std::chrono::seconds(120), [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return taken; });
    }
    ~HeldTrace()
    {
        release();
        holder.join();
    }
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false, released = false;
    std::thread holder;
};

} // namespace

// A command that changes the field or replaces the mesh while "Trace Streamtubes" still runs waits
// for the trace, whose worker reads both: under the dialog, since a run takes seconds to minutes on
// a large mesh (the window answered nothing for 31 s after "Unit Tet" on 46 000 tetrahedra).
TEST_F(LongWork, ACommandWaitsForARunningStreamTraceUnderTheDialog)
{
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    using Design = wxLinearTensFldParamterAndGlyphsPanel;
    wxLinearTensFldParamterAndGlyphsPanel& design = *frame->fieldDesignPanel;
    const struct {
        const char* what;
        std::function<void()> run;
        std::function<bool()> done;
    } commands[] = {
        {"a corner of the reference tetrahedron",
         [&] { spin(static_cast<wxSpinCtrlDouble*>(design.FindWindow(Design::vertexSpinId + 1)), 0.7); },
         [&] { return field().tetCornerPoints(0, 1) == 0.7; }},
        {"Unit Tet", [&] { click(design.FindWindow(Design::unitTetId)); },
         [&] { return field().tetCornerPoints(0, 1) == 1.0 && field().tetCornerPoints(2, 3) == 1.0; }},
        {"Tetrahedralize", [&] { click(frame->tetPanel->tetrahedralizeButton); },
         [&, mesh = scene().tetMesh.get()] { return scene().tetMesh.get() != mesh; }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        HyperstreamlineTracer& tracer = *field().streamTracer;
        // Lines four times as far apart as by default: the run, once let go, takes a second.
        tracer.separation = 0.2;
        HeldTrace held(tracer);
        ASSERT_TRUE(tracer.startTracing());
        std::vector<ProgressUpdate> waits;
        const ProgressFunction answer = progressFunction;
        progressFunction = [&](const ProgressUpdate& update) {
            if (update.title == "Trace Streamtubes") {
                waits.push_back(update);
                held.release();
            }
            return answer(update);
        };
        c.run();
        progressFunction = answer;
        ASSERT_FALSE(waits.empty());
        EXPECT_EQ(waits.front().message, "Waiting for the trace to end...");
        EXPECT_FALSE(waits.front().cancellable);
        EXPECT_TRUE(c.done());
    }
}

// The view's analysis keys: Enter traces the curves as Detect Field Topology does, on a worker
// without Cancel; 1 and 2 run the subdivision finder with a bar of the tetrahedra and Cancel, which
// keeps the cells of its last run (on the zero field 2 ran for minutes and gigabytes on this
// thread).
TEST_F(LongWork, TheViewsAnalysisKeysRunUnderTheDialog)
{
    ASSERT_TRUE(startProgram());
    TensorField3D& f = field();
    f.degenerateCurves().clearDegenerateCurves();
    key(frame->canvas, WXK_RETURN);
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(progressUpdates.front().title, "Detect Field Topology");
    EXPECT_FALSE(progressUpdates.front().cancellable);
    EXPECT_GT(f.degenerateCurves().degenCurveTracer->curves.size(), 0u);

    const DegenCurveTreeFinder& finder = *f.degenCurveTreeFinder;
    const int tets = static_cast<int>(scene().tetMesh->tets.size());
    progressUpdates.clear();
    key(frame->canvas, '1');
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(progressUpdates.back().title, "Subdivision Finder");
    EXPECT_EQ(progressUpdates.back().total, tets);
    EXPECT_TRUE(progressUpdates.back().cancellable);
    EXPECT_EQ(finder.tested, 0);
    const DegenTetTreeNode* firstRoot = finder.tetTrees.at(0).root.get();

    // Cancel at the first update: the untested run's trees stay, and the status bar says so.
    progressUpdates.clear();
    stopSeriesAfter = 0;
    key(frame->canvas, '2');
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(finder.tested, 0);
    EXPECT_EQ(finder.tetTrees.at(0).root.get(), firstRoot);
    pump();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0),
              "Subdivision finder cancelled; the cells of its last run are kept");
}

// Cancel answered at each update of an open in turn, one run each: the dialog is asked as every
// stage of the work begins (the work waits for the answer), once more as it ends, and after each
// step of the installation. Every Cancel before the new mesh takes the current one's place keeps
// the current mesh, field and view, the last stage's included (its Cancel was lost with the dialog
// and the new mesh installed); one after that comes too late and says so.
TEST_F(LongWork, CancelAtEveryStageOfAnOpenKeepsTheMeshUntilTheNewOneIsInPlace)
{
    const std::string path = folder.write("cube.off", boxOff(1, 1, 1));
    ASSERT_TRUE(startProgram());
    std::vector<ProgressUpdate> updates;
    int cancelAt = -1;
    progressFunction = [&](const ProgressUpdate& update) {
        updates.push_back(update);
        return static_cast<int>(updates.size()) - 1 != cancelAt;
    };
    commandWithFile(openSurfaceCommand, path);
    const std::vector<ProgressUpdate> run = updates;
    std::vector<wxString> messages;
    for (const ProgressUpdate& update : run)
        messages.push_back(update.message);
    const std::vector<wxString> stages = {"Reading the surface...",
                                          "Checking the surface...",
                                          "Tetrahedralising (TetGen)...",
                                          "Measuring the tetrahedra...",
                                          "Connecting the tetrahedra...",
                                          "Computing the face normals...",
                                          "Visibility and the boundary surface..."};
    std::vector<wxString> expected = stages;
    expected.push_back(stages.back());
    expected.insert(expected.end(), Scene::installStages + 1, "Installing the mesh...");
    ASSERT_EQ(messages, expected);
    const size_t firstInstallStep = stages.size() + 1;

    for (size_t k = 0; k < run.size(); ++k) {
        SCOPED_TRACE(std::to_string(k) + " " + run[k].message.ToStdString());
        EXPECT_TRUE(run[k].cancellable);
        const TetMesh* mesh = scene().tetMesh.get();
        const TensorField3D* field = scene().field.get();
        const QuonMath::LinearCoefficients coefficients = field->linCoeffs;
        const CanvasImage before = settledFrame();
        updates.clear();
        cancelAt = static_cast<int>(k);
        ConsoleCapture console;
        commandWithFile(openSurfaceCommand, path);
        // Asked as before, up to the Cancel.
        ASSERT_GE(updates.size(), k + 1);
        for (size_t u = 0; u <= k; ++u)
            EXPECT_EQ(updates[u].message, run[u].message);
        const wxString status = frame->GetStatusBar()->GetStatusText(0);
        const bool inPlace = k >= firstInstallStep + Scene::stoppableInstallStages;
        EXPECT_EQ(scene().tetMesh.get() != mesh, inPlace);
        EXPECT_EQ(scene().field->linCoeffs, coefficients);
        EXPECT_FALSE(console.contains("rror")) << console.text();
        // Nothing is asked after a Cancel.
        EXPECT_EQ(updates.size(), k + 1);
        if (inPlace) {
            EXPECT_TRUE(status.StartsWith("Cancel came too late: Loaded cube.off: ")) << status;
            EXPECT_TRUE(console.contains("Cancel came too late: " + path + " was already installed")) << console.text();
            continue;
        }
        EXPECT_EQ(scene().field.get(), field);
        EXPECT_EQ(status, "Opening cube.off cancelled; the current mesh is kept");
        EXPECT_TRUE(console.contains("cancelled; the current mesh is kept")) << console.text();
        EXPECT_EQ(settledFrame().differingPixels(before), 0);
    }
}

// The toolkit's dialog sees a Cancel pressed as the work ends: the press waits among the X
// server's events until the dialog is updated, and the loop that waited for the work left the
// dialog without it, which then went with the press (and the new mesh was installed).
TEST_F(LongWork, TheToolkitsDialogTakesACancelPressedAsTheWorkEnds)
{
    ASSERT_TRUE(startProgram());
    progressFunction = nullptr;
    // Where the dialog's Cancel button is on the screen, read at the events of the dialog's windows
    // that the waiting thread handles: found once the place has stayed the same over many of them
    // (the dialog is laid out again after it is first shown).
    struct FindCancel : wxEventFilter {
        const int settledEvents = 20;
        std::atomic<bool> found{false};
        std::atomic<int> x{0}, y{0};
        int samePlace = 0;
        int FilterEvent(wxEvent& event) override
        {
            if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
                if (auto* dialog = dynamic_cast<wxProgressDialog*>(wxGetTopLevelParent(window)))
                    if (wxWindow* button = dialog->FindWindow(wxID_CANCEL); button && button->IsShownOnScreen()) {
                        const wxRect place = button->GetScreenRect();
                        const wxPoint centre(place.x + place.width / 2, place.y + place.height / 2);
                        samePlace = centre == wxPoint(x, y) ? samePlace + 1 : 0;
                        x = centre.x;
                        y = centre.y;
                        found = found || samePlace >= settledEvents;
                    }
            return Event_Skip;
        }
    } findCancel;
    wxEvtHandler::AddFilter(&findCancel);
    const bool finished = runInBackground(frame, "Ending", [&](QuonMath::WorkStatus& status) {
        status.enter("Waiting for the dialog");
        // Bounded, so a dialog never shown fails the test instead of hanging it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!findCancel.found && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!findCancel.found)
            return;
        // Pressed as the work returns.
        EXPECT_TRUE(clickScreenAt(findCancel.x, findCancel.y));
    });
    wxEvtHandler::RemoveFilter(&findCancel);
    ASSERT_TRUE(findCancel.found);
    EXPECT_FALSE(finished);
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

// The toolkit's dialog keeps its width when the stage's text grows: it widened, and Cancel moved 75
// pixels from where a click aimed at it.
TEST_F(LongWork, TheProgressDialogKeepsItsWidthAndCancelItsPlaceWhenTheStageGrows)
{
    ASSERT_TRUE(startProgram());
    progressFunction = nullptr;
    WorkProgress progress(frame, "Opening armadillo.off", "Reading the surface...", 0);
    wxProgressDialog* dialog = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* shown = dynamic_cast<wxProgressDialog*>(w); shown && shown->IsShown())
            dialog = shown;
    ASSERT_NE(dialog, nullptr);
    wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    const auto settle = [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        pumpUntil([&] { return std::chrono::steady_clock::now() > end; });
    };
    EXPECT_TRUE(progress.update(0, "Reading the surface..."));
    settle();
    const int width = dialog->GetSize().x;
    const wxRect cancelPlace = cancel->GetScreenRect();
    for (const char* stage :
         {"Connecting...", "Tetrahedralising (TetGen) while the surface is checked for self-intersections..."}) {
        EXPECT_TRUE(progress.update(0, stage));
        settle();
        EXPECT_EQ(dialog->GetSize().x, width) << stage;
        EXPECT_EQ(cancel->GetScreenRect(), cancelPlace) << stage;
    }
    // The dialog as the screen shows it, with the longest stage.
    saveScreenArea(dialog->GetScreenRect(), "progress-dialog.png");
}

// A paint asked for while work runs is held (the work may change what the view draws) and made
// once the work is over.
TEST_F(LongWork, TheViewsKeepTheirLastFrameWhileWorkRuns)
{
    ASSERT_TRUE(startProgram());
    pump();
    const int frames = frame->canvas->framesShown();
    frame->canvas->Refresh(false);
    EXPECT_TRUE(runInBackground(frame, "Waiting", [](QuonMath::WorkStatus& status) {
        status.enter("Sleeping");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }));
    EXPECT_EQ(frame->canvas->framesShown(), frames);
    EXPECT_FALSE(ViewGLCanvas::paintsHeld());
    EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > frames; }));
}

// Smooth counts its iterations and can be cancelled; Detect Field Topology (each of its three
// buttons) and Fill in Remaining Field show their stage without Cancel, since they change the
// field as they go.
TEST_F(LongWork, FieldCommandsShowTheirStagesAndCancelledSmoothingKeepsTheField)
{
    ASSERT_TRUE(startProgram());
    wxTensorPanel3D& panel = *frame->tensPanel;
    const std::vector<QuonMath::Matrix33> start = field().vertexTensors.values;
    panel.smoothWeightText->SetValue("1.0");
    panel.smoothIterationsText->SetValue("4");

    const CanvasImage before = settledFrame();
    stopSeriesAfter = 0;
    {
        ConsoleCapture console;
        click(fieldButton(1116));
        EXPECT_TRUE(console.contains("Smooth cancelled; the field is as before")) << console.text();
    }
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(progressUpdates[0].title, "Smooth");
    EXPECT_EQ(progressUpdates[0].total, 4);
    EXPECT_TRUE(progressUpdates[0].cancellable);
    EXPECT_TRUE(sameTensors(field().vertexTensors.values, start));
    EXPECT_EQ(settledFrame().differingPixels(before), 0);

    stopSeriesAfter = -1;
    progressUpdates.clear();
    click(fieldButton(1116));
    ASSERT_FALSE(progressUpdates.empty());
    for (const ProgressUpdate& update : progressUpdates)
        EXPECT_TRUE(update.message == "Smoothing..." || update.message == "Smooth...") << update.message;
    EXPECT_FALSE(sameTensors(field().vertexTensors.values, start));

    // Cancel pressed at every update is not offered, so the work ends and shows.
    pressCancel = [](const ProgressUpdate&) { return true; };
    wxWindow* const detectButtons[] = {
        fieldButton(1119),
        wxWindow::FindWindowById(wxDegenerateCurveVisPanel::detectTopologyId, frame->degenerateCurvePanel),
        wxWindow::FindWindowById(wxCannonicalLinTensFldPanel::detectTopologyId, frame->cannonLinTensPanel)};
    for (wxWindow* button : detectButtons) {
        clearDetectedTopology(field().degenerateCurves(), field(), field());
        progressUpdates.clear();
        click(button);
        ASSERT_FALSE(progressUpdates.empty());
        for (const ProgressUpdate& update : progressUpdates) {
            EXPECT_EQ(update.title, "Detect Field Topology");
            EXPECT_FALSE(update.cancellable);
            // The title until the work names its stage.
            EXPECT_TRUE(update.message == "Tracing the degenerate curves..." ||
                        update.message == "Detect Field Topology...")
                << update.message;
        }
        EXPECT_GT(field().degenerateCurves().degenCurveTracer->curves.size(), 0u);
    }

    TempFolder files;
    const std::string obj = files.write("p.obj", "v -0.5 0 0\nv 0 0.25 0\nv 0.5 0 0.25\nl 1 2 3\n");
    ASSERT_TRUE(importObjPolylines(obj.c_str(), field()));
    progressUpdates.clear();
    ConsoleCapture console;
    click(fieldButton(1114));
    EXPECT_TRUE(console.contains("Solve: ")) << console.text();
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(progressUpdates[0].title, "Fill in Remaining Field");
    EXPECT_FALSE(progressUpdates[0].cancellable);
    settledFrame().save("long-work-detected-curves-after-progress.png");
}

// "Show MS (Tet Mesh)" maps every vertex onto the mode surface (seconds over 10^5 tetrahedra)
// on the worker; it rewrites the vertex tensors, so there is no Cancel.
TEST_F(LongWork, TheTetMeshModeSurfaceIsBuiltUnderTheProgressDialog)
{
    ASSERT_TRUE(startProgram());
    pressCancel = [](const ProgressUpdate&) { return true; };
    ASSERT_EQ(field().tetMeshModeSurface, nullptr);
    click(frame->modeVisPanel->checkBoxes.at(4021), true);
    ASSERT_FALSE(progressUpdates.empty());
    for (const ProgressUpdate& update : progressUpdates) {
        EXPECT_EQ(update.title, "Show MS (Tet Mesh)");
        EXPECT_FALSE(update.cancellable);
    }
    ASSERT_NE(field().tetMeshModeSurface, nullptr);
    EXPECT_GT(field().tetMeshModeSurface->triangles.size(), 0u);
    // While it is shown, a switch that refreshes every shown result rebuilds it under the dialog
    // too (it held the window without one).
    command(neutralPaneCommand);
    progressUpdates.clear();
    click(frame->neutralVisPanel->checkBoxes.at(1105), true);
    ASSERT_FALSE(progressUpdates.empty());
    EXPECT_EQ(progressUpdates[0].title, "Show MS (Tet Mesh)");
    // Then the matching-tets surface the switch shows, cut before the paint.
    for (const ProgressUpdate& update : progressUpdates)
        EXPECT_TRUE(update.title == "Show MS (Tet Mesh)" || update.title == refreshTitle) << update.title;
    EXPECT_NE(field().tetMeshModeSurface, nullptr);
    // Off builds nothing.
    progressUpdates.clear();
    click(frame->modeVisPanel->checkBoxes.at(4021), false);
    EXPECT_TRUE(progressUpdates.empty());
}

// The intersection switches only choose what the frame draws from results the draw keeps
// current: they run no analysis of the linear field (a switch of "Show Intersection Tet Wire" held
// the window 7.7 s over a large mesh on a busy machine), while the analysis switches still do.
TEST_F(LongWork, DrawingSwitchesRunNoAnalysisOfTheField)
{
    ASSERT_TRUE(startProgram());
    command(neutralPaneCommand);
    wxModeVisPanel& mode = *frame->modeVisPanel;
    const struct {
        const char* what;
        std::function<void()> act;
        bool analyses;
    } cases[] = {
        {"Show MES LIC on", [&] { click(mode.checkBoxes.at(4003), true); }, true},
        {"Show MES LIC off", [&] { click(mode.checkBoxes.at(4003), false); }, true},
        {"Show Intersection Tet (mode pane)", [&] { click(mode.checkBoxes.at(2412), true); }, false},
        {"Show Intersection Tet Wire (mode pane)", [&] { click(mode.checkBoxes.at(2417), true); }, false},
        {"Show Intersection Tet Wire off", [&] { click(mode.checkBoxes.at(2417), false); }, false},
        {"Show Intersection Tet Wire Frame (neutral pane)",
         [&] { click(frame->neutralVisPanel->checkBoxes.at(2417), true); }, false},
        {"Show Intersection Tet (options pane)", [&] { click(frame->visPanel->checkBoxes.at(2412), false); }, false},
        {"Show Infinity Intersection", [&] { click(frame->neutralVisPanel->checkBoxes.at(2413), true); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture console;
        c.act();
        // Every analysis reports the field's critical points.
        EXPECT_EQ(console.contains("Critical points num:"), c.analyses) << console.text();
    }
    settledFrame().save("long-work-drawing-switches.png");
}

// While a worker stays in one stage, a test's function is asked nothing new, but the toolkit's
// dialog pulses at every round of the wait: a watchdog that counts those rounds sees the dialog up.
TEST_F(LongWork, TheWaitForAWorkerRoundsWhileItStaysInOneStage)
{
    ASSERT_TRUE(startProgram());
    constexpr int roundsWaited = 3;
    std::atomic<int> rounds{0};
    progressWaitRound = [&rounds] { ++rounds; };
    const bool finished = runInBackground(frame, "One stage", [&](QuonMath::WorkStatus& status) {
        status.enter("Waiting for the rounds");
        // The bound only ends a test that would otherwise hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (rounds < roundsWaited && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    progressWaitRound = nullptr;
    EXPECT_TRUE(finished);
    EXPECT_GE(rounds.load(), roundsWaited);
    for (const ProgressUpdate& update : progressUpdates)
        EXPECT_EQ(update.message, "Waiting for the rounds...");
}

// A shown neutral surface is rebuilt by every refresh (a switch, a coefficient): on the worker
// under the dialog, without Cancel (the window answered nothing for seconds without one).
TEST_F(LongWork, TheShownNeutralSurfaceIsRebuiltUnderTheProgressDialog)
{
    ASSERT_TRUE(startProgram());
    command(neutralPaneCommand);
    NeutralSurfaceState& neutral = field().neutralSurface();
    // The stages the refresh's dialog showed, each once (it is asked again as the work ends).
    const auto refreshes = [&] {
        std::set<wxString> stages;
        for (const ProgressUpdate& update : progressUpdates)
            if (update.title == refreshTitle) {
                EXPECT_FALSE(update.cancellable);
                stages.insert(update.message);
            }
        return stages;
    };
    const std::set<wxString> built = {"Building the neutral surface..."};
    click(frame->neutralVisPanel->checkBoxes.at(2415), true);
    EXPECT_EQ(refreshes(), built);
    ASSERT_NE(neutral.neutralTracer.get(), nullptr);
    EXPECT_FALSE(neutral.neutralQuads.empty());

    // A coefficient: the surface of the new field, built under the dialog too.
    progressUpdates.clear();
    auto* coefficient = static_cast<wxSpinCtrlDouble*>(
        frame->fieldDesignPanel->FindWindow(wxLinearTensFldParamterAndGlyphsPanel::coefficientSpinId + 1));
    spin(coefficient, coefficient->GetValue() + 0.5);
    EXPECT_EQ(refreshes(), built);
    EXPECT_NE(neutral.neutralTracer.get(), nullptr);

    // Off, nothing is rebuilt.
    click(frame->neutralVisPanel->checkBoxes.at(2415), false);
    progressUpdates.clear();
    spin(coefficient, coefficient->GetValue() - 0.5);
    EXPECT_TRUE(refreshes().empty());
}

// A switch that shows a result the frame draws from (the parameterised neutral surface under the
// curvature convolution, the magnitude iso-surface, the icosphere's neutral surface) has it built
// under the progress dialog before the command's paint, which then only draws: the rebuild held
// the window 2.4 s in that paint, and 12 s in the icosphere's switch.
TEST_F(LongWork, ASwitchedOnSurfaceIsBuiltUnderTheProgressDialogBeforeThePaint)
{
    ASSERT_TRUE(startProgram());
    command(neutralPaneCommand);
    NeutralSurfaceState& neutral = field().neutralSurface();
    InvariantIsoSurfaces& iso = field().isoSurfaces();
    const struct {
        const char* what;
        wxCheckBox* box;
        std::function<bool()> built;
        const char* stage;
    } switches[] = {
        {"Show NS Curvature LIC", frame->neutralVisPanel->checkBoxes.at(4046),
         [&] { return !neutral.neutralParamSurfaceMissing(true); }, "Building the shown surfaces..."},
        {"Show Magnitude Surface", frame->visPanel->checkBoxes.at(1212),
         [&] {
             return !iso.needsCut(invariantIsoSurfacesInput(field(), field(), field(), field()),
                                  InvariantIsoSurfaces::Invariant::squaredNorm);
         },
         "Building the shown surfaces..."},
        {"Show icos parameterization", frame->neutralVisPanel->checkBoxes.at(2418),
         [&] { return !neutral.neutralIcosParameterization.empty(); }, "Building the neutral surface..."},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.what);
        settledFrame();
        ASSERT_FALSE(s.built());
        progressUpdates.clear();
        click(s.box, true);
        EXPECT_TRUE(s.built());
        const bool underDialog =
            std::any_of(progressUpdates.begin(), progressUpdates.end(), [&s](const ProgressUpdate& update) {
                return update.title == refreshTitle && update.message == s.stage;
            });
        EXPECT_TRUE(underDialog);
        // Built once: the frames after it rebuild nothing.
        progressUpdates.clear();
        settledFrame();
        EXPECT_TRUE(progressUpdates.empty());
    }
}

// A mode-pane control that reruns the field's analysis (a switch, the mode slider) while the
// curvature convolution shows the mode surface: the surface the analysis left stale is built
// under the progress dialog before the control's paint, which then only draws ("Show Tangent"
// held the window 10 s in that paint on a loaded machine).
TEST_F(LongWork, AModePaneAnalysisRebuildsTheShownModeSurfaceUnderTheProgressDialog)
{
    ASSERT_TRUE(startProgram());
    wxModeVisPanel& mode = *frame->modeVisPanel;
    click(mode.checkBoxes.at(4042), true);
    const auto built = [&] {
        return !field().modeSurfaceMissing(modeSurfaceInput(field(), field(), field(), field().panelText), true);
    };
    ASSERT_TRUE(built());
    wxSlider* slider = mode.modeSlider;
    const int step = (slider->GetMax() - slider->GetMin()) / 10;
    const int moved =
        slider->GetValue() - step >= slider->GetMin() ? slider->GetValue() - step : slider->GetValue() + step;
    const struct {
        const char* what;
        std::function<void()> act;
    } controls[] = {
        {"Show Tangent", [&] { click(mode.checkBoxes.at(4029), true); }},
        {"the mode slider", [&] { slide(slider, moved); }},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        settledFrame();
        progressUpdates.clear();
        c.act();
        EXPECT_TRUE(built());
        EXPECT_TRUE(std::any_of(progressUpdates.begin(), progressUpdates.end(), [](const ProgressUpdate& update) {
            return update.title == refreshTitle && update.message == "Building the shown surfaces...";
        }));
    }
}

// Export Image steps through its 64 passes on the GUI thread; Cancel writes nothing and leaves
// the view as it was. The grid exports run on a worker and write nothing when cancelled.
TEST_F(LongWork, ExportsCountTheirPassesAndACancelledExportWritesNothing)
{
    ASSERT_TRUE(startProgram());
    scene().snapshotSize = 64;
    frame->veroneseCanvas->scene->snapshotSize = 64;
    // Without the start-up curves' tubes the passes take a second, not a minute.
    field().showNewDegenerateCurves = false;
    const CanvasImage before = settledFrame();
    const int width = scene().viewportWidth;
    struct Case {
        int command;
        const char* file;
        std::vector<std::string> written;
    };
    const Case images[] = {{1022, "main.png", {"main.png"}},
                           {2370, "sphere.png", {"sphere.png"}},
                           {4106, "both.png", {"both_MS.png", "both_MES.png"}}};
    for (const Case& c : images) {
        SCOPED_TRACE(c.file);
        seriesProgress.clear();
        stopSeriesAfter = 3;
        {
            ConsoleCapture console;
            commandWithFile(c.command, folder.path(c.file));
            EXPECT_TRUE(console.contains("cancelled; nothing more is written")) << console.text();
        }
        EXPECT_EQ(seriesProgress, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(seriesTotal, 64);
        for (const std::string& name : c.written)
            EXPECT_FALSE(std::filesystem::exists(folder.path(name))) << name;
        EXPECT_EQ(scene().viewportWidth, width);
        EXPECT_EQ(settledFrame().differingPixels(before), 0);

        seriesProgress.clear();
        stopSeriesAfter = -1;
        commandWithFile(c.command, folder.path(c.file));
        EXPECT_EQ(seriesProgress.size(), 64 * c.written.size());
        for (const std::string& name : c.written)
            EXPECT_TRUE(std::filesystem::exists(folder.path(name))) << name;
    }

    // Cancel at the first update comes long before the grid's sampling ends.
    pressCancel = [](const ProgressUpdate&) { return true; };
    progressUpdates.clear();
    {
        ConsoleCapture console;
        commandWithFile(1126, folder.path("g.tensGrid"), 1);
        EXPECT_TRUE(console.contains("cancelled; nothing written")) << console.text();
    }
    ASSERT_EQ(progressUpdates.size(), 1u);
    EXPECT_EQ(progressUpdates[0].title, "Export");
    EXPECT_FALSE(std::filesystem::exists(folder.path("g.tensGrid")));
    pressCancel = nullptr;
    const struct {
        int filter;
        const char* file;
        const char* firstStage;
    } grids[] = {{1, "g.tensGrid", "Sampling the 64\u00b3 grid..."}, {3, "g.jvx", "Tetrahedron frames..."}};
    for (const auto& g : grids) {
        SCOPED_TRACE(g.file);
        progressUpdates.clear();
        commandWithFile(1126, folder.path(g.file), g.filter);
        EXPECT_TRUE(std::filesystem::exists(folder.path(g.file)));
        ASSERT_FALSE(progressUpdates.empty());
        for (const ProgressUpdate& update : progressUpdates)
            EXPECT_TRUE(update.message == wxString::FromUTF8(g.firstStage) || update.message == "Writing..." ||
                        update.message == "Export...")
                << update.message;
    }
    EXPECT_TRUE(field().regularGrid.empty());
}

// The toolkit's own dialog over the window, as a user sees it during a long Export Image.
TEST_F(LongWork, TheToolkitsDialogShowsTheStepsOverTheHeldView)
{
    ASSERT_TRUE(startProgram());
    frame->SetSize(1280, 800);
    // The resize's repaint before the hold.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    pumpUntil([&] { return std::chrono::steady_clock::now() > settle; });
    progressFunction = nullptr;
    wxProgressDialog* shown = nullptr;
    {
        SteppedProgress progress(frame, "Export Image", "Rendering shot.png...");
        for (int i = 1; i <= 20 && !shown; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            EXPECT_TRUE(progress.step(i, 64));
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxProgressDialog*>(w); dialog && dialog->IsShown())
                    shown = dialog;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetTitle(), "Export Image");
        EXPECT_EQ(shown->GetMessage(), "Rendering shot.png...");
        for (int i = 0; i < 20; ++i) {
            progress.step(40, 64);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        saveScreenArea(frame->GetScreenRect().Union(shown->GetScreenRect()), "long-work-progress.png");
    }
    EXPECT_FALSE(ViewGLCanvas::paintsHeld());
}
