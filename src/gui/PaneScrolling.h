#pragma once
// How a control panel scrolls, beside its scroll bars. GTK gave the wheel to a spin, slider or combo
// box under the pointer, which changed its value while the user scrolled past it (a spin of the
// mode pane went from 0.46 to −0.14, re-running the analysis at every step); and wxWidgets scrolled
// a pane wider than its dock sideways to the right end of a box just ticked, cutting the start of
// every label.

class wxScrolledWindow;

// A value control of the pane takes the wheel only while it has the focus; otherwise the wheel
// scrolls the pane. Covers the controls the pane holds now.
void scrollPaneByWheelOverValues(wxScrolledWindow& pane);

// A control that takes the focus is scrolled into view up or down only; the pane keeps its
// sideways position.
void scrollToFocusVerticallyOnly(wxScrolledWindow& pane);
