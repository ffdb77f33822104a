// The frame's command handler: every command asks for its file through chooseFile, does its
// work and ends in the common tail that repaints the main view and refreshes every panel.
#include "gui/wxQuonGUI.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/ElementFiles.h"
#include "Fields/ExportFiles.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "FileIO/FieldFormats.h"
#include "FileIO/FilePaths.h"
#include "OpenGL/Arrangement.h"
#include "OpenGL/ArrangementFiles.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneFiles.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "QuonOGL/src/OGLShaderManager.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "gui/FileDialog.h"
#include "gui/FrameCommands.h"
#include "gui/PanelSupport.h"
#include "gui/RefusalText.h"
#include "gui/ViewChoices.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

using QuonMath::WorkStatus;

namespace {

FileDialogRequest dialogRequest(const FrameCommand& command)
{
    const bool save = command.dialog == CommandDialog::save;
    return {command.title ? command.title : save ? "Save file" : "Choose a file", command.wildcard, save};
}

std::string joined(const std::vector<wxString>& labels)
{
    std::string text;
    for (const wxString& label : labels)
        text += (text.empty() ? "" : ", ") + label.ToStdString(wxConvUTF8);
    return text;
}

} // namespace

void wxQuonGUI::onMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    statusBeforeCommand = latestStatusLine().serial;
    if (const FrameCommand* command = findFrameCommand(id)) {
        if (command->dialog == CommandDialog::none)
            runCommand(id, event.GetInt());
        else if (hasWork(id)) {
            if (const std::optional<FileChoice> choice = chooseFile(this, dialogRequest(*command)))
                runFileCommand(id, *choice);
        }
    }
    // The common tail, also after a cancelled dialog and after Exit (the frame goes after the event).
    Scene& scene = *canvas->scene;
    const bool drawnAhead = scene.takeFrameDrawnAhead();
    if (scene.painter && !drawnAhead)
        scene.painter->markAllLayersDirty();
    scene.redraw();
    refreshAllPanels();
}

bool wxQuonGUI::hasWork(int id)
{
    const TensorField3D& field = *canvas->scene->field;
    // The mesh exists once "Show MS Curvature LIC" has drawn the mode surface.
    if (id == 4045 && !(field.showModeSurfaceLic && field.modeSurfaceMesh)) {
        consolePrintLine("no surfaces meshes\n");
        setStatusLine("Nothing to export: there is no mode surface mesh (\"Show MS Curvature LIC\" of Mode Surface "
                      "Vis Options builds it)");
        return false;
    }
    return true;
}

void wxQuonGUI::runCommand(int id, int checked)
{
    Scene& scene = *canvas->scene;
    switch (id) {
    case 1065:
        consolePrintLine("Refreshing shaders...");
        if (!scene.makeCurrent() || !scene.painter) {
            consoleStatus("Shaders not reloaded: the main view has not been drawn yet");
            break;
        }
        scene.painter->shaderManager->reloadAll();
        consolePrintLine("Done.");
        // A shader that failed to build has said so.
        if (latestStatusLine().serial == statusBeforeCommand)
            setStatusLine("Shaders reloaded");
        break;
    case 1131:
        programUiMode = checked != 0 ? 1 : 0;
        setStatusLine(programUiMode ? "Alternative Mouse Scheme on" : "Alternative Mouse Scheme off");
        break;
    case exitId: Close(true); break;
    default: break;
    }
}

