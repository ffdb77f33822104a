// A reader's message quotes the bytes it could not read: a control byte or one past ASCII (a
// binary file opened by mistake, an ESC sequence, text in another encoding) is shown escaped, so
// it never reaches the console, the status bar or the terminal as it is.
#include "FileIO/FieldFormats.h"
#include "FileIO/SurfaceMeshFormats.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(QuotedBytes, BytesInANumbersPlaceAreEscapedInEveryReadersLine)
{
    const struct {
        const char* bytes;
        const char* shown;
    } quoted[] = {
        {"\x01", "\\x01"}, {"\x1b[2J", "\\x1b[2J"}, {"\x7f", "\\x7f"}, {"\xff", "\\xff"}, {"\xc3\xa9", "\\xc3\\xa9"},
    };
    // One reader of each kind that quotes a file's bytes: line by line, the whole file at once, a surface.
    const struct {
        const char* name;
        std::function<std::string(const std::string& word)> text;
        std::function<bool(const char* path)> read;
        // Where the line names the fault, after the path.
        const char* where;
    } readers[] = {
        {"field.lintens3d", [](const std::string& word) { return "1 2 3 4 5\n1 " + word + " 3 4 5\n"; },
         [](const char* path) {
             LinearFieldRows rows;
             return readLinTens3dArrays(path, rows);
         },
         ", line 2: "},
        {"field.tens3d", [](const std::string& word) { return "1\n1 2 " + word + " 4 5 6\n"; },
         [](const char* path) {
             std::vector<SymmetricTensor6> tensors;
             return readTens3dArrays(path, tensors);
         },
         ", line 2: "},
        {"surface.off", [](const std::string& word) { return "OFF\n3 1 0\n0 0 0\n1 " + word + " 0\n0 1 0\n3 0 1 2\n"; },
         [](const char* path) {
             MeshArrays arrays;
             return readMeshArrays(path, arrays);
         },
         ": line 4: "},
    };
    TempFolder folder;
    for (const auto& reader : readers)
        for (const auto& q : quoted) {
            SCOPED_TRACE(std::string(reader.name) + " with " + q.shown);
            const std::string path = folder.write(reader.name, reader.text(q.bytes));
            ConsoleCapture console;
            EXPECT_FALSE(reader.read(path.c_str()));
            const std::vector<std::string> lines = console.lines();
            ASSERT_EQ(lines.size(), 1u) << console.text();
            const std::string fault = reader.where + ("\"" + std::string(q.shown) + "\" is not a number");
            EXPECT_NE(lines[0].find(path + fault), std::string::npos) << lines[0];
            for (const char byte : lines[0]) {
                const unsigned char c = static_cast<unsigned char>(byte);
                EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int(c) << " in " << lines[0];
            }
        }
}
