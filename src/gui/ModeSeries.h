#pragma once
// What the mode panel's image series and animations share, apart from the panel: the folder
// chooser, one runner that asks once before overwriting files of the series' names, shows a
// progress dialog whose Cancel stops after the current image (what was written stays), and the
// numbers the series step through.

#include "OpenGL/ViewSupport.h"

#include <wx/string.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

// One image of a step: its path and what writes it there, calling afterPass between the passes of
// a snapshot (its return is ignored: the image is finished).
struct SeriesImage {
    std::string path;
    std::function<void(const std::string& path, const SnapshotSteps& afterPass)> write;
};

// One step: the change of the model and views, then its images in order (none for an animation
// without a folder).
struct SeriesStep {
    std::function<void()> prepare;
    std::vector<SeriesImage> images;
};

// The chosen folder followed by the platform's separator, or nullopt when cancelled.
std::optional<std::string> chooseSeriesFolder(const wxString& title);

// Runs the steps under a progress dialog titled title (WorkProgress, updated after every image,
// between the passes of an image and after every step without images). When any image's file exists
// already, a message dialog asks once first; anything but Yes runs nothing. True when every step ran.
// The status line says what was written ("<title>: <n> images written"), that a Cancel stopped it
// ("<title> stopped after <n> images") or that nothing was written.
bool runSeries(wxWindow* parent, const wxString& title, const std::vector<SeriesStep>& steps);

// "save front&back": the chosen file's folder (with its volume) and the platform's separator, its
// name without extension, then "_": "D/view.png" → "D/view_".
std::string frontBackBase(const std::string& chosenPath);

// The forty levels of "Export Sampled cts": 2 − (41 / (i + 1))², growing towards 2.
std::vector<double> sampledLevels();

// The steps of an animation with the frame count n: i = 0, 1, … while i < n (0.5 gives one).
int animationStepCount(double n);
