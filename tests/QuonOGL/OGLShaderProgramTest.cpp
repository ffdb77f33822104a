/*
 * Exercises shader programs that OGLShaderManager builds from files in a temporary working folder.
 * Each test writes GLSL sources, makes programs through the manager or a lone OGLFragmentShader,
 * and checks the link state, the failure text, the exact console lines and the colour drawn. The
 * ShaderFiles fixture empties the recorded raw texts in SetUp and installs output hooks, so
 * console lines carry only the program's own messages. drawWith is the shared readback path: it
 * clears to black, sets the uniform color to red between begin and end, draws the square and
 * returns the centre pixel.
 */
#include "GLReadback.h"
#include "OGLOutputHooks.h"
#include "ShaderSources.h"
#include "QuonOGL/src/OGLShader.h"
#include "QuonOGL/src/OGLShaderManager.h"
#include "QuonOGL/src/OGLTexture.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const colorFragment =
    "#version 130\nuniform vec3 color;\nuniform float unused;\nvoid main() { gl_FragColor = vec4(color, 1.0); }\n";
const char* const greenFragment = "#version 130\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";

// Shader files in a temporary folder that is the working directory meanwhile, so bare file
// names are paths without any "/"; console hooks as the application installs them, with the
// compiler logs kept apart (their text is the driver's).
class ShaderFiles : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // Emptied after the base set-up, so a raw text recorded by an earlier test does not count
        // in this test's compilerLog check.
        recordedRawTexts().clear();
    }
    void write(const std::string& name, const char* source) { folder.write(name, source); }

    // Draws the viewport-filling square with the program and returns the centre pixel.
    Pixel drawWith(OGLShaderProgram& program)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program.begin();
        // This red is what a linked colorFragment program draws, which makes a linked program easy
        // to tell from the fixed-function colour.
        program.setUniform3f("color", 1.0f, 0.0f, 0.0f);
        drawScreenSquare();
        program.end();
        // The centre pixel, (viewportSize / 2, viewportSize / 2), lies inside the square whatever
        // the viewport size.
        return pixelAt(context->readPixels(), viewportSize, viewportSize / 2, viewportSize / 2);
    }

    // Declared first, so the folder exists before insideFolder is built and is destroyed only
    // after insideFolder, because members are destroyed in reverse order.
    TempFolder folder;
    WorkingDirectory insideFolder{folder.path("")};
    // Built last, so the hooks are in place for the whole test body and are the first member torn
    // down.
    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, recordRawText};
};

// One row of the parameterised link test: the texts written as shader.vert and shader.frag,
// whether createProgram links at once, and the expected link state, console lines, raw log and
// failure text.
struct ProgramCase {
    const char* name;
    const char* vertexSource; // nullptr: the file does not exist
    const char* fragmentSource;
    // When false, the test checks that isLinked is false and then calls link itself.
    bool linkNow;
    bool linked;
    // Exact lines expected; LinkedLater shows that a deferred link prints progress lines, each
    // followed by an empty line, while an immediate valid link prints nothing.
    std::vector<std::string> console;
    // Whether any raw text was recorded through the hooks; only the SyntaxError row expects one.
    bool compilerLog;
    // Why the program is not linked, as a caller reads it.
    const char* failure;
};

// Each failing row has one cause: a fragment that does not compile, an absent vertex file, or
// sources that compile but do not link. The failure texts name files by the bare names passed to
// createProgram.
const ProgramCase programCases[] = {
    {"ValidPair", passVertex, colorFragment, true, true, {}, false, ""},
    {"LinkedLater", passVertex, colorFragment, false, true,
     {"Compiling Vertex Shader...OK!", "", "Compiling Fragment Shader...OK!", ""}, false, ""},
    {"SyntaxError", passVertex, brokenFragment, true, false,
     {"Warning: \"shader.frag\" shader not compiled successfully.",
      "Compiling Fragment Shader...Warning: \"shader.frag\" shader not compiled successfully.", "compile ERROR!"},
     true, "shader.frag did not compile"},
    {"MissingFile", nullptr, colorFragment, true, false, {"Compiling Vertex Shader...compile ERROR!"}, false,
     "shader.vert could not be read"},
    {"LinkError", passVertex, unresolvedFragment, true, false, {"Error: unable to link shader program"}, false,
     "shader.vert and shader.frag did not link"},
};

// Adds gtest parameters to the file fixture, so each row runs in its own temporary folder.
class ProgramCases : public ShaderFiles, public ::testing::WithParamInterface<ProgramCase> {};

} // namespace

