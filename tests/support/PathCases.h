#pragma once
// The kinds of path a user can pick where a reader expects its file, beside the well-formed file
// itself: the file behind a UTF-8 byte-order mark, pipes (nobody writing, a writer that never
// writes, one that writes slowly, each played by a thread), a folder, /dev/zero, /dev/null, a file
// without read permission and an empty file. Each must end in the file's content or in one console
// line naming the path and the cause, with the reader's record as it was.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

enum class PathCase {
    byteOrderMark,
    pipeNobodyWrites,
    pipeNeverWritten,
    pipeWrittenSlowly,
    folder,
    deviceZero,
    deviceNull,
    noReadPermission,
    emptyFile,
};

const std::vector<PathCase>& allPathCases();
std::string pathCaseName(PathCase c);

// The program at a pipe's other end: a writer from before the reader opens the pipe (as one
// waiting in its own open would be), which writes the text in pieces with a short pause between them
// and closes the pipe once the reader has taken it all, or, given no pieces, writes nothing until it
// goes.
class PipeWriter {
public:
    PipeWriter(const std::string& path, std::string text, int pieces);
    ~PipeWriter();
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    int descriptor_;
    std::atomic<bool> leaving_{false};
    std::thread writer_;
};

// What a reader made of a path, as text to compare; none when it refused the path (having left its
// record as it was, which the reader's own check sees to).
using ReadOutcome = std::optional<std::string>;

// A reader of one format: the well-formed text of its file, the name the cases give their path
// (the file the reader opens first), and the read. A reader that takes a second file finds it
// beside the first (`companions`: name and text), and is handed `readName` instead of `name`.
struct PathCaseReader {
    std::string label;
    std::string name;
    std::string text;
    std::function<ReadOutcome(const std::string& path)> read;
    std::string readName = std::string();
    std::vector<std::pair<std::string, std::string>> companions = {};
    // Whether the format is text (a byte-order mark may lead it).
    bool isText = true;
};

// Makes the case's path beside the well-formed file of the reader in a fresh folder, reads it
// under a watchdog (a hung read ends the test program), and checks the outcome: the well-formed
// file's content where the case still holds it (a leading mark, a slowly written pipe), one
// console line naming the path and the cause where it does not, the file's content or one line for
// an empty file. A process that may read every file (root) reads the file without permission as an
// unprivileged user; where it cannot take one, it skips that case, saying why.
void expectPathCase(const PathCaseReader& reader, PathCase c);

// A table test over readers and cases: a reader's place in its table, and the case.
using PathCaseParam = std::tuple<size_t, PathCase>;
// Every case for each of `count` readers, for INSTANTIATE_TEST_SUITE_P.
inline auto everyPathCase(size_t count)
{
    return testing::Combine(testing::Range<size_t>(0, count), testing::ValuesIn(allPathCases()));
}
// The name of a test in such a table: the reader's label and the case's name.
std::string pathCaseTestName(const std::vector<PathCaseReader>& readers, const PathCaseParam& param);
