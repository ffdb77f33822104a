/*
 * Tests the two print functions through MathHookCapture, which swaps in recording hooks for each
 * test. Each function formats printf-style into its own hook and returns that hook's result. Text
 * longer than mathMaxMessage is cut to that length, disabled output returns 1 without calling the
 * hooks, and the default hook prints its text verbatim.
 */
#include "MathHookCapture.h"

#include "math/MathOutput.h"

#include <gtest/gtest.h>

#include <string>

using namespace QuonMath;

TEST(MathOutput, EachPrintFunctionFormatsIntoItsOwnHook)
{
    MathHookCapture capture;
    EXPECT_EQ(mathPrintError("Error: %s %d\n", "code", 7), MathHookCapture::hookResult);
    EXPECT_EQ(mathPrintMessage("Iterations = %d", 12), MathHookCapture::hookResult);
    ASSERT_EQ(MathHookCapture::errors().size(), 1u);
    ASSERT_EQ(MathHookCapture::messages().size(), 1u);
    EXPECT_EQ(MathHookCapture::errors()[0], "Error: code 7\n");
    EXPECT_EQ(MathHookCapture::messages()[0], "Iterations = 12");
}

TEST(MathOutput, LongTextsReachTheHookCutAtTheCap)
{
    MathHookCapture capture;
    const std::string longText(600, 'x');
    mathPrintError("%s", longText.c_str());
    // The message side gets text already at the cap, so it must arrive whole.
    mathPrintMessage("%s", longText.substr(0, mathMaxMessage).c_str());
    EXPECT_EQ(MathHookCapture::errors().at(0), longText.substr(0, mathMaxMessage));
    EXPECT_EQ(MathHookCapture::messages().at(0).size(), static_cast<size_t>(mathMaxMessage));
}

TEST(MathOutput, DisabledOutputReturnsOneWithoutCallingTheHooks)
{
    MathHookCapture capture;
    mathOutputEnabled = false;
    EXPECT_EQ(mathPrintError("Error: Dimension mismatch.\n"), 1);
    EXPECT_EQ(mathPrintMessage("Iterations = %d", 3), 1);
    EXPECT_TRUE(MathHookCapture::errors().empty());
    EXPECT_TRUE(MathHookCapture::messages().empty());
}

TEST(MathOutput, DefaultHookWritesTheTextVerbatimToStandardOutput)
{
    // No capture is alive here, so both hooks must be back at the default; every earlier capture
    // must have restored them.
    EXPECT_EQ(mathErrorHook, &mathWriteToStdout);
    EXPECT_EQ(mathMessageHook, &mathWriteToStdout);
    testing::internal::CaptureStdout();
    // A '%' that reaches the default hook is text, not a format.
    const int written = mathWriteToStdout("100% done %s %n\n");
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "100% done %s %n\n");
    // 16 is the full length of the text, newline included.
    EXPECT_EQ(written, 16);
}
