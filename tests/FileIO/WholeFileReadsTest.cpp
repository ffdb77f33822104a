// The readers that take a whole file at once (".tens3d", ".tetobj", TetGen's pair): a pipe is read
// as its text comes, to the same record as the file; a folder or a device is refused unread with
// one line, the record left as it was.
#include "FileIO/FieldFormats.h"
#include "FileIO/TetMeshFormats.h"
#include "math/WorkStatus.h"
#include "support/ConsoleCapture.h"
#include "support/HangGuard.h"
#include "support/PathCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a reader made of a file, as text to compare; none when it refused the file (having left
// its record alone, which the reader's row checks).
using WholeRead = std::optional<std::string>;

std::string meshText(const MeshArrays& arrays)
{
    std::ostringstream text;
    for (const auto& p : arrays.positions)
        text << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& t : arrays.tets)
        text << t[0] << ' ' << t[1] << ' ' << t[2] << ' ' << t[3] << '\n';
    return text.str();
}

WholeRead readTens3d(const std::string& path)
{
    std::vector<SymmetricTensor6> tensors = {{9, 9, 9, 9, 9, 9}};
    if (!readTens3dArrays(path.c_str(), tensors)) {
        EXPECT_EQ(tensors, (std::vector<SymmetricTensor6>{{9, 9, 9, 9, 9, 9}}));
        return std::nullopt;
    }
    std::ostringstream text;
    for (const SymmetricTensor6& t : tensors)
        for (double v : t)
            text << v << ' ';
    return text.str();
}

template <bool (*read)(const char*, MeshArrays&)>
WholeRead readMesh(const std::string& path)
{
    MeshArrays arrays;
    arrays.positions = {{9, 9, 9}};
    if (!read(path.c_str(), arrays)) {
        EXPECT_EQ(arrays.positions.size(), 1u);
        EXPECT_TRUE(arrays.tets.empty());
        return std::nullopt;
    }
    return meshText(arrays);
}

bool readTetObj(const char* path, MeshArrays& arrays)
{
    return readTetObjArrays(path, 0, arrays);
}

bool readTetGen(const char* path, MeshArrays& arrays)
{
    return readTetGenArrays(path, arrays);
}

// Several megabytes, so the pipe's text arrives in many reads and fills more than one piece.
std::string tens3dText()
{
    constexpr int records = 120000;
    std::string text = std::to_string(records) + "\n";
    for (int i = 0; i < records; ++i)
        text += std::to_string(i) + " 0.5 -1 " + std::to_string(i % 13) + " 2 3\n";
    return text;
}

std::string tetObjText()
{
    std::string text;
    for (int i = 0; i < 120000; ++i) {
        text += "v " + std::to_string(i % 7) + " " + std::to_string(i % 11) + " " + std::to_string(i) + "\n";
        if (i % 4 == 3)
            text += "t -1 -2 -3 -4\n";
    }
    return text;
}

} // namespace

TEST(WholeFileReads, APipeReadsAsTheFileAndAFolderOrDeviceIsRefusedInOneLine)
{
    TempFolder folder;
    const struct {
        const char* extension;
        std::string text;
        std::function<WholeRead(const std::string&)> read;
        // The folder standing where the reader looks first.
        const char* folderName;
    } readers[] = {
        {".tens3d", tens3dText(), readTens3d, "folder.tens3d"},
        {".tetobj", tetObjText(), readMesh<readTetObj>, "folder.tetobj"},
        // The node file is read first, and the pipe's writer would wait for its reader.
        {".ele", "", readMesh<readTetGen>, "folder.node"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.extension);
        if (!reader.text.empty()) {
            const WholeRead fromFile = reader.read(folder.write(std::string("file") + reader.extension, reader.text));
            ASSERT_TRUE(fromFile);
            const std::string pipe = folder.path(std::string("pipe") + reader.extension);
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            auto writer = std::make_unique<PipeWriter>(pipe, reader.text, 1);
            ConsoleCapture console;
            const WholeRead fromPipe = reader.read(pipe);
            writer.reset();
            EXPECT_TRUE(console.lines().empty()) << console.text();
            EXPECT_EQ(fromPipe, fromFile);
        }

        const std::string inner = folder.path(reader.folderName);
        std::filesystem::create_directory(inner);
        std::vector<std::pair<std::string, std::string>> refused = {
            {folder.path(std::string("folder") + reader.extension), inner + ": it is a folder, not a file"}};
        // A device that never ends: read, it would fill the memory.
        if (reader.extension != std::string(".ele"))
            refused.push_back({"/dev/zero", "/dev/zero: it is a device or socket, not a file"});
        for (const auto& [path, line] : refused) {
            SCOPED_TRACE(path);
            ConsoleCapture console;
            EXPECT_FALSE(reader.read(path));
            EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR [quonError]: couldn't read " + line});
        }
    }
}

