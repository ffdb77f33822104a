/*
 * Tests the program's main window by driving it through the ProgramTest fixture. The fixture's
 * startProgram or a direct OnInit call launches it, command sends menu ids, pump and pumpUntil run
 * the event loop, and closeProgram shuts it down. The tests cover the fourteen-pane layout and
 * which panes exist before they are asked for, and the coarse-then-full first frame. They also
 * cover the menus and pane commands, the settings file written at exit, and how an exception
 * escaping a handler is reported. Each test starts the program afresh, so the state it checks
 * comes only from its own steps.
 */
#include "Fields/DegenerateCurvesState.h"
#include "gui/ProgramHarness.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/PolyIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/PlyMesh.h"
#include "gui/ConsolePane.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxTensorPanel3D.h"

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// One row of expected pane attributes, compared field by field with the manager's pane list in the
// same order; a wxDefaultSize entry means the pane sets no minimum or maximum.
struct ExpectedPane {
    const char* name;
    const char* caption;
    int direction;
    int row;
    bool floating;
    bool minimizeButton;
    bool shown;
    wxSize minSize;
    wxSize maxSize;
};

} // namespace

using MainFrame = ProgramTest;

// Besides the panes, pins down the frame's title, ids, maximized start and two-field status bar.
TEST_F(MainFrame, StartsWithTheFourteenPanesOfWhichTwoAreShown)
{
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(frame->GetTitle(), "Veltrane");
    EXPECT_EQ(frame->GetId(), 1000);
    EXPECT_TRUE(frame->IsMaximized());
    // Asserted rather than expected, so field 0 is only read when the status bar has fields.
    ASSERT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Done.");
    EXPECT_EQ(frame->canvas->GetId(), 1001);
    EXPECT_EQ(frame->canvas->GetName(), "GLCanvas");

    // Short aliases for the dock constants keep each table row on one line.
    const int left = wxAUI_DOCK_LEFT, right = wxAUI_DOCK_RIGHT, centre = wxAUI_DOCK_CENTRE;
    const wxSize none = wxDefaultSize;
    // Rows are matched to panes by index, so their order must follow the order the panes are
    // added; the window checks below rely on view, fieldDesign and console sitting at 0, 1 and 3.
    const ExpectedPane expected[] = {
        {"view", "XYZ Space", centre, 0, false, false, true, {500, 500}, none},
        {"fieldDesign", "Linear Tensor Fields", left, 0, false, false, true, {150, -1}, none},
        {"veronese", "Veronese Sphere", right, 0, false, false, false, {100, 500}, none},
        {"console", "Console", left, 0, false, false, false, none, {750, 100}},
        {"visPanel", "Vis Options", left, 0, true, true, false, {250, 650}, none},
        {"degenerateCurvePanel", "Degenerate Curve Vis Options", left, 0, true, true, false, {250, 200}, none},
        {"neutralVisPanel", "Neutral Surface Vis Options", left, 0, true, true, false, {250, 400}, none},
        {"modeVisPanel", "Mode Surface Vis Options", right, 0, false, true, false, {100, -1}, none},
        {"scenePanel", "Scene Options", left, 2, false, false, false, none, none},
        {"tetPanel", "TetMesh Options", left, 0, false, false, false, none, none},
        {"tensPanel", "Field Options", right, 0, false, false, false, {360, -1}, none},
        {"linTensPanel", "Linear Field Params", left, 0, true, false, false, {850, -1}, none},
        {"linTensDispPanel", "Linear Field Display", left, 0, true, false, false, {890, -1}, none},
        {"cannonLinTensPanel", "Cannonical Linear Field Params", right, 0, false, false, false, {180, -1}, none},
    };
    const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
    // Asserted so the loop never indexes past the end of the table.
    ASSERT_EQ(panes.GetCount(), std::size(expected));
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes[i];
        const ExpectedPane& e = expected[i];
        // Puts the pane's name in any failure message from this iteration.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(pane.name, e.name);
        EXPECT_EQ(pane.caption, e.caption);
        EXPECT_EQ(pane.IsShown(), e.shown);
        EXPECT_EQ(pane.IsFloating(), e.floating);
        EXPECT_EQ(pane.dock_direction, e.direction);
        EXPECT_EQ(pane.dock_row, e.row);
        EXPECT_TRUE(pane.HasCaption());
        EXPECT_TRUE(pane.HasCloseButton());
        EXPECT_FALSE(pane.HasMaximizeButton());
        EXPECT_EQ(pane.HasMinimizeButton(), e.minimizeButton);
        // A -1 component leaves that dimension free, so {150, -1} constrains only the width.
        EXPECT_EQ(pane.min_size, e.minSize);
        EXPECT_EQ(pane.max_size, e.maxSize);
    }
    EXPECT_EQ(panes[0].window, static_cast<wxWindow*>(frame->canvas));
    EXPECT_EQ(panes[1].window, static_cast<wxWindow*>(frame->fieldDesignPanel));
    // The console pane starts hidden, yet it already holds the real text control rather than a
    // placeholder.
    EXPECT_EQ(panes[3].window, static_cast<wxWindow*>(consoleTextCtrl));
    EXPECT_TRUE(frame->canvas->IsShownOnScreen());
    // Reading visPanel gives a window that is not on screen, since its pane is still hidden.
    EXPECT_FALSE(frame->visPanel->IsShownOnScreen());
}

