#include "support/GLTestContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

struct GLTestContext::Impl {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext glContext = nullptr;
};

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

// Prefer a 4.5 compatibility-profile context (the program draws with both fixed-function and
// GLSL code); fall back to whatever legacy context the driver gives.
GLXContext createContext(Display* display, GLXFBConfig config)
{
    auto create = reinterpret_cast<CreateContextAttribs>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (create) {
        const int attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 5,
                               GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                               None};
        if (GLXContext c = create(display, config, nullptr, True, attribs))
            return c;
    }
    return glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
}

// The server may still be starting: a refused connection is retried for a while, up to half a
// minute, which only a server that never comes up uses up.
Display* connectToServer()
{
    constexpr int attempts = 3000;
    const char* name = std::getenv("DISPLAY");
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (!name || !*name)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

// Xvfb resets itself when its last client leaves, and meanwhile refuses connections or drops one
// in its handshake, which ended the test program with SIGPIPE. Tests open and close contexts one
// after another: the first connection stays open for the program's life, so the server never
// resets under them.
Display* openDisplay()
{
    static Display* const kept = connectToServer();
    return kept ? connectToServer() : nullptr;
}

} // namespace

GLTestContext::GLTestContext(int width, int height)
    : impl_(std::make_unique<Impl>()), width_(width), height_(height)
{
    impl_->display = openDisplay();
    if (!impl_->display) {
        reason_ = "no X display (set DISPLAY or run under xvfb-run)";
        return;
    }
    hasDisplay_ = true;
    Display* d = impl_->display;
    const int fbAttribs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                             GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                             GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24,
                             GLX_DOUBLEBUFFER, True, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), fbAttribs, &count);
    if (!configs || count == 0) {
        reason_ = "no GLX frame-buffer configuration with RGBA8 and a depth buffer";
        return;
    }
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(d, config);
    if (!visual) {
        reason_ = "no X visual for the GLX configuration";
        return;
    }
    const Window root = RootWindow(d, visual->screen);
    impl_->colormap = XCreateColormap(d, root, visual->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = impl_->colormap;
    impl_->window = XCreateWindow(d, root, 0, 0, width, height, 0, visual->depth, InputOutput,
                                  visual->visual, CWColormap, &wa);
    XFree(visual);
    impl_->glContext = createContext(d, config);
    if (!impl_->glContext || !glXMakeCurrent(d, impl_->window, impl_->glContext)) {
        reason_ = "could not create or bind a GLX context";
        return;
    }
    glewExperimental = GL_TRUE;
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        reason_ = std::string("glewInit failed: ") +
                  reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
        return;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glViewport(0, 0, width, height);
    valid_ = true;
}

GLTestContext::~GLTestContext()
{
    Display* d = impl_->display;
    if (!d)
        return;
    if (impl_->glContext) {
        glXMakeCurrent(d, None, nullptr);
        glXDestroyContext(d, impl_->glContext);
    }
    if (impl_->window)
        XDestroyWindow(d, impl_->window);
    if (impl_->colormap)
        XFreeColormap(d, impl_->colormap);
    XCloseDisplay(d);
}

void GLTestContext::makeCurrent() const
{
    glXMakeCurrent(impl_->display, impl_->window, impl_->glContext);
}

std::vector<unsigned char> GLTestContext::readPixels() const
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GLTest::SetUp()
{
    context = std::make_unique<GLTestContext>(viewportSize, viewportSize);
    if (!context->hasDisplay())
        GTEST_SKIP() << context->reason();
    ASSERT_TRUE(context->isValid()) << context->reason();
}

void GLTest::TearDown()
{
    context.reset();
}
