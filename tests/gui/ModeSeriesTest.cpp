/*
 * Tests the helpers behind the image series and the stereographic plot: the name builders, the
 * sampled levels, the animation step count, the plot's scaling, and the runner that writes a
 * series step by step. FakeSeries stands in for the real steps. Each step's prepare and each image
 * writer append to one shared log, `ran`, so the runner's order can be read from it. That order
 * covers prepare before images, the single overwrite question, progress per pass and the stop
 * after a cancel. The log is checked together with the written files and the harness's recorded
 * dialog titles and progress values.
 */
#include "gui/ProgramHarness.h"

#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "gui/ModeSeries.h"
#include "gui/ModeSeriesNames.h"
#include "gui/StereographicPlot.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <filesystem>
#include <fstream>

TEST(ModeSeriesNames, StepModeLevelAndAngleTexts)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    const double pi = QuonMath::pi;
    // Negative mode values take an "mn" prefix instead of "m", step numbers are padded to at least
    // two digits, and angles are written as a multiple of pi, so pi / 40 gives "0p025PI".
    for (const Case& c :
         {Case{seriesModeText(0.7), "m0p7000"}, Case{seriesModeText(-0.25), "mn0p2500"},
          Case{seriesModeText(0.9), "m0p9000"}, Case{seriesLevelText(-1679.0), "_cts-1.679e+03"},
          Case{seriesLevelText(0.5), "_cts5.000e-01"}, Case{seriesAngleText(pi / 40), "0p025PI_interpolated"},
          Case{seriesAngleText(0.0), "0PI_interpolated"}, Case{seriesAngleText(pi), "1PI_interpolated"},
          Case{seriesStepText(7), "07_"}, Case{seriesStepText(70), "70_"}, Case{seriesStepText(100), "100_"}})
        EXPECT_EQ(c.text, c.expected);
}

TEST(StereographicPlot, ScalesToTheWiderOrTheTallerSideAndDrawsDiscsInAFrame)
{
    ConsoleCapture console;
    // x span 1, y span 0.5: 1600 × 850 would be too high, so 800 rows at s = 1400.
    StereographicPlot plot = plotStereographicPoints({{0.0, 0.0}, {1.0, 0.5}, {0.5, 0.25}});
    ASSERT_TRUE(plot.image.IsOk());
    // Width 1500 = 1400 × 1 + 100 and height 800 = 1400 × 0.5 + 100, so the frame adds 100 pixels
    // to each side's span.
    EXPECT_EQ(plot.image.GetWidth(), 1500);
    EXPECT_EQ(plot.image.GetHeight(), 800);
    EXPECT_DOUBLE_EQ(plot.scale, 1400.0);
    EXPECT_TRUE(console.contains("bounding box: 0.000000, 0.000000, 1.000000, 0.500000"));
    // A disc at (0.5, 0.25) → column 750, row 400; white between discs; the grey frame.
    EXPECT_EQ(plot.image.GetRed(750, 400), 255);
    EXPECT_EQ(plot.image.GetGreen(750, 400), 0);
    EXPECT_EQ(plot.image.GetGreen(600, 400), 255);
    EXPECT_EQ(plot.image.GetRed(50, 300), 100);
    // Column 50 and row 750 lie inside the 100-pixel margin, where the grey frame is drawn.
    EXPECT_EQ(plot.image.GetRed(300, 750), 100);

    // Wide and flat: 1600 columns, the height from the same scale.
    plot = plotStereographicPoints({{0.0, 0.0}, {2.0, 0.2}});
    EXPECT_EQ(plot.image.GetWidth(), 1600);
    // The width of 1600 leaves 1500 for an x span of 2, so the scale is 750 and the height is 750
    // × 0.2 + 100 = 250.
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
    // With no tracer the projection must open no dialog, so a dialog would only come from the
    // tracer built below.
    field.releaseModeSurfaceTracers();
    showStereographicProjection(frame, field);
    EXPECT_TRUE(dialogs.titles.empty());
    field.modeValue = 0.5;
    field.buildModeSurface(modeSurfaceInput(field, field, field, field.panelText), false);
    ASSERT_NE(field.mode_surface_tracer, nullptr);
    // Two points with distinct x and y give a plottable box, so the window opens with them.
    field.mode_surface_tracer->sampling_debug_points = {{0.0, 0.0}, {1.0, 0.5}};
    showStereographicProjection(frame, field);
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "Projection Points");
}

