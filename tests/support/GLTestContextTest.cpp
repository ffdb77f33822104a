#include "support/GLTestContext.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

TEST_F(GLTest, ContextIsCompatibilityProfileWithShaders)
{
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_GE(major, 3) << reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_TRUE(GLEW_VERSION_2_0) << "GLSL programs are required";
    EXPECT_TRUE(GLEW_ARB_framebuffer_object || GLEW_VERSION_3_0);
}

TEST_F(GLTest, ClearColourReadsBack)
{
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> pixels = context->readPixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(viewportSize * viewportSize * 4));
    for (size_t i : {size_t(0), pixels.size() / 2 & ~size_t(3), pixels.size() - 4}) {
        EXPECT_EQ(pixels[i + 0], 255);
        EXPECT_NEAR(pixels[i + 1], 128, 1);
        EXPECT_EQ(pixels[i + 2], 0);
        EXPECT_EQ(pixels[i + 3], 255);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Contexts are made and closed one after another without the server resetting between them
// (Xvfb resets when its last client leaves, and dropped the next test's connection in its
// handshake): what a connection leaves on the root window, the next context's finds.
TEST(GLTestContextServer, ClosingAContextDoesNotResetTheServer)
{
    {
        const GLTestContext first(8, 8);
        if (!first.hasDisplay())
            GTEST_SKIP() << first.reason();
    }
    const char* const probeName = "VELTRANE_RESET_PROBE";
    Display* probe = XOpenDisplay(nullptr);
    ASSERT_NE(probe, nullptr);
    const Atom atom = XInternAtom(probe, probeName, False);
    const unsigned char text[] = "kept";
    XChangeProperty(probe, DefaultRootWindow(probe), atom, XA_STRING, 8, PropModeReplace, text, 4);
    XCloseDisplay(probe);

    const GLTestContext next(8, 8);
    ASSERT_TRUE(next.isValid()) << next.reason();
    Display* again = XOpenDisplay(nullptr);
    ASSERT_NE(again, nullptr);
    // Only an atom that still exists is given: a reset forgets every atom the clients made.
    const Atom found = XInternAtom(again, probeName, True);
    EXPECT_NE(found, static_cast<Atom>(None));
    if (found != None)
        XDeleteProperty(again, DefaultRootWindow(again), found);
    XCloseDisplay(again);
}
