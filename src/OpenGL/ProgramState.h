#pragma once
// Program-wide values that start-up sets and the canvases read.

// Mouse scheme of the canvases: 0 the default scheme, any other value the alternative one.
// Read from the settings file at start-up and written back at exit.
extern int programUiMode;

// The handle of the grabbed orientation constraint: 0, 1, 2 the ring about its first, second,
// third axis, 3 its point, −1 none. The constraint pick writes it; the painter highlights it.
extern int gGrabbedHandle;