void wxQuonGUI::runFileCommand(int id, const FileChoice& choice)
{
    Scene& scene = *canvas->scene;
    TensorField3D& field = *scene.field;
    BoundSurfTensorField& surfaceField = *scene.surfaceField;
    const std::string& path = choice.path;
    const char* file = path.c_str();
    switch (id) {
    case 1011:
    case 1083: openMesh(id, path); break;
    case 1084:
        reportSave(writeTetMeshFile(file, *scene.tetMesh,
                                    choice.filterIndex == 1 ? TetMeshFileFormat::tetGen : TetMeshFileFormat::tetObj),
                   path);
        break;
    case 1013: reportLoad(readRosyFile(file, surfaceField), path); break;
    case 1016: reportSave(writeRosyFile(file, surfaceField), path); break;
    case 1101: openVertexTensors(path); break;
    case 1102: reportSave(writeTens3dFile(file, field), path); break;
    case 1136:
        // The arrangement's GL objects belong to the canvas's context.
        if (!scene.makeCurrent()) {
            setStatusLine("Cannot load " + fileName(path) + ": the main view has not been drawn yet");
            break;
        }
        scene.arrangement = std::make_unique<Arrangement>(scene.tetMesh.get());
        reportLoad(readArrangementFile(path, *scene.arrangement), path);
        break;
    case 1143:
        if (!scene.makeCurrent() || !scene.painter) {
            setStatusLine("Cannot load " + fileName(path) + ": the main view has not been drawn yet");
            break;
        }
        reportLoad(scene.painter->loadSolidTexture(path), path);
        break;
    case 1158: reportSave(writeVertConstFile(file, field), path); break;
    case 1159: reportLoad(readVertConstFile(file, field), path); break;
    case 1014: openSceneView(path); break;
    case 1017: reportSave(writeSceneViewFile(file, scene), path); break;
    case 1022:
        saveSnapshot(path, {path}, [&](const SnapshotSteps& steps) { return scene.saveImage(path, steps); });
        break;
    case 1122: reportLoad(readTensElem3dFile(file, field), path); break;
    case 1123: reportSave(writeTensElem3dFile(file, field), path); break;
    case 1124: reportLoad(readTensElem2dFile(file, surfaceField), path); break;
    case 1125: reportSave(writeTensElem2dFile(file, surfaceField), path); break;
    case 1134: reportLoad(importObjPolylines(file, field), path); break;
    case 1145: reportSave(writeSurfPntElemFile(file, surfaceField), path); break;
    case 1146: reportLoad(readSurfPntElemFile(file, surfaceField, field), path); break;
    case 1067:
        reportSave(writeJvxSurfaceFile(file, *scene.boundarySurface, lineFieldVectors(surfaceField)), path);
        break;
    case 1126: exportField(file, choice.filterIndex); break;
    case 4045:
        // hasWork saw the mesh before the dialog.
        consolePrintLine("writing para mode surfaces\n");
        if (writePlyFile(file, field.modeSurfaceMesh->vertices, field.modeSurfaceMesh->triangles))
            setStatusLine("Exported the mode surface to " + fileName(path));
        else
            reportSave(false, path);
        break;
    case 2376: reportSave(writeLinearFieldFile(file, field), path); break;
    case 2377: loadLinearField(path); break;
    case 2370:
        saveSnapshot(path, {path},
                     [&](const SnapshotSteps& steps) { return veroneseCanvas->scene->saveImage(path, steps); });
        break;
    case 4106: {
        // Beside the chosen name: "shot.png" gives shot_MS.png (main view) and shot_MES.png.
        const std::string mainView = withSuffixBeforeExtension(path, "_MS");
        const std::string sphereView = withSuffixBeforeExtension(path, "_MES");
        saveSnapshot(path, {mainView, sphereView}, [&](const SnapshotSteps& steps) {
            return scene.saveImage(mainView, steps) && veroneseCanvas->scene->saveImage(sphereView, steps);
        });
        break;
    }
    case 11014: openVeroneseView(path); break;
    case 11017: reportSave(writeVeroneseViewFile(file, *veroneseCanvas->scene), path); break;
    default: break;
    }
}

void wxQuonGUI::openVeroneseView(const std::string& path)
{
    VeroneseManifoldScene& view = *veroneseCanvas->scene;
    canvas->mouseEnabled = false;
    const bool loaded = readVeroneseViewFile(path.c_str(), view);
    if (loaded) {
        view.setModelView(true);
        view.setProjection();
    }
    reportLoad(loaded, path);
    canvas->mouseEnabled = true;
}

void wxQuonGUI::loadLinearField(const std::string& path)
{
    TensorField3D& field = *canvas->scene->field;
    field.waitForStreamTrace();
    const bool loaded = readLinearFieldFile(path.c_str(), field);
    reportLoad(loaded, path);
    if (!loaded)
        return;
    consolePrintLine("LOAD %s", path.c_str());
    followNewLinearField();
}

bool wxQuonGUI::restoreDefaultLinearField()
{
    TensorField3D& field = *canvas->scene->field;
    field.waitForStreamTrace();
    const QuonMath::LinearCoefficients before = field.linCoeffs;
    setDefaultLinearCoefficients(field);
    // The user's coefficients go without being asked: say so where the user looks.
    const bool replaced = field.linCoeffs != before;
    if (replaced)
        consoleStatus("The default linear field was restored in place of the coefficients before");
    followNewLinearField();
    return replaced;
}

void wxQuonGUI::followNewLinearField()
{
    Scene& scene = *canvas->scene;
    TensorField3D& field = *scene.field;
    linearFieldDisplay.refreshIfMade();
    fieldDesignPanel->refresh();
    scene.setProjection();
    if (field.showWedgeTrisectorMap)
        scene.colorSphereVertices();
    if (field.showNewDegenerateCurves) {
        scene.updateLinearField();
        if (field.showNewDegenerateCurvesWT)
            scene.updateLinearField();
    }
    analyzeLinearField(field);
    if (scene.painter)
        for (int layer : {1, 2, 3})
            scene.painter->layerDirty[layer] = true;
    // Painted once the command returns, one frame however many steps a slider sends: a frame of
    // the new field takes seconds under a software renderer. The Veronese view follows the main
    // view's frame.
    scene.redrawLater();
    fieldDesignPanel->Refresh(true);
}

