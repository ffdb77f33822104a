#include "gui/WorkProgress.h"

#include "math/Stopwatch.h"

#include <wx/evtloop.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>

ProgressFunction progressFunction;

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

} // namespace

WorkProgress::WorkProgress(wxWindow* parent, const wxString& title, const wxString& message, int total)
    : title(title), total(total)
{
    if (!progressFunction)
        dialog = std::make_unique<wxProgressDialog>(title, message, std::max(total, 1), parent,
                                                    wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE |
                                                        wxPD_ELAPSED_TIME | (total > 0 ? wxPD_REMAINING_TIME : 0));
}

WorkProgress::~WorkProgress() = default;

bool WorkProgress::update(int done, const wxString& message)
{
    if (progressFunction)
        return progressFunction(ProgressUpdate{title, message, done, total});
    return total > 0 ? dialog->Update(std::min(done, total), message) : dialog->Pulse(message);
}

bool runInBackground(wxWindow* parent, const wxString& title, const std::function<void(QuonMath::WorkStatus&)>& work)
{
    QuonMath::WorkStatus status;
    std::future<void> result = std::async(std::launch::async, [&] { work(status); });
    std::optional<wxWindowDisabler> noInput;
    std::optional<WorkProgress> progress;
    const QuonMath::Stopwatch watch;
    bool cancelled = false;
    while (true) {
        // Asked before the first wait, so a test's answer counts however fast the work is.
        if (!cancelled && (progressFunction || watch.elapsedSeconds() > dialogDelaySeconds)) {
            const wxString message = wxString::FromUTF8(status.stage()) + "...";
            if (!progress)
                progress.emplace(parent, title, message, 0);
            if (!progress->update(0, message)) {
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
