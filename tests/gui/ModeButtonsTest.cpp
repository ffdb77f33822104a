// The buttons of the "Mode Surface Vis Options" pane on the real frame: the series write the
// names they promise, ask before overwriting, stop on the progress dialog's Cancel, and the
// animations, syncs and tools change what they should. Snapshots are 16 pixels and one pass here
// (the series' names and counts are under test, not the pictures); one image of each kind is
// kept larger under build/screenshots/.

#include "gui/ProgramHarness.h"

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/ReferenceTetMoves.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneFiles.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "gui/ModeSeriesNames.h"
#include "gui/PanelClicks.h"
#include "gui/wxModeVisPanel.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

constexpr const char* sideView = "../data/26_gamma_r_sq_minus_gamma_s_sq_levelsets/sphere_side.trans";

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void expectRotation(const float* actual, const float* expected, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

void copyToScreenshots(const std::string& path, const std::string& name)
{
    std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
    std::filesystem::copy_file(path, std::string(VELTRANE_SCREENSHOT_DIR) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

class ModeButtons : public ProgramTest {
protected:
    bool start()
    {
        if (!startProgram() || !frame->modeVisPanel)
            return false;
        panel = frame->modeVisPanel;
        scene = frame->canvas->scene.get();
        sphere = frame->veroneseCanvas->scene.get();
        field = scene->field.get();
        // Small canvases, tiny one-pass snapshots, no sphere LIC and no start-up curves (thousands of
        // tubes a frame): a series step costs well under a second under the software renderer.
        frame->SetSize(500, 400);
        pump();
        if (!sphere->makeCurrent())
            return false;
        setSnapshots(16);
        field->showMesLic = false;
        field->showNewDegenerateCurves = false;
        return true;
    }
    void setSnapshots(int size)
    {
        scene->snapshotSize = sphere->snapshotSize = size;
        scene->jitterX.back() = scene->jitterY.back() = {0.0};
        sphere->jitterX.back() = sphere->jitterY.back() = {0.0};
    }
    void press(int id)
    {
        wxWindow* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        click(button);
        pump();
    }
    // Presses the button with this folder chosen.
    void pressInto(int id, const std::string& out)
    {
        std::filesystem::create_directories(out);
        fileAnswers.push_back(FileChoice{out, 0});
        press(id);
    }

    void expectBox(const std::array<QuonMath::Vector3, 8>& corners) const
    {
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(field->boxCorners[k].x, corners[k].x);
            EXPECT_EQ(field->boxCorners[k].y, corners[k].y);
            EXPECT_EQ(field->boxCorners[k].z, corners[k].z);
        }
    }

    wxModeVisPanel* panel = nullptr;
    Scene* scene = nullptr;
    VeroneseManifoldScene* sphere = nullptr;
    TensorField3D* field = nullptr;
};

TEST_F(ModeButtons, ExportModesWritesSixtyThreeImagesAsksBeforeOverwritingAndACancelledChooserWritesNothing)
{
    ASSERT_TRUE(start());
    panel->checkBoxes.at(4015)->SetValue(true);
    field->showModeSurface = true;
    field->modeValue = 0.3;
    const std::string out = folder.path("modes");
    std::filesystem::create_directory(out);

    // Cancel in the folder chooser: nothing written, the model as it was, the tail still refreshes
    // the pane from the model and repaints the main view.
    const int frames = frame->canvas->framesShown();
    press(4074);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_TRUE(fileDialogs[0].directory);
    EXPECT_EQ(fileDialogs[0].title, "Select dir to output images");
    EXPECT_TRUE(namesIn(out).empty());
    EXPECT_EQ(field->modeValue, 0.3);
    EXPECT_EQ(panel->modeSlider->GetValue(), 650000);
    EXPECT_GT(frame->canvas->framesShown(), frames);

    float sphereStart[16];
    std::copy(sphere->rotation, sphere->rotation + 16, sphereStart);
    {
        ConsoleCapture console;
        pressInto(4074, out);
        EXPECT_TRUE(console.contains("Mode Surface at mode:0.700000"));
        EXPECT_TRUE(console.contains("Mode Surface at mode:0.900000"));
        EXPECT_TRUE(console.contains("done!"));
    }
    std::set<std::string> expected;
    for (int i = 70; i <= 90; ++i)
        for (const char* kind : {"CB_", "MES_front_", "MES_back_"})
            expected.insert(kind + seriesStepText(i) + seriesModeText(i * 0.01) + ".png");
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_EQ(expected.size(), 63u);
    EXPECT_TRUE(expected.count("CB_70_m0p7000.png"));
    EXPECT_EQ(seriesTotal, 63);
    EXPECT_DOUBLE_EQ(field->modeValue, 0.9);
    EXPECT_FALSE(panel->checkBoxes.at(4015)->GetValue());
    EXPECT_FALSE(field->showModeSurface);
    EXPECT_EQ(panel->modeSpin->GetTextValue(), "0.9000");
    // Each back image turns the sphere and back again.
    expectRotation(sphere->rotation, sphereStart, 1e-4);
    EXPECT_TRUE(dialogs.titles.empty());

    // The same folder again: asked once; No (the harness's Cancel) rewrites nothing and changes
    // nothing.
    const auto written = std::filesystem::last_write_time(out + "/CB_80_m0p8000.png");
    field->modeValue = 0.3;
    pressInto(4074, out);
    ASSERT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(dialogs.titles[0], "Export Modes");
    EXPECT_EQ(std::filesystem::last_write_time(out + "/CB_80_m0p8000.png"), written);
    EXPECT_EQ(field->modeValue, 0.3);
}

TEST_F(ModeButtons, CancelInTheProgressDialogStopsTheSeriesAfterTheCurrentImage)
{
    ASSERT_TRUE(start());
    setSnapshots(256);
    // The series unchecks the mode surface; the degenerate curves are what its main image shows.
    field->showNewDegenerateCurves = true;
    stopSeriesAfter = 1;
    const std::string out = folder.path("stopped");
    ConsoleCapture console;
    pressInto(4074, out);
    EXPECT_EQ(namesIn(out), std::set<std::string>{"CB_70_m0p7000.png"});
    EXPECT_TRUE(console.contains("Export Modes stopped after 1 images"));
    EXPECT_FALSE(console.contains("done!"));
    EXPECT_DOUBLE_EQ(field->modeValue, 0.7);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(out + "/CB_70_m0p7000.png", wxBITMAP_TYPE_PNG));
    int drawn = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            drawn += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) != 3 * 255;
    EXPECT_GT(drawn, 200);
    copyToScreenshots(out + "/CB_70_m0p7000.png", "mode-series-CB_70.png");
}

