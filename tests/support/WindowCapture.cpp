/*
 * Reads a window's pixels back from the X server: it opens the default display, asks for the
 * window's size, grabs its whole area as one image and copies each pixel, top row first, keeping
 * only its low 24 bits. A failed open, lookup or grab returns the empty image.
 */
#include "support/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

WindowImage captureWindow(unsigned long window)
{
    WindowImage image;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return image;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        XImage* x = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (x) {
            image.width = attributes.width;
            image.height = attributes.height;
            image.pixels.resize(static_cast<size_t>(image.width) * image.height);
            for (int y = 0; y < image.height; ++y)
                for (int i = 0; i < image.width; ++i)
                    image.pixels[static_cast<size_t>(y) * image.width + i] = XGetPixel(x, i, y) & 0xffffff;
            XDestroyImage(x);
        }
    }
    // Closed whether or not the grab worked.
    XCloseDisplay(display);
    return image;
}
