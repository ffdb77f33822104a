// The program's start-up and repaint under a real X display (Xvfb):
//   cd src && xvfb-run -a -s "-screen 0 1280x1024x24" ../build/bench/bench_program_start
// Start to first frame: this program starts itself again as a child that runs the program's
// start-up (wxQuonApp::OnInit) and reports its first finished frame; the time runs from before the
// child is spawned to that report. The reference child starts the toolkit with a bare frame and a
// GL canvas that only clears, so the difference is the program's own start-up.
// Frame time: the canvas repainted at 1280 × 1024 (refresh, update, glFinish), median of 50.

#include "OpenGL/wxQuonGLWindow.h"
#include "gui/wxQuonApp.h"
#include "gui/wxQuonGUI.h"

#include <benchmark/benchmark.h>
#include <wx/aui/framemanager.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* programChild = "--child-program";
constexpr const char* bareChild = "--child-bare";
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

// Runs in the child: start-up to the first finished frame, one line to the parent, then leave
// without the exit work (the settings file is not the benchmark's).
int runChild(const char* mode)
{
    const bool program = std::strcmp(mode, programChild) == 0;
    if (!startToolkit(program ? new wxQuonApp : new wxApp))
        return 1;
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    if (program) {
        if (!wxTheApp->OnInit())
            return 1;
        const auto* frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
        pumpUntil(loop, [frame] { return frame->canvas->framesShown() > 0; });
    } else {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare");
        auto* canvas = new BareCanvas(frame);
        frame->Maximize();
        frame->Show();
        pumpUntil(loop, [canvas] { return canvas->framesShown > 0; });
    }
    std::printf("frame\n");
    std::fflush(stdout);
    std::_Exit(0);
}

// Seconds from spawning a child in the given mode to its first-frame line.
double startToFirstFrame(const char* mode)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execl(selfPath.c_str(), selfPath.c_str(), mode, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    close(pipeEnds[1]);
    char line[16] = {};
    const ssize_t n = read(pipeEnds[0], line, sizeof line - 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return n > 0 && std::strncmp(line, "frame", 5) == 0 ? seconds : -1;
}

void startBenchmark(benchmark::State& state, const char* mode)
{
    for (auto _ : state) {
        const double seconds = startToFirstFrame(mode);
        if (seconds < 0) {
            state.SkipWithError("the child found no display or failed to start");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_StartToFirstFrame(benchmark::State& state) { startBenchmark(state, programChild); }
void BM_StartToFirstFrameBareToolkit(benchmark::State& state) { startBenchmark(state, bareChild); }

// The program in this process, its canvas sized 1280 × 1024; the median of 50 repaints.
void BM_FrameTime1280x1024(benchmark::State& state)
{
    static const bool started = startToolkit(new wxQuonApp);
    if (!started) {
        state.SkipWithError("no X display");
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopBase::SetActive(&loop);
    if (!wxTheApp->OnInit()) {
        state.SkipWithError("start-up failed");
        return;
    }
    auto* frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
    wxQuonGLWindow* canvas = frame->canvas;
    pumpUntil(loop, [canvas] { return canvas->framesShown() > 0; });
    // Only the canvas pane, grown until its client area is 1280 × 1024.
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
    state.counters["width"] = canvas->GetClientSize().x;
    state.counters["height"] = canvas->GetClientSize().y;

    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < 50; ++i) {
            const int shown = canvas->framesShown();
            const Clock::time_point start = Clock::now();
            canvas->Refresh(false);
            canvas->Update();
            pumpUntil(loop, [canvas, shown] { return canvas->framesShown() > shown; });
            glFinish();
            times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::nth_element(times.begin(), times.begin() + 25, times.end());
        state.SetIterationTime(times[25]);
    }
    frame->Destroy();
    pumpUntil(loop, [] { return wxTopLevelWindows.IsEmpty(); });
    wxEventLoopBase::SetActive(nullptr);
}
// First, while no other client has come and gone: Xvfb resets after its last client leaves, and
// this process then keeps its connection open through the start-up children.
BENCHMARK(BM_FrameTime1280x1024)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstFrameBareToolkit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], programChild) == 0 || std::strcmp(argv[1], bareChild) == 0))
        return runChild(argv[1]);
    char resolved[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    selfPath = n > 0 ? std::string(resolved, n) : argv[0];
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