TEST_F(ModeButtons, SaveFrontAndBackWritesBothImagesTheViewAndTheFieldBesideTheChosenName)
{
    ASSERT_TRUE(start());
    setSnapshots(256);
    field->showMesLic = true;
    field->modeValue = 0.5;
    const std::string out = folder.path("pair");
    std::filesystem::create_directory(out);
    fileAnswers.push_back(FileChoice{out + "/view.png", 0});
    ConsoleCapture console;
    press(4077);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save front and back images");
    EXPECT_EQ(fileDialogs[0].wildcard, "Images (*.png)|*.png");
    EXPECT_TRUE(fileDialogs[0].save);
    EXPECT_EQ(namesIn(out),
              (std::set<std::string>{"view_m0p5000_f.png", "view_.trans", "view_.tetfield", "view_m0p5000_b.png"}));
    EXPECT_TRUE(console.contains("write field to " + out + "/view_.tetfield"));
    // Both snapshots under the progress dialog, a step per pass: the window answered nothing for
    // their passes.
    EXPECT_EQ(progressUpdates.size(), 2 * sphere->jitterX.back().size());
    for (const ProgressUpdate& update : progressUpdates)
        EXPECT_EQ(update.title, "Export Image");
    // The sphere stays turned about y.
    EXPECT_NEAR(sphere->rotation[0], -1.0f, 1e-5);
    copyToScreenshots(out + "/view_m0p5000_f.png", "mode-series-sphere-front.png");

    // The files hold what was shown: the view before the turn and the field.
    const QuonMath::LinearCoefficients coefficients = field->linCoeffs;
    field->linCoeffs.fill(0.0);
    ASSERT_TRUE(readLinearFieldFile((out + "/view_.tetfield").c_str(), *field));
    for (size_t n = 0; n < coefficients.size(); ++n)
        EXPECT_NEAR(field->linCoeffs[n], coefficients[n], 1e-5) << n;
    ASSERT_TRUE(readVeroneseViewFile((out + "/view_.trans").c_str(), *sphere));
    EXPECT_NEAR(sphere->rotation[0], 1.0f, 1e-5);

    // A cancelled dialog writes nothing.
    press(4077);
    EXPECT_EQ(namesIn(out).size(), 4u);
}

