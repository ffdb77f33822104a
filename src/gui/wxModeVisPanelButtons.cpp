// The buttons of the "Mode Surface Vis Options" pane.

#include "gui/wxModeVisPanel.h"

void wxModeVisPanel::onButton(wxCommandEvent&)
{
    // The button actions follow.
    refresh();
}
