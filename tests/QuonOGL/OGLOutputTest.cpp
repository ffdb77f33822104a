/*
 * Tests the GL library's output routing. Each test swaps in its own message, error and raw hooks
 * through OGLOutputHooks, and recordingHook stores the formatted text and returns 7 so the hook's
 * result is seen passed back. With output disabled, every print returns 1 and no hook is called.
 * Raw text goes whole to the raw hook, or line by line to the error hook when there is none.
 * checkGLErrors reports and drains GL's error queue.
 */
#include "OGLOutputHooks.h"
#include "QuonOGL/src/OGLOutput.h"
#include "gui/console/ConsoleLog.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shared across tests, so each test clears it after installing its hooks.
std::vector<std::string> received;

int recordingHook(const char* format, ...)
{
    char text[8192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    received.emplace_back(text);
    // Differs from the 1 that disabled output returns, so the two paths can be told apart.
    return 7;
}

} // namespace

TEST(OGLOutput, DisabledOutputReachesNoHook)
{
    OGLOutputHooks hooks(recordingHook, recordingHook, false, recordingHook);
    received.clear();
    EXPECT_EQ(oglPrintMessage("progress %d", 1), 1);
    EXPECT_EQ(oglPrintError("error %d", 2), 1);
    EXPECT_EQ(oglPrintRaw("0:1(1): error: syntax error"), 1);
    EXPECT_TRUE(received.empty());
}

TEST(OGLOutput, EnabledOutputPassesTheFormattedTextAndTheHookResult)
{
    OGLOutputHooks hooks(recordingHook, recordingHook, true);
    received.clear();
    EXPECT_EQ(oglPrintMessage("Compiling %s...", "Vertex Shader"), 7);
    EXPECT_EQ(oglPrintError("%d%%", 50), 7);
    EXPECT_EQ(received, (std::vector<std::string>{"Compiling Vertex Shader...", "50%"}));
}

TEST(OGLOutput, LongMessagesAreCutAt2048Characters)
{
    OGLOutputHooks hooks(recordingHook, recordingHook, true);
    received.clear();
    const std::string longText(3000, 'x');
    oglPrintError("%s", longText.c_str());
    ASSERT_EQ(received.size(), 1u);
    // 3000 characters are expected cut to the first oglMaxMessage characters.
    EXPECT_EQ(received[0], longText.substr(0, oglMaxMessage));
}

TEST(OGLOutput, RawTextReachesTheRawHookWholeAndUnformatted)
{
    OGLOutputHooks hooks(consolePrint, consolePrintLine, true, recordingHook);
    received.clear();
    // The "%d" would be consumed if the text were treated as a format, so an exact match shows it
    // was passed unformatted.
    const std::string log = std::string(3000, 'y') + " 100%d\n";
    EXPECT_EQ(oglPrintRaw(log.c_str()), 7);
    EXPECT_EQ(received, std::vector<std::string>{log});
}

TEST(OGLOutput, WithoutARawHookTheErrorHookGetsTheTextLineByLine)
{
    OGLOutputHooks hooks;
    ConsoleCapture console;
    // With no raw hook (the default), each line reaches the error hook without its newline, and
    // "%s" stays literal.
    oglPrintRaw("0:3(5): error: syntax error\n0:4(1): warning: 50%s\n");
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"0:3(5): error: syntax error", "0:4(1): warning: 50%s"}));
}

TEST(OGLOutput, ConsoleHooksPrintPercentSignsLiterally)
{
    OGLOutputHooks hooks;
    ConsoleCapture console;
    oglPrintMessage("Compiling Vertex Shader...");
    oglPrintError("OK! %s", "100%d %s");
    // The message hook does not end the line and the error hook does, so both texts join on one
    // line with the argument's "%d %s" printed as is.
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Compiling Vertex Shader...OK! 100%d %s"});
}

class GLErrorCheck : public GLTest {};

TEST_F(GLErrorCheck, EmptyQueueReportsNothing)
{
    OGLOutputHooks hooks;
    ConsoleCapture console;
    EXPECT_EQ(checkGLErrors("OGLVertexBuffer.cpp", 12), 0);
    EXPECT_TRUE(console.text().empty());
}

TEST_F(GLErrorCheck, QueuedErrorIsReportedWithFileAndLineAndDrained)
{
    OGLOutputHooks hooks;
    // Mesa keeps only the first error until it is read, so one error is what can be queued here.
    glEnable(0xFFFF);
    ConsoleCapture console;
    // Returns the number of errors drained; 1280 is GL_INVALID_ENUM, and the format-like file name
    // is printed literally. The second call finds the queue empty.
    EXPECT_EQ(checkGLErrors("dir%s/file%d.cpp", 42), 1);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"GL Error #1280(invalid enumerant) in File dir%s/file%d.cpp at line: 42"});
    EXPECT_EQ(checkGLErrors("dir%s/file%d.cpp", 43), 0);
}
