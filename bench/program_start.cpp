// The program's start-up and repaint under a real X display (Xvfb):
//   cd src && xvfb-run -a -s "-screen 0 1280x1024x24" ../build/bench/bench_program_start
// Start to first frame: this program starts itself again as a child that runs the program's
// start-up (wxQuonApp::OnInit) and reports its first finished frame (drawn at the detail of a moving
// view; the full one follows at once); the time runs from before the child is spawned to that report. The reference child starts the toolkit with a bare frame and a
// GL canvas that only clears, so the difference is the program's own start-up. Both are started
// in turn in each iteration, quiet and with one spinning process per core (BackgroundLoad.h); the
// program's phases (the scene's own timers for mesh, fields, analysis and GL set-up) are counters
// beside the bare frame's time and the ratio.
// Frame time: the canvas repainted at 1280 × 1024 (refresh, update, glFinish), median of 50, for the
// start-up view, views with the phases of the render pass switched on one by one, the glyph kinds
// turning and still, the Streamtubes mode, and superquadrics on a mesh of 10^5 vertices; beside a
// bare canvas that only clears and swaps; the start-up view still and turning, the superquadric
// glyphs over it turning and still, the tetrahedra with and without SSAO and peeled also quiet and
// loaded beside the bare canvas in the same run. A turn is a left drag over the canvas (frames at
// the detail of a moving view); the same turns by the camera alone give every frame at full
// detail, as turns were drawn before. The panels' refresh,
// median of 50.
// A coefficient edit in "Linear Field Params" (spin event through the handler's chain to the
// repainted main view) beside the linear-field analysis and a repaint alone; that pane's refresh.
// The mode and neutral surface panes' refresh of their check boxes beside a plain loop setting them.
// A step of the mode pane's slider (the handler to the repainted frame with the surface extracted
// anew) beside the extraction alone, on the start-up mesh and on one of more than 10^5 tetrahedra;
// on the start-up mesh also beside the bare canvas's frame, quiet and loaded, with the ratios.
// Idle: the GUI thread's CPU time over 2 s of the toolkit's own event loop with no input (after 1 s
// to settle), in a child started like the start-up ones, with the "Veronese Sphere" pane hidden (as
// at start) and shown, beside a child with the bare frame; the whole process's CPU time and the
// Veronese view's frames meanwhile are counters.
// A program that drew without some of its shaders (run from a folder without ../shaders) stops each
// of these with the reason, in the child as in this process.

#include "BackgroundLoad.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "ShadersLoaded.h"

#include "Fields/HyperstreamlineTracer.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PanelSupport.h"
#include "gui/wxLinearTensFldPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxQuonApp.h"
#include "gui/wxQuonGUI.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <benchmark/benchmark.h>
#include <wx/aui/framemanager.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* programChild = "--child-program";
constexpr const char* bareChild = "--child-bare";
constexpr const char* idleBareChild = "--child-idle-bare";
constexpr const char* idleHiddenChild = "--child-idle-hidden";
constexpr const char* idleShownChild = "--child-idle-shown";
constexpr const char* childModes[] = {programChild, bareChild, idleBareChild, idleHiddenChild, idleShownChild};
constexpr double idleSeconds = 2.0;
// A child's line when the program's shaders did not load, before the reason.
constexpr const char* shadersLine = "shaders ";
std::string selfPath;

// Handles the toolkit's events until done() holds.
template <class Done>
void pumpUntil(wxEventLoopBase& loop, Done done)
{
    while (!done()) {
        loop.Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool startToolkit(wxApp* app)
{
    setenv("GDK_BACKEND", "x11", 1);
    wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(app);
    static char name[] = "bench_program_start";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    return wxEntryStart(argc, argv);
}

// The reference: a frame with a GL canvas that clears and swaps, nothing else.
class BareCanvas : public wxGLCanvas {
public:
    explicit BareCanvas(wxWindow* parent) : wxGLCanvas(parent, wxID_ANY, nullptr), context(this)
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (!IsShownOnScreen() || !context.SetCurrent(*this))
                return;
            glClearColor(1, 1, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SwapBuffers();
            ++framesShown;
        });
    }
    wxGLContext context;
    int framesShown = 0;
};

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The toolkit's own loop for the seconds with no input: it sleeps when nothing asks for idle
// events.
void runLoopFor(wxGUIEventLoop& loop, double seconds)
{
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(static_cast<int>(seconds * 1000));
    // As after any input: the loop sends idle events until no window asks for more.
    wxWakeUpIdle();
    loop.Run();
}

// After a second to settle (the panes' first paints and layouts), idleSeconds of the loop; prints
// the GUI thread's and the process's CPU seconds and the Veronese view's frames meanwhile.
void printIdleCpu(wxGUIEventLoop& loop, const wxQuonGUI* frame)
{
    runLoopFor(loop, 1.0);
    // The Veronese view is made when first shown; while unmade it draws nothing.
    const auto veroneseFrames = [frame] {
        const wxVeroneseManifoldGLWindow* view = frame ? frame->veroneseCanvas.ifMade() : nullptr;
        return view ? view->framesShown() : 0;
    };
    const int framesBefore = veroneseFrames();
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID), process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    runLoopFor(loop, idleSeconds);
    std::printf("idle %f %f %d\n", cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread,
                cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process, veroneseFrames() - framesBefore);
}

