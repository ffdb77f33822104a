// The buttons of the "Mode Surface Vis Options" pane, one method each in the command table: image
// and field series, animations, view syncing and the inspection tools. Every series runs through runSeries (one overwrite question,
// a progress dialog whose Cancel stops after the current image).

#include "gui/wxModeVisPanel.h"

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneCanvas.h"
#include "OpenGL/SceneFiles.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "gui/FileDialog.h"
#include "gui/ModeSeries.h"
#include "gui/ModeSeriesNames.h"
#include "gui/PanelSupport.h"
#include "gui/StereographicPlot.h"
#include "gui/TextCtrlNumbers.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxQuonGUI.h"
#include "math/Constants.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Read into the sphere view before each level's second and third snapshots. Both paths are
// relative, so they resolve against the working directory.
constexpr const char* sphereFrontView = "../data/26_gamma_r_sq_minus_gamma_s_sq_levelsets/sphere1.trans";
constexpr const char* sphereSideView = "../data/26_gamma_r_sq_minus_gamma_s_sq_levelsets/sphere_side.trans";

// A view file into the sphere view, then a snapshot of it (the current view when the file is missing).
void saveSphereView(VeroneseManifoldScene& sphere, const char* viewFile, const std::string& path,
                    const SnapshotSteps& afterPass)
{
    readVeroneseViewFile(viewFile, sphere);
    // The loaded rotation only reaches the picture once the model view and projection are rebuilt
    // and the view is redrawn, so these three calls come before the snapshot.
    sphere.setModelView(true);
    sphere.setProjection();
    sphere.redraw();
    sphere.saveImage(path, afterPass);
}

// What saves a series image of a view.
template <class View>
std::function<void(const std::string&, const SnapshotSteps&)> imageSaver(View& view)
{
    // The lambda holds the view by reference. It is only valid while the scene or sphere it was
    // built from lives, which holds for the runSeries call that uses it.
    return [&view](const std::string& path, const SnapshotSteps& afterPass) { view.saveImage(path, afterPass); };
}

} // namespace

// Built once on first call. onButton looks up the event id here, so a button whose id is missing
// from this table runs no command.
const std::vector<PaneCommand<wxModeVisPanel>>& wxModeVisPanel::buttonCommands()
{
    using P = wxModeVisPanel;
    static const std::vector<PaneCommand<P>> table = {
        {exportModesId, &P::exportModes},
        {exportSampledLevelsId, &P::exportSampledLevels},
        {exportNeutralFaceId, &P::exportNeutralFaceParameters},
        {saveFrontBackId, &P::saveFrontAndBack},
        {animateSceneId, &P::animateSceneRotation},
        {animateSphereId, &P::animateSphereRotation},
        {turnSphereOverId, &P::turnSphereOver},
        {syncSphereId, &P::syncSphereRotation},
        {syncSceneId, &P::syncSceneRotation},
        {cubeAnimationId, &P::cubeAnimation},
        {resetCubeId, &P::resetCube},
        {pickMidPointId, &P::pickMidPoint},
        {smoothCurvatureId, &P::smoothCurvature},
        {stereographicId, &P::stereographicProjection},
    };
    return table;
}

void wxModeVisPanel::onButton(wxCommandEvent& event)
{
    // The command may change the field (mode, level, box, picks), so the pane's controls are
    // copied back from the model. The glyph, tube and arrow layers are then marked for rebuilding,
    // and both the pane and the main canvas are repainted.
    runPaneCommand(buttonCommands(), *this, event.GetId());
    refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    Refresh(true);
    scene->canvas->refreshNow();
}

