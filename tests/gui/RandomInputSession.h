#pragma once
// A random-input session on the real program, in-process: a seeded generator picks menu commands
// (their file dialogs answered with the session's files or refused), the controls of the shown
// panes, clicks, drags and wheel turns on the shown views, keys, pane toggles and Tetrahedralize,
// while an EventLoopWatchdog keeps every gap of the event loop over its bound with the action that
// caused it. The same seed and files replay the same actions.

#include "gui/CanvasInput.h"
#include "gui/EventLoopWatchdog.h"
#include "gui/FrameCommands.h"
#include "gui/OwnTimeClock.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"
#include "gui/wxTetPanel.h"

#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/ViewGLCanvas.h"
#include "ShapeObjects/TetMesh.h"
#include "support/ResidentMemory.h"

#include <wx/aui/aui.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <unistd.h>

struct SessionSettings {
    unsigned seed = 1;
    // The session ends after this many actions or once this long has passed, whichever comes
    // first; 0 is no limit.
    int actions = 0;
    double seconds = 0.0;
    // A mesh opened through File > Open before the first action; empty keeps the start-up mesh.
    std::string mesh;
    // The files the open dialogs choose from, beside those the session saved.
    std::vector<std::string> files;
    // Event-loop gaps longer than this are findings.
    double gapBoundSeconds = 2.0;
    // The main view's snapshot size (the program's 1024² takes minutes under a software renderer).
    int snapshotSize = 1024;
    // Each action on standard output as it starts.
    bool logActions = false;
    // Every thread's backtrace (gdb) on standard output once a gap has lasted this long; 0 never.
    double backtraceAfterSeconds = 0.0;
};

// Every file under ../data (the program's data, from its working folder) up to maxBytes, for the
// open dialogs.
inline std::vector<std::string> dataFiles(std::uintmax_t maxBytes)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("../data"))
        if (entry.is_regular_file() && entry.file_size() <= maxBytes)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

struct SessionReport {
    int actions = 0;
    double seconds = 0.0;
    std::vector<EventLoopWatchdog::Gap> gaps;
    EventLoopWatchdog::Gap longest;
};