// In the child, once the program's view has drawn: without all of its shaders the line to the
// parent is "shaders <reason>" in place of the times, and the child leaves.
void leaveWithoutShaders(const wxQuonGUI* frame)
{
    const std::string failure = shaderFailure(frame->canvas->scene->painter.get());
    if (failure.empty())
        return;
    std::printf("%s%s\n", shadersLine, failure.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs in the child: start-up to the first finished frame and one line to the parent (or, in the
// idle modes, the idle line once the first frame is shown), then leave without the exit work (the
// settings file is not the benchmark's).
int runChild(const char* mode)
{
    const Clock::time_point start = Clock::now();
    const auto since = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    const bool program = std::strcmp(mode, programChild) == 0 || std::strcmp(mode, idleHiddenChild) == 0 ||
                         std::strcmp(mode, idleShownChild) == 0;
    const bool idle = std::strncmp(mode, "--child-idle", 12) == 0;
    if (!startToolkit(program ? new wxQuonApp : new wxApp))
        return 1;
    const double toolkit = since();
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    if (program) {
        if (!wxTheApp->OnInit())
            return 1;
        auto* frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
        const double built = since();
        if (!idle) {
            // The line goes out as the first frame is swapped: the full-detail frame the view
            // queues after it may be drawn within the same round of events.
            wxQuonGLWindow* canvas = frame->canvas;
            const auto reportFirstFrame = [&] {
                leaveWithoutShaders(frame);
                const Scene::StartTimes& t = canvas->scene->startTimes;
                std::printf("frame %f %f %f %f %f %f %f\n", toolkit, built, since(), t.mesh, t.fields, t.analysis,
                            t.glSetUp);
                std::fflush(stdout);
                std::_Exit(0);
            };
            if (canvas->framesShown() > 0)
                reportFirstFrame();
            canvas->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
                canvas->onPaint(event);
                if (canvas->framesShown() > 0)
                    reportFirstFrame();
            });
            pumpUntil(loop, [] { return false; });
        } else {
            pumpUntil(loop, [frame] { return frame->canvas->framesShown() > 0; });
            leaveWithoutShaders(frame);
            if (std::strcmp(mode, idleShownChild) == 0) {
                // As the Window menu shows it (the pane is made then).
                const int veroneseIndex =
                    frame->auiManager->GetAllPanes().Index(frame->auiManager->GetPane("veronese"));
                wxCommandEvent show(wxEVT_MENU, wxQuonGUI::showPaneFirstId + veroneseIndex);
                frame->GetEventHandler()->ProcessEvent(show);
                pumpUntil(loop, [frame] { return frame->veroneseCanvas->framesShown() > 0; });
            }
            printIdleCpu(loop, frame);
        }
    } else {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
        auto* canvas = new BareCanvas(frame);
        frame->Maximize();
        frame->Show();
        const double built = since();
        pumpUntil(loop, [canvas] { return canvas->framesShown > 0; });
        if (idle)
            printIdleCpu(loop, nullptr);
        else
            std::printf("frame %f %f %f\n", toolkit, built, since());
    }
    std::fflush(stdout);
    std::_Exit(0);
}

// Seconds of a child's start: toolkit initialised, frame built (wxQuonApp::OnInit with the scene on
// the default data and the GL set-up its first size event runs), first frame shown (the first
// render), each since the child's main; total from before the spawn. The program's child adds the
// scene's timers (milliseconds, Scene::StartTimes); the bare child has none.
struct StartPhases {
    double toolkit = 0, built = 0, firstFrame = 0, total = -1;
    Scene::StartTimes scene;
    // Why the program drew without some of its shaders; empty when it had them all.
    std::string shaderFailure;
};

// The reason in a child's "shaders" line, or empty for any other line.
std::string childShaderFailure(const std::string& line)
{
    if (line.rfind(shadersLine, 0) != 0)
        return {};
    const std::string reason = line.substr(std::strlen(shadersLine));
    return reason.substr(0, reason.find('\n'));
}

// Starts this program as a child in the mode and returns its line (empty when it wrote none);
// seconds runs from before the spawn to the line.
std::string childLine(const char* mode, double& seconds)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execl(selfPath.c_str(), selfPath.c_str(), mode, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(pipeEnds[1]);
    char line[512] = {};
    const ssize_t n = read(pipeEnds[0], line, sizeof line - 1);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return n > 0 ? std::string(line, static_cast<size_t>(n)) : std::string();
}

StartPhases startToFirstFrame(const char* mode)
{
    StartPhases phases;
    double seconds = 0;
    const std::string line = childLine(mode, seconds);
    Scene::StartTimes& t = phases.scene;
    const int read = std::sscanf(line.c_str(), "frame %lf %lf %lf %lf %lf %lf %lf", &phases.toolkit, &phases.built,
                                 &phases.firstFrame, &t.mesh, &t.fields, &t.analysis, &t.glSetUp);
    if (read == 7 || (read == 3 && std::strcmp(mode, bareChild) == 0))
        phases.total = seconds;
    phases.shaderFailure = childShaderFailure(line);
    return phases;
}

// Sums of a child's phases over the runs, in seconds.
struct PhaseSums {
    double total = 0, exec = 0, toolkit = 0, widgets = 0, mesh = 0, fields = 0, analysis = 0, glSetUp = 0,
           firstPaint = 0;

    void add(const StartPhases& p)
    {
        const Scene::StartTimes& t = p.scene;
        const double scene = 1e-3 * (t.mesh + t.fields + t.analysis);
        total += p.total;
        exec += p.total - p.firstFrame;
        toolkit += p.toolkit;
        // The frame's widgets and panels: OnInit without the scene and the GL set-up.
        widgets += p.built - p.toolkit - scene - 1e-3 * t.glSetUp;
        mesh += 1e-3 * t.mesh;
        fields += 1e-3 * t.fields;
        analysis += 1e-3 * t.analysis;
        glSetUp += 1e-3 * t.glSetUp;
        firstPaint += p.firstFrame - p.built;
    }
};

// Mean milliseconds of each phase over the runs.
void reportPhases(benchmark::State& state, const PhaseSums& sums, bool program)
{
    const double perRun = 1000.0 / static_cast<double>(state.iterations());
    state.counters["exec_ms"] = sums.exec * perRun;
    state.counters["toolkit_ms"] = sums.toolkit * perRun;
    state.counters["frame_ms"] = sums.widgets * perRun;
    state.counters["first_paint_ms"] = sums.firstPaint * perRun;
    if (!program)
        return;
    state.counters["mesh_ms"] = sums.mesh * perRun;
    state.counters["fields_ms"] = sums.fields * perRun;
    state.counters["analysis_ms"] = sums.analysis * perRun;
    state.counters["gl_setup_ms"] = sums.glSetUp * perRun;
}

// The program's start, each run beside a bare frame's started just before it under the same load
// (argument loaded: 1 with one spinning process per core); the time is the program's.
void BM_StartToFirstFrame(benchmark::State& state)
{
    const BackgroundLoad load(bench_load::spinnersOf(state.range(0)));
    PhaseSums program, bare;
    for (auto _ : state) {
        const StartPhases reference = startToFirstFrame(bareChild);
        const StartPhases phases = startToFirstFrame(programChild);
        if (!phases.shaderFailure.empty()) {
            state.SkipWithError(phases.shaderFailure.c_str());
            return;
        }
        if (phases.total < 0 || reference.total < 0) {
            state.SkipWithError("the child found no display or failed to start");
            return;
        }
        state.SetIterationTime(phases.total);
        program.add(phases);
        bare.add(reference);
    }
    reportPhases(state, program, true);
    state.counters["bare_ms"] = 1000.0 * bare.total / static_cast<double>(state.iterations());
    state.counters["ratio"] = program.total / bare.total;
    bench_load::reportLoad(state, state.range(0));
}

// The bare frame's own phases.
void BM_StartToFirstFrameBareToolkit(benchmark::State& state)
{
    const BackgroundLoad load(bench_load::spinnersOf(state.range(0)));
    PhaseSums bare;
    for (auto _ : state) {
        const StartPhases phases = startToFirstFrame(bareChild);
        if (phases.total < 0) {
            state.SkipWithError("the child found no display or failed to start");
            return;
        }
        state.SetIterationTime(phases.total);
        bare.add(phases);
    }
    reportPhases(state, bare, false);
    bench_load::reportLoad(state, state.range(0));
}

// The GUI thread's CPU milliseconds over idleSeconds of idle: the bare frame (argument 0, the
// reference), the program with the Veronese pane hidden (1) and shown (2).
void BM_IdleGuiThreadCpu(benchmark::State& state)
{
    const char* modes[] = {idleBareChild, idleHiddenChild, idleShownChild};
    double process = 0, frames = 0;
    for (auto _ : state) {
        double seconds = 0, thread = 0, processRun = 0;
        int framesRun = 0;
        const std::string line = childLine(modes[state.range(0)], seconds);
        if (const std::string failure = childShaderFailure(line); !failure.empty()) {
            state.SkipWithError(failure.c_str());
            return;
        }
        if (std::sscanf(line.c_str(), "idle %lf %lf %d", &thread, &processRun, &framesRun) != 3) {
            state.SkipWithError("the child found no display or failed to start");
            return;
        }
        state.SetIterationTime(thread);
        process += processRun;
        frames += framesRun;
    }
    const double perRun = 1.0 / static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = 1000.0 * process * perRun;
    state.counters["veronese_idle_frames"] = frames * perRun;
}

// The program in this process once, its main view alone and grown to 1280 × 1024; null without
// a display.
wxQuonGUI* programAt1280x1024(wxEventLoopBase& loop)
{
    if (!startToolkit(new wxQuonApp) || !wxTheApp->OnInit())
        return nullptr;
    auto* frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
    wxQuonGLWindow* canvas = frame->canvas;
    pumpUntil(loop, [canvas] { return canvas->fullDetailShown(); });
    frame->auiManager->GetPane("fieldDesign").Hide();
    frame->auiManager->Update();
    frame->Maximize(false);
    const wxSize target(1280, 1024);
    for (int attempt = 0; attempt < 3 && canvas->GetClientSize() != target; ++attempt) {
        frame->SetClientSize(frame->GetClientSize() + target - canvas->GetClientSize());
        frame->auiManager->Update();
        for (int i = 0; i < 20; ++i) {
            loop.Yield(true);
            wxTheApp->ProcessIdle();
        }
    }
    return frame;
}

// The views timed, each set as its check boxes would set it; their differences give the render
// pass's phases (tetrahedra drawn into their layer, compositing the cached layer, SSAO, peeling),
// the glyphs of each kind with the view turning (every layer redrawn) and still (cached), and
// the Streamtubes mode after a trace. The default view is the start-up view: the linear field's
// degenerate curves; turning, it gives the curve layer's share of a turning frame.
enum TimedView {
    defaultView,
    tetsCached,
    tetsRedrawn,
    tetsWithoutSsao,
    tetsPeeled,
    superquadricsTurning,
    superquadricsStill,
    cubesTurning,
    cubesStill,
    tracelessTurning,
    tracelessStill,
    streamtubes,
    defaultTurning,
    // Turned by the camera alone, without the canvas's moving state: every frame at full detail,
    // as a turn was drawn before the view drew less while moving.
    superquadricsTurningFullDetail,
    defaultTurningFullDetail,
    viewCount
};

// Turned by a left drag over the canvas, as the user turns the view.
bool dragged(TimedView view)
{
    return view == superquadricsTurning || view == cubesTurning || view == tracelessTurning || view == defaultTurning;
}

bool turnedFullDetail(TimedView view)
{
    return view == superquadricsTurningFullDetail || view == defaultTurningFullDetail;
}

bool superquadricsShown(TimedView view)
{
    return (view >= superquadricsTurning && view <= tracelessStill) || view == superquadricsTurningFullDetail;
}

void sendMouse(wxQuonGLWindow* canvas, wxEventType type, int x, int y)
{
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
}

// A left drag from the canvas's centre, a few pixels per step; released when it goes, and then
// the view settles (its full-detail frame drawn).
class TurningDrag {
public:
    TurningDrag(wxEventLoopBase& loop, wxQuonGLWindow* canvas, bool active)
        : loop_(loop), canvas_(canvas), active_(active)
    {
        if (active_)
            sendMouse(canvas_, wxEVT_LEFT_DOWN, x_, y_);
    }
    ~TurningDrag()
    {
        if (!active_)
            return;
        sendMouse(canvas_, wxEVT_LEFT_UP, x_, y_);
        wxQuonGLWindow* canvas = canvas_;
        pumpUntil(loop_, [canvas] { return !canvas->viewMoving(); });
    }
    TurningDrag(const TurningDrag&) = delete;
    TurningDrag& operator=(const TurningDrag&) = delete;

    void step()
    {
        x_ += stepPixels;
        sendMouse(canvas_, wxEVT_MOTION, x_, y_);
    }

private:
    static constexpr int stepPixels = 4;
    wxEventLoopBase& loop_;
    wxQuonGLWindow* canvas_;
    bool active_;
    int x_ = 400, y_ = 500;
};

void setView(Scene& scene, TimedView view)
{
    const bool tets = view >= tetsCached && view <= tetsPeeled;
    scene.tetMesh->showTets = tets;
    scene.tetMesh->updateVisibility();
    scene.painter->ssaoEnabled = view != tetsWithoutSsao;
    scene.painter->showIntersectionTetTrans = view == tetsPeeled;
    TensorField3D& field = *scene.field;
    field.showTensorGlyphs = superquadricsShown(view);
    if (view >= superquadricsTurning && view <= tracelessStill)
        field.glyphKind = (view - superquadricsTurning) / 2;
    else if (field.showTensorGlyphs)
        field.glyphKind = 0;
    scene.viewMode = view == streamtubes ? 4 : 2;
    // The traced curves show in the Streamtubes view only; the others keep the start-up curves.
    field.degenerateCurves().showOldDegenerateCurves = view == streamtubes;
    if (view == streamtubes) {
        traceDegenerateCurves(field.degenerateCurves(), field, field, field);
        field.streamTracer->startTracing();
        field.streamTracer->waitForRun();
    }
    scene.painter->markAllLayersDirty();
}

// Vertices that get a glyph.
int glyphCount(const TensorField3D& field)
{
    int n = 0;
    for (const TetVert* v : field.mesh->vertices)
        n += field.vertexInfo[v].norm >= 1e-12;
    return n;
}

// The median of 50 repaints (refresh, update, glFinish) of the scene's canvas, each after step.
template <class Step>
double medianFrame(wxEventLoopBase& loop, wxQuonGLWindow* canvas, Step step)
{
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        const int shown = canvas->framesShown();
        const Clock::time_point start = Clock::now();
        step();
        // A camera change paints at once (Scene::redraw): that frame is the one timed, not a
        // cached one after it.
        if (canvas->framesShown() == shown) {
            canvas->Refresh(false);
            canvas->Update();
        }
        pumpUntil(loop, [canvas, shown] { return canvas->framesShown() > shown; });
        glFinish();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 25, times.end());
    return times[25];
}

