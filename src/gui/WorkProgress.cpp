#include "gui/WorkProgress.h"

#include "OpenGL/ViewGLCanvas.h"
#include "gui/PaneSizes.h"
#include "math/Stopwatch.h"

#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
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
// Characters of a stage's text the progress dialog has room for.
constexpr int messageColumns = 50;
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
    if (progressFunction)
        return;
    dialog = std::make_unique<wxProgressDialog>(title, message, std::max(total, 1), parent,
                                                wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                                    (cancellable ? wxPD_CAN_ABORT : 0) |
                                                    (total > 0 ? wxPD_REMAINING_TIME : 0));
    // The dialog keeps the width it opens with, room for a usual stage's text: it grew with a longer
    // text, and Cancel moved away from where the user aimed.
    const int width = std::max(dialog->GetSize().x, dialog->GetCharWidth() * messageColumns);
    // The text takes the dialog's width within its margins; a longer one ends in "…".
    for (wxWindow* child : dialog->GetChildren())
        if (dynamic_cast<wxStaticText*>(child) && child->GetLabel() == message) {
            const int margins = dialog->GetSize().x - dialog->GetClientSize().x + 2 * child->GetPosition().x;
            child->SetMinSize(wxSize(width - margins, -1));
            ellipsizeLabel(*child);
        }
    dialog->SetSizeHints(wxSize(width, -1), wxSize(width, -1));
    dialog->SetSize(width, -1);
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::update(int done, const wxString& message)
{
    if (progressFunction)
        return progressFunction(ProgressUpdate{title, message, done, total, cancellable}) || !cancellable;
    const bool newText = message != dialog->GetMessage();
    const bool going = total > 0 ? dialog->Update(std::min(done, total), message) : dialog->Pulse(message);
    // The dialog sizes a new text to its whole length; its place is the dialog's width.
    if (newText)
        dialog->Layout();
    return going;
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
    State(wxWindow* parent, const wxString& title, const wxString& message, bool cancellable)
        : parent(parent), title(title), message(message), cancellable(cancellable)
    {
    }
    HeldPaints held;
    wxWindowDisabler noInput;
    wxWindow* parent;
    wxString title, message;
    bool cancellable;
    QuonMath::Stopwatch watch;
    std::optional<WorkProgress> progress;
};

SteppedProgress::SteppedProgress(wxWindow* parent, const wxString& title, const wxString& message, bool cancellable)
    : state(std::make_unique<State>(parent, title, message, cancellable))
{
}

SteppedProgress::~SteppedProgress() = default;

bool SteppedProgress::step(int done, int total)
{
    if (!dialogDue(state->watch))
        return true;
    if (!state->progress)
        state->progress.emplace(state->parent, state->title, state->message, total, state->cancellable);
    return state->progress->update(done, state->message);
}
