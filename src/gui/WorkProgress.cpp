#include "gui/WorkProgress.h"

#include "OpenGL/ViewGLCanvas.h"
#include "math/Stopwatch.h"

#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

ProgressFunction progressFunction;

// The views keep their last frame while this lives. Outside the unnamed namespace: a member of
// SteppedProgress::State, which has external linkage.
class HeldPaints {
public:
    HeldPaints() { ViewGLCanvas::holdPaints(); }
    ~HeldPaints() { ViewGLCanvas::releasePaints(); }
    HeldPaints(const HeldPaints&) = delete;
    HeldPaints& operator=(const HeldPaints&) = delete;
};

namespace {

// Work shorter than this shows no dialog; the windows are painted meanwhile.
constexpr double dialogDelaySeconds = 0.5;
// How often the waiting GUI thread paints and updates the dialog.
constexpr std::chrono::milliseconds pollInterval(50);

// Paint and size events only: no input reaches a window while the work runs.
void paintWindows()
{
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->YieldFor(wxEVT_CATEGORY_UI);
}

bool dialogDue(const QuonMath::Stopwatch& watch)
{
    return progressFunction || watch.elapsedSeconds() > dialogDelaySeconds;
}

} // namespace

WorkProgress::WorkProgress(wxWindow* parent, const wxString& title, const wxString& message, int total,
                           bool cancellable)
    : title(title), total(total), cancellable(cancellable)
{
    if (!progressFunction)
        dialog = std::make_unique<wxProgressDialog>(title, message, std::max(total, 1), parent,
                                                    wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                                        (cancellable ? wxPD_CAN_ABORT : 0) |
                                                        (total > 0 ? wxPD_REMAINING_TIME : 0));
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::update(int done, const wxString& message)
{
    if (progressFunction)
        return progressFunction(ProgressUpdate{title, message, done, total, cancellable}) || !cancellable;
    return total > 0 ? dialog->Update(std::min(done, total), message) : dialog->Pulse(message);
}

bool runInBackground(wxWindow* parent, const wxString& title, const std::function<void(QuonMath::WorkStatus&)>& work,
                     const BackgroundWork& how)
{
    const HeldPaints held;
    QuonMath::WorkStatus status;
    std::future<void> result = std::async(std::launch::async, [&] { work(status); });
    std::optional<wxWindowDisabler> noInput;
    std::optional<WorkProgress> progress;
    const QuonMath::Stopwatch watch;
    bool cancelled = false;
    while (true) {
        // Asked before the first wait, so a test's answer counts however fast the work is.
        if (!cancelled && dialogDue(watch)) {
            // Before the work names its first stage: the title.
            const char* stage = status.stage();
            const wxString message = (*stage ? wxString::FromUTF8(stage) : title) + "...";
            if (!progress)
                progress.emplace(parent, title, message, how.steps, how.cancellable);
            if (!progress->update(status.stepsDone(), message)) {
                cancelled = true;
                status.requestStop();
                progress.reset();
            }
        }
        if (result.wait_for(pollInterval) == std::future_status::ready)
            break;
        if (!noInput)
            noInput.emplace();
        paintWindows();
    }
    result.get();
    return !cancelled;
}

struct SteppedProgress::State {
    State(wxWindow* parent, const wxString& title, const wxString& message)
        : parent(parent), title(title), message(message)
    {
    }
    HeldPaints held;
    wxWindowDisabler noInput;
    wxWindow* parent;
    wxString title, message;
    QuonMath::Stopwatch watch;
    std::optional<WorkProgress> progress;
};

SteppedProgress::SteppedProgress(wxWindow* parent, const wxString& title, const wxString& message)
    : state(std::make_unique<State>(parent, title, message))
{
}

SteppedProgress::~SteppedProgress() = default;

bool SteppedProgress::step(int done, int total)
{
    if (!dialogDue(state->watch))
        return true;
    if (!state->progress)
        state->progress.emplace(state->parent, state->title, state->message, total);
    return state->progress->update(done, state->message);
}