// The median frame of a view, each after the view's step: a drag's motion, a camera turn or the
// tetrahedra's layer marked stale.
double medianViewFrame(wxEventLoopBase& loop, wxQuonGLWindow* canvas, TimedView view)
{
    Scene& scene = *canvas->scene;
    TurningDrag drag(loop, canvas, dragged(view));
    return medianFrame(loop, canvas, [&] {
        if (view == tetsRedrawn)
            scene.painter->layerDirty[0] = true;
        if (dragged(view))
            drag.step();
        // A camera change marks every layer stale, as a drag does.
        else if (turnedFullDetail(view))
            scene.rotateY(1.0f);
    });
}

wxGUIEventLoop& benchLoop()
{
    static wxGUIEventLoop& loop = *new wxGUIEventLoop;
    wxEventLoopBase::SetActive(&loop);
    return loop;
}

// The running program; null, with the benchmark skipped, without a display or its shaders.
wxQuonGUI* benchProgram(benchmark::State& state)
{
    static wxQuonGUI* const frame = programAt1280x1024(benchLoop());
    if (!frame) {
        state.SkipWithError("no X display");
        return nullptr;
    }
    return shadersLoaded(frame->canvas->scene->painter.get(), state) ? frame : nullptr;
}

// Installs a cube mesh of 47³ = 103823 vertices (more than 10^5 tetrahedra) in the running program,
// once; false, with the benchmark skipped, when the scene refuses it.
bool installLargeMesh(benchmark::State& state, Scene& scene)
{
    if (scene.tetMesh->vertices.size() >= 100000)
        return true;
    std::unique_ptr<TetMesh> mesh = cubeTetMesh(46);
    mesh->build();
    if (scene.setTetMesh(mesh.release()))
        return true;
    state.SkipWithError("the large mesh was refused");
    return false;
}

