#include "gui/ProgramSettings.h"
#include "gui/wxQuonApp.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(ProgramSettings, FileContentsGiveTheUiModeOrLeaveItAlone)
{
    constexpr int untouched = 42;
    const struct {
        std::string contents;
        int expected;
    } cases[] = {
        {"PROGRAM_UI_MODE 0\n", 0},
        {"PROGRAM_UI_MODE 1\n", 1},
        {"PROGRAM_UI_MODE -7\n", -7},
        {"PROGRAM_UI_MODE 3", 3},                     // no line break
        {"PROGRAM_UI_MODE\n2\n", 2},                  // the blank of the scan matches any white space
        {"PROGRAM_UI_MODE 12abc\n", 12},              // the number ends where the digits do
        {"PROGRAM_UI_MODE x\n", untouched},           // no number
        {"UI_MODE 1\n", untouched},                   // another first word
        {" PROGRAM_UI_MODE 1\n", untouched},          // the key must open the file
        {"PROGRAM_UI_MODE 99999999999\n", untouched}, // beyond int
        {"", untouched},
        // A long run of blanks: a fixed 255-byte read used to cut the number to 3647.
        {"PROGRAM_UI_MODE" + std::string(245, ' ') + "36470\n", 36470},
        {"PROGRAM_UI_MODE" + std::string(5000, ' ') + "\n\n  -36470", -36470},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("config.txt", c.contents);
        int mode = untouched;
        readProgramSettings(path.c_str(), mode);
        EXPECT_EQ(mode, c.expected) << '"' << c.contents << '"';
    }
    int mode = untouched;
    readProgramSettings(folder.path("missing.txt").c_str(), mode);
    EXPECT_EQ(mode, untouched);
}

TEST(ProgramSettings, WrittenLineReadsBack)
{
    TempFolder folder;
    const std::string path = folder.write("config.txt", "something else entirely\nand more\n");
    for (const int mode : {0, 1, -7, 2147483647}) {
        ASSERT_TRUE(writeProgramSettings(path.c_str(), mode));
        EXPECT_EQ(fileText(path), "PROGRAM_UI_MODE " + std::to_string(mode) + "\n");
        int read = 99;
        readProgramSettings(path.c_str(), read);
        EXPECT_EQ(read, mode);
    }
    EXPECT_FALSE(writeProgramSettings(folder.path("no/such/folder/config.txt").c_str(), 1));
}

// Started where the default mesh is not, the program says so in one line instead of building panes
// around a missing field.
TEST(ProgramStart, MissingDefaultDataIsReportedInOneLine)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.path("src"));
    {
        WorkingDirectory inSrc(folder.path("src"));
        std::ostringstream out;
        EXPECT_FALSE(defaultDataPresent(out));
        EXPECT_EQ(out.str(), "Error: the default mesh \"../data/common_models/sphere_vec.tetobj\" is missing; start "
                             "the program from src/ after its data is generated (scripts/run)\n");

        std::filesystem::create_directories(folder.path("data/common_models"));
        std::ofstream(folder.path("data/common_models/sphere_vec.tetobj")) << "";
        std::ostringstream none;
        EXPECT_TRUE(defaultDataPresent(none));
        EXPECT_EQ(none.str(), "");
    }
}