void wxModeVisPanel::exportModes()
{
    // A cancelled folder choice leaves the field and controls untouched.
    const std::optional<std::string> dir = chooseSeriesFolder("Select dir to output images");
    if (!dir)
        return;
    TensorField3D& field = *scene->field;
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    std::vector<SeriesStep> steps;
    // Twenty-one steps, modes 0.70 to 0.90 in 0.01 steps. For i = 75 the mode is 0.75 and the
    // slider gets (0.75 + 1) × 500000 = 875000, so mode −1 maps to 0 and mode 1 to 1000000.
    for (int i = 70; i <= 90; ++i) {
        const std::string names = seriesStepText(i) + seriesModeText(i * 0.01) + ".png";
        SeriesStep step;
        // Field and sphere are captured by reference and i by value. Each step therefore sets its
        // own mode when runSeries calls it, not when the table is built.
        step.prepare = [this, &field, &sphere, i] {
            field.modeValue = i * 0.01;
            modeSlider->SetValue(static_cast<int>((field.modeValue + 1.0) * 500000.0));
            modeSpin->SetValue(formatNumber("%.4f", field.modeValue));
            // The sign settings are applied to the new mode before the analysis reads it.
            field.applyModeSignSettings();
            analyzeLinearField(field);
            consolePrintLine("Mode Surface at mode:%f", field.modeValue);
            // The box and the member it stands for are cleared together. SetValue raises no
            // check-box event, so nothing else reacts to this change.
            checkBoxes.at(4015)->SetValue(false);
            field.showModeSurface = false;
            markAllLayers(*scene);
            scene->redraw();
            sphere.redraw();
        };
        // Three images per mode: the main view, then the sphere as it stands, then the sphere seen
        // from behind.
        step.images = {{*dir + "CB_" + names, imageSaver(*scene)},
                       {*dir + "MES_front_" + names, imageSaver(sphere)},
                       {*dir + "MES_back_" + names, [&sphere](const std::string& path, const SnapshotSteps& afterPass) {
                            // The turn is undone after the shot, so the next step's front image
                            // starts from the same orientation.
                            sphere.rotateY(180.0f);
                            sphere.saveImage(path, afterPass);
                            sphere.rotateY(180.0f);
                        }}};
        steps.push_back(step);
    }
    // "done!" is printed only when runSeries reports true.
    if (runSeries(this, "Export Modes", steps))
        consolePrintLine("done!");
}

void wxModeVisPanel::exportSampledLevels()
{
    const std::optional<std::string> dir = chooseSeriesFolder("Select dir to output images");
    if (!dir)
        return;
    TensorField3D& field = *scene->field;
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    // The mode stays fixed through this series, so its text is built once for all names.
    const std::string mode = seriesModeText(field.modeValue);
    const std::vector<double> levels = sampledLevels();
    std::vector<SeriesStep> steps;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i) {
        const double level = levels[i];
        const std::string names = mode + seriesLevelText(level) + ".png";
        const std::string step = *dir + seriesStepText(i);
        SeriesStep s;
        // Only the level changes per step. The spin is updated alongside the field and the
        // analysis is rerun for that level.
        s.prepare = [this, &field, &sphere, level] {
            field.levelSetValue = level;
            levelSetSpin->SetValue(level);
            consolePrintLine("Mode Surface at mode:%f", field.modeValue);
            consolePrintLine("cts:%f", level);
            analyzeLinearField(field);
            markAllLayers(*scene);
            scene->redraw();
            sphere.redraw();
        };
        // Each level is shot three times: the main view, and the sphere under each of the two view
        // files. The sphere is left in the side view (or its prior view if that file is missing)
        // when the series ends.
        s.images = {{step + names, imageSaver(*scene)},
                    {step + "MES_view1_" + names,
                     [&sphere](const std::string& path, const SnapshotSteps& afterPass) {
                         saveSphereView(sphere, sphereFrontView, path, afterPass);
                     }},
                    {step + "MES_view2_" + names, [&sphere](const std::string& path, const SnapshotSteps& afterPass) {
                         saveSphereView(sphere, sphereSideView, path, afterPass);
                     }}};
        steps.push_back(s);
    }
    if (runSeries(this, "Export Sampled cts", steps))
        consolePrintLine("done!");
}

