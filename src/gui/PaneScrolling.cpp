#include "gui/PaneScrolling.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

namespace {

// Controls whose value the toolkit changes by the wheel.
bool takesWheel(const wxWindow* window)
{
    return dynamic_cast<const wxSpinCtrl*>(window) || dynamic_cast<const wxSpinCtrlDouble*>(window) ||
           dynamic_cast<const wxSlider*>(window) || dynamic_cast<const wxComboBox*>(window) ||
           dynamic_cast<const wxChoice*>(window);
}

bool hasFocus(const wxWindow& control)
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == &control || control.IsDescendant(const_cast<wxWindow*>(focus)));
}

// As far as a wheel step scrolls the pane elsewhere: GTK scrolls a page of p pixels by p^(2/3)
// pixels per step.
void scrollBy(wxScrolledWindow& pane, const wxMouseEvent& event)
{
    const bool horizontal = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL;
    const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    const double steps = static_cast<double>(event.GetWheelRotation()) / delta;
    int unitX = 0, unitY = 0;
    pane.GetScrollPixelsPerUnit(&unitX, &unitY);
    const int unit = horizontal ? unitX : unitY;
    if (steps == 0.0 || unit <= 0)
        return;
    const wxSize page = pane.GetClientSize();
    const double pixels = steps * std::pow(std::max(horizontal ? page.x : page.y, 1), 2.0 / 3.0);
    int units = static_cast<int>(std::lround(pixels / unit));
    if (units == 0)
        units = steps > 0 ? 1 : -1;
    int x = 0, y = 0;
    pane.GetViewStart(&x, &y);
    // A wheel turned away from the user (a positive rotation) shows what lies above or to the left.
    if (horizontal)
        pane.Scroll(x - units, -1);
    else
        pane.Scroll(-1, y - units);
}

void divertWheel(wxScrolledWindow& pane, wxWindow& parent)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (takesWheel(child)) {
            child->Bind(wxEVT_MOUSEWHEEL, [&pane, child](wxMouseEvent& event) {
                if (hasFocus(*child))
                    event.Skip();
                else
                    scrollBy(pane, event);
            });
        }
        divertWheel(pane, *child);
    }
}

} // namespace

void scrollPaneByWheelOverValues(wxScrolledWindow& pane)
{
    divertWheel(pane, pane);
}

void scrollToFocusVerticallyOnly(wxScrolledWindow& pane)
{
    // Handled here, the event no longer reaches wxWidgets' own scroll to the focused child, which
    // comes after the window's handlers and also scrolls sideways.
    pane.Bind(wxEVT_CHILD_FOCUS, [&pane](wxChildFocusEvent& event) {
        wxWindow* child = event.GetWindow();
        int unitX = 0, unitY = 0;
        pane.GetScrollPixelsPerUnit(&unitX, &unitY);
        if (child == &pane || unitY <= 0)
            return;
        const int top = pane.ScreenToClient(child->GetScreenPosition()).y, height = child->GetSize().y;
        const int view = pane.GetClientSize().y;
        // Whole already, or too tall to be shown whole.
        if ((top >= 0 && top + height <= view) || height > view)
            return;
        const int pixels = top < 0 ? top : top + height - view;
        int x = 0, y = 0;
        pane.GetViewStart(&x, &y);
        // Whole units, rounded away from the view, so that all of the control is shown.
        const int units = pixels < 0 ? -((-pixels + unitY - 1) / unitY) : (pixels + unitY - 1) / unitY;
        pane.Scroll(-1, y + units);
    });
}
