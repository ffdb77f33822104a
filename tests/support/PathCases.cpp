#include "support/PathCases.h"

#include "support/ConsoleCapture.h"
#include "support/HangGuard.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How the slow writer writes: this many pieces, with a pause after each, well within the silence a
// reader bears from a pipe.
constexpr int slowPieces = 4;
constexpr std::chrono::milliseconds slowPause(20);

} // namespace

PipeWriter::PipeWriter(const std::string& path, std::string text, int pieces)
    : descriptor_(open(path.c_str(), O_RDWR | O_CLOEXEC))
{
    EXPECT_GE(descriptor_, 0) << path << ": " << std::strerror(errno);
    if (pieces == 0 || descriptor_ < 0)
        return;
    writer_ = std::thread([this, text = std::move(text), pieces] {
        const size_t piece = text.size() / static_cast<size_t>(pieces) + 1;
        for (size_t at = 0; at < text.size(); at += piece) {
            const size_t end = std::min(text.size(), at + piece);
            for (size_t done = at; done < end;) {
                const ssize_t wrote = write(descriptor_, text.data() + done, end - done);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    return;
                done += static_cast<size_t>(wrote);
            }
            if (end < text.size())
                std::this_thread::sleep_for(slowPause);
        }
        // This end reads too: closed before the reader opened the pipe, it would take the text
        // with it. It goes once the reader has taken all.
        int unread = 0;
        while (!leaving_ && ioctl(descriptor_, FIONREAD, &unread) == 0 && unread > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        close(descriptor_);
        descriptor_ = -1;
    });
}

PipeWriter::~PipeWriter()
{
    leaving_ = true;
    if (writer_.joinable())
        writer_.join();
    if (descriptor_ >= 0)
        close(descriptor_);
}

const std::vector<PathCase>& allPathCases()
{
    static const std::vector<PathCase> cases = {
        PathCase::byteOrderMark,     PathCase::pipeNobodyWrites, PathCase::pipeNeverWritten,
        PathCase::pipeWrittenSlowly, PathCase::folder,           PathCase::deviceZero,
        PathCase::deviceNull,        PathCase::noReadPermission, PathCase::emptyFile};
    return cases;
}

std::string pathCaseName(PathCase c)
{
    static const char* const names[] = {"ByteOrderMark",     "PipeNobodyWrites", "PipeNeverWritten",
                                        "PipeWrittenSlowly", "Folder",           "DevZero",
                                        "DevNull",           "NoReadPermission", "EmptyFile"};
    return names[static_cast<int>(c)];
}

std::string pathCaseTestName(const std::vector<PathCaseReader>& readers, const PathCaseParam& param)
{
    return readers[std::get<0>(param)].label + "_" + pathCaseName(std::get<1>(param));
}

void expectPathCase(const PathCaseReader& reader, PathCase c)
{
    TempFolder folder;
    for (const auto& [name, text] : reader.companions)
        folder.write(name, text);
    const std::string path = folder.path(reader.name);
    const std::string readPath = reader.readName.empty() ? path : folder.path(reader.readName);
    ReadOutcome expected;
    {
        ConsoleCapture console;
        folder.write(reader.name, reader.text);
        expected = reader.read(readPath);
        ASSERT_TRUE(expected) << console.text();
        std::filesystem::remove(path);
    }
    // The line must name the path the reader met, and say this of it; none where the case
    // holds the well-formed file's content.
    std::string cause;
    std::unique_ptr<PipeWriter> writer;
    const auto device = [&](const char* name) {
        std::filesystem::create_symlink(name, path);
        cause = "it is a device or socket, not a file";
    };
    switch (c) {
    case PathCase::byteOrderMark:
        if (!reader.isText)
            GTEST_SKIP() << "a binary format, which a byte-order mark does not lead";
        folder.write(reader.name, "\xEF\xBB\xBF" + reader.text);
        break;
    case PathCase::pipeNobodyWrites:
    case PathCase::pipeNeverWritten:
    case PathCase::pipeWrittenSlowly:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
        if (c == PathCase::pipeNobodyWrites) {
            cause = "it is a pipe that no program writes to";
        } else if (c == PathCase::pipeNeverWritten) {
            writer = std::make_unique<PipeWriter>(path, std::string(), 0);
            cause = "sent nothing for";
        } else {
            writer = std::make_unique<PipeWriter>(path, reader.text, slowPieces);
        }
        break;
    case PathCase::folder:
        std::filesystem::create_directory(path);
        cause = "it is a folder, not a file";
        break;
    case PathCase::deviceZero: device("/dev/zero"); break;
    case PathCase::deviceNull: device("/dev/null"); break;
    case PathCase::noReadPermission:
        folder.write(reader.name, reader.text);
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        if (access(path.c_str(), R_OK) == 0)
            GTEST_SKIP() << "this process reads a file without read permission (it runs as root)";
        cause = std::strerror(EACCES);
        break;
    case PathCase::emptyFile: folder.write(reader.name, ""); break;
    }

    ConsoleCapture console;
    ReadOutcome outcome;
    {
        const HangGuard guard("the read of " + path);
        outcome = reader.read(readPath);
    }
    writer.reset();
    const std::vector<std::string> lines = console.lines();
    if (c == PathCase::byteOrderMark || c == PathCase::pipeWrittenSlowly) {
        EXPECT_EQ(outcome, expected);
        EXPECT_TRUE(lines.empty()) << console.text();
        return;
    }
    // No records may be a file's whole content.
    if (c == PathCase::emptyFile && outcome) {
        EXPECT_TRUE(lines.empty()) << console.text();
        return;
    }
    EXPECT_FALSE(outcome);
    ASSERT_EQ(lines.size(), 1u) << console.text();
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(cause), std::string::npos) << lines[0];
}