class RandomInputSession : public ProgramTest {
protected:
    // Starts the program, opens the settings' mesh, runs the actions and closes the program.
    SessionReport runSession(const SessionSettings& settings)
    {
        SessionReport report;
        this->settings = settings;
        random.seed(settings.seed);
        std::filesystem::create_directory(folder.path("out"));
        // Beside the settings' files: a closed surface a user would tetrahedralise, and one cut short.
        candidates = {folder.write("out/cube.off", "OFF\n8 12 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0 0 1\n1 0 1\n1 1 1\n"
                                                   "0 1 1\n3 0 2 1\n3 0 3 2\n3 4 5 6\n3 4 6 7\n3 0 1 5\n3 0 5 4\n"
                                                   "3 3 7 6\n3 3 6 2\n3 0 4 7\n3 0 7 3\n3 1 2 6\n3 1 6 5\n"),
                      folder.write("out/cut.off", "OFF\n8 12 0\n0 0 0\n1 0\n")};
        candidates.insert(candidates.end(), settings.files.begin(), settings.files.end());
        const std::function<bool(const ProgressUpdate&)> answerProgress = progressFunction;
        progressFunction = [this, answerProgress](const ProgressUpdate& update) {
            if (watchdog)
                watchdog->progressShown();
            return answerProgress(update);
        };
        // A series is stopped at its second step, as a user stops a series of many minutes.
        stopSeriesAfter = 2;
        pressCancel = [this](const ProgressUpdate&) { return cancelThisAction; };
        if (!startProgram()) {
            ADD_FAILURE() << "the program did not start";
            return report;
        }
        // A worker's long stage asks the function nothing new, while the toolkit's dialog pulses.
        progressWaitRound = [this] {
            if (watchdog)
                watchdog->progressShown();
        };
        if (!settings.mesh.empty()) {
            constexpr int openSurfaceCommand = 1011, openTetMeshCommand = 1083;
            commandWithFile(endsWith(settings.mesh, ".tetobj") ? openTetMeshCommand : openSurfaceCommand,
                            settings.mesh);
            std::printf("session mesh %s: %zu tetrahedra\n", settings.mesh.c_str(),
                        static_cast<size_t>(frame->canvas->scene->tetMesh->tets.size()));
        }
        fileDialogFunction = [this](const FileDialogRequest& request) { return answerFileDialog(request); };
        const EventLoopWatchdog::Clock::time_point start = EventLoopWatchdog::Clock::now();
        const auto elapsed = [&start] {
            return std::chrono::duration<double>(EventLoopWatchdog::Clock::now() - start).count();
        };
        // Gaps in the GUI thread's own time: the load of other processes does not lengthen them.
        watchdog = std::make_unique<EventLoopWatchdog>(
            settings.gapBoundSeconds, settings.backtraceAfterSeconds,
            [](const EventLoopWatchdog::Gap& gap) { printBacktrace(gap); }, OwnTimeClock());
        size_t gapsShown = 0;
        size_t assertionsShown = assertions().size();
        while ((settings.actions == 0 || report.actions < settings.actions) &&
               (settings.seconds == 0.0 || elapsed() < settings.seconds)) {
            actionIndex = report.actions;
            const std::string action = nextAction();
            if (settings.logActions)
                std::printf("#%d %.1fs %.0f MB %s\n", report.actions, elapsed(), residentMegabytes(), action.c_str());
            std::fflush(stdout);
            ++report.actions;
            for (; assertionsShown < assertions().size(); ++assertionsShown)
                std::printf("toolkit assertion in \"%s\": %s\n", action.c_str(), assertions()[assertionsShown].c_str());
            for (const std::vector<EventLoopWatchdog::Gap> gaps = watchdog->gaps(); gapsShown < gaps.size();
                 ++gapsShown)
                std::printf("gap of %.1f s (%.1f s without progress) from \"%s\" to \"%s\"\n", gaps[gapsShown].seconds,
                            gaps[gapsShown].uncoveredSeconds, gaps[gapsShown].firstAction.c_str(),
                            gaps[gapsShown].lastAction.c_str());
        }
        // Past the last action's work, so its gap ends before the watchdog does.
        settle();
        report.seconds = elapsed();
        report.gaps = watchdog->gaps();
        report.longest = watchdog->longest();
        watchdog.reset();
        progressWaitRound = nullptr;
        closeProgram();
        return report;
    }

private:
    using Action = std::string (RandomInputSession::*)();

    // Picks one action by its weight, runs it with the loop handled after it, and names it.
    std::string nextAction()
    {
        static const struct {
            int weight;
            Action run;
        } actions[] = {
            {24, &RandomInputSession::useControl}, {14, &RandomInputSession::mouseOnView},
            {10, &RandomInputSession::keyOnView},  {8, &RandomInputSession::togglePane},
            {7, &RandomInputSession::menuCommand}, {2, &RandomInputSession::tetrahedralize},
            {5, &RandomInputSession::idle},
        };
        int total = 0;
        for (const auto& a : actions)
            total += a.weight;
        int pick = uniform(0, total - 1);
        Action run = actions[0].run;
        for (const auto& a : actions) {
            if (pick < a.weight) {
                run = a.run;
                break;
            }
            pick -= a.weight;
        }
        // Work of unknown length is cancelled at its first update in one action of ten.
        cancelThisAction = uniform(0, 9) == 0;
        if (VeroneseManifoldScene* veronese = veroneseScene())
            veronese->snapshotSize = settings.snapshotSize / 2;
        frame->canvas->scene->snapshotSize = settings.snapshotSize;
        const std::string name = (this->*run)();
        naming(name);
        settle();
        return name;
    }