// The hidden panes wait in placeholders; a model change refreshes none of them. Shown, a pane is
// made in its placeholder's place with the model as it is; reached while hidden, it is made hidden
// and the view is not repainted for it.
TEST_F(MainFrame, HiddenPanesAreMadeWhenFirstAskedForWithTheModelAsItIsThen)
{
    ASSERT_TRUE(startProgram());
    const char* hidden[] = {
        "veronese", "visPanel",  "degenerateCurvePanel", "neutralVisPanel",  "modeVisPanel",      "scenePanel",
        "tetPanel", "tensPanel", "linTensPanel",         "linTensDispPanel", "cannonLinTensPanel"};
    // ifMade only looks and never makes, so all eleven hidden panes must still be empty here.
    for (const char* name : hidden)
        EXPECT_EQ(frame->panes.ifMade(name), nullptr) << name;

    Scene& scene = *frame->canvas->scene;
    // The coefficient is changed while the display does not exist yet, so the label checked below
    // can only come from reading the model when the display is made.
    scene.field->linCoeffs[3] = 0.125;
    // A refresh of every panel must not make the display as a side effect.
    frame->refreshAllPanels();
    EXPECT_EQ(frame->linearFieldDisplay.ifMade(), nullptr);
    // The offset 12 is the pane index of linTensDispPanel in the table above.
    command(wxQuonGUI::showPaneFirstId + 12);
    const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
    ASSERT_EQ(panes.GetCount(), 14u);
    EXPECT_EQ(panes[12].name, "linTensDispPanel");
    EXPECT_EQ(panes[12].caption, "Linear Field Display");
    EXPECT_TRUE(panes[12].IsShown());
    EXPECT_TRUE(panes[12].IsFloating());
    wxLinearTensorFieldDisplay* display = frame->linearFieldDisplay.ifMade();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(panes[12].window, static_cast<wxWindow*>(display));
    // The pane floats, so the display is parented to the floating frame the manager made for it,
    // not to the main frame.
    EXPECT_EQ(display->GetParent(), static_cast<wxWindow*>(panes[12].frame));
    EXPECT_TRUE(display->IsShownOnScreen());
    // Coefficient index 3 was set to 0.125, which appears with eight decimals.
    EXPECT_EQ(display->elementTexts[0][3]->GetLabel(), "0.12500000");

    // Reached by a test as by another pane: made, still hidden, and no frame of the view for it.
    for (int i = 0; i < 10; ++i)
        pump();
    // The frame count is read only after the pumps, so repaints still queued from showing the
    // display are not mistaken for ones caused below.
    const int shown = frame->canvas->framesShown();
    // Reading the member is what makes the panel, after which ifMade returns the same window.
    wxTensorPanel3D* fieldOptions = frame->tensPanel;
    EXPECT_EQ(frame->panes.ifMade("tensPanel"), static_cast<wxWindow*>(fieldOptions));
    EXPECT_EQ(panes[10].window, static_cast<wxWindow*>(fieldOptions));
    // A docked pane keeps the main frame as its parent.
    EXPECT_EQ(fieldOptions->GetParent(), static_cast<wxWindow*>(frame));
    EXPECT_FALSE(panes[10].IsShown());
    EXPECT_FALSE(fieldOptions->IsShown());
    for (int i = 0; i < 10; ++i)
        pump();
    // An unchanged count shows that making a hidden pane requested no repaint.
    EXPECT_EQ(frame->canvas->framesShown(), shown);
    // The others stay unmade.
    EXPECT_EQ(frame->panes.ifMade("veronese"), nullptr);
    EXPECT_EQ(frame->panes.ifMade("tetPanel"), nullptr);
}

