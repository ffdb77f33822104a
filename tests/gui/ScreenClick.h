#pragma once
// A left click at a point of the screen, sent through the X server as a person's click arrives,
// from any thread (on a connection of its own). False when the display cannot be opened.
bool clickScreenAt(int x, int y);
