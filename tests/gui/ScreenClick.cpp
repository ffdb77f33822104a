// Outside the unity batches: Xlib's macros (None, Status, True) would reach the files after it.
#include "ScreenClick.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool clickScreenAt(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
