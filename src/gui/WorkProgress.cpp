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
std::function<void()> progressWaitRound;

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
// How often it looks for a stage to show while each waits to be shown (a test's function).
constexpr std::chrono::milliseconds stageWaitInterval(1);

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

void WorkProgress::setTotal(int steps)
{
    if (steps == total)
        return;
    total = steps;
    if (dialog)
        dialog->SetRange(std::max(total, 1));
}

struct SteppedProgress::State {
    State(wxWindow* parent, const wxString& title, const wxString& message, bool cancellable)
        : parent(parent), title(title), message(message), cancellable(cancellable)
    {
    }

    // Shows done of total with the text once the dialog is due; false once Cancel was pressed,
    // after which the dialog is gone and nothing more is asked.
    bool ask(int done, int total, const wxString& text)
    {
        if (cancelled)
            return false;
        if (!dialogDue(watch))
            return true;
        holdInput();
        if (!progress)
            progress.emplace(parent, title, text, total, cancellable);
        progress->setTotal(total);
        if (!progress->update(done, text)) {
            cancelled = true;
            progress.reset();
        }
        return !cancelled;
    }

    // From the first wait or shown step on: a short work does not grey the windows out.
    void holdInput()
    {
        if (!noInput)
            noInput.emplace();
    }

    HeldPaints held;
    std::optional<wxWindowDisabler> noInput;
    wxWindow* parent;
    wxString title, message;
    bool cancellable;
    bool cancelled = false;
    // The last step shown, which a pulse shows again.
    int lastDone = 0;
    int lastTotal = 0;
    QuonMath::Stopwatch watch;
    std::optional<WorkProgress> progress;
};

SteppedProgress::SteppedProgress(wxWindow* parent, const wxString& title, const wxString& message, bool cancellable)
    : state(std::make_unique<State>(parent, title, message, cancellable))
{
}

SteppedProgress::~SteppedProgress() = default;

bool SteppedProgress::runInBackground(const std::function<void(QuonMath::WorkStatus&)>& work, int steps)
{
    QuonMath::WorkStatus status;
    // A test sees every stage, so it can press Cancel at any of them.
    if (progressFunction)
        status.showEveryStage();
    std::future<void> result = std::async(std::launch::async, [&] { work(status); });
    int stagesShown = 0;
    int stepsShown = 0;
    const auto ask = [&] {
        const int entered = status.stagesEntered();
        // Before the work names its first stage: the title.
        const char* stage = status.stage();
        stepsShown = status.stepsDone();
        if (!state->ask(stepsShown, steps, (*stage ? wxString::FromUTF8(stage) : state->title) + "..."))
            status.requestStop();
        status.stagesShown(stagesShown = entered);
    };
    const std::chrono::milliseconds wait = status.everyStageShown() ? stageWaitInterval : pollInterval;
    while (true) {
        const bool news = status.stagesEntered() > stagesShown || status.stepsDone() != stepsShown;
        if (!state->cancelled && (news || !status.everyStageShown()))
            ask();
        if (result.wait_for(wait) == std::future_status::ready)
            break;
        if (progressWaitRound)
            progressWaitRound();
        state->holdInput();
        paintWindows();
    }
    // A Cancel pressed while the work ended waits in the dialog's events, which only an update
    // handles: without this one it went with the dialog, and the caller used what the work made.
    if (!state->cancelled && (state->progress || progressFunction))
        ask();
    result.get();
    return !state->cancelled;
}

bool SteppedProgress::step(int done, int total)
{
    state->lastDone = done;
    state->lastTotal = total;
    return state->ask(done, total, state->message);
}

bool SteppedProgress::pulse()
{
    if (!progressFunction)
        return state->ask(state->lastDone, state->lastTotal, state->message);
    if (progressWaitRound)
        progressWaitRound();
    return !state->cancelled;
}

bool SteppedProgress::cancelled() const
{
    return state->cancelled;
}

bool runInBackground(wxWindow* parent, const wxString& title, const std::function<void(QuonMath::WorkStatus&)>& work,
                     const BackgroundWork& how)
{
    SteppedProgress progress(parent, title, title + "...", how.cancellable);
    return progress.runInBackground(work, how.steps);
}
