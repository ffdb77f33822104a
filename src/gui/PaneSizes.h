#pragma once
// The sizes of the control panels' controls: at least the size the toolkit draws each in. GTK 3
// draws no slider below about 34 pixels of height and no spin below the width of its numbers and
// buttons, so the sizes the panels ask for (such as 100 × 20) left controls blank or cut; and
// wxWidgets' own estimate of a text field's height is short of GTK's.

#include <wx/gdicmn.h>

class wxScrolledWindow;
class wxWindow;

// Raises the minimum size of every control below the window to the size the toolkit draws it in,
// where it is smaller; sizes left to the toolkit that it estimates right stay so and grow with
// their labels. True when a minimum grew.
bool growToNaturalSizes(wxWindow* window);

// The size that shows all of a control panel's controls at their natural sizes, with room for a
// vertical scroll bar; the panel's scrolled area is fitted to its controls.
wxSize naturalPaneSize(wxScrolledWindow& panel);

// A control panel's scroll bars stay on screen while it scrolls (GTK 3 otherwise overlays them only
// while the pointer moves, and nothing shows that a pane holds more than it shows).
void showScrollBars(wxScrolledWindow& panel);

// A spin asks for the width of this many characters: wxWidgets sizes its text by the digits of
// its bounds, 300 and more for a spin with no practical bound.
void limitSpinWidth(wxWindow& spin, int characters);

// A spin whose buttons sit above and below its text, so that it is no wider than its number: a
// matrix of spins fits a narrow pane.
void stackSpinButtons(wxWindow& spin, int characters);

// A label's text that is longer than the label's room ends in "…" rather than being cut off.
void ellipsizeLabel(wxWindow& label);
