// The readers that take a whole file at once (".tens3d", ".tetobj", TetGen's pair): a pipe is read
// as its text comes, to the same record as the file; a folder or a device is refused unread with
// one line, the record left as it was.
#include "FileIO/FieldFormats.h"
#include "FileIO/TetMeshFormats.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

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
        {".ele", "", readMesh<readTetGenArrays>, "folder.node"},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.extension);
        if (!reader.text.empty()) {
            const WholeRead fromFile = reader.read(folder.write(std::string("file") + reader.extension, reader.text));
            ASSERT_TRUE(fromFile);
            const std::string pipe = folder.path(std::string("pipe") + reader.extension);
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << reader.text; });
            ConsoleCapture console;
            const WholeRead fromPipe = reader.read(pipe);
            writer.join();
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
