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
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How the slow writer writes: this many pieces, with a pause after each, well within the silence a
// reader bears from a pipe.
constexpr int slowPieces = 4;
constexpr std::chrono::milliseconds slowPause(20);

// The user a privileged test process reads as where a file's permission must count ("nobody").
constexpr uid_t unprivilegedUid = 65534;

// While it lives, the calling thread opens files as the unprivileged user: root, as CI runs the
// tests, reads a file without read permission, so the reader's refusal would go unchecked. The
// file-system uid is the thread's own, so the reader must open on this thread.
class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess() : previous_(setfsuid(unprivilegedUid))
    {
        // Given an id it cannot take, setfsuid answers with the current one and changes nothing.
        taken_ = setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(unprivilegedUid);
    }
    ~UnprivilegedFileAccess() { setfsuid(static_cast<uid_t>(previous_)); }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

    bool taken() const { return taken_; }

private:
    int previous_;
    bool taken_ = false;
};

// Why the unprivileged user cannot be the one who meets the file's permission at its open, if it
// cannot (none if it can): it must be taken, reach the file, and be refused the file.
std::string whyNoUnprivilegedRead(const std::string& path)
{
    const UnprivilegedFileAccess access;
    if (!access.taken())
        return "this process reads a file without read permission (it runs as root) and cannot take uid " +
               std::to_string(unprivilegedUid);
    struct stat kind;
    if (stat(path.c_str(), &kind) != 0)
        return "uid " + std::to_string(unprivilegedUid) + " cannot reach " + path + ": " + std::strerror(errno);
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        close(file);
        return "uid " + std::to_string(unprivilegedUid) + " reads a file without read permission";
    }
    return std::string();
}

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
    bool unprivileged = false;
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
        cause = std::strerror(EACCES);
        if (access(path.c_str(), R_OK) != 0)
            break;
        // This process reads it all the same: the read is made as a user who may not, who must reach
        // the folder and the companions.
        std::filesystem::permissions(std::filesystem::path(path).parent_path(),
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        for (const auto& companion : reader.companions)
            std::filesystem::permissions(folder.path(companion.first), std::filesystem::perms::others_read,
                                         std::filesystem::perm_options::add);
        if (const std::string why = whyNoUnprivilegedRead(path); !why.empty())
            GTEST_SKIP() << why;
        unprivileged = true;
        break;
    case PathCase::emptyFile: folder.write(reader.name, ""); break;
    }

    ConsoleCapture console;
    ReadOutcome outcome;
    {
        const HangGuard guard("the read of " + path);
        std::optional<UnprivilegedFileAccess> access;
        if (unprivileged)
            access.emplace();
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