void wxModeVisPanel::exportNeutralFaceParameters()
{
    consolePrintLine("several Mode surfaces will be selected and exported...");
    const std::optional<std::string> dir = chooseSeriesFolder("Select dir to output fields");
    if (!dir)
        return;
    TensorField3D& field = *scene->field;
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    // The values at corners 0 to 2 stay; the fourth turns. The barycentric matrix is the field's
    // last valid one, so a flat tetrahedron never inverts a singular matrix here.
    const Eigen::Matrix<double, 5, 4> corners =
        evalLinearFieldAtTetVertices(field.getCoefficientMatrix(), field.tetCornerPoints);
    std::vector<SeriesStep> steps;
    // Forty-one steps, θ from 0 to π in π/40 steps; k = 20 gives π/2.
    for (int k = 0; k <= 40; ++k) {
        const double theta = k * QuonMath::pi / 40.0;
        SeriesStep step;
        step.prepare = [this, &field, &sphere, corners, theta] {
            // The rotated corner values, times the stored transform, become the field's new
            // coefficient matrix. The design displays are refreshed from it before the analysis.
            field.linCoeffs.setMatrix(rotateLinearFieldConstant(theta, corners) * field.tetCornerTransform);
            frame->linearFieldDisplay.refreshIfMade();
            frame->fieldDesignPanel->refresh();
            scene->setProjection();
            scene->redraw();
            sphere.redraw();
            // The analysis follows the first redraw; the glyph, tube and arrow layers are marked
            // and the scene redrawn again so the shot shows its results.
            analyzeLinearField(field);
            markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
            scene->redraw();
            frame->fieldDesignPanel->Refresh();
            frame->fieldDesignPanel->Update();
        };
        step.images = {{*dir + seriesStepText(k) + seriesAngleText(theta) + ".png", imageSaver(*scene)}};
        steps.push_back(step);
    }
    // Unlike the other exports, no completion line is printed here.
    runSeries(this, "Export NS Face Para", steps);
}

void wxModeVisPanel::saveFrontAndBack()
{
    FileDialogRequest request;
    request.title = "Save front and back images";
    request.wildcard = "Images (*.png)|*.png";
    request.save = true;
    const std::optional<FileChoice> choice = chooseFile(this, request);
    if (!choice)
        return;
    TensorField3D& field = *scene->field;
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    // The two images carry the mode in their names. The view and field files use the bare base, so
    // they are shared by every mode saved under that name.
    const std::string base = frontBackBase(choice->path);
    const std::string mode = seriesModeText(field.modeValue);
    const std::string front = base + mode + "_f.png", back = base + mode + "_b.png", view = base + ".trans",
                      fieldPath = base + ".tetfield";
    markAllLayers(*scene);
    scene->redraw();
    sphere.redraw();
    // Two snapshots of 64 passes each: under the progress dialog, as Export Image.
    frame->saveSnapshot(front, {front, back, view, fieldPath}, [&](const SnapshotSteps& steps) {
        // A failed front image stops the whole save. The view and field writes only affect the
        // result returned at the end.
        if (!sphere.saveImage(front, steps))
            return false;
        bool saved = writeVeroneseViewFile(view.c_str(), sphere);
        // The field write comes first in the && so it runs even when the view file failed.
        saved = writeLinearFieldFile(fieldPath.c_str(), field) && saved;
        consolePrintLine("write field to %s", fieldPath.c_str());
        // The sphere is left turned over after the back image; nothing turns it back.
        sphere.rotateY(180.0f);
        sphere.redraw();
        return sphere.saveImage(back, steps) && saved;
    });
}

void wxModeVisPanel::animateSceneRotation()
{
    animateRotation(true);
}

void wxModeVisPanel::animateSphereRotation()
{
    animateRotation(false);
}

void wxModeVisPanel::animateRotation(bool main)
{
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    // A cancelled folder still runs the animation, only without images; the mode text is then
    // never built.
    const std::optional<std::string> dir = chooseSeriesFolder("Select dir to output images");
    const std::string mode = dir ? seriesModeText(scene->field->modeValue) : std::string();
    // One step per degree. The count comes from animationStepCount applied to the frame-count
    // spin.
    std::vector<SeriesStep> steps(animationStepCount(frameCountSpin->GetValue()));
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        steps[i].prepare = [this, &sphere, main] {
            // rotateY repaints its view at once.
            if (main)
                scene->rotateY(1.0f);
            else
                sphere.rotateY(1.0f);
        };
        if (dir)
            steps[i].images = {{*dir + (main ? "MS_" : "MES_") + seriesStepText(i) + mode + ".png",
                                main ? imageSaver(*scene) : imageSaver(sphere)}};
    }
    runSeries(this, main ? "Anim Rot Scene" : "Anim Rot Sphere", steps);
}

void wxModeVisPanel::turnSphereOver()
{
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    sphere.rotateY(180.0f);
    sphere.redraw();
    consoleStatus("The sphere view is turned over");
}