void wxQuonGUI::openVertexTensors(const std::string& path)
{
    const std::string name = fileName(path);
    // Read on a worker under the dialog, whose Cancel also ends a wait for a pipe's writer; the
    // field takes the tensors here, on its own thread.
    std::vector<SymmetricTensor6> tensors;
    bool read = false;
    if (!runInBackground(this, "Opening " + wxString::FromUTF8(name), [&](WorkStatus& status) {
            if (status.enter("Reading the file"))
                read = readTens3dArrays(path.c_str(), tensors, &status);
        })) {
        consolePrintLine("Opening %s cancelled; the field is kept", path.c_str());
        setStatusLine("Opening " + name + " cancelled; the field is kept");
        return;
    }
    reportLoad(read && installVertexTensors(path.c_str(), tensors, *canvas->scene->field), path);
}

void wxQuonGUI::openMesh(int id, const std::string& path)
{
    Scene& scene = *canvas->scene;
    const std::string name = fileName(path);
    // One dialog from the file's reading to the end of the installation. The mesh is made on a
    // worker thread, which touches nothing of the scene, and installed here in steps: a Cancel
    // before the new mesh takes the current one's place leaves the current mesh, field and view as
    // they were; one after it comes too late, and says so.
    std::optional<SteppedProgress> progress;
    progress.emplace(this, "Opening " + wxString::FromUTF8(name), "Installing the mesh...");
    std::unique_ptr<TetMesh> made;
    progress->runInBackground([&](WorkStatus& status) {
        made = id == 1011 ? tetrahedralizeSurfaceFile(path.c_str(), Scene::surfaceTetQuality, &status)
                          : std::make_unique<TetMesh>(path.c_str(), &status);
    });
    const auto cancelled = [&] {
        consolePrintLine("Opening %s cancelled; the current mesh is kept", path.c_str());
        setStatusLine("Opening " + name + " cancelled; the current mesh is kept");
    };
    if (progress->cancelled())
        return cancelled();
    scene.field->waitForStreamTrace();
    const size_t oldVertices = scene.tetMesh->vertices.size(), oldTets = scene.tetMesh->tets.size();
    // The new mesh gets a new field: the user's linear field and the choices of what to show that
    // suit any mesh go over to it.
    const QuonMath::LinearCoefficients coefficients = scene.field->linCoeffs;
    const MeshViewChoices kept(scene);
    const std::vector<PaneChoice> choicesBefore = paneChoices(*this);
    const int steps = Scene::installStages + 1;
    if (!scene.installLoadedMesh(path.c_str(), std::move(made),
                                 [&](int done, int) { return progress->step(done, steps); })) {
        if (progress->cancelled())
            return cancelled();
        // With the reason the reader or the tetrahedralisation gave, when one did.
        const StatusLine said = latestStatusLine();
        const std::string currentKept = "the current mesh is kept";
        setStatusLine(said.serial != statusBeforeCommand ? refusalStatus(said.text, path, currentKept)
                                                         : "Cannot load " + name + "; " + currentKept);
        return;
    }
    TensorField3D& field = *scene.field;
    TetMesh& mesh = *scene.tetMesh;
    field.linCoeffs = coefficients;
    kept.giveTo(scene);
    analyzeLinearField(field);
    if (field.showNewDegenerateCurves)
        scene.updateLinearField();
    progress->step(steps, steps);
    const bool tooLate = progress->cancelled();
    // The choices the new field starts without (those of its surfaces and curves).
    const std::vector<wxString> reset = changedChoices(choicesBefore, paneChoices(*this));
    // A mesh just opened is what the user wants to see: its boundary ("Show Tets").
    mesh.showTets = true;
    mesh.updateVisibility();
    refreshAllPanels();
    scene.resetViewToFitMesh();
    // The new mesh's first frame under the dialog; the window's paint then only composites it.
    renderUnderProgress(scene, *progress, [&scene] { scene.renderAhead(); });
    progress.reset();
    consolePrintLine("Loaded %s: %zu vertices, %zu tetrahedra, replacing a mesh of %zu vertices, %zu tetrahedra; "
                     "the linear field is kept",
                     path.c_str(), static_cast<size_t>(mesh.vertices.size()), static_cast<size_t>(mesh.tets.size()),
                     oldVertices, oldTets);
    std::string said = "Loaded " + name + ": " + std::to_string(mesh.vertices.size()) + " vertices, " +
                       std::to_string(mesh.tets.size()) + " tetrahedra";
    if (!reset.empty()) {
        consolePrintLine("Reset with the new mesh: %s", joined(reset).c_str());
        said += "; reset with it: " + joined(reset);
    }
    if (tooLate) {
        consolePrintLine("Cancel came too late: %s was already installed", path.c_str());
        said = "Cancel came too late: " + said;
    }
    setStatusLine(said);
}

