#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "gui/ModeSeriesNames.h"
#include "gui/StereographicPlot.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

TEST(ModeSeriesNames, StepModeLevelAndAngleTexts)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const double pi = QuonMath::pi;
    for (const Case& c : {Case{seriesModeText(0.7), "m0p7000"}, Case{seriesModeText(-0.25), "mn0p2500"},
                          Case{seriesModeText(0.9), "m0p9000"}, Case{seriesLevelText(-1679.0), "_cts-1.679e+03"},
                          Case{seriesLevelText(0.5), "_cts5.000e-01"}, Case{seriesAngleText(pi / 40), "0p025PI_interpolated"},
                          Case{seriesAngleText(0.0), "0PI_interpolated"}, Case{seriesAngleText(pi), "1PI_interpolated"},
                          Case{seriesStepText(7), "07_"}, Case{seriesStepText(70), "70_"},
                          Case{seriesStepText(100), "100_"}})
        EXPECT_EQ(c.text, c.expected);
}

TEST(StereographicPlot, ScalesToTheWiderOrTheTallerSideAndDrawsDiscsInAFrame)
{
    ConsoleCapture console;
    // x span 1, y span 0.5: 1600 × 850 would be too high, so 800 rows at s = 1400.
    StereographicPlot plot = plotStereographicPoints({{0.0, 0.0}, {1.0, 0.5}, {0.5, 0.25}});
    ASSERT_TRUE(plot.image.IsOk());
    EXPECT_EQ(plot.image.GetWidth(), 1500);
    EXPECT_EQ(plot.image.GetHeight(), 800);
    EXPECT_DOUBLE_EQ(plot.scale, 1400.0);
    EXPECT_TRUE(console.contains("bounding box: 0.000000, 0.000000, 1.000000, 0.500000"));
    // A disc at (0.5, 0.25) → column 750, row 400; white between discs; the grey frame.
    EXPECT_EQ(plot.image.GetRed(750, 400), 255);
    EXPECT_EQ(plot.image.GetGreen(750, 400), 0);
    EXPECT_EQ(plot.image.GetGreen(600, 400), 255);
    EXPECT_EQ(plot.image.GetRed(50, 300), 100);
    EXPECT_EQ(plot.image.GetRed(300, 750), 100);

    // Wide and flat: 1600 columns, the height from the same scale.
    plot = plotStereographicPoints({{0.0, 0.0}, {2.0, 0.2}});
    EXPECT_EQ(plot.image.GetWidth(), 1600);
    EXPECT_EQ(plot.image.GetHeight(), static_cast<int>(750.0 * 0.2 + 100.0));
    // Points on one line, or none: no plot.
    EXPECT_FALSE(plotStereographicPoints({{0.0, 1.0}, {2.0, 1.0}}).image.IsOk());
    EXPECT_FALSE(plotStereographicPoints({}).image.IsOk());
}

using StereographicWindow = ProgramTest;

TEST_F(StereographicWindow, ShowsTheTracersPointsInAModalWindowAndNothingWithoutATracer)
{
    ASSERT_TRUE(startProgram());
    TensorField3D& field = *frame->canvas->scene->field;
    field.releaseModeSurfaceTracers();
    showStereographicProjection(frame, field);
    EXPECT_TRUE(dialogs.titles.empty());
    field.modeValue = 0.5;
    field.buildModeSurface(false);
    ASSERT_NE(field.mode_surface_tracer, nullptr);
    field.mode_surface_tracer->sampling_debug_points = {{0.0, 0.0}, {1.0, 0.5}};
    showStereographicProjection(frame, field);
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "Projection Points");
}
