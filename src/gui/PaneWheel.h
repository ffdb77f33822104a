#pragma once
// The mouse wheel over a control panel scrolls the panel. GTK gives the wheel to a spin, slider or
// combo box under the pointer, which changed its value while the user scrolled past it (a spin of
// the mode pane went from 0.46 to −0.14, re-running the analysis at every step).

class wxScrolledWindow;

// A value control of the pane takes the wheel only while it has the focus; otherwise the wheel
// scrolls the pane. Covers the controls the pane holds now.
void scrollPaneByWheelOverValues(wxScrolledWindow& pane);
