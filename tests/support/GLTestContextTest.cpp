#include "support/GLTestContext.h"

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
