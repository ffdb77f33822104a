// The frame and its floating panes on a screen of 1280 × 800, as a user's smaller monitor without a
// window manager to place or maximise them: everything lies inside the display's work area.
#include "gui/ProgramHarness.h"
#include "gui/SmallerScreen.h"

#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/statusbr.h>

#include <memory>

namespace {

const wxSize smallScreen(1280, 800);

std::string describe(const wxRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

} // namespace

class SmallScreen : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        screen = std::make_unique<SmallerScreen>(smallScreen.x, smallScreen.y);
        ASSERT_TRUE(screen->isSet()) << "the X server took no smaller screen";
    }

    wxRect workArea() const { return wxDisplay(frame).GetClientArea(); }

    // Lets the toolkit place, allocate and paint.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            pump();
            wxMilliSleep(5);
        }
    }

    // After the program closed in TearDown.
    std::unique_ptr<SmallerScreen> screen;
};

// The frame opened at 1000 × 800 at (20, 20): its status bar was below the screen.
TEST_F(SmallScreen, TheFrameAndItsStatusBarLieInsideTheWorkArea)
{
    ASSERT_TRUE(startProgram());
    settle();
    const wxRect area = workArea();
    ASSERT_EQ(area.GetSize(), smallScreen);
    const wxRect window = frame->GetScreenRect(), status = frame->GetStatusBar()->GetScreenRect();
    EXPECT_TRUE(area.Contains(window)) << describe(window);
    EXPECT_TRUE(area.Contains(status)) << describe(status);
    EXPECT_TRUE(status.height > 0 && frame->GetStatusBar()->IsShownOnScreen());
}

// Each floating pane shown from the Window menu lies inside the work area, also when the main window
// was moved down until part of it is below the screen ("Linear Field Params" at 1131 × 635 reached
// below it).
TEST_F(SmallScreen, FloatingPanesLieInsideTheWorkArea)
{
    ASSERT_TRUE(startProgram());
    const wxRect area = workArea();
    frame->Move(frame->GetPosition() + wxPoint(0, 200));
    ASSERT_TRUE(pumpUntil([&] { return frame->GetScreenRect().GetBottom() > area.GetBottom(); }));
    settle();
    const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
    int floating = 0;
    for (size_t i = 0; i < panes.GetCount(); ++i) {
        if (!panes[i].IsFloating())
            continue;
        ++floating;
        const wxString name = panes[i].name;
        SCOPED_TRACE(name.ToStdString());
        command(wxQuonGUI::showPaneFirstId + static_cast<int>(i));
        const wxAuiPaneInfo& pane = frame->auiManager->GetPane(name);
        ASSERT_TRUE(pumpUntil([&] { return pane.frame && pane.window->IsShownOnScreen(); }));
        settle();
        const wxRect shown = pane.frame->GetScreenRect();
        EXPECT_TRUE(area.Contains(shown)) << describe(shown);
    }
    EXPECT_EQ(floating, 5);
}