void BM_FrameTime1280x1024(benchmark::State& state)
{
    wxGUIEventLoop& loop = benchLoop();
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    wxQuonGLWindow* canvas = frame->canvas;
    Scene& scene = *canvas->scene;
    const auto view = static_cast<TimedView>(state.range(0));
    if (state.range(1) != 0 && !installLargeMesh(state, scene))
        return;
    setView(scene, view);
    state.counters["width"] = canvas->GetClientSize().x;
    state.counters["height"] = canvas->GetClientSize().y;
    double median = 0;
    for (auto _ : state) {
        median = medianViewFrame(loop, canvas, view);
        state.SetIterationTime(median);
    }
    state.counters["peel_passes"] = scene.painter->depthPeeler().passCount();
    state.counters["vertices"] = scene.tetMesh->vertices.size();
    if (scene.field->showTensorGlyphs) {
        state.counters["glyphs_per_frame"] = glyphCount(*scene.field);
        state.counters["glyphs_per_s"] = glyphCount(*scene.field) / median;
    }
    setView(scene, defaultView);
}

// Re-reading the model into every panel, hidden ones too (median of 50).
void BM_RefreshAllPanels(benchmark::State& state)
{
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            const Clock::time_point start = Clock::now();
            frame->refreshAllPanels();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        state.SetIterationTime(times[25]);
    }
}
// A coefficient spin edit: the handler's whole chain and the repaint it asks for (median of 50),
// or, as the reference (argument 0), the linear-field analysis and a repaint alone.
void BM_LinearFieldParamsEdit(benchmark::State& state)
{
    wxGUIEventLoop& loop = benchLoop();
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    wxSpinCtrlDouble* spin = frame->linTensPanel->coefficientSpins[0];
    const double original = spin->GetValue();
    int i = 0;
    for (auto _ : state) {
        state.SetIterationTime(medianFrame(loop, frame->canvas, [&] {
            if (state.range(0) == 0) {
                analyzeLinearField(*frame->canvas->scene->field);
                return;
            }
            spin->SetValue(original + 0.01 * (++i % 2));
            wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), spin->GetValue());
            event.SetEventObject(spin);
            spin->GetEventHandler()->ProcessEvent(event);
        }));
    }
}