TEST_F(MainFrame, WhatTheFirstFrameDoesNotShowIsMadeAfterIt)
{
    // OnInit is called directly instead of startProgram, so the state before the first frame is
    // drawn can still be observed.
    ASSERT_TRUE(wxTheApp->OnInit());
    frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
    ASSERT_NE(frame, nullptr);
    Scene& scene = *frame->canvas->scene;
    // The frame and its panes are there; the rest waits for the first frame's queued call.
    EXPECT_EQ(scene.isoSurfaces, nullptr);
    // No background subdivision build has been started yet.
    EXPECT_FALSE(scene.degenSubdivisionBuild.valid());

    // Both conditions are needed: a frame has been shown and the iso-surfaces exist.
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > 0 && scene.isoSurfaces; }));
    // One iso-surface value is kept per tetrahedral mesh vertex.
    EXPECT_EQ(scene.isoSurfaces->values[0].size(), scene.tetMesh->vertices.size());
    ASSERT_TRUE(scene.degenSubdivisionBuild.valid());
    // Waits for the background build so the tracer's subdivision is complete before it is read.
    scene.degenSubdivisionBuild.wait();
    EXPECT_EQ(scene.field->degenerateCurves().degenCurveTracer->subdivision().finestLevel, degenSubdivisionLevels);
    EXPECT_EQ(scene.sphereMesh->vlist.size(), 65538u);
}

TEST_F(MainFrame, TheFirstFrameIsDrawnCoarseAndTheFullOneFollowsWithoutInput)
{
    ASSERT_TRUE(wxTheApp->OnInit());
    frame = dynamic_cast<wxQuonGUI*>(wxWindow::FindWindowById(wxQuonGUI::windowId));
    ASSERT_NE(frame, nullptr);
    wxQuonGLWindow* canvas = frame->canvas;
    // What was on screen as each paint began (kept with the handler, which the close outlives).
    const auto fullDetailBefore = std::make_shared<std::vector<bool>>();
    // The handler records the state and then skips the event, so the canvas's own paint handler
    // still runs.
    canvas->Bind(wxEVT_PAINT, [canvas, fullDetailBefore](wxPaintEvent& event) {
        fullDetailBefore->push_back(canvas->fullDetailShown());
        event.Skip();
    });
    ASSERT_TRUE(pumpUntil([canvas] { return canvas->fullDetailShown(); }));
    // The first 200 pumps let any remaining redraws finish; the second 200 must then add no frame,
    // so drawing stops once full detail is shown.
    for (int i = 0; i < 200; ++i)
        pump();
    const int frames = canvas->framesShown();
    for (int i = 0; i < 200; ++i)
        pump();
    EXPECT_EQ(canvas->framesShown(), frames) << "frames without end";
    EXPECT_TRUE(canvas->fullDetailShown());
    EXPECT_FALSE(canvas->viewMoving());
    // Asserted so index 1 below exists.
    ASSERT_GE(fullDetailBefore->size(), 2u);
    // The second paint found the first frame coarse.
    EXPECT_FALSE((*fullDetailBefore)[1]);
}

