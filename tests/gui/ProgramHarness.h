#pragma once
// Runs the program in the test process: the real application object starts on the X display
// (Xvfb in CI), builds its frame, and the test posts events to the frame and its controls,
// pumps the toolkit's events itself and reads back what the main view shows. Modal dialogs never block: each is answered with Cancel and
// recorded, and a toolkit assertion fails the test instead of waiting in a dialog. The working directory is a fresh folder beside links to data/ and shaders/, so the
// settings file is the test's own and the program still finds ../data and ../shaders.

#include "FileIO/wx/ImageFileWriter.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/FileDialog.h"
#include "gui/ModeSeries.h"
#include "gui/WorkProgress.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonApp.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxVisPanel.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct CanvasImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels that differ from the colour.
    long countOtherThan(uint32_t color) const
    {
        return static_cast<long>(pixels.size()) - std::count(pixels.begin(), pixels.end(), color);
    }
    // Pixels that differ from those of another image of this size.
    long differingPixels(const CanvasImage& other) const
    {
        long n = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            n += pixels[i] != other.pixels[i];
        return n;
    }
    // Writes the image top row first as build/screenshots/<name>.
    void save(const std::string& name) const
    {
        std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
        RGBImage image;
        image.width = width;
        image.height = height;
        for (uint32_t p : pixels)
            image.pixels.insert(image.pixels.end(),
                                {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                 static_cast<unsigned char>(p)});
        writeImageFile(std::string(VELTRANE_SCREENSHOT_DIR) + "/" + name, image);
    }
};

// The main view's clear colour as read back (white).
constexpr uint32_t background = 0xffffffu;

// The Window menu's command showing the TetMesh Options pane, which several tests open.
constexpr int tetPaneCommand = 2009;

// The current read buffer's width × height pixels as a CanvasImage (0xRRGGBB, bottom row first).
inline CanvasImage readCanvasPixels(int width, int height)
{
    CanvasImage image;
    image.width = width;
    image.height = height;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    image.pixels.resize(rgb.size() / 3);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return image;
}