void wxQuonGUI::saveSnapshot(const std::string& path, const std::vector<std::string>& files,
                             const std::function<bool(const SnapshotSteps&)>& save)
{
    const std::string name = fileName(path);
    // Also reached from a pane's button, outside onMenuCommand.
    const unsigned long statusBefore = latestStatusLine().serial;
    bool cancelled = false;
    bool saved = false;
    {
        SteppedProgress progress(this, "Export Image", "Rendering " + wxString::FromUTF8(name) + "...");
        renderUnderProgress(*canvas->scene, progress, [&] {
            saved = save([&](int done, int total) { return !(cancelled = !progress.step(done, total)); });
        });
    }
    if (cancelled) {
        consolePrintLine("Export Image of %s cancelled; nothing more is written", path.c_str());
        setStatusLine("Export Image of " + name + " cancelled");
        return;
    }
    // The image writer names its failure in a line of its own.
    if (!saved || latestStatusLine().serial != statusBefore) {
        reportSave(false, path);
        return;
    }
    std::string names;
    for (size_t i = 0; i < files.size(); ++i)
        names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + fileName(files[i]);
    setStatusLine("Saved " + names);
}

void wxQuonGUI::openSceneView(const std::string& path)
{
    Scene& scene = *canvas->scene;
    // The mouse handlers must not move the view while it changes.
    canvas->mouseEnabled = false;
    const bool loaded = readSceneViewFile(path.c_str(), scene);
    reportLoad(loaded, path);
    if (loaded) {
        consolePrintLine("LOAD %s", path.c_str());
        if (scene.painter)
            scene.painter->zoom = scene.zoom;
        scene.setProjection();
        scene.setModelView(true);
    }
    canvas->mouseEnabled = true;
}

void wxQuonGUI::exportField(const char* path, int filterIndex)
{
    TensorField3D& field = *canvas->scene->field;
    field.waitForStreamTrace();
    // Cancel stops before the file is written; the export data go as they would after a write.
    // saved: whether the writer wrote the file, once the writing began.
    std::optional<bool> saved;
    runInBackground(this, "Export", [&](WorkStatus& status) {
        if (filterIndex >= 0 && filterIndex <= 2) {
            // The first filter lists every export format and writes the finer grid.
            const int n = filterIndex == 1 ? 64 : 128;
            consolePrintLine("Export: tensGrid-%d", n);
            if (status.enter(n == 64 ? "Sampling the 64³ grid" : "Sampling the 128³ grid")) {
                field.buildRegularGrid(n);
                if (status.enter("Writing"))
                    saved = writeTensGridFile(path, field);
            }
            if (!field.retainExportData)
                field.clearRegularGrid();
        } else if (filterIndex == 3) {
            consolePrintLine("Export: jvx");
            if (status.enter("Tetrahedron frames")) {
                field.computeTetFrames();
                if (status.enter("Writing"))
                    saved = writeJvxTetFile(path, field);
            }
            if (!field.retainExportData)
                field.clearTetFrames();
        } else if (filterIndex == 4 && status.enter("Writing")) {
            saved = writeFldFile(path, field);
        }
    });
    if (!saved) {
        consolePrintLine("Export to %s cancelled; nothing written", path);
        setStatusLine("Export cancelled");
        return;
    }
    reportSave(*saved, path);
}

void wxQuonGUI::reportLoad(bool loaded, const std::string& path)
{
    const std::string name = fileName(path);
    if (loaded)
        return setStatusLine("Loaded " + name);
    // Readers say why they refused a file, the one they cannot read included.
    const StatusLine said = latestStatusLine();
    setStatusLine(said.serial != statusBeforeCommand ? refusalStatus(said.text, path) : "Cannot load " + name);
}

void wxQuonGUI::reportSave(bool saved, const std::string& path)
{
    const std::string name = fileName(path);
    if (saved)
        setStatusLine("Saved " + name);
    // A writer that failed says why; in case one did not, the file is named.
    else if (latestStatusLine().serial == statusBeforeCommand)
        setStatusLine("Cannot save " + name);
}