    // Handles the loop as the toolkit's main loop does, an event at a time with the queued calls
    // after each, then idle time: a ping is answered between two events, as a window manager's
    // ping is, so a gap is the longest single event (a handler, a frame), not a round of them.
    void settle(int rounds = 3)
    {
        // More than any round brings, fewer than a stream of events that renews itself.
        constexpr int eventsPerRound = 1000;
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        for (int round = 0; round < rounds; ++round) {
            for (int events = 0; events < eventsPerRound && loop->Pending(); ++events) {
                loop->Dispatch();
                wxTheApp->ProcessPendingEvents();
            }
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }

    // A menu command, its handler run as the menu runs it (the loop is handled by settle).
    void menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    double uniformReal(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    template <class T>
    const T& pickOf(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(uniform(0, static_cast<int>(items.size()) - 1))];
    }

    // Names the action for the watchdog before it runs, so a gap it causes is reported by its name.
    void naming(const std::string& name) { watchdog->startAction("#" + std::to_string(actionIndex) + " " + name); }

    VeroneseManifoldScene* veroneseScene() const
    {
        wxVeroneseManifoldGLWindow* view = frame->veroneseCanvas.ifMade();
        return view ? view->scene.get() : nullptr;
    }

    // The caption of the pane holding the window ("" outside every pane).
    wxString paneOf(wxWindow* window) const
    {
        for (; window; window = window->GetParent()) {
            const wxAuiPaneInfo& pane = frame->auiManager->GetPane(window);
            if (pane.IsOk())
                return pane.caption;
        }
        return "";
    }

    static std::string describe(wxWindow* control)
    {
        wxString label = control->GetLabel();
        if (label.empty())
            for (wxWindow* sibling = control->GetPrevSibling(); sibling && label.empty();
                 sibling = sibling->GetPrevSibling())
                if (dynamic_cast<wxStaticText*>(sibling))
                    label = "after \"" + sibling->GetLabel() + "\"";
        return (control->GetClassInfo()->GetClassName() + wxString::Format(" %d ", control->GetId()) + label)
            .ToStdString();
    }

    static bool isControl(wxWindow* window)
    {
        if (auto* text = dynamic_cast<wxTextCtrl*>(window))
            return text->IsEditable();
        return dynamic_cast<wxCheckBox*>(window) || dynamic_cast<wxRadioButton*>(window) ||
               dynamic_cast<wxButton*>(window) || dynamic_cast<wxSlider*>(window) ||
               dynamic_cast<wxSpinCtrl*>(window) || dynamic_cast<wxSpinCtrlDouble*>(window) ||
               dynamic_cast<wxChoice*>(window) || dynamic_cast<wxComboBox*>(window) ||
               dynamic_cast<wxColourPickerCtrl*>(window);
    }

    // Calls visit(window) for every window of the frame and its floating panes in the toolkit's
    // order; one for which visit returns true is not looked into.
    template <class Visit>
    void visitWindows(Visit&& visit) const
    {
        const std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
            for (wxWindow* child : window->GetChildren())
                if (!dynamic_cast<wxTopLevelWindow*>(child) && !visit(child))
                    walk(child);
        };
        for (wxWindow* top : wxTopLevelWindows)
            if (top == frame || dynamic_cast<wxAuiFloatingFrame*>(top))
                walk(top);
    }

    // The enabled controls on screen.
    std::vector<wxWindow*> shownControls() const
    {
        std::vector<wxWindow*> controls;
        visitWindows([&controls](wxWindow* window) {
            if (!isControl(window))
                return false;
            if (window->IsShownOnScreen() && window->IsEnabled())
                controls.push_back(window);
            return true;
        });
        return controls;
    }

    std::vector<ViewGLCanvas*> shownCanvases() const
    {
        std::vector<ViewGLCanvas*> canvases;
        visitWindows([&canvases](wxWindow* window) {
            if (auto* canvas = dynamic_cast<ViewGLCanvas*>(window); canvas && canvas->IsShownOnScreen())
                canvases.push_back(canvas);
            return false;
        });
        return canvases;
    }

