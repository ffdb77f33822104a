#pragma once
// The one progress dialog of the commands that take long: the toolkit's progress dialog (with
// Cancel where the work can be stopped), or, while a test installs it, a function that answers in
// its place; the runner that does a command's long work on a worker thread under it; and the
// steps of work that must stay on the GUI thread (GL passes). While either runs, the views keep
// their last frame (ViewGLCanvas::holdPaints) and no input reaches a window.

#include "math/WorkStatus.h"

#include <wx/string.h>

#include <functional>
#include <memory>

class wxProgressDialog;
class wxWindow;

// What the dialog shows at one update.
struct ProgressUpdate {
    wxString title;
    wxString message;
    // Steps done of total; total 0 for work of unknown length (the dialog pulses).
    int done = 0;
    int total = 0;
    // Whether the dialog offers Cancel; without it a false answer of a test's function is ignored.
    bool cancellable = true;
};

// Answers every update in place of the dialog while set (tests); false is Cancel.
using ProgressFunction = std::function<bool(const ProgressUpdate&)>;
extern ProgressFunction progressFunction;
// Called at each round of runInBackground's wait for its worker, where the toolkit's dialog
// pulses, while set (tests): a test's function is asked only at a new stage or step, so a
// watchdog learns here that the dialog is still up and moving.
extern std::function<void()> progressWaitRound;

// The dialog, shown while this lives (no dialog while a test's function answers).
class WorkProgress {
public:
    // total 0: work of unknown length.
    WorkProgress(wxWindow* parent, const wxString& title, const wxString& message, int total, bool cancellable = true);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Shows done of the total steps (a pulse when the total is 0) with the message; false once
    // Cancel was pressed (never without Cancel).
    bool update(int done, const wxString& message);
    // The steps of the work that follows under the same dialog (0: of unknown length).
    void setTotal(int steps);

private:
    wxString title;
    int total;
    bool cancellable;
    std::unique_ptr<wxProgressDialog> dialog;
};

// How runInBackground shows a work.
struct BackgroundWork {
    // The steps the work counts through WorkStatus::step (a bar); 0 for work of unknown length
    // (the dialog pulses).
    int steps = 0;
    // Cancel only for work that leaves the model as it was when it stops; the rest shows its
    // progress without it.
    bool cancellable = true;
};

// Runs work on a worker thread; this (the GUI) thread waits for it, showing the stage the work
// names in its status in a progress dialog titled title once it has taken half a second (a
// test's function is asked at every stage the work enters, the work waiting for its answer, and
// at every step it counts). Meanwhile the windows repaint from their own state, the views keep
// their last frame, so the work may change what they draw, and no input reaches a window. Cancel
// requests a stop through the status and waits for the work to return; a Cancel pressed as the
// work ended counts too (the dialog is asked once more then). True when the work ended without
// Cancel; false after a Cancel, whatever the work made by then being the caller's to discard. An
// exception of the work is thrown again here.
bool runInBackground(wxWindow* parent, const wxString& title, const std::function<void(QuonMath::WorkStatus&)>& work,
                     const BackgroundWork& how = {});

// Work on this (the GUI) thread in steps that must stay on it (GL passes, a mesh's installation),
// and the work before them on a worker thread, under one dialog: while it lives the views keep
// their last frame and no input reaches a window; the dialog appears once the work has taken half
// a second (a test's function is asked at every step).
class SteppedProgress {
public:
    // Without Cancel when the steps cannot be stopped.
    SteppedProgress(wxWindow* parent, const wxString& title, const wxString& message, bool cancellable = true);
    ~SteppedProgress();
    SteppedProgress(const SteppedProgress&) = delete;
    SteppedProgress& operator=(const SteppedProgress&) = delete;

    // runInBackground under this dialog, which the steps after it go on in; steps as its
    // BackgroundWork's.
    bool runInBackground(const std::function<void(QuonMath::WorkStatus&)>& work, int steps = 0);
    // After step done of total, with the message given at construction: false once Cancel was
    // pressed (never without Cancel).
    bool step(int done, int total);
    // Moves the dialog within a step that takes long (between a frame's layers) without counting
    // a step: a test's function is not asked, progressWaitRound is told. False once Cancel was
    // pressed.
    bool pulse();
    // Whether Cancel was pressed, in the work or at a step.
    bool cancelled() const;

private:
    struct State;
    std::unique_ptr<State> state;
};