TEST_F(MainFrame, MenusCarryTheirItemsAndTheWindowMenuShowsPanesAgain)
{
    ASSERT_TRUE(startProgram());
    wxMenuBar* menuBar = frame->GetMenuBar();
    ASSERT_EQ(menuBar->GetMenuCount(), 2u);
    EXPECT_EQ(menuBar->GetMenuLabel(0), "&File");
    EXPECT_EQ(menuBar->GetMenuLabel(1), "&Window");

    const wxMenuItemList& fileItems = menuBar->GetMenu(0)->GetMenuItems();
    std::vector<int> fileIds;
    std::vector<wxString> laterLabels;
    for (const wxMenuItem* item : fileItems) {
        // The first six items are compared by id, and every later item by its label.
        if (fileIds.size() < 6)
            fileIds.push_back(item->GetId());
        else
            laterLabels.push_back(item->GetItemLabelText());
    }
    // The six items first, then the submenus and items of the other commands.
    EXPECT_EQ(fileIds, (std::vector<int>{2376, 2377, 1017, 1014, 1022, 5006}));
    EXPECT_EQ(laterLabels,
              (std::vector<wxString>{"Open", "Save", "Export", "Reload Shaders", "Alternative Mouse Scheme"}));
    // Asserted before the item is dereferenced.
    wxMenuItem* exitItem = menuBar->FindItem(wxQuonGUI::exitId);
    ASSERT_TRUE(exitItem);
    // GetAccel returns a new entry that the caller owns, so it is held in a unique_ptr.
    std::unique_ptr<wxAcceleratorEntry> accelerator(exitItem->GetAccel());
    ASSERT_TRUE(accelerator);
    EXPECT_EQ(accelerator->GetFlags(), wxACCEL_ALT);
    EXPECT_EQ(accelerator->GetKeyCode(), 'X');
    EXPECT_EQ(menuBar->FindItem(1022)->GetHelp(), "Save the view to a image file");

    // One item per pane, in pane order, captioned as the pane.
    const wxMenuItemList& windowItems = menuBar->GetMenu(1)->GetMenuItems();
    const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
    ASSERT_EQ(windowItems.size(), 14u);
    for (size_t i = 0; i < windowItems.size(); ++i) {
        // Window item i gets id 2000 + i, so the command for a pane is 2000 plus its index in pane
        // order.
        EXPECT_EQ(windowItems[i]->GetId(), 2000 + static_cast<int>(i));
        EXPECT_EQ(windowItems[i]->GetItemLabelText(), panes[i].caption);
        EXPECT_EQ(windowItems[i]->GetHelp(), "");
    }

    // Closing a pane only hides it; its Window item shows it again where it was docked.
    for (const char* name : {"view", "fieldDesign"}) {
        wxAuiPaneInfo& pane = frame->auiManager->GetPane(name);
        const int direction = pane.dock_direction;
        // ClosePane only marks the pane; Update applies the change and the pump lets it settle
        // before the check.
        frame->auiManager->ClosePane(pane);
        frame->auiManager->Update();
        pump();
        ASSERT_FALSE(frame->auiManager->GetPane(name).IsShown()) << name;
        // 2000 and 2001 are the Window item ids of panes 0 and 1.
        command(std::string(name) == "view" ? 2000 : 2001);
        EXPECT_TRUE(frame->auiManager->GetPane(name).IsShown()) << name;
        EXPECT_EQ(frame->auiManager->GetPane(name).dock_direction, direction) << name;
    }
}

TEST_F(MainFrame, PaneCommandsWithoutMenuItemsShowThePaneOrNothing)
{
    ASSERT_TRUE(startProgram());
    // 2004 is pane index 4, the visPanel, which floats when shown.
    command(2004);
    const wxAuiPaneInfo& visOptions = frame->auiManager->GetPane("visPanel");
    EXPECT_EQ(visOptions.caption, "Vis Options");
    EXPECT_TRUE(visOptions.IsShown());
    EXPECT_TRUE(visOptions.IsFloating());
    EXPECT_TRUE(frame->visPanel->IsShownOnScreen());

    // Records IsShown for every pane in order, so any change in visibility shows up as a changed
    // vector.
    const auto shownPanes = [this] {
        std::vector<bool> shown;
        const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i)
            shown.push_back(panes[i].IsShown());
        return shown;
    };
    const std::vector<bool> before = shownPanes();
    // 2014 is one past the last pane index, 13, and 2300 lies further out; neither may change any
    // pane's visibility.
    command(2014);
    command(2300);
    EXPECT_EQ(shownPanes(), before);
}

