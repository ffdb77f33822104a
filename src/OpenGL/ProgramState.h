#pragma once
// Program-wide values that start-up sets and the canvases read.

// Mouse scheme of the canvases: 0 the default scheme, any other value the alternative one.
// Read from the settings file at start-up and written back at exit.
extern int programUiMode;