// Answers every modal dialog with Cancel (or the next of answers, when a test queued one) and
// remembers its title, so no test can block.
class RefuseModalDialogs : public wxModalDialogHook {
public:
    std::vector<wxString> titles;
    std::deque<int> answers;

protected:
    int Enter(wxDialog* dialog) override
    {
        titles.push_back(dialog->GetTitle());
        if (answers.empty())
            return wxID_CANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}
};

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = startToolkit();
        toolkitReady = started;
    }

    void SetUp() override
    {
        if (!toolkitReady)
            GTEST_SKIP() << "no X display for the toolkit";
        const std::filesystem::path sourceRoot = std::filesystem::current_path().parent_path();
        std::filesystem::create_directory(folder.path("src"));
        for (const char* resource : {"data", "shaders", "textures"})
            if (std::filesystem::exists(sourceRoot / resource))
                std::filesystem::create_directory_symlink(sourceRoot / resource, folder.path(resource));
        // The surface extractions' shaders, which the program reads from its working directory.
        std::filesystem::create_directory_symlink(sourceRoot / "src" / "neutral_tracer",
                                                  folder.path("src/neutral_tracer"));
        workingDirectory = std::make_unique<WorkingDirectory>(folder.path("src"));
        // As at program load; an earlier test's start in this process may have changed them (the
        // noise textures and jitter tables continue the C generator's sequence).
        programUiMode = 0;
        std::srand(1);
        loop = std::make_unique<wxGUIEventLoop>();
        wxEventLoopBase::SetActive(loop.get());
        dialogs.Register();
        fileDialogFunction = [this](const FileDialogRequest& request) -> std::optional<FileChoice> {
            fileDialogs.push_back(request);
            if (fileAnswers.empty())
                return std::nullopt;
            const std::optional<FileChoice> answer = fileAnswers.front();
            fileAnswers.pop_front();
            return answer;
        };
        progressFunction = [this](const ProgressUpdate& update) {
            progressUpdates.push_back(update);
            if (update.total == 0)
                return !(pressCancel && pressCancel(update));
            seriesProgress.push_back(update.done);
            seriesTotal = update.total;
            // Work on a worker thread may be past the count when first asked.
            return stopSeriesAfter < 0 || update.done < stopSeriesAfter;
        };
    }

    void TearDown() override
    {
        if (!toolkitReady)
            return;
        if (frame)
            closeProgram();
        for (const std::string& assertion : assertions())
            ADD_FAILURE() << "toolkit assertion: " << assertion;
        assertions().clear();
        dialogs.Unregister();
        fileDialogFunction = nullptr;
        progressFunction = nullptr;
        wxEventLoopBase::SetActive(nullptr);
        loop.reset();
        workingDirectory.reset();
    }

    // wxQuonApp::OnInit, as the program runs it; returns once the canvas has shown its first frame.
    wxQuonGUI* startProgram()
    {
        if (!wxTheApp->OnInit())
            return nullptr;
        frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
        if (!frame)
            return nullptr;
        // The first frame is coarse; the full one follows at once.
        if (!pumpUntil([this] { return frame->canvas->fullDetailShown(); }))
            ADD_FAILURE() << "the canvas was never painted at full detail";
        return frame;
    }

    // Closes the frame through command id, waits until the toolkit has destroyed it, then runs
    // wxQuonApp::OnExit as the toolkit does after its last window.
    void closeProgram(int id = wxQuonGUI::exitId)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(command);
        pumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
        frame = nullptr;
        wxTheApp->OnExit();
    }

    // Sends a menu command to the frame as a menu, an accelerator or a control would.
    void command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
        pump();
    }

    // Sends a menu command whose file dialog answers with this file and filter.
    void commandWithFile(int id, const std::string& path, int filterIndex = 0)
    {
        fileAnswers.push_back(FileChoice{path, filterIndex});
        command(id);
    }

    // Handles the toolkit's pending events, queued calls and idle work once.
    void pump()
    {
        loop->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }

    // Pumps until done; false after the seconds. The bound only ends a hung test: a loaded machine
    // (sanitizers, other builds) takes many times an idle one's time.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 120)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The last frame a view painted (the main view's by default), 0xRRGGBB per pixel, bottom row
    // first: its back buffer, which the swap copies to the window. Read through GL rather than
    // from the X server, where the windows of tests running side by side on one display may cover
    // each other.
    CanvasImage canvasImage(ViewGLCanvas* canvas = nullptr)
    {
        if (!canvas)
            canvas = frame->canvas;
        if (!canvas->makeContextCurrent())
            return CanvasImage();
        int width = 0, height = 0;
        canvas->GetClientSize(&width, &height);
        glReadBuffer(GL_BACK);
        return readCanvasPixels(width, height);
    }

    std::string settingsPath() const { return folder.path("src/config.txt"); }

    // Unpacks these surfaces of CGAL's demo data ("femur" for data/meshes/femur.off) beside the
    // working folder (not through its link to data/) and returns the folder holding them.
    std::string unpackDemoMeshes(const std::vector<std::string>& names)
    {
        constexpr const char* demoData = "/usr/share/doc/libcgal-dev/data.tar.gz";
        EXPECT_TRUE(std::filesystem::exists(demoData)) << demoData << " is missing: run scripts/install-deps";
        std::filesystem::create_directory(folder.path("demo"));
        std::string extract = std::string("tar xzf ") + demoData + " -C " + folder.path("demo");
        for (const std::string& name : names)
            extract += " data/meshes/" + name + ".off";
        EXPECT_EQ(std::system(extract.c_str()), 0) << extract;
        return folder.path("demo/data/meshes/");
    }

    TempFolder folder;
    wxQuonGUI* frame = nullptr;
    RefuseModalDialogs dialogs;
    // Every file dialog a command asked for, and the answers still to give (Cancel when none).
    std::vector<FileDialogRequest> fileDialogs;
    std::deque<std::optional<FileChoice>> fileAnswers;
    // The series' progress, answered in place of its dialog: every count reported, the last
    // total, and the count from which the test presses Cancel (none while −1).
    std::vector<int> seriesProgress;
    int seriesTotal = 0;
    int stopSeriesAfter = -1;
    // Every update of a progress dialog (runInBackground's and the series'), and, for work of
    // unknown length, when the test presses Cancel (never while unset).
    std::vector<ProgressUpdate> progressUpdates;
    std::function<bool(const ProgressUpdate&)> pressCancel;

    // Assertions of the toolkit, which would otherwise wait in a dialog; each fails its test.
    static std::vector<std::string>& assertions()
    {
        static std::vector<std::string> failed;
        return failed;
    }

private:
    static bool startToolkit()
    {
        if (!std::getenv("DISPLAY"))
            return false;
        wxSetAssertHandler([](const wxString& file, int line, const wxString& function, const wxString& condition,
                              const wxString& message) {
            assertions().push_back(
                (file + ":" + std::to_string(line) + " " + function + ": " + condition + " " + message).ToStdString());
        });
        setenv("GDK_BACKEND", "x11", 1);
        // Toolkit messages go to standard error instead of message boxes.
        wxLog::SetActiveTarget(new wxLogStderr);
        wxApp::SetInstance(new wxQuonApp);
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        return wxEntryStart(argc, argv);
    }

    static inline bool toolkitReady = false;
    std::unique_ptr<WorkingDirectory> workingDirectory;
    std::unique_ptr<wxGUIEventLoop> loop;
};