// A reader given a status waits for a silent writer as a stage of its own, and only a stop ends
// the wait: no bound on the silence, no line (the command that stopped it says so).
TEST(WholeFileReads, AStopEndsTheWaitForASilentWriterWithoutALine)
{
    const struct {
        const char* name;
        std::function<bool(const char*, QuonMath::WorkStatus&)> read;
    } readers[] = {
        {"silent.tens3d",
         [](const char* path, QuonMath::WorkStatus& status) {
             std::vector<SymmetricTensor6> tensors;
             return readTens3dArrays(path, tensors, &status);
         }},
        {"silent.tetobj",
         [](const char* path, QuonMath::WorkStatus& status) {
             MeshArrays arrays;
             return readTetObjArrays(path, 0, arrays, &status);
         }},
        {"silent.node",
         [](const char* path, QuonMath::WorkStatus& status) {
             MeshArrays arrays;
             return readTetGenArrays((std::string(path).substr(0, std::strlen(path) - 5) + ".ele").c_str(), arrays,
                                     &status);
         }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        TempFolder folder;
        const std::string pipe = folder.path(reader.name);
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        PipeWriter writer(pipe, std::string(), 0);
        QuonMath::WorkStatus status;
        // As the progress dialog does: each stage waits until it was shown.
        status.showEveryStage();
        ConsoleCapture console;
        // Bounds the waits below, the read's end included (the future is destroyed first).
        const HangGuard guard(std::string("the read of ") + reader.name);
        std::future<bool> read = std::async(std::launch::async, [&] { return reader.read(pipe.c_str(), status); });
        // Until the reader waits as a stage of its own, or has ended without.
        while (status.stagesEntered() == 0 &&
               read.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        }
        const int entered = status.stagesEntered();
        const std::string stage = status.stage();
        status.requestStop();
        status.stagesShown(1);
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(stage, "Waiting for the pipe's writer");
        EXPECT_FALSE(read.get());
        EXPECT_TRUE(console.lines().empty()) << console.text();
    }
}

// A file larger than the memory ended in a bare std::bad_alloc: it is refused by its size, before
// anything is allocated for it, in one line naming it.
TEST(WholeFileReads, AFileLargerThanTheMemoryIsRefusedByItsSize)
{
    TempFolder folder;
    const std::string path = folder.write("sparse.tens3d", "1\n");
    const off_t beyond = static_cast<off_t>(2 * sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    if (truncate(path.c_str(), beyond) != 0)
        GTEST_SKIP() << "no sparse file of twice the memory here: " << std::strerror(errno);
    std::vector<SymmetricTensor6> tensors = {{9, 9, 9, 9, 9, 9}};
    ConsoleCapture console;
    EXPECT_FALSE(readTens3dArrays(path.c_str(), tensors));
    EXPECT_EQ(tensors, (std::vector<SymmetricTensor6>{{9, 9, 9, 9, 9, 9}}));
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_EQ(console.lines()[0].rfind("ERROR [quonError]: couldn't read " + path + ": it holds ", 0), 0u)
        << console.lines()[0];
    EXPECT_NE(console.lines()[0].find("more than the memory"), std::string::npos) << console.lines()[0];
}
