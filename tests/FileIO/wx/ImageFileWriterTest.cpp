/*
 * Checks writeImageFile from the outside: the name's lower-case extension picks the encoder, seen
 * in the file's leading bytes; buffer rows are flipped so the last one is on top; and each failure
 * leaves no file and sends exactly one message. The RecordedMessages fixture points the global
 * imageMessageHook at a recorder that appends to a shared vector, and restores the earlier hook
 * afterwards. The last test keeps the hook as it was and finds the message on the console.
 */
#include "FileIO/wx/ImageFileWriter.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string firstBytes(const std::string& path, size_t count)
{
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file and keeps at most count bytes, so a missing or short file gives a
    // shorter string and fails the comparison instead of reading past its end.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return bytes.substr(0, count);
}

// 2 × 2: the lowest row red, red; the upper row blue, blue.
RGBImage redBelowBlue()
{
    return {2, 2, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}};
}

// Shared by every RecordedMessages test and cleared in SetUp, so each test sees only its own
// messages.
std::vector<std::string> messages;

void recordMessage(const char* message)
{
    messages.emplace_back(message);
}

// Points the writer's messages at a recorder for one test.
class RecordedMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        messages.clear();
        imageMessageHook = recordMessage;
    }
    void TearDown() override { imageMessageHook = previous; }

    // Initialised when the fixture is built, before SetUp swaps the hook, so TearDown puts back
    // whatever hook was active before the test.
    ImageMessageHook previous = imageMessageHook;
    TempFolder folder;
};

} // namespace

TEST_F(RecordedMessages, ExtensionChoosesTheEncoder)
{
    const struct {
        const char* name;
        std::string magic;
    } cases[] = {
        {"shot.png", "\x89PNG\r\n\x1a\n"},
        {"shot.bmp", "BM"},
        {"shot.jpg", "\xff\xd8\xff"},
    };
    for (const auto& c : cases) {
        writeImageFile(folder.path(c.name), redBelowBlue());
        EXPECT_EQ(firstBytes(folder.path(c.name), c.magic.size()), c.magic) << c.name;
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(RecordedMessages, SavedImageShowsTheLastBufferRowOnTop)
{
    writeImageFile(folder.path("shot.png"), redBelowBlue());
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(folder.path("shot.png"), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(saved.GetWidth(), 2);
    // In the loaded image y runs downward: (0, 0) is the top row, which must hold the buffer's
    // last row (blue), and (1, 1) the bottom row, from the buffer's first (red).
    EXPECT_EQ((std::vector<int>{saved.GetRed(0, 0), saved.GetGreen(0, 0), saved.GetBlue(0, 0)}),
              (std::vector<int>{0, 0, 255}));
    EXPECT_EQ((std::vector<int>{saved.GetRed(1, 1), saved.GetGreen(1, 1), saved.GetBlue(1, 1)}),
              (std::vector<int>{255, 0, 0}));
}

TEST_F(RecordedMessages, FailuresAreReportedThroughTheHook)
{
    const struct {
        const char* what;
        std::string path;
        RGBImage image;
        const char* message;
    } cases[] = {
        {"upper-case extension", folder.path("shot.PNG"), redBelowBlue(), "Invalid image format!"},
        {"no extension", folder.path("shot.d/shot"), redBelowBlue(), "Invalid image format!"},
        {"incomplete buffer", folder.path("short.png"), RGBImage{2, 2, {1, 2, 3}}, "Error creating image!"},
        {"missing folder", folder.path("absent/shot.png"), redBelowBlue(), "Error saving image!"},
    };
    // Messages are cleared per case, so each case must raise exactly one message; the upper-case
    // ".PNG" and the dot in "shot.d" both count as no known format.
    for (const auto& c : cases) {
        messages.clear();
        writeImageFile(c.path, c.image);
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.what;
        // No file may be left behind, not even a partial one from the incomplete three-byte
        // buffer, which is 9 bytes short of 2 × 2 × 3.
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.what;
    }
}

TEST(ImageFileWriter, MessagesGoToTheConsoleByDefault)
{
    TempFolder folder;
    ConsoleCapture console;
    // No hook is set here, so the ".gif" rejection must come out as exactly one console line.
    writeImageFile(folder.path("shot.gif"), redBelowBlue());
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Invalid image format!"});
}
