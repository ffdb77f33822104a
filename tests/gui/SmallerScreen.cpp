/*
 * Shrinks the X screen for a test by adding a RandR mode of the requested size to the first
 * output, switching the first CRTC to it and then setting the screen size, and waits until GDK's
 * first monitor reports that size. State keeps the display, the CRTC's original configuration and
 * the screen's original pixel and millimetre sizes, so the destructor can restore them, drop the
 * mode and free the X resources. The constructor returns early when any piece is missing, leaving
 * set false.
 */
#include "gui/SmallerScreen.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

struct SmallerScreen::State {
    Display* display = nullptr;
    Window root = 0;
    XRRScreenResources* resources = nullptr;
    XRRCrtcInfo* crtc = nullptr;
    RROutput output = 0;
    RRMode mode = 0;
    int width = 0, height = 0, widthMm = 0, heightMm = 0;
};

namespace {

// Handles GDK's events until its first monitor is width × height; false after a minute (which
// only ends a hung test).
bool waitForMonitor(int width, int height)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    GdkDisplay* display = gdk_display_get_default();
    while (std::chrono::steady_clock::now() < end) {
        // Drains every pending GLib event without blocking, so GDK can take in the RandR change
        // before the work area is read.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        GdkRectangle area{};
        // Compares monitor 0's work area, which is what the tests check against through wxDisplay.
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, 0), &area);
        if (area.width == width && area.height == height)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

SmallerScreen::SmallerScreen(int width, int height) : state(std::make_unique<State>())
{
    State& s = *state;
    s.display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    if (!s.display || !XRRQueryExtension(s.display, &eventBase, &errorBase))
        return;
    s.root = DefaultRootWindow(s.display);
    s.resources = XRRGetScreenResources(s.display, s.root);
    if (!s.resources || s.resources->ncrtc < 1 || s.resources->noutput < 1)
        return;
    s.crtc = XRRGetCrtcInfo(s.display, s.resources, s.resources->crtcs[0]);
    if (!s.crtc)
        return;
    s.output = s.resources->outputs[0];
    const int screen = DefaultScreen(s.display);
    s.width = DisplayWidth(s.display, screen);
    s.height = DisplayHeight(s.display, screen);
    s.widthMm = DisplayWidthMM(s.display, screen);
    s.heightMm = DisplayHeightMM(s.display, screen);

    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", width, height);
    XRRModeInfo info;
    std::memset(&info, 0, sizeof info);
    info.width = width;
    info.height = height;
    info.hTotal = width;
    info.vTotal = height;
    // With hTotal and vTotal equal to the size, the refresh is dotClock / (hTotal × vTotal) = 60
    // Hz; for 1280 × 800 that is 61,440,000.
    info.dotClock = 60ul * width * height;
    info.name = name;
    info.nameLength = std::strlen(name);
    s.mode = XRRCreateMode(s.display, s.root, &info);
    XRRAddOutputMode(s.display, s.output, s.mode);
    // The output first, then the screen: a screen smaller than a shown output is refused.
    if (XRRSetCrtcConfig(s.display, s.resources, s.resources->crtcs[0], CurrentTime, 0, 0, s.mode, s.crtc->rotation,
                         &s.output, 1) != Success)
        return;
    // Scales the physical size with the pixels so the DPI stays about the same: 508 mm at 1920 px
    // becomes 508 × 1280 / 1920 = 338 mm (integer division).
    XRRSetScreenSize(s.display, s.root, width, height, s.widthMm * width / s.width, s.heightMm * height / s.height);
    XSync(s.display, False);
    set = waitForMonitor(width, height);
}

SmallerScreen::~SmallerScreen()
{
    State& s = *state;
    // A nonzero mode means the constructor reached XRRCreateMode, so there is something to undo.
    if (s.mode) {
        // Growing back reverses the constructor's order: the screen first, so the restored output
        // fits inside it.
        XRRSetScreenSize(s.display, s.root, s.width, s.height, s.widthMm, s.heightMm);
        XRRSetCrtcConfig(s.display, s.resources, s.resources->crtcs[0], CurrentTime, s.crtc->x, s.crtc->y, s.crtc->mode,
                         s.crtc->rotation, s.crtc->outputs, s.crtc->noutput);
        XRRDeleteOutputMode(s.display, s.output, s.mode);
        XRRDestroyMode(s.display, s.mode);
        XSync(s.display, False);
        // The result is ignored; this only keeps the next test from starting before GDK sees the
        // full screen.
        waitForMonitor(s.width, s.height);
    }
    if (s.crtc)
        XRRFreeCrtcInfo(s.crtc);
    if (s.resources)
        XRRFreeScreenResources(s.resources);
    if (s.display)
        XCloseDisplay(s.display);
}