void BM_LinearFieldParamsRefresh(benchmark::State& state)
{
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            const Clock::time_point start = Clock::now();
            frame->linTensPanel->refresh();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        state.SetIterationTime(times[25]);
    }
}

// A pane's refresh (argument 1) after every control it sets was set against the model (its check
// boxes of ids, all when none are given, flipped, the others by scramble(true)), median of 50; as
// the reference (argument 0), a plain loop writing the model's values into the same check boxes and
// scramble(false).
template <class Panel, class Scramble>
void paneRefresh(benchmark::State& state, Panel* panel, const std::vector<int>& ids, Scramble scramble)
{
    panel->refresh();
    std::vector<std::pair<wxCheckBox*, bool>> model;
    for (const auto& [id, box] : panel->checkBoxes)
        if (ids.empty() || std::find(ids.begin(), ids.end(), id) != ids.end())
            model.emplace_back(box, box->GetValue());
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            for (const auto& [box, value] : model)
                box->SetValue(!value);
            scramble(true);
            const Clock::time_point start = Clock::now();
            if (state.range(0) == 1) {
                panel->refresh();
            } else {
                for (const auto& [box, value] : model)
                    box->SetValue(value);
                scramble(false);
            }
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        state.SetIterationTime(times[25]);
    }
    state.counters["check_boxes"] = static_cast<double>(model.size());
}