TEST(ModeSeriesNumbers, LevelsFrontBackBaseAndAnimationSteps)
{
    const std::vector<double> levels = sampledLevels();
    ASSERT_EQ(levels.size(), 40u);
    // The levels follow 2 − (41 / k)² for k = 1 … 40, rising from 2 − 1681 toward 2 − 1.050625 and
    // never reaching 2.
    EXPECT_DOUBLE_EQ(levels.front(), 2.0 - 41.0 * 41.0);
    EXPECT_DOUBLE_EQ(levels.back(), 2.0 - (41.0 / 40.0) * (41.0 / 40.0));
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i - 1], levels[i]);
    EXPECT_LT(levels.back(), 2.0);

    const std::string separator(1, static_cast<char>(wxFileName::GetPathSeparator()));
    // Only the extension after the last dot is dropped, as "view.a.png" gives "view.a_", and the
    // separator is the platform's own.
    EXPECT_EQ(frontBackBase("/d/e/view.png"), "/d/e" + separator + "view_");
    EXPECT_EQ(frontBackBase("/d/view.a.png"), "/d" + separator + "view.a_");

    // Fractional frame counts round up to a whole step, and zero or negative counts give no steps.
    for (const auto& [frames, steps] : {std::pair{0.0, 0}, {0.5, 1}, {1.0, 1}, {1.5, 2}, {360.0, 360}, {-3.0, 0}})
        EXPECT_EQ(animationStepCount(frames), steps) << frames;
}