TEST_F(MainFrame, FirstRunUsesTheDefaultSchemeAndAltXWritesItAtExit)
{
    // The fixture's folder must not hold a settings file yet, so the default scheme is what gets
    // used.
    ASSERT_FALSE(std::filesystem::exists(settingsPath()));
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(programUiMode, 0);
    // The toolkit turns Alt+X into the command of the item that carries the accelerator; the
    // keystroke itself is not sent through the X server, where tests running side by side on one
    // display would receive each other's keys.
    wxMenuItem* exitItem = nullptr;
    // The item is looked up by its Alt+X accelerator rather than by exitId, so the test checks the
    // key binding itself.
    for (wxMenuItem* item : frame->GetMenuBar()->GetMenu(0)->GetMenuItems()) {
        std::unique_ptr<wxAcceleratorEntry> accelerator(item->GetAccel());
        if (accelerator && accelerator->GetFlags() == wxACCEL_ALT && accelerator->GetKeyCode() == 'X')
            exitItem = item;
    }
    ASSERT_TRUE(exitItem);
    // Closing through the item's id sends the same command the accelerator would.
    closeProgram(exitItem->GetId());
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
    // At exit the scheme is written back as a single line.
    EXPECT_EQ(fileText(settingsPath()), "PROGRAM_UI_MODE 0\n");
}

TEST_F(MainFrame, SettingsFileChoosesTheSchemeAndIsWrittenBackUnchanged)
{
    // Both non-zero values, including a negative one, are taken as read and written back byte for
    // byte.
    for (const char* contents : {"PROGRAM_UI_MODE 1\n", "PROGRAM_UI_MODE -7\n"}) {
        // programUiMode outlives each run, so it is reset before every start.
        programUiMode = 0;
        folder.write("src/config.txt", contents);
        ASSERT_TRUE(startProgram());
        EXPECT_NE(programUiMode, 0);
        closeProgram();
        EXPECT_EQ(fileText(settingsPath()), contents);
    }
    programUiMode = 0;
    // An unrecognised key leaves the default scheme, and the file is rewritten with the proper
    // line in its place.
    folder.write("src/config.txt", "UI_MODE 3\n");
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(programUiMode, 0);
    closeProgram();
    EXPECT_EQ(fileText(settingsPath()), "PROGRAM_UI_MODE 0\n");
}

TEST_F(MainFrame, AnExceptionEscapingAHandlerIsReportedAndTheProgramGoesOn)
{
    ASSERT_TRUE(startProgram());
    // An id the test binds to its own throwing handler.
    constexpr int throwingId = 23999;
    // The handler calls fail through a reference, so each case swaps in its thrower without
    // binding again.
    std::function<void()> fail;
    frame->Bind(
        wxEVT_MENU, [&fail](wxCommandEvent&) { fail(); }, throwingId);
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string reported;
    };
    // A std::exception is reported by its message; anything else is reported as unknown.
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("the fixture's failure"); }, "the fixture's failure"},
        {"anything else", [] { throw 42; }, "an unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fail = c.fail;
        // The count taken before the command lets the wait below look for a newly added box.
        const size_t boxes = dialogs.titles.size();
        // Captures console output from here until the end of the iteration; each failure must
        // produce exactly one line.
        ConsoleCapture console;
        command(throwingId);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0],
                  "ERROR [quonError]: an action failed and was abandoned (" + c.reported + "); the program goes on");
        // The message box comes once the event is done, through the toolkit's modal dialogs.
        EXPECT_TRUE(pumpUntil([&] { return dialogs.titles.size() > boxes; }));
        EXPECT_EQ(dialogs.titles.back(), "Veltrane");
    }
    // Still running: a command after the failures does its work.
    const int shown = frame->canvas->framesShown();
    // A pane command issued after the failures must still show the pane and cause a new frame to
    // be drawn.
    command(2004);
    EXPECT_TRUE(frame->auiManager->GetPane("visPanel").IsShown());
    EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
}
