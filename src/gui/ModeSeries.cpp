/*
 * Runs image series and computes their paths and numbers. runSeries first collects every image
 * path of every step and asks once if any of them exists. It then runs each step's prepare and
 * image writers under one WorkProgress, whose count is the number of images plus one per step
 * without images. Cancel is read between images and also inside a snapshot's passes. The status
 * line's serial decides whether a closing summary is posted.
 */
#include "gui/ModeSeries.h"

#include "gui/FileDialog.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <filesystem>

namespace {

constexpr const char* seriesMessage = "Writing the series...";

// Asks once when any of the files exists; false leaves the folder untouched.
bool mayOverwrite(wxWindow* parent, const wxString& title, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        std::error_code error;
        // With an error code, exists returns false instead of throwing, so a path whose status
        // cannot be read counts as free.
        if (std::filesystem::exists(path, error)) {
            wxMessageDialog question(
                parent,
                wxString::Format("Files of this series already exist, such as\n%s\nOverwrite them?",
                                 wxString::FromUTF8(path)),
                title, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
            return question.ShowModal() == wxID_YES;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> chooseSeriesFolder(const wxString& title)
{
    FileDialogRequest request;
    request.title = title;
    request.directory = true;
    const std::optional<FileChoice> choice = chooseFile(nullptr, request);
    if (!choice)
        return std::nullopt;
    // The trailing separator lets callers append file names directly: a chosen "/tmp/out" becomes
    // "/tmp/out/".
    return choice->path + static_cast<char>(wxFileName::GetPathSeparator());
}

bool runSeries(wxWindow* parent, const wxString& title, const std::vector<SeriesStep>& steps)
{
    if (steps.empty())
        return true;
    std::vector<std::string> paths;
    int total = 0;
    for (const SeriesStep& step : steps) {
        for (const SeriesImage& image : step.images)
            paths.push_back(image.path);
        // Each step counts its images, or one when it has none, so the bar ends full: steps with 3
        // and 0 images give a total of 4.
        total += std::max<int>(step.images.size(), 1);
    }
    const std::string name = title.utf8_str().data();
    if (!mayOverwrite(parent, title, paths)) {
        consoleStatus("%s wrote nothing: the files of the series are kept", name.c_str());
        return false;
    }

    // Any status line posted during the run, such as one from an image that failed, moves this
    // serial and suppresses the summary below.
    const unsigned long statusBefore = latestStatusLine().serial;
    WorkProgress progress(parent, title, seriesMessage, total);
    int done = 0;
    int written = 0;
    const auto stopped = [&] {
        consoleStatus("%s stopped after %d images", name.c_str(), written);
        return false;
    };
    for (const SeriesStep& step : steps) {
        step.prepare();
        if (step.images.empty() && !progress.update(++done, seriesMessage))
            return stopped();
        for (const SeriesImage& image : step.images) {
            // A snapshot's passes take seconds each: the dialog answers between them, and a Cancel
            // pressed meanwhile stops the series once the image is written.
            bool cancelled = false;
            image.write(image.path, [&](int, int) {
                // done does not advance between passes, and "|| cancelled" keeps a Cancel seen in
                // an earlier pass.
                cancelled = !progress.update(done, seriesMessage) || cancelled;
                return true;
            });
            ++written;
            if (!progress.update(++done, seriesMessage) || cancelled)
                return stopped();
        }
    }
    // An image that could not be written named itself in a line of its own, which stays.
    if (latestStatusLine().serial == statusBefore) {
        if (written > 0)
            consoleStatus("%s: %d images written", name.c_str(), written);
        else
            consoleStatus("%s: done", name.c_str());
    }
    return true;
}

std::string frontBackBase(const std::string& chosenPath)
{
    const wxFileName chosen(wxString::FromUTF8(chosenPath));
    return (chosen.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR) + chosen.GetName() + "_").utf8_string();
}

std::vector<double> sampledLevels()
{
    std::vector<double> levels;
    for (int i = 0; i < 40; ++i) {
        const double r = 41.0 / (i + 1);
        // i = 0 gives r = 41 and a level of −1679; i = 39 gives r = 1.025 and a level of 0.949375.
        levels.push_back(2.0 - r * r);
    }
    return levels;
}

int animationStepCount(double n)
{
    // ceil turns 3.2 into four steps; zero, negative values and NaN give none.
    return n > 0.0 ? static_cast<int>(std::ceil(n)) : 0;
}