    std::string useControl()
    {
        const std::vector<wxWindow*> controls = shownControls();
        if (controls.empty())
            return idle();
        wxWindow* control = pickOf(controls);
        const std::string name = paneOf(control).ToStdString() + ": " + describe(control);
        naming(name);
        if (auto* box = dynamic_cast<wxCheckBox*>(control)) {
            click(box, !box->GetValue());
            return name + (box->GetValue() ? " on" : " off");
        }
        if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
            click(radio);
            return name;
        }
        if (auto* picker = dynamic_cast<wxColourPickerCtrl*>(control)) {
            pickColour(picker, wxColour(uniform(0, 255), uniform(0, 255), uniform(0, 255)));
            return name;
        }
        if (auto* button = dynamic_cast<wxButton*>(control)) {
            click(button);
            return name;
        }
        if (auto* slider = dynamic_cast<wxSlider*>(control))
            return name + moveSlider(slider);
        if (auto* spinner = dynamic_cast<wxSpinCtrl*>(control)) {
            const int value = uniform(0, 3) == 0 ? uniform(spinner->GetMin(), spinner->GetMax())
                                                 : spinner->GetValue() + uniform(-3, 3);
            spinner->SetValue(value);
            wxSpinEvent event(wxEVT_SPINCTRL, spinner->GetId());
            event.SetPosition(spinner->GetValue());
            send(spinner, event);
            return name + " to " + std::to_string(spinner->GetValue());
        }
        if (auto* spinner = dynamic_cast<wxSpinCtrlDouble*>(control)) {
            const double value =
                uniform(0, 4) == 0 ? uniformReal(std::max(spinner->GetMin(), -10.0), std::min(spinner->GetMax(), 10.0))
                                   : spinner->GetValue() + spinner->GetIncrement() * uniform(-3, 3);
            spin(spinner, value);
            return name + " to " + std::to_string(spinner->GetValue());
        }
        if (auto* box = dynamic_cast<wxComboBox*>(control)) {
            if (box->GetCount() == 0)
                return name + " (empty)";
            const wxString entry = box->GetString(static_cast<unsigned>(uniform(0, int(box->GetCount()) - 1)));
            choose(box, entry);
            return name + " to " + entry.ToStdString();
        }
        if (auto* choice = dynamic_cast<wxChoice*>(control)) {
            if (choice->GetCount() == 0)
                return name + " (empty)";
            const int entry = uniform(0, int(choice->GetCount()) - 1);
            choice->SetSelection(entry);
            wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
            event.SetInt(entry);
            event.SetString(choice->GetString(static_cast<unsigned>(entry)));
            send(choice, event);
            return name + " to " + std::to_string(entry);
        }
        if (auto* field = dynamic_cast<wxTextCtrl*>(control)) {
            static const std::vector<const char*> texts = {"0", "1",  "-1",   "0.5", "-0.25",
                                                           "2", "10", "1e-4", "abc", ""};
            const char* text = pickOf(texts);
            enterText(field, text);
            return name + " typed \"" + text + "\"";
        }
        return name + " (no action)";
    }

    // A click beside the thumb (a step and its change) or a drag of a few steps, each drawn.
    std::string moveSlider(wxSlider* slider)
    {
        const int target = uniform(slider->GetMin(), slider->GetMax());
        if (uniform(0, 1) == 0) {
            slide(slider, target);
            return " to " + std::to_string(target);
        }
        const int from = slider->GetValue();
        const int moves = uniform(2, 8);
        for (int m = 1; m <= moves; ++m) {
            const int position = from + (target - from) * m / moves;
            slider->SetValue(position);
            wxScrollEvent track(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position, wxHORIZONTAL);
            send(slider, track);
            settle(1);
        }
        wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, slider->GetId(), target, wxHORIZONTAL);
        send(slider, release);
        wxScrollEvent changed(wxEVT_SCROLL_CHANGED, slider->GetId(), target, wxHORIZONTAL);
        send(slider, changed);
        return " dragged in " + std::to_string(moves) + " moves to " + std::to_string(target);
    }

    std::string mouseOnView()
    {
        const std::vector<ViewGLCanvas*> canvases = shownCanvases();
        if (canvases.empty())
            return idle();
        ViewGLCanvas* canvas = pickOf(canvases);
        const wxSize size = canvas->GetClientSize();
        const auto x = [&] { return uniform(0, std::max(size.x - 1, 0)); };
        const auto y = [&] { return uniform(0, std::max(size.y - 1, 0)); };
        const std::string view = paneOf(canvas).ToStdString();
        static const struct {
            const char* name;
            wxEventType down, up;
            Held held;
        } buttons[] = {{"left", wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, Held::left},
                       {"middle", wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, Held::middle},
                       {"right", wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, Held::right}};
        static const struct {
            const char* name;
            int key;
        } modifiers[] = {{"", 0}, {"shift ", WXK_SHIFT}, {"control ", WXK_CONTROL}, {"alt ", WXK_ALT}};
        const auto& modifier = modifiers[uniform(0, 3) == 0 ? uniform(1, 3) : 0];
        const int kind = uniform(0, 2);
        if (kind == 0) {
            const int rotation = 120 * (uniform(0, 1) ? 1 : -1) * uniform(1, 3);
            naming(view + ": wheel " + std::to_string(rotation));
            wheel(canvas, x(), y(), rotation);
            return view + ": wheel " + std::to_string(rotation);
        }
        const auto& button = buttons[uniform(0, 2)];
        const int x0 = x(), y0 = y();
        const std::string name = view + ": " + modifier.name + button.name +
                                 (kind == 1 ? " click at " : " drag from ") + std::to_string(x0) + "," +
                                 std::to_string(y0);
        naming(name);
        if (modifier.key)
            key(canvas, modifier.key);
        mouse(canvas, button.down, x0, y0);
        if (kind == 2) {
            const int moves = uniform(2, 10);
            int xi = x0, yi = y0;
            for (int m = 0; m < moves; ++m) {
                xi = std::clamp(xi + uniform(-40, 40), 0, size.x - 1);
                yi = std::clamp(yi + uniform(-40, 40), 0, size.y - 1);
                mouse(canvas, wxEVT_MOTION, xi, yi, button.held);
                settle(1);
            }
            mouse(canvas, button.up, xi, yi);
        } else {
            mouse(canvas, button.up, x0, y0);
        }
        if (modifier.key)
            key(canvas, modifier.key, wxEVT_KEY_UP);
        return name;
    }

    std::string keyOnView()
    {
        const std::vector<ViewGLCanvas*> canvases = shownCanvases();
        if (canvases.empty())
            return idle();
        ViewGLCanvas* canvas = pickOf(canvases);
        static const struct {
            const char* name;
            int code;
        } keys[] = {{"Left", WXK_LEFT},
                    {"Up", WXK_UP},
                    {"Right", WXK_RIGHT},
                    {"Down", WXK_DOWN},
                    {"W", 'W'},
                    {"A", 'A'},
                    {"S", 'S'},
                    {"D", 'D'},
                    {"Q", 'Q'},
                    {"E", 'E'},
                    {"Enter", WXK_RETURN},
                    {"1", '1'},
                    {"2", '2'},
                    {"6", '6'},
                    {"7", '7'},
                    {"0", '0'},
                    {"9", '9'},
                    {"P", 'P'},
                    {"C", 'C'},
                    {"T", 'T'},
                    {"Tab", WXK_TAB},
                    {"Delete", WXK_DELETE}};
        const auto& k = keys[uniform(0, int(std::size(keys)) - 1)];
        const bool control = uniform(0, 4) == 0;
        const std::string name = paneOf(canvas).ToStdString() + ": key " + (control ? "Control+" : "") + k.name;
        naming(name);
        if (control)
            key(canvas, WXK_CONTROL);
        key(canvas, k.code);
        key(canvas, k.code, wxEVT_KEY_UP);
        if (control)
            key(canvas, WXK_CONTROL, wxEVT_KEY_UP);
        return name;
    }

    // Shows a pane through the Window menu or closes a shown one, as its close button does.
    std::string togglePane()
    {
        wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
        const int index = uniform(0, int(panes.GetCount()) - 1);
        const wxString caption = panes[index].caption;
        if (panes[index].IsShown() && panes[index].name != "view") {
            naming("close " + caption.ToStdString());
            // A floating pane's close button is its window's; a docked pane's is in its caption.
            if (panes[index].IsFloating() && panes[index].frame) {
                panes[index].frame->Close();
            } else {
                frame->auiManager->ClosePane(panes[index]);
                frame->auiManager->Update();
            }
            return "close " + caption.ToStdString();
        }
        naming("show " + caption.ToStdString());
        menu(wxQuonGUI::showPaneFirstId + index);
        return "show " + caption.ToStdString();
    }

    std::string menuCommand()
    {
        std::vector<const FrameCommand*> commands;
        for (const FrameCommand* c = frameCommandsBegin(); c != frameCommandsEnd(); ++c)
            if (c->id != wxQuonGUI::exitId)
                commands.push_back(c);
        const FrameCommand* chosen = pickOf(commands);
        const std::string name =
            "command " + std::to_string(chosen->id) +
            (chosen->wildcard ? " (" + wxString(chosen->wildcard).BeforeFirst('|').ToStdString() + ")" : std::string());
        naming(name);
        lastFile.clear();
        menu(chosen->id);
        return name + (lastFile.empty() ? "" : " with " + lastFile);
    }

    std::string tetrahedralize()
    {
        naming("Tetrahedralize");
        wxAuiPaneInfo& pane = frame->auiManager->GetPane("tetPanel");
        if (!pane.IsOk() || !pane.IsShown())
            menu(tetPaneCommand);
        click(frame->tetPanel->tetrahedralizeButton);
        return "Tetrahedralize";
    }

    // Handles the loop for a while, as a user looks: timers fire, frames at full detail come.
    std::string idle()
    {
        naming("idle");
        for (int round = 0; round < 20; ++round) {
            settle(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "idle";
    }

    // The patterns of the wildcard's filters ("*.ply;*.off" of each description|patterns pair).
    static std::vector<std::vector<std::string>> filterPatterns(const wxString& wildcard)
    {
        std::vector<std::vector<std::string>> filters;
        const wxArrayString parts = wxSplit(wildcard, '|');
        for (size_t i = 1; i < parts.size(); i += 2) {
            std::vector<std::string> patterns;
            for (const wxString& pattern : wxSplit(parts[i], ';'))
                if (pattern.StartsWith("*."))
                    patterns.push_back(pattern.Mid(1).ToStdString());
            filters.push_back(patterns);
        }
        return filters;
    }

    static bool endsWith(const std::string& text, const std::string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    // A file of the session's for an open dialog (mostly one the filters take), a new file in
    // the session's folder for a save dialog, the folder for a folder; Cancel one time in seven.
    std::optional<FileChoice> answerFileDialog(const FileDialogRequest& request)
    {
        if (uniform(0, 6) == 0)
            return std::nullopt;
        if (request.directory)
            return FileChoice{folder.path("out"), 0};
        const std::vector<std::vector<std::string>> filters = filterPatterns(request.wildcard);
        const int filter = filters.empty() ? 0 : uniform(0, int(filters.size()) - 1);
        if (request.save) {
            const std::string extension = filters.empty() || filters[filter].empty() ? ".out" : filters[filter].front();
            lastFile = folder.path("out/saved" + std::to_string(saved++) + extension);
            candidates.push_back(lastFile);
            return FileChoice{lastFile, filter};
        }
        std::vector<std::string> taken;
        for (const std::string& file : candidates)
            for (const std::vector<std::string>& patterns : filters)
                for (const std::string& pattern : patterns)
                    if (endsWith(file, pattern) && std::find(taken.begin(), taken.end(), file) == taken.end())
                        taken.push_back(file);
        if (candidates.empty())
            return std::nullopt;
        lastFile = !taken.empty() && uniform(0, 4) != 0 ? pickOf(taken) : pickOf(candidates);
        return FileChoice{lastFile, filter};
    }

    static void printBacktrace(const EventLoopWatchdog::Gap& gap)
    {
        std::printf("no answer for %.1f s since \"%s\"; the GUI thread's stack, then the others' tops:\n", gap.seconds,
                    gap.firstAction.c_str());
        std::fflush(stdout);
        const std::string gdb = "gdb -p " + std::to_string(getpid()) +
                                " -batch -ex 'thread apply 1 bt 60' -ex 'thread apply all bt 6' 2>&1 | grep -v "
                                "'^\\[New LWP\\|^\\[Thread debugging\\|^Using host libthread'";
        if (std::system(gdb.c_str()) != 0)
            std::printf("(gdb could not be run)\n");
        std::fflush(stdout);
    }

    SessionSettings settings;
    std::mt19937 random;
    std::unique_ptr<EventLoopWatchdog> watchdog;
    std::vector<std::string> candidates;
    std::string lastFile;
    int saved = 0;
    int actionIndex = 0;
    bool cancelThisAction = false;
};
