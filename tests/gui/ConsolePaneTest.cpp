/*
 * Tests the console pane of a running program. Text written on the GUI thread appears in
 * consoleTextCtrl at once. Text from worker threads waits for the GUI thread's event loop and
 * keeps each thread's order. OpenGL and math library messages are shown verbatim, and once the
 * frame is closed, text goes to standard output.
 */
#include "gui/ProgramHarness.h"

#include "QuonOGL/src/OGLOutput.h"
#include "gui/ConsolePane.h"
#include "gui/console/ConsoleLog.h"
#include "math/MathOutput.h"

#include <wx/textctrl.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace {

// What the console control received since `start` characters.
std::string consoleTextSince(size_t start)
{
    // Mid(start) drops what the control held before the test began, such as the start-up logs.
    return consoleTextCtrl->GetValue().Mid(start).ToStdString();
}

} // namespace

using ConsolePane = ProgramTest;

TEST_F(ConsolePane, LinesFromTheGuiThreadArriveAtOnce)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(consoleTextCtrl);
    const size_t start = consoleTextCtrl->GetValue().length();
    const std::string path(600, 'p');
    consolePrintLine("LOAD %s", path.c_str());
    consoleError("%s", "abc");
    consolePrint("a");
    consolePrintLine("b");
    consolePrintLine("%s\n", "ends in a break");
    // "LOAD " plus 507 'p's is the 512-character cap, and a format that ends in its own break
    // gives an empty line after it.
    EXPECT_EQ(consoleTextSince(start), "LOAD " + std::string(507, 'p') + "\n" +
                                           "ERROR [quonError]: abc\n"
                                           "ab\n"
                                           "ends in a break\n\n");
    // A byte the local encoding cannot read is kept, not the whole text lost.
    consoleAppendLine("caf\xe9");
    EXPECT_TRUE(consoleTextCtrl->GetValue().EndsWith(wxString::FromUTF8("caf\xc3\xa9\n")));
}

TEST_F(ConsolePane, LibraryTextIsShownVerbatimOneLineEach)
{
    ASSERT_TRUE(startProgram());
    const size_t start = consoleTextCtrl->GetValue().length();
    // The "%d", "%s" and "%n" in the arguments are shown as text, not read as formats.
    oglPrintMessage("Loading %s ... ", "C:\\100%d\\a.vert");
    oglPrintError("GL Error #%d(%s) in File %s at line: %d", 1282, "invalid operation", "src/100%s.cpp", 7);
    // Math error texts bring their own line break, messages none: each is one line all the same.
    QuonMath::mathPrintError("Error: cannot open %s.\n", "a%sb");
    QuonMath::mathPrintMessage("Error! %s", "50%n done");
    // The OpenGL message gets no line break of its own, so the GL error continues its line.
    EXPECT_EQ(consoleTextSince(start), "Loading C:\\100%d\\a.vert ... "
                                       "GL Error #1282(invalid operation) in File src/100%s.cpp at line: 7\n"
                                       "Error: cannot open a%sb.\n"
                                       "Error! 50%n done\n");
}

TEST_F(ConsolePane, LinesFromWorkerThreadsArriveOnTheGuiThreadInTheirOrder)
{
    ASSERT_TRUE(startProgram());
    const size_t start = consoleTextCtrl->GetValue().length();
    constexpr int linesPerWorker = 1000;
    std::thread first([] {
        for (int i = 0; i < linesPerWorker; ++i)
            consolePrintLine("first %d", i);
    });
    std::thread second([] {
        for (int i = 0; i < linesPerWorker; ++i)
            consoleError("second %d", i);
    });
    first.join();
    second.join();
    // The workers never touched the control: their lines wait for the GUI thread.
    EXPECT_EQ(consoleTextSince(start), "");
    consolePrintLine("from the GUI thread");
    // A GUI-thread line shows at once, ahead of the worker lines still queued.
    EXPECT_EQ(consoleTextSince(start), "from the GUI thread\n");

    // Waits for the 2 × 1000 worker lines plus the GUI-thread line.
    pumpUntil([start] {
        const std::string text = consoleTextSince(start);
        return std::count(text.begin(), text.end(), '\n') == 2 * linesPerWorker + 1;
    });
    std::istringstream lines(consoleTextSince(start));
    std::string line;
    int nextFirst = 0, nextSecond = 0;
    // Skips the GUI-thread line, which came first.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        int i = -1;
        // The two workers' lines may interleave, but each worker's numbers must rise by one.
        if (std::sscanf(line.c_str(), "first %d", &i) == 1) {
            ASSERT_EQ(i, nextFirst++) << line;
        } else if (std::sscanf(line.c_str(), "ERROR [quonError]: second %d", &i) == 1) {
            ASSERT_EQ(i, nextSecond++) << line;
        } else {
            FAIL() << "unexpected line " << line;
        }
    }
    EXPECT_EQ(nextFirst, linesPerWorker);
    EXPECT_EQ(nextSecond, linesPerWorker);
}

TEST_F(ConsolePane, TextAfterTheFrameIsGoneGoesToStandardOutput)
{
    ASSERT_TRUE(startProgram());
    std::thread worker([] { consolePrintLine("queued but never shown"); });
    worker.join();
    // The worker's line is still queued when the program closes, and closing sets consoleTextCtrl
    // back to null.
    closeProgram();
    EXPECT_EQ(consoleTextCtrl, nullptr);
    testing::internal::CaptureStdout();
    consolePrintLine("after %s", "exit");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "after exit\n");
}

TEST_F(ConsolePane, WhatTheSceneLogsWhileItLoadsIsThereBeforeTheFrameIsShown)
{
    // A frame that is constructed but not yet shown already owns the console control and holds
    // what the scene logged while loading.
    auto* hidden = new wxQuonGUI("hidden");
    ASSERT_EQ(consoleTextCtrl->GetParent(), hidden);
    EXPECT_FALSE(hidden->IsShown());
    EXPECT_TRUE(consoleTextCtrl->GetValue().Contains("TetMesh created:\nnumVerts = "))
        << consoleTextCtrl->GetValue();
    hidden->Destroy();
    // Waits until no top-level window remains.
    pumpUntil([] { return wxTopLevelWindows.IsEmpty(); });
}
