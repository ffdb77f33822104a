// The peeler's program object and the free GLSL file helpers: failures are reported and leave
// the program unusable, and the test program goes on running.

#include "GLReadback.h"
#include "OGLOutputHooks.h"
#include "ShaderSources.h"
#include "QuonOGL/src/GLSLFileHelpers.h"
#include "QuonOGL/src/GLSLProgramObject.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Yellow times the tint uniform, so a tint of 0.5 should give red and green near 0.5 × 255 ≈ 128
// and blue 0.
const char* const yellowFragment =
    "#version 130\nuniform vec4 tint;\nvoid main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0) * tint; }\n";

// Members are constructed in declaration order and destroyed in reverse. The console capture
// therefore ends before the hooks are restored, and compiler logs go to recordRawText rather than
// the console.
class GLSLFiles : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The raw-text store is a function-level static that outlives each test, so it is emptied
        // here.
        recordedRawTexts().clear();
    }
    // Returns the written file's full path, which the shader loaders take.
    std::string write(const std::string& name, const char* source) { return folder.write(name, source); }

    TempFolder folder;
    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, recordRawText};
    ConsoleCapture console;
};

// Starts at GL_FALSE, so a query that writes nothing reads as unlinked.
GLint linkStatus(GLuint program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status;
}

} // namespace

TEST_F(GLSLFiles, ProgramObjectDrawsWithItsUniform)
{
    GLSLProgramObject program;
    program.attachVertexShader(write("pass.vert", passVertex));
    program.attachFragmentShader(write("yellow.frag", yellowFragment));
    program.link();
    // Drawing with an unusable program would make the pixel checks meaningless, so the test stops
    // here.
    ASSERT_TRUE(program.isUsable());
    const GLfloat halfTint[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    program.bind();
    program.setUniform("tint", halfTint, 4);
    // A uniform the program lacks is expected to produce no console line; this is checked at the
    // end of the test.
    program.setUniform("absent", halfTint, 4); // skipped silently
    drawScreenSquare();
    program.unbind();
    // A tint of 0.5 on full yellow gives 127.5, so red and green are allowed ±1 around 128.
    const Pixel centre = pixelAt(context->readPixels(), viewportSize, 32, 32);
    EXPECT_NEAR(centre[0], 128, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_EQ(centre[2], 0);
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

TEST_F(GLSLFiles, ProgramObjectFailuresLeaveItUnusable)
{
    const std::string broken = write("broken.frag", brokenFragment);
    // Each row gives the console lines expected in order and whether the driver wrote a raw log. A
    // missing file never reaches the compiler, so it expects none.
    const struct {
        const char* name;
        std::string fragmentPath;
        std::vector<std::string> console;
        bool log;
    } cases[] = {
        {"compile error", broken,
         {"Warning: \"" + broken + "\" shader not compiled successfully.", "Error: Fragment shader failed to compile",
          "Error: setTextureUnit needs program to be linked."},
         true},
        {"missing file", folder.path("missing.frag"),
         {"Could not read shader \"" + folder.path("missing.frag") + "\"", "Error: Fragment shader failed to compile",
          "Error: setTextureUnit needs program to be linked."}, false},
        {"link error", write("unresolved.frag", unresolvedFragment),
         {"Failed to link program:", "Error: setTextureUnit needs program to be linked."}, true},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so each row sees only its own lines.
        ConsoleCapture lines;
        recordedRawTexts().clear();
        GLSLProgramObject program;
        program.attachVertexShader(write("pass.vert", passVertex));
        program.attachFragmentShader(c.fragmentPath);
        program.link();
        EXPECT_FALSE(program.isUsable()) << c.name;
        // On a program that is not linked, this is expected to add the "setTextureUnit needs
        // program to be linked." line as every case's last line.
        program.bindTexture2D("sampler", 0, 1);
        EXPECT_EQ(lines.lines(), c.console) << c.name;
        EXPECT_EQ(!recordedRawTexts().empty(), c.log) << c.name;
    }
}

TEST_F(GLSLFiles, HelperProgramLinksWithTheVertexShaderAlone)
{
    // The single-path overload is expected to link a working program and to leave no shaders
    // attached afterwards.
    const GLuint program = createShaderProgram(write("pass.vert", passVertex));
    ASSERT_NE(program, 0u);
    EXPECT_EQ(linkStatus(program), GL_TRUE);
    GLint attached = -1;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    // The test deletes the returned program name itself.
    glDeleteProgram(program);
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

TEST_F(GLSLFiles, HelperFailuresAreReportedAndGiveNoProgram)
{
    const std::string vertex = write("pass.vert", passVertex);
    const std::string missing = folder.path("missing.vert");
    // Every failure should return 0, print one console line and, except for the unreadable file,
    // leave a driver log.
    const struct {
        const char* name;
        std::string vertexPath, fragmentPath;
        std::vector<std::string> console;
        bool log;
    } cases[] = {
        {"missing vertex file", missing, write("yellow.frag", yellowFragment),
         {"Could not read shader \"" + missing + "\""}, false},
        {"compile error", vertex, write("broken.frag", brokenFragment), {"Error compiling shader:"}, true},
        {"link error", vertex, write("unresolved.frag", unresolvedFragment), {"Error linking shader:"}, true},
    };
    for (const auto& c : cases) {
        ConsoleCapture lines;
        recordedRawTexts().clear();
        EXPECT_EQ(createShaderProgram(c.vertexPath, c.fragmentPath), 0u) << c.name;
        EXPECT_EQ(lines.lines(), c.console) << c.name;
        EXPECT_EQ(!recordedRawTexts().empty(), c.log) << c.name;
    }
    // The failures are expected to leave no GL error queued.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