void wxModeVisPanel::syncSphereRotation()
{
    VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    // The whole 16-entry rotation matrix is copied. setModelView(true) is what makes the sphere
    // draw with it.
    std::copy(scene->rotation, scene->rotation + 16, sphere.rotation);
    sphere.setModelView(true);
    sphere.redraw();
    consoleStatus("The sphere view is turned as the main view");
}

void wxModeVisPanel::syncSceneRotation()
{
    const VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
    std::copy(sphere.rotation, sphere.rotation + 16, scene->rotation);
    scene->setModelView(true);
    scene->redraw();
    consoleStatus("The main view is turned as the sphere view");
}

void wxModeVisPanel::cubeAnimation()
{
    TensorField3D& field = *scene->field;
    const std::optional<std::string> dir = chooseSeriesFolder("Select dir to output images");
    // The three scales are read once, before the steps are built, so editing the fields mid-series
    // has no effect.
    const double sx = readTextCtrlDouble(debugTexts[0]);
    const double sy = readTextCtrlDouble(debugTexts[1]);
    const double sz = readTextCtrlDouble(debugTexts[2]);
    consolePrintLine("scalex: %f, scaley: %f, scalez: %f", sx, sy, sz);
    std::vector<SeriesStep> steps;
    if (dir)
        steps.push_back({[] {}, {{*dir + "Physics_00_.png", imageSaver(*scene)}}});
    // Each step resets the box before scaling, so factors never compound. Step i scales by 1 +
    // i·s/72; with s = 0.5 and i = 36 that is 1.25, and the last step reaches 1 + 71·s/72.
    for (int i = 0; i < 72; ++i) {
        SeriesStep step;
        step.prepare = [this, &field, i, sx, sy, sz] {
            field.resetBoxCorners();
            field.scaleBoxCorners(1.0 + i * sx / 72.0, 1.0 + i * sy / 72.0, 1.0 + i * sz / 72.0);
            scene->redraw();
        };
        if (dir)
            step.images = {{*dir + "Physics_" + seriesStepText(i + 1) + ".png", imageSaver(*scene)}};
        steps.push_back(step);
    }
    runSeries(this, "CubeAnim", steps);
}

void wxModeVisPanel::resetCube()
{
    scene->field->resetBoxCorners();
    scene->redraw();
    consoleStatus("The view box is reset");
}

void wxModeVisPanel::pickMidPoint()
{
    TensorField3D& field = *scene->field;
    // The picked direction is taken from the spins as typed, and its negation gives the opposite
    // pick.
    const QuonMath::Vector3 p(pickSpins[0]->GetValue(), pickSpins[1]->GetValue(), pickSpins[2]->GetValue());
    field.pickedMid = p;
    field.pickedMidOpposite = p * -1.0;
    // Each direction is mapped through the current mode into its point field. The point printed
    // below is what the first call leaves in pickedPoint.
    field.mapSpherePointToSpace(field.modeValue, field.pickedPoint, nullptr, nullptr, field.pickedMid);
    field.mapSpherePointToSpace(field.modeValue, field.pickedOppositePoint, nullptr, nullptr, field.pickedMidOpposite);
    field.reportMidPointRegion(field, field.modeValue);
    scene->repickMid();
    consoleStatus("Picked the direction (%.4f, %.4f, %.4f): the point (%.4f, %.4f, %.4f) of the mode surface", p.x, p.y,
                  p.z, field.pickedPoint.x, field.pickedPoint.y, field.pickedPoint.z);
}

void wxModeVisPanel::smoothCurvature()
{
    TensorField3D& field = *scene->field;
    // Smoothing needs both the LIC switch on and a built mesh; otherwise only a status line is
    // shown.
    if (!field.showModeSurfaceLic || !field.modeSurfaceMesh) {
        consoleStatus("Nothing smoothed: there is no mode surface mesh (\"Show MS Curvature LIC\" builds it)");
        return;
    }
    double weight = 0.0;
    // Text that is not a number smooths nothing.
    if (!smoothWeightText->GetValue().ToDouble(&weight)) {
        consoleStatus("Nothing smoothed: Smooth Weight is not a number");
        return;
    }
    field.modeSurfaceMesh->smoothLineField(weight);
    consoleStatus("Mode surface is smoothed");
}

void wxModeVisPanel::stereographicProjection()
{
    showStereographicProjection(this, *scene->field);
}
