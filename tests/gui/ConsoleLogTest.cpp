/*
 * Tests the console log functions. consolePrint adds fragments to a line until consolePrintLine
 * ends it, consoleAppendLine takes its text as written rather than as a format, and consoleError
 * adds the "ERROR [quonError]: " prefix to a message cut at 512 characters. A ConsoleCapture
 * collects the finished lines, and setConsoleSink with an empty sink sends them to standard
 * output. A ConsoleDiversion holds its thread's lines until release, and latestStatusLine follows
 * the last error or status line with a serial that grows on each change.
 */
#include "gui/console/ConsoleLog.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

TEST(ConsoleLog, LinesAndFragments)
{
    ConsoleCapture capture;
    // The three fragments "Iterations = 7", ", residual 0.5" and " done" make one line, so the
    // capture holds a single entry for them.
    consolePrint("Iterations = %d", 7);
    consolePrint(", residual %.1f", 0.5);
    consolePrintLine(" done");
    // The "%" signs and "%s %d" come through unchanged, since nothing formats this text.
    consoleAppendLine("100% literal, not a format: %s %d");
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Iterations = 7, residual 0.5 done", "100% literal, not a format: %s %d"}));
}

TEST(ConsoleLog, ErrorLineFormat)
{
    ConsoleCapture capture;
    consoleError("could not open %s", "a.tetobj");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"ERROR [quonError]: could not open a.tetobj"});
}

TEST(ConsoleLog, MessagesAreCappedAt512Characters)
{
    const std::string longText(600, 'x');
    ConsoleCapture capture;
    // 600 characters go in and 512 come out.
    consolePrintLine("%s", longText.c_str());
    consoleError("%s", longText.c_str());
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(512, 'x'));
    // The cap applies to the message; the error prefix comes on top.
    EXPECT_EQ(lines[1], "ERROR [quonError]: " + std::string(512, 'x'));
}

TEST(ConsoleLog, LinesFromThreadsNeverInterleave)
{
    constexpr int threads = 8, perThread = 200;
    ConsoleCapture capture;
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < perThread; ++i)
                    consolePrintLine("thread %d line %d %s", t, i, std::string(40, 'a' + t).c_str());
            });
        for (auto& w : workers)
            w.join();
    }
    const auto lines = capture.lines();
    // All 8 × 200 = 1600 lines arrive, none lost or split in two.
    ASSERT_EQ(lines.size(), static_cast<size_t>(threads * perThread));
    for (const auto& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d", &t, &i), 2) << line;
        EXPECT_EQ(line.substr(line.size() - 40), std::string(40, 'a' + t)) << line;
    }
}

TEST(ConsoleLog, EmptySinkRestoresStandardOutput)
{
    // setConsoleSink returns the sink it replaces, which is put back at the end so the earlier
    // sink is in place again.
    ConsoleSink previous = setConsoleSink({});
    testing::internal::CaptureStdout();
    consolePrintLine("to stdout %d", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout 1\n");
    setConsoleSink(previous);
}

// A reader that calls other readers holds their lines back and reports once; lines of other
// threads pass meanwhile, and what is released arrives as written.
TEST(ConsoleLog, DiversionHoldsThisThreadsLinesUntilReleased)
{
    ConsoleCapture capture;
    {
        ConsoleDiversion outer;
        consolePrint("kept ");
        consolePrintLine("together");
        {
            // The inner diversion is never released, so its error and "after the error" are
            // dropped at its end and never reach the outer one or the capture.
            ConsoleDiversion inner;
            consoleError("inner reader: %s", "unreadable");
            consolePrintLine("after the error");
            EXPECT_EQ(inner.lastError(), "inner reader: unreadable");
            std::thread([] { consolePrintLine("another thread"); }).join();
        }
        EXPECT_EQ(outer.lastError(), "");
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"another thread"});
        outer.release();
        // After release the outer diversion holds lines again, and this one is dropped when it
        // ends.
        consolePrintLine("held again");
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"another thread", "kept together"}));
    consolePrintLine("to the sink");
    EXPECT_EQ(capture.lines().back(), "to the sink");
}

// The status line is the last line that says why something failed or what a command did: error
// lines (also those other libraries write as "Error…" or "ERROR…") and consoleStatus lines, from
// any thread; ordinary lines and lines a diversion drops leave it as it was.
TEST(ConsoleLog, ErrorAndStatusLinesBecomeTheStatusLine)
{
    ConsoleCapture capture;
    const unsigned long start = latestStatusLine().serial;
    const struct {
        std::function<void()> write;
        const char* status;
    } cases[] = {
        {[] { consoleError("%s: no point %d", "p.obj", 7); }, "p.obj: no point 7"},
        {[] { consolePrintLine("The bifurcation mode:%.1f", 0.5); }, nullptr},
        {[] { consoleStatus("Nothing exported: %s", "no mesh"); }, "Nothing exported: no mesh"},
        {[] { consolePrintLine("Error: couldn't tetrahedralize: %s", "open"); },
         "Error: couldn't tetrahedralize: open"},
        {[] { consoleAppendLine("ERROR: bad header"); }, "ERROR: bad header"},
        {[] { std::thread([] { consoleStatus("from a worker"); }).join(); }, "from a worker"},
        {[] { setStatusLine("Loaded ball.off"); }, "Loaded ball.off"},
        {[] {
             ConsoleDiversion dropped;
             consoleError("held and dropped");
         },
         nullptr},
        {[] {
             ConsoleDiversion released;
             consoleError("held and released");
             released.release();
         },
         "held and released"},
    };
    // A case with a status must raise the serial and set that text; a case without one must leave
    // both serial and text as they were.
    std::string expected = latestStatusLine().text;
    unsigned long serial = start;
    for (const auto& c : cases) {
        c.write();
        const StatusLine line = latestStatusLine();
        if (c.status) {
            expected = c.status;
            EXPECT_GT(line.serial, serial) << expected;
        } else {
            EXPECT_EQ(line.serial, serial) << line.text;
        }
        EXPECT_EQ(line.text, expected);
        serial = line.serial;
    }
    // setStatusLine writes no console line; the others keep their lines as written.
    EXPECT_EQ(capture.lines().size(), 7u);
    // Index 2 is the consoleStatus line, which is kept without any prefix.
    EXPECT_EQ(capture.lines()[2], "Nothing exported: no mesh");
}