TEST_P(ProgramCases, LinkResultAndExactMessages)
{
    const ProgramCase& c = GetParam();
    // MissingFile leaves the vertex source null, so shader.vert is never written.
    if (c.vertexSource)
        write("shader.vert", c.vertexSource);
    write("shader.frag", c.fragmentSource);
    ConsoleCapture console;
    OGLShaderManager manager;
    // The returned pointer is used through to the draw while manager is still in scope.
    OGLShaderProgram* program = manager.createProgram("shader.vert", "shader.frag", c.linkNow);
    if (!c.linkNow) {
        EXPECT_FALSE(program->isLinked());
        program->link();
    }
    EXPECT_EQ(program->isLinked(), c.linked);
    EXPECT_EQ(program->failure(), c.failure);
    EXPECT_EQ(console.lines(), c.console);
    // Only presence is compared, because the log's wording comes from the driver.
    EXPECT_EQ(!recordedRawTexts().empty(), c.compilerLog);
    // A program that is not linked is never made current: the square keeps fixed-function white.
    glColor3f(1, 1, 1);
    // Red comes from colorFragment with color set to (1, 0, 0); white comes from glColor3f, which
    // the fixed-function path uses.
    EXPECT_EQ(drawWith(*program), c.linked ? (Pixel{255, 0, 0, 255}) : (Pixel{255, 255, 255, 255}));
}

// Names each instance after the row, e.g.
// OGLShaderProgram/ProgramCases.LinkResultAndExactMessages/SyntaxError.
INSTANTIATE_TEST_SUITE_P(OGLShaderProgram, ProgramCases, ::testing::ValuesIn(programCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A program drawn without its shaders still draws, only differently and slower: a caller that
// must not go on so (a benchmark) asks the manager, which counts the programs that are not linked
// and names the fault of the first.
TEST_F(ShaderFiles, TheManagerSaysWhichProgramsAreNotLinkedAndWhy)
{
    write("pass.vert", passVertex);
    write("color.frag", colorFragment);
    write("broken.frag", brokenFragment);
    ConsoleCapture console;
    OGLShaderManager manager;
    // Only this program exists so far and it links, so the manager reports no failure.
    manager.createProgram("pass.vert", "color.frag", true);
    EXPECT_EQ(manager.failure(), "");
    manager.createProgram("missing.vert", "color.frag", true);
    manager.createProgram("pass.vert", "broken.frag", true);
    // Two of the three fail, and the reason given is the first failing program's (missing.vert),
    // not broken.frag's.
    EXPECT_EQ(manager.failure(), "2 of 3 shader programs are not linked: missing.vert could not be read");
}

TEST_F(ShaderFiles, UniformsOutsideTheProgramAreReportedAndNotSet)
{
    write("shader.vert", passVertex);
    write("shader.frag", colorFragment);
    OGLShaderManager manager;
    OGLShaderProgram* program = manager.createProgram("shader.vert", "shader.frag", true);
    // The checks that follow need a linked program, so the test stops here if linking failed.
    ASSERT_TRUE(program->isLinked());
    // Capture starts after creation, so only the messages from the uniform lookups are compared.
    ConsoleCapture console;
    program->begin();
    // Declared but never used, so the compiler removed it.
    EXPECT_FALSE(program->setUniform1f("unused", 2.0f));
    // A name that is declared nowhere fails in the same way and prints the same form of message.
    EXPECT_FALSE(program->setUniformVector3("nowhere", {1, 2, 3}));
    // Returns true for an active uniform; the colour changes to blue, but nothing is drawn
    // afterwards.
    EXPECT_TRUE(program->setUniformVector3("color", {0, 0, 1}));
    program->end();
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Error: can't find uniform variable \"unused\"",
                                                         "Error: can't find uniform variable \"nowhere\""}));
}

TEST_F(ShaderFiles, ReloadKeepsTheLastGoodProgramUntilTheFileCompilesAgain)
{
    write("shader.vert", passVertex);
    write("shader.frag", colorFragment);
    OGLShaderManager manager;
    OGLShaderProgram* program = manager.createProgram("shader.vert", "shader.frag", true);
    // Confirms that the good program draws red before any reload.
    ASSERT_EQ(drawWith(*program), (Pixel{255, 0, 0, 255}));

    write("shader.frag", brokenFragment);
    {
        ConsoleCapture console;
        // reloadAll reads the files again; the broken fragment prints the same three lines as a
        // failed first compile.
        manager.reloadAll();
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{
                      "Warning: \"shader.frag\" shader not compiled successfully.",
                      "Compiling Fragment Shader...Warning: \"shader.frag\" shader not compiled successfully.",
                      "compile ERROR!"}));
    }
    // Still linked and still red: the fragment compiled earlier stays in use.
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ(drawWith(*program), (Pixel{255, 0, 0, 255}));

    // A deleted file keeps the compiled shader, and the program relinks with it.
    std::filesystem::remove("shader.vert");
    // shader.vert was just removed, so only the fragment can change on this reload.
    write("shader.frag", greenFragment);
    // The draw turns green although the vertex file is gone, so the new fragment links with the
    // vertex shader compiled earlier.
    manager.reloadAll();
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ(drawWith(*program), (Pixel{0, 255, 0, 255}));

    // A failed link has no executable to keep: the program is not made current until a later
    // reload links again, and relinking it detaches nothing twice.
    write("shader.frag", unresolvedFragment);
    // Two reloads show that a relink after a failed link prints only the link error again, with no
    // further message.
    for (int reload = 0; reload < 2; ++reload) {
        ConsoleCapture console;
        manager.reloadAll();
        EXPECT_EQ(console.lines(), std::vector<std::string>{"Error: unable to link shader program"});
    }
    EXPECT_FALSE(program->isLinked());
    glColor3f(1, 1, 1);
    EXPECT_EQ(drawWith(*program), (Pixel{255, 255, 255, 255}));
    write("shader.frag", greenFragment);
    // With a good fragment again, the same program pointer draws green; here only the pixel is
    // checked, not isLinked.
    manager.reloadAll();
    EXPECT_EQ(drawWith(*program), (Pixel{0, 255, 0, 255}));
}

