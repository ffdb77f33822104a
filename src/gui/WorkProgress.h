#pragma once
// The one progress dialog of the commands that take long: the toolkit's progress dialog with
// Cancel, or, while a test installs it, a function that answers in its place; and the runner
// that does a command's long work on a worker thread under it while the windows keep painting.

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
};

// Answers every update in place of the dialog while set (tests); false is Cancel.
using ProgressFunction = std::function<bool(const ProgressUpdate&)>;
extern ProgressFunction progressFunction;

// The dialog, shown while this lives (no dialog while a test's function answers).
class WorkProgress {
public:
    // total 0: work of unknown length.
    WorkProgress(wxWindow* parent, const wxString& title, const wxString& message, int total);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Shows done of the total steps (a pulse when the total is 0) with the message; false once
    // Cancel was pressed.
    bool update(int done, const wxString& message);

private:
    wxString title;
    int total;
    std::unique_ptr<wxProgressDialog> dialog;
};

// Runs work on a worker thread; this (the GUI) thread waits for it, showing the stage the work
// names in its status in a progress dialog titled title once it has taken half a second (a
// test's function is asked from the start), and keeps the windows painted while no input
// reaches them. Cancel requests a stop through the status and waits for the work to return. True
// when the work ended without Cancel; false after a Cancel, whatever the work made by then being
// the caller's to discard. An exception of the work is thrown again here.
bool runInBackground(wxWindow* parent, const wxString& title, const std::function<void(QuonMath::WorkStatus&)>& work);
