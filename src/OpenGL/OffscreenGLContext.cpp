/*
 * Creates an OpenGL rendering context with no window, drawing into a GLX pbuffer on the default X
 * display. The constructor opens the display, takes the first framebuffer config matching the
 * canvases' format, then creates the pbuffer and only after it the context; any failure leaves the
 * context null, so isValid reports false and makeCurrent and resize refuse. resize swaps in a
 * pbuffer of the new size, keeping the old one on failure, and the destructor releases context,
 * pbuffer and display in that order.
 */
#include "OpenGL/OffscreenGLContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <algorithm>

// Handles stay null or 0 until created; a stored display is closed by the destructor even when
// later steps failed.
struct OffscreenGLContext::Impl {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXPbuffer pbuffer = 0;
    GLXContext context = nullptr;
};

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// A compatibility-profile context when the driver offers one (the views draw with fixed-function
// and GLSL code), else whatever legacy context it gives.
GLXContext createContext(Display* display, GLXFBConfig config)
{
    // Looked up at run time: a 4.5 compatibility-profile context is asked for first, and
    // glXCreateNewContext is used when the entry point is absent or returns no context.
    auto create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create) {
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 5,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, None};
        if (GLXContext context = create(display, config, nullptr, True, attributes))
            return context;
    }
    return glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
}

GLXPbuffer createPbuffer(Display* display, GLXFBConfig config, int width, int height)
{
    const int attributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, GLX_PRESERVED_CONTENTS, True,
                              None};
    return glXCreatePbuffer(display, config, attributes);
}

} // namespace

// Sizes are clamped to at least 1, so 0 or −5 becomes 1; an early return keeps the display for the
// destructor to close.
OffscreenGLContext::OffscreenGLContext(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(std::max(width, 1)), height_(std::max(height, 1))
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    impl_->display = display;
    // As the canvases ask for: RGBA8, double buffer, 24-bit depth and 8-bit stencil.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8,
                              GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24,
                              GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        return;
    }
    impl_->config = configs[0];
    XFree(configs);
    impl_->pbuffer = createPbuffer(display, impl_->config, width_, height_);
    if (impl_->pbuffer)
        impl_->context = createContext(display, impl_->config);
}

OffscreenGLContext::~OffscreenGLContext()
{
    // The context is released from the current thread if it is current there before it is
    // destroyed.
    Display* display = impl_->display;
    if (!display)
        return;
    if (impl_->context) {
        if (glXGetCurrentContext() == impl_->context)
            glXMakeContextCurrent(display, None, None, nullptr);
        glXDestroyContext(display, impl_->context);
    }
    if (impl_->pbuffer)
        glXDestroyPbuffer(display, impl_->pbuffer);
    XCloseDisplay(display);
}

bool OffscreenGLContext::isValid() const
{
    return impl_->context != nullptr;
}

bool OffscreenGLContext::makeCurrent()
{
    return isValid() && glXMakeContextCurrent(impl_->display, impl_->pbuffer, impl_->pbuffer, impl_->context);
}

// Sizes clamp as in the constructor; an unchanged size only binds again. A new pbuffer is made and
// bound before the old one is destroyed, so any failure leaves the old pbuffer and size in place;
// on success the context is current on the new pbuffer.
bool OffscreenGLContext::resize(int width, int height)
{
    if (!isValid())
        return false;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_)
        return makeCurrent();
    const GLXPbuffer replacement = createPbuffer(impl_->display, impl_->config, width, height);
    if (!replacement)
        return false;
    // The context moves to the new drawable before the old one goes.
    if (!glXMakeContextCurrent(impl_->display, replacement, replacement, impl_->context)) {
        glXDestroyPbuffer(impl_->display, replacement);
        return false;
    }
    glXDestroyPbuffer(impl_->display, impl_->pbuffer);
    impl_->pbuffer = replacement;
    width_ = width;
    height_ = height;
    return true;
}