// The "Mode Surface Vis Options" pane's 65 check boxes and both sliders. Its refresh leaves four of
// the boxes alone and sets the face and alpha spins besides.
void BM_ModeVisPanelRefresh(benchmark::State& state)
{
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    wxModeVisPanel* panel = frame->modeVisPanel;
    panel->refresh();
    const int modePosition = panel->modeSlider->GetValue();
    const int anglePosition = panel->t2BarThetaSlider->GetValue();
    paneRefresh(state, panel, {}, [&](bool scrambled) {
        panel->modeSlider->SetValue(scrambled ? 1 : modePosition);
        panel->t2BarThetaSlider->SetValue(scrambled ? 1 : anglePosition);
    });
}

// The "Neutral Surface Vis Options" pane: the fourteen check boxes its refresh sets and the face spin.
void BM_NeutralVisPanelRefresh(benchmark::State& state)
{
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    wxNeutralVisPanel* panel = frame->neutralVisPanel;
    panel->refresh();
    const int face = panel->faceSpin->GetValue();
    paneRefresh(state, panel, {1105, 3000, 3003, 3006, 2415, 2418, 2417, 2413, 2414, 3004, 3005, 4022, 4023, 3007},
                [&](bool scrambled) { panel->faceSpin->SetValue(scrambled ? 5 - face : face); });
}

// The kinds of step timed: the handler's chain, the analysis and the repaint that extracts the
// surface of the new mode, to the finished frame (slider); the extraction alone at the same modes
// (extraction); the analysis alone (analysis); a repaint of the built surface with every layer
// stale (staleRepaint), as the handler's repaint finds them after the step before.
enum SliderStep { extraction, slider, analysis, staleRepaint };

