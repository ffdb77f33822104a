#include "gui/ProgramHarness.h"

#include <algorithm>

using MainView = ProgramTest;

TEST_F(MainView, FirstPaintFillsTheCanvasWithTheBackground)
{
    ASSERT_TRUE(startProgram());
    const WindowImage image = canvasImage();
    ASSERT_EQ(wxSize(image.width, image.height), frame->canvas->GetClientSize());
    ASSERT_GE(image.width, 500);
    ASSERT_GE(image.height, 500);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0xffffffu), static_cast<long>(image.pixels.size()));
}