TEST_F(ShaderFiles, ListsDoubleWhenTheSixthProgramIsAdded)
{
    OGLShaderManager manager;
    // Capacity after each createProgram call: five slots hold the first five programs, and the
    // sixth doubles the capacity to ten.
    const int capacities[] = {5, 5, 5, 5, 5, 10};
    for (int expected : capacities) {
        // Files that are never written and linkNow false: only the count and the capacity are
        // checked.
        manager.createProgram("none.vert", "none.frag", false);
        EXPECT_EQ(manager.capacity(), expected) << manager.programCount() << " programs";
    }
}

TEST_F(ShaderFiles, ShaderObjectsAreDeletedWhetherOrNotTheyCompiled)
{
    write("good.frag", colorFragment);
    write("bad.frag", brokenFragment);
    // The names are copied out inside the block, so they can be checked after the three shaders
    // are destroyed.
    GLuint names[3] = {};
    {
        OGLFragmentShader good("good.frag", true), bad("bad.frag", true), missing("missing.frag", true);
        EXPECT_TRUE(good.isCompiled());
        EXPECT_FALSE(bad.isCompiled());
        names[0] = good.glObject();
        names[1] = bad.glObject();
        // missing.frag is never written; its name is checked as well.
        names[2] = missing.glObject();
    }
    for (GLuint name : names)
        EXPECT_FALSE(glIsShader(name)) << name;
}

TEST_F(ShaderFiles, MessagesNameTheLastPathComponent)
{
    std::filesystem::create_directory("sub");
    // The file name itself holds a backslash, so the reported name must be cut after it as well as
    // after the slash: sub/a\b.frag gives b.frag.
    write("sub/a\\b.frag", brokenFragment);
    ConsoleCapture console;
    // Takes the absolute path from the folder rather than a bare name.
    OGLFragmentShader shader(folder.path("sub/a\\b.frag"), true);
    EXPECT_EQ(shader.fileName(), "b.frag");
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Warning: \"b.frag\" shader not compiled successfully."});
}

TEST_F(ShaderFiles, MatrixAndTextureUniformsReachTheDraw)
{
    // gl_Vertex is multiplied by the uniform transform, so only that uniform decides where the
    // square lands.
    write("transform.vert", "#version 130\nuniform mat4 transform;\nvoid main() { gl_Position = transform * gl_Vertex; }\n");
    // Always samples at (0.5, 0.5); with a 1 × 1 texture every fragment gets the one texel.
    write("texture.frag", "#version 130\nuniform sampler2D tex;\nvoid main() { gl_FragColor = texture(tex, vec2(0.5)); }\n");
    OGLShaderManager manager;
    OGLShaderProgram* program = manager.createProgram("transform.vert", "texture.frag", true);
    ASSERT_TRUE(program->isLinked());
    const unsigned char magenta[3] = {255, 0, 255};
    // One magenta texel, so any sample gives magenta.
    const OGLTexture texture(1, 1, magenta, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_TEXTURE_2D,
                             GL_REPEAT, GL_REPEAT);
    // Column-major: the square shrinks to the middle half of the viewport.
    const float half[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    program->begin();
    EXPECT_TRUE(program->setUniformMatrix4("transform", 1, false, half));
    // Unit 2 is used so that the test can then check setTexture2D leaves that unit active.
    program->setTexture2D("tex", texture, 2);
    drawScreenSquare();
    program->end();
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE2);
    // Resets the default unit for later GL calls in this context.
    glActiveTexture(GL_TEXTURE0);
    const std::vector<unsigned char> pixels = context->readPixels();
    // The centre lies in the shrunken square and shows the sampled magenta.
    EXPECT_EQ(pixelAt(pixels, viewportSize, viewportSize / 2, viewportSize / 2), (Pixel{255, 0, 255, 255}));
    // Pixel (4, 4) lies near the corner, outside the middle half, and keeps the black clear
    // colour.
    EXPECT_EQ(pixelAt(pixels, viewportSize, 4, 4), (Pixel{0, 0, 0, 255}));
}