// The median of 20 steps of the kind with "Show MS ALL (Para)" on, the mode alternating between
// 0.5 and 0.52; the mode surface's triangles after the last.
double medianSliderStep(wxEventLoopBase& loop, wxQuonGUI* frame, SliderStep step, size_t& triangles)
{
    wxQuonGLWindow* canvas = frame->canvas;
    Scene& scene = *canvas->scene;
    wxModeVisPanel* panel = frame->modeVisPanel;
    TensorField3D& field = *scene.field;
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        const int position = i % 2 == 0 ? 760000 : 750000;
        const int shown = canvas->framesShown();
        const Clock::time_point start = Clock::now();
        switch (step) {
        case slider: {
            panel->modeSlider->SetValue(position);
            wxScrollEvent event(wxEVT_SCROLL_CHANGED, panel->modeSlider->GetId(), position, wxHORIZONTAL);
            event.SetEventObject(panel->modeSlider);
            panel->modeSlider->GetEventHandler()->ProcessEvent(event);
            pumpUntil(loop, [canvas, shown] { return canvas->framesShown() > shown; });
            glFinish();
            break;
        }
        case analysis: analyzeLinearField(field); break;
        case staleRepaint:
            markAllLayers(scene);
            canvas->refreshNow();
            pumpUntil(loop, [canvas, shown] { return canvas->framesShown() > shown; });
            glFinish();
            break;
        case extraction:
            field.modeValue = position / 500000.0 - 1.0;
            field.releaseModeSurfaceTracers();
            field.buildModeSurface(modeSurfaceInput(field, field, field, field.panelText), false);
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        triangles = field.mode_surface_tracer ? field.mode_surface_tracer->mode_triangles.size() : 0;
    }
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

// The mode surface shown for the steps, and the field and pane as they were afterwards.
class ModeSurfaceShown {
public:
    explicit ModeSurfaceShown(wxQuonGUI* frame)
        : frame(frame), field(*frame->canvas->scene->field), mode(field.modeValue)
    {
        field.showModeSurface = true;
        frame->modeVisPanel->refresh();
    }
    ~ModeSurfaceShown()
    {
        field.showModeSurface = false;
        field.modeValue = mode;
        field.releaseModeSurfaceTracers();
        frame->modeVisPanel->refresh();
    }
    ModeSurfaceShown(const ModeSurfaceShown&) = delete;
    ModeSurfaceShown& operator=(const ModeSurfaceShown&) = delete;

private:
    wxQuonGUI* frame;
    TensorField3D& field;
    double mode;
};

// A step of the mode pane's slider (argument step, a SliderStep: 1 the slider's, 0 the extraction
// alone as the reference, 2 and 3 its parts), median of 20, on the start-up mesh (large 0) and on
// one of more than 10^5 tetrahedra (large 1).
void BM_ModeSliderStep(benchmark::State& state)
{
    wxGUIEventLoop& loop = benchLoop();
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    Scene& scene = *frame->canvas->scene;
    if (state.range(1) != 0 && !installLargeMesh(state, scene))
        return;
    const ModeSurfaceShown shown(frame);
    size_t triangles = 0;
    for (auto _ : state)
        state.SetIterationTime(medianSliderStep(loop, frame, static_cast<SliderStep>(state.range(0)), triangles));
    state.counters["tetrahedra"] = static_cast<double>(scene.tetMesh->tets.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}

// The reference: a bare GL canvas of 1280 × 1024 that only clears, in the same process and loop,
// shown once and raised over the program's frame whenever asked for.
BareCanvas* bareCanvas(wxEventLoopBase& loop)
{
    static BareCanvas* const canvas = [] {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
        auto* bare = new BareCanvas(frame);
        frame->SetClientSize(1280, 1024);
        frame->Show();
        return bare;
    }();
    canvas->GetParent()->Raise();
    pumpUntil(loop, [] { return canvas->framesShown > 0; });
    return canvas;
}

// The median of 50 repaints (refresh, update, glFinish) of the bare canvas.
double bareMedianFrame(wxEventLoopBase& loop, BareCanvas* canvas)
{
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        const int shown = canvas->framesShown;
        const Clock::time_point start = Clock::now();
        canvas->Refresh(false);
        canvas->Update();
        pumpUntil(loop, [canvas, shown] { return canvas->framesShown > shown; });
        glFinish();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 25, times.end());
    return times[25];
}

void BM_FrameTimeBareCanvas1280x1024(benchmark::State& state)
{
    if (!wxTheApp) {
        state.SkipWithError("no X display");
        return;
    }
    wxGUIEventLoop& loop = benchLoop();
    BareCanvas* canvas = bareCanvas(loop);
    state.counters["width"] = canvas->GetClientSize().x;
    state.counters["height"] = canvas->GetClientSize().y;
    for (auto _ : state)
        state.SetIterationTime(bareMedianFrame(loop, canvas));
}

// A view's frame beside the bare canvas in the same run, quiet and then loaded (one spinning
// process per core, bench/BackgroundLoad.h): each one's median frame, ours over the bare canvas's,
// and how each scales from quiet to loaded; scaling_vs_bare is our scaling over the bare canvas's.
// The time shown is our quiet frame.
void BM_FrameBesideBareCanvas(benchmark::State& state)
{
    wxGUIEventLoop& loop = benchLoop();
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    BareCanvas* bare = bareCanvas(loop);
    wxQuonGLWindow* canvas = frame->canvas;
    Scene& scene = *canvas->scene;
    const auto view = static_cast<TimedView>(state.range(0));
    setView(scene, view);
    double loadBefore[1] = {0.0};
    getloadavg(loadBefore, 1);
    double ours[2] = {0, 0}, reference[2] = {0, 0};
    for (auto _ : state) {
        for (int loaded = 0; loaded < 2; ++loaded) {
            const BackgroundLoad load(bench_load::spinnersOf(loaded));
            ours[loaded] = medianViewFrame(loop, canvas, view);
            reference[loaded] = bareMedianFrame(loop, bare);
        }
        state.SetIterationTime(ours[0]);
    }
    state.counters["ours_quiet_ms"] = 1000.0 * ours[0];
    state.counters["bare_quiet_ms"] = 1000.0 * reference[0];
    state.counters["ours_loaded_ms"] = 1000.0 * ours[1];
    state.counters["bare_loaded_ms"] = 1000.0 * reference[1];
    state.counters["ratio_quiet"] = ours[0] / reference[0];
    state.counters["ratio_loaded"] = ours[1] / reference[1];
    state.counters["ours_scaling"] = ours[1] / ours[0];
    state.counters["bare_scaling"] = reference[1] / reference[0];
    state.counters["scaling_vs_bare"] = (ours[1] / ours[0]) / (reference[1] / reference[0]);
    if (view == tetsPeeled)
        state.counters["peel_passes"] = scene.painter->depthPeeler().passCount();
    state.counters["load_before"] = loadBefore[0];
    bench_load::reportLoad(state, 1);
    setView(scene, defaultView);
}

// The slider's step on the start-up mesh beside the bare canvas's frame and the extraction alone, in
// the same run, quiet and then loaded (one spinning process per core): each one's median, and ours
// over the bare canvas's and over the extraction's. The time shown is our quiet step.
void BM_ModeSliderStepBesideBareCanvas(benchmark::State& state)
{
    wxGUIEventLoop& loop = benchLoop();
    wxQuonGUI* frame = benchProgram(state);
    if (!frame)
        return;
    BareCanvas* bare = bareCanvas(loop);
    const ModeSurfaceShown shown(frame);
    size_t triangles = 0;
    double ours[2] = {0, 0}, reference[2] = {0, 0}, extracted[2] = {0, 0};
    for (auto _ : state) {
        for (int loaded = 0; loaded < 2; ++loaded) {
            const BackgroundLoad load(bench_load::spinnersOf(loaded));
            ours[loaded] = medianSliderStep(loop, frame, slider, triangles);
            extracted[loaded] = medianSliderStep(loop, frame, extraction, triangles);
            reference[loaded] = bareMedianFrame(loop, bare);
        }
        state.SetIterationTime(ours[0]);
    }
    const char* phases[] = {"quiet", "loaded"};
    for (int loaded = 0; loaded < 2; ++loaded) {
        const std::string phase = phases[loaded];
        state.counters["ours_" + phase + "_ms"] = 1000.0 * ours[loaded];
        state.counters["bare_" + phase + "_ms"] = 1000.0 * reference[loaded];
        state.counters["extraction_" + phase + "_ms"] = 1000.0 * extracted[loaded];
        state.counters["ratio_" + phase] = ours[loaded] / reference[loaded];
        state.counters["ratio_to_extraction_" + phase] = ours[loaded] / extracted[loaded];
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    bench_load::reportLoad(state, 1);
    // The frame-time views that follow see the program's frame on top, as without this benchmark.
    frame->Raise();
}

// The manually timed runs of one iteration (each takes its own median).
void timedOnce(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

// Five starts each, quiet (loaded 0) and beside one spinning process per core (loaded 1).
void quietAndLoadedStarts(benchmark::internal::Benchmark* b)
{
    b->ArgName("loaded")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
}

// A pane's refresh: argument 0 the reference loop, 1 the refresh.
void paneRefreshArgs(benchmark::internal::Benchmark* b)
{
    b->ArgName("pane")->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

// The slider step first, on the start-up view (the frame-time views leave other curves and switches
// on).
BENCHMARK(BM_ModeSliderStep)->ArgNames({"step", "large"})->ArgsProduct({{0, 1, 2, 3}, {0}})->Apply(timedOnce);
BENCHMARK(BM_ModeSliderStepBesideBareCanvas)->Apply(timedOnce);
// Then, while no other client has come and gone: Xvfb resets after its last client leaves, and
// this process then keeps its connection open through the start-up children.
BENCHMARK(BM_FrameTime1280x1024)
    ->ArgNames({"view", "large"})
    ->ArgsProduct({benchmark::CreateDenseRange(defaultView, viewCount - 1, 1), {0}})
    ->Apply(timedOnce);
BENCHMARK(BM_FrameTimeBareCanvas1280x1024)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBesideBareCanvas)
    ->ArgName("view")
    ->Arg(defaultView)
    ->Arg(defaultTurning)
    ->Arg(defaultTurningFullDetail)
    ->Arg(superquadricsTurning)
    ->Arg(superquadricsTurningFullDetail)
    ->Arg(superquadricsStill)
    ->Arg(tetsCached)
    ->Arg(tetsWithoutSsao)
    ->Arg(tetsPeeled)
    ->Apply(timedOnce);
BENCHMARK(BM_RefreshAllPanels)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearFieldParamsEdit)->ArgName("chain")->Arg(0)->Arg(1)->Apply(timedOnce);
BENCHMARK(BM_LinearFieldParamsRefresh)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModeVisPanelRefresh)->Apply(paneRefreshArgs);
BENCHMARK(BM_NeutralVisPanelRefresh)->Apply(paneRefreshArgs);
// Last of the views: it replaces the program's mesh.
BENCHMARK(BM_FrameTime1280x1024)
    ->ArgNames({"view", "large"})
    ->Args({superquadricsTurning, 1})
    ->Args({superquadricsStill, 1})
    ->Apply(timedOnce);
BENCHMARK(BM_ModeSliderStep)->ArgNames({"step", "large"})->ArgsProduct({{0, 1, 2, 3}, {1}})->Apply(timedOnce);
BENCHMARK(BM_StartToFirstFrame)->Apply(quietAndLoadedStarts);
BENCHMARK(BM_StartToFirstFrameBareToolkit)->Apply(quietAndLoadedStarts);
BENCHMARK(BM_IdleGuiThreadCpu)
    ->ArgName("veronese")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (const char* mode : childModes)
        if (argc == 2 && std::strcmp(argv[1], mode) == 0)
            return runChild(mode);
    char resolved[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    selfPath = n > 0 ? std::string(resolved, n) : argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