namespace {

// A series of steps whose images are small text files naming the step, each written in passes
// as a snapshot is, and a record of what ran.
struct FakeSeries {
    std::vector<SeriesStep> steps;
    std::vector<std::string> ran;
    // The callbacks capture `this`, so a FakeSeries must stay where it was built while its steps
    // run; a copy's steps would still log into the original.
    FakeSeries(const std::string& folder, int stepCount, int imagesPerStep, int passes = 0)
    {
        for (int i = 0; i < stepCount; ++i) {
            SeriesStep step;
            step.prepare = [this, i] { ran.push_back("step " + std::to_string(i)); };
            for (int k = 0; k < imagesPerStep; ++k)
                step.images.push_back({folder + "/" + std::to_string(i) + "_" + std::to_string(k) + ".txt",
                                       [this, i, passes](const std::string& path, const SnapshotSteps& afterPass) {
                                           // Each pass is reported before the file exists, so the
                                           // runner sees the image as unwritten until all passes
                                           // are done.
                                           for (int pass = 1; pass <= passes; ++pass)
                                               afterPass(pass, passes);
                                           std::ofstream(path) << "step " << i;
                                           ran.push_back(path);
                                       }});
            steps.push_back(step);
        }
    }
};

// The whole file comes back as one string, which lets a rewritten file be told from an untouched
// one.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

using SeriesRunner = ProgramTest;

TEST_F(SeriesRunner, WritesStepByStepAsksOnceBeforeOverwritingAndStopsOnCancel)
{
    const std::string out = folder.path("series");
    std::filesystem::create_directory(out);
    FakeSeries series(out, 3, 2);
    EXPECT_TRUE(runSeries(nullptr, "Fake", series.steps));
    const std::vector<std::string> order = {"step 0", out + "/0_0.txt", out + "/0_1.txt",
                                            "step 1", out + "/1_0.txt", out + "/1_1.txt",
                                            "step 2", out + "/2_0.txt", out + "/2_1.txt"};
    EXPECT_EQ(series.ran, order);
    // With no passes, progress is reported once per image at the running count, and the total
    // counts images only.
    EXPECT_EQ(seriesProgress, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(seriesTotal, 6);
    EXPECT_TRUE(dialogs.titles.empty());

    // The same names again: asked once; No (the harness's Cancel) runs nothing, Yes rewrites all.
    std::ofstream(out + "/1_1.txt") << "older";
    series.ran.clear();
    // The harness answers Cancel when no answer is queued; the question comes before any prepare,
    // so the log stays empty and the old file keeps "older".
    EXPECT_FALSE(runSeries(nullptr, "Fake", series.steps));
    EXPECT_TRUE(series.ran.empty());
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "Fake");
    EXPECT_EQ(contentOf(out + "/1_1.txt"), "older");
    dialogs.answers.push_back(wxID_YES);
    EXPECT_TRUE(runSeries(nullptr, "Fake", series.steps));
    EXPECT_EQ(dialogs.titles.size(), 2u);
    EXPECT_EQ(series.ran, order);
    EXPECT_EQ(contentOf(out + "/1_1.txt"), "step 1");

    // Cancel pressed during the third image: it is finished, nothing after it runs.
    const std::string fresh = folder.path("stopped");
    std::filesystem::create_directory(fresh);
    FakeSeries stopped(fresh, 3, 2);
    // The stop comes after the third image, 1_0, so exactly three files exist in the fresh folder.
    stopSeriesAfter = 3;
    ConsoleCapture console;
    EXPECT_FALSE(runSeries(nullptr, "Fake", stopped.steps));
    EXPECT_EQ(stopped.ran, (std::vector<std::string>{"step 0", fresh + "/0_0.txt", fresh + "/0_1.txt", "step 1",
                                                     fresh + "/1_0.txt"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh), {}), 3);
    EXPECT_TRUE(console.contains("Fake stopped after 3 images"));

    // Steps without images (an animation without a folder) count one each.
    FakeSeries frames(fresh, 4, 0);
    stopSeriesAfter = 2;
    EXPECT_FALSE(runSeries(nullptr, "Fake", frames.steps));
    EXPECT_EQ(frames.ran, (std::vector<std::string>{"step 0", "step 1"}));
}

TEST_F(SeriesRunner, TheDialogAnswersBetweenAnImagesPassesAndACancelThereStopsAfterTheImage)
{
    const std::string out = folder.path("passes");
    std::filesystem::create_directory(out);
    FakeSeries series(out, 2, 1, 4);
    EXPECT_TRUE(runSeries(nullptr, "Fake", series.steps));
    // Each pass updates the dialog at the count of images written so far.
    EXPECT_EQ(seriesProgress, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2}));

    // Cancel at the second pass of the first image, the dialog answering on afterwards: the image
    // is finished, the series stops.
    const std::string fresh = folder.path("cancelled");
    std::filesystem::create_directory(fresh);
    FakeSeries stopped(fresh, 2, 1, 4);
    int updates = 0;
    // Only the second update, the first image's second pass, answers cancel; the remaining passes
    // of that image still run before the stop.
    progressFunction = [&updates](const ProgressUpdate&) { return ++updates != 2; };
    ConsoleCapture console;
    EXPECT_FALSE(runSeries(nullptr, "Fake", stopped.steps));
    EXPECT_EQ(stopped.ran, (std::vector<std::string>{"step 0", fresh + "/0_0.txt"}));
    EXPECT_TRUE(console.contains("Fake stopped after 1 images"));
}

TEST_F(SeriesRunner, TheToolkitsProgressDialogRunsThroughWithoutBlocking)
{
    // Without the harness's progress function the toolkit's own dialog is used. Two steps of two
    // images log 6 entries and leave 4 files.
    progressFunction = nullptr;
    const std::string out = folder.path("real");
    std::filesystem::create_directory(out);
    FakeSeries series(out, 2, 2);
    EXPECT_TRUE(runSeries(nullptr, "Fake", series.steps));
    EXPECT_EQ(series.ran.size(), 6u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
}