TEST_F(ModeButtons, ExportSampledCtsWritesItsHundredTwentyImagesFromTheGeneratedViews)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(std::filesystem::exists(sideView));
    const std::string out = folder.path("levels");
    ConsoleCapture console;
    pressInto(4065, out);
    const std::set<std::string> names = namesIn(out);
    EXPECT_EQ(names.size(), 120u);
    for (const char* name : {"00_m0p0000_cts-1.679e+03.png", "00_MES_view1_m0p0000_cts-1.679e+03.png",
                             "00_MES_view2_m0p0000_cts-1.679e+03.png", "39_MES_view2_m0p0000_cts9.494e-01.png"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_TRUE(console.contains("cts:-1679.000000"));
    EXPECT_TRUE(console.contains("done!"));
    const double last = 2.0 - (41.0 / 40.0) * (41.0 / 40.0);
    EXPECT_DOUBLE_EQ(field->levelSetValue, last);
    EXPECT_NEAR(panel->levelSetSpin->GetValue(), last, 1e-4);
    // The sphere keeps the side view, the generated file's.
    float after[16];
    std::copy(sphere->rotation, sphere->rotation + 16, after);
    ASSERT_TRUE(readVeroneseViewFile(sideView, *sphere));
    expectRotation(after, sphere->rotation, 1e-6);
    EXPECT_GT(std::abs(after[8]), 0.99f);
}

TEST_F(ModeButtons, ExportNsFaceParaTurnsTheFourthCornerAndAFlatTetrahedronKeepsTheFieldFinite)
{
    ASSERT_TRUE(start());
    const Eigen::Matrix<double, 5, 4> before =
        evalLinearFieldAtTetVertices(field->getCoefficientMatrix(), field->tetCornerPoints);
    const std::string out = folder.path("faces");
    ConsoleCapture console;
    pressInto(4060, out);
    EXPECT_TRUE(console.contains("several Mode surfaces will be selected and exported..."));
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Select dir to output fields");
    const std::set<std::string> names = namesIn(out);
    EXPECT_EQ(names.size(), 41u);
    for (const char* name : {"00_0PI_interpolated.png", "01_0p025PI_interpolated.png", "40_1PI_interpolated.png"})
        EXPECT_TRUE(names.count(name)) << name;
    // Corners 0 to 2 keep their values; corner 3 ends half a turn from where the series began.
    const Eigen::Matrix<double, 5, 4> after =
        evalLinearFieldAtTetVertices(field->getCoefficientMatrix(), field->tetCornerPoints);
    EXPECT_TRUE(after.leftCols<3>().isApprox(before.leftCols<3>(), 1e-9));
    const Eigen::Matrix<double, 5, 1> start = rotateLinearFieldConstant(0.0, before).col(3);
    EXPECT_TRUE(after.col(3).isApprox(-start, 1e-9));

    // A flat tetrahedron has no inverse: the last valid barycentric matrix holds, no NaN.
    field->tetCornerPoints.col(3) = (field->tetCornerPoints.col(0) + field->tetCornerPoints.col(1)) / 2.0;
    resetTetVertices(*field, false);
    stopSeriesAfter = 2;
    pressInto(4060, folder.path("flat"));
    EXPECT_EQ(namesIn(folder.path("flat")).size(), 2u);
    for (double c : field->linCoeffs)
        EXPECT_TRUE(std::isfinite(c));
    EXPECT_TRUE(field->tetCornerTransform.allFinite());
}

TEST_F(ModeButtons, RotationAnimationsRunWhileTheStepIsBelowTheFrameCount)
{
    ASSERT_TRUE(start());
    float startRotation[16];
    std::copy(scene->rotation, scene->rotation + 16, startRotation);
    const double degree = QuonMath::pi / 180.0;

    // No folder: the animation runs without frames.
    panel->frameCountSpin->SetValue(0.0);
    press(4091);
    EXPECT_TRUE(seriesProgress.empty());
    expectRotation(scene->rotation, startRotation, 0.0);
    panel->frameCountSpin->SetValue(0.5);
    press(4091);
    EXPECT_EQ(seriesProgress.size(), 1u);
    EXPECT_NEAR(scene->rotation[0], std::cos(degree), 1e-6);

    // With a folder: one frame per step, the step index and the mode in the name.
    field->modeValue = -0.25;
    panel->frameCountSpin->SetValue(3.0);
    pressInto(4091, folder.path("scene"));
    EXPECT_EQ(namesIn(folder.path("scene")),
              (std::set<std::string>{"MS_00_mn0p2500.png", "MS_01_mn0p2500.png", "MS_02_mn0p2500.png"}));
    ASSERT_EQ(sphere->rotation[0], 1.0f);
    panel->frameCountSpin->SetValue(2.0);
    pressInto(4092, folder.path("sphere"));
    EXPECT_EQ(namesIn(folder.path("sphere")), (std::set<std::string>{"MES_00_mn0p2500.png", "MES_01_mn0p2500.png"}));
    EXPECT_NEAR(sphere->rotation[0], std::cos(2.0 * degree), 1e-5);
}

TEST_F(ModeButtons, FullTurnOfTheDefaultFrameCountReturnsToTheStart)
{
    ASSERT_TRUE(start());
    float startRotation[16];
    std::copy(scene->rotation, scene->rotation + 16, startRotation);
    EXPECT_EQ(panel->frameCountSpin->GetValue(), 360.0);
    press(4091);
    EXPECT_EQ(seriesProgress.size(), 360u);
    expectRotation(scene->rotation, startRotation, 1e-4);
}

TEST_F(ModeButtons, SyncCopiesOnlyTheRotationBetweenTheViews)
{
    ASSERT_TRUE(start());
    scene->rotateY(30.0f);
    sphere->rotateY(-50.0f);
    float mainRotation[16];
    std::copy(scene->rotation, scene->rotation + 16, mainRotation);
    const QuonMath::Vector3 sphereTranslation = sphere->translation;
    const double sphereZoom = sphere->zoom;
    press(4101);
    expectRotation(sphere->rotation, mainRotation, 0.0);
    press(4103);
    expectRotation(scene->rotation, mainRotation, 0.0);
    expectRotation(sphere->rotation, mainRotation, 0.0);
    EXPECT_EQ(sphere->translation.z, sphereTranslation.z);
    EXPECT_EQ(sphere->zoom, sphereZoom);

    // "turn over" turns the sphere half round about y, twice back.
    press(4076);
    EXPECT_NEAR(sphere->rotation[0], -mainRotation[0], 1e-5);
    press(4076);
    expectRotation(sphere->rotation, mainRotation, 1e-5);
}

TEST_F(ModeButtons, CubeAnimStretchesTheBoxInSeventyTwoStepsAndResetCubeRestoresIt)
{
    ASSERT_TRUE(start());
    field->resetBoxCorners();
    const std::array<QuonMath::Vector3, 8> cube = field->boxCorners;

    // Default texts, no folder: the box keeps the last scale along x.
    ConsoleCapture console;
    press(4108);
    EXPECT_TRUE(console.contains("scalex: 0.500000, scaley: 0.000000, scalez: 0.000000"));
    EXPECT_EQ(panel->debugTexts[0]->GetValue(), "0.5000");
    EXPECT_EQ(seriesProgress.size(), 72u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(field->boxCorners[k].x, cube[k].x * (1.0 + 71.0 * 0.5 / 72.0));
        EXPECT_DOUBLE_EQ(field->boxCorners[k].y, cube[k].y);
        EXPECT_DOUBLE_EQ(field->boxCorners[k].z, cube[k].z);
    }
    press(4109);
    expectBox(cube);

    // All three "0": 73 frames of the unscaled box, the first before any step.
    for (wxTextCtrl* text : panel->debugTexts)
        text->SetValue("0");
    const std::string out = folder.path("cube");
    pressInto(4108, out);
    const std::set<std::string> names = namesIn(out);
    EXPECT_EQ(names.size(), 73u);
    for (const char* name : {"Physics_00_.png", "Physics_01_.png", "Physics_72_.png"})
        EXPECT_TRUE(names.count(name)) << name;
    expectBox(cube);
}

TEST_F(ModeButtons, PickSmoothAndProjectionUseTheirControlsAndDoNothingWithoutTheirData)
{
    ASSERT_TRUE(start());
    // "pick": the spins' direction as they hold it, not normalised, and the points of space it
    // maps to.
    for (const QuonMath::Vector3& p :
         {QuonMath::Vector3(0.42711, 0.77097, -0.47242), QuonMath::Vector3(0.5, 0.0, -0.25)}) {
        for (int k = 0; k < 3; ++k)
            panel->pickSpins[k]->SetValue(p[k]);
        const QuonMath::Vector3 shown(panel->pickSpins[0]->GetValue(), panel->pickSpins[1]->GetValue(),
                                      panel->pickSpins[2]->GetValue());
        EXPECT_NEAR(shown.x, p.x, 1e-4);
        press(4107);
        QuonMath::Vector3 point, opposite;
        field->mapSpherePointToSpace(field->modeValue, point, nullptr, nullptr, shown);
        field->mapSpherePointToSpace(field->modeValue, opposite, nullptr, nullptr, shown * -1.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(field->pickedMid[k], shown[k]);
            EXPECT_EQ(field->pickedMidOpposite[k], -shown[k]);
            EXPECT_EQ(field->pickedPoint[k], point[k]);
            EXPECT_EQ(field->pickedOppositePoint[k], opposite[k]);
        }
    }

    // Without a tracer or a mode-surface mesh neither tool does anything.
    field->releaseModeSurfaceTracers();
    field->modeSurfaceMesh.reset();
    {
        ConsoleCapture console;
        field->showModeSurfaceLic = true;
        press(4043);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).rfind("Nothing smoothed: there is no mode surface mesh", 0),
                  0u);
        press(4085);
        EXPECT_FALSE(console.contains("Mode surface is smoothed"));
        EXPECT_TRUE(dialogs.titles.empty());
    }
    field->modeValue = 0.5;
    field->buildModeSurface(modeSurfaceInput(*field, *field, *field, field->panelText), true);
    ASSERT_NE(field->mode_surface_tracer, nullptr);
    ASSERT_NE(field->modeSurfaceMesh, nullptr);
    field->mode_surface_tracer->sampling_debug_points = {{0.0, 0.0}, {1.0, 0.5}};
    ConsoleCapture console;
    press(4043);
    EXPECT_TRUE(console.contains("Mode surface is smoothed"));
    press(4085);
    EXPECT_EQ(dialogs.titles, std::vector<wxString>{"Projection Points"});
}
