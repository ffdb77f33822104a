#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Arrangement.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/SoupPolygon.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/BoxSurface.h"
#include "gui/FrameCommands.h"
#include "gui/PanelClicks.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxVisPanel.h"
#include "support/ConsoleCapture.h"

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* linearWildcard =
    "Linear Tensor Field (*.lintens3d)|*.lintens3d|Tetrahedron Field (*.tetfield)|*.tetfield";

// Rows T0, TX, TY, TZ of distinct values: row r, component i holds 10·r + i + 1.
std::string linearFieldText()
{
    std::ostringstream text;
    for (int r = 0; r < 4; ++r) {
        for (int i = 0; i < 5; ++i)
            text << 10 * r + i + 1 << (i < 4 ? " " : "\n");
    }
    return text.str();
}

std::vector<QuonMath::Vector3> positionsOf(const TetMesh& mesh)
{
    std::vector<QuonMath::Vector3> positions;
    for (const TetVert* v : mesh.vertices)
        positions.push_back(v->position);
    return positions;
}

bool samePositionBits(const std::vector<QuonMath::Vector3>& a, const std::vector<QuonMath::Vector3>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(QuonMath::Vector3)) == 0;
}

// Every command item of a menu and its submenus.
void collectItems(wxMenu* menu, std::vector<wxMenuItem*>& items)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSubMenu())
            collectItems(item->GetSubMenu(), items);
        else if (!item->IsSeparator())
            items.push_back(item);
    }
}

} // namespace

class FileCommands : public ProgramTest {
protected:
    std::string status() const { return frame->GetStatusBar()->GetStatusText(0).ToStdString(); }
};

TEST_F(FileCommands, CancelRunsOnlyTheTail)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    // A model change no panel has seen yet: the tail's refresh of all panels shows it.
    scene.field->linCoeffs[3] = 0.125;
    const QuonMath::LinearCoefficients before = scene.field->linCoeffs;
    ConsoleCapture console;
    scene.painter->layerDirty.fill(false);
    const int shown = frame->canvas->framesShown();
    command(2377);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Choose a file");
    EXPECT_EQ(fileDialogs[0].wildcard, linearWildcard);
    EXPECT_FALSE(fileDialogs[0].save);
    EXPECT_EQ(scene.field->linCoeffs, before);
    EXPECT_EQ(frame->linearFieldDisplay->elementTexts[0][3]->GetLabel(), "0.12500000");
    EXPECT_TRUE(console.lines().empty());
    // The tail's repaint, however late it comes, and no other.
    EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
    for (int i = 0; i < 5; ++i)
        pump();
    EXPECT_EQ(frame->canvas->framesShown(), shown + 1);
    // The tail marks every cached layer stale; the start-up view draws only the degenerate curves'
    // layer again.
    EXPECT_EQ(scene.painter->layerDirty, (std::array<bool, 4>{true, true, true, false}));
}

TEST_F(FileCommands, LoadLinearFieldSetsTheCoefficientsAndAFailedLoadKeepsThem)
{
    ASSERT_TRUE(startProgram());
    TensorField3D& field = *frame->canvas->scene->field;
    const std::string path = folder.write("fixture.lintens3d", linearFieldText());
    {
        ConsoleCapture console;
        commandWithFile(2377, path);
        EXPECT_TRUE(console.contains("LOAD " + path));
        EXPECT_EQ(status(), "Loaded fixture.lintens3d");
    }
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(field.linCoeffs(i, (r + 3) % 4), 10 * r + i + 1) << r << ", " << i;
    // The display panel shows T0's M00, the first number of the file.
    EXPECT_EQ(frame->linearFieldDisplay->elementTexts[0][3]->GetLabel(), "1.00000000");

    const QuonMath::LinearCoefficients loaded = field.linCoeffs;
    for (const std::string& bad : {folder.write("short.lintens3d", "1 2 3 4 5\n"), folder.path("missing.lintens3d")}) {
        SCOPED_TRACE(bad);
        ConsoleCapture console;
        commandWithFile(2377, bad);
        EXPECT_EQ(field.linCoeffs, loaded);
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_EQ(console.lines()[0].find("LOAD"), std::string::npos);
        // The refusal replaces "Loaded fixture.lintens3d", naming the file by its name.
        EXPECT_NE(status().find(std::filesystem::path(bad).filename().string()), std::string::npos) << status();
        EXPECT_EQ(status().find(folder.path("")), std::string::npos) << status();
    }
}

// File > Open > "OBJ (*.obj)" imports the polylines of a file as curve elements; an ordinary mesh
// has none, and its import rewrote the design field (the glyphs went, the curves changed) with
// "IMPORT" on the console. It changes nothing and says so; views, fields and tensor files that
// cannot be opened say why in place of the last file's "Loaded".
TEST_F(FileCommands, AFileWithNothingToLoadChangesNothingAndTheStatusBarSaysWhy)
{
    ASSERT_TRUE(startProgram());
    TensorField3D& field = *frame->canvas->scene->field;
    // The start-up field, the linear field's, as the glyphs show it.
    const std::vector<QuonMath::Matrix33> shown = field.vertexTensors.values;
    const std::string cube = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 "
                                                      "3\nf 2 3 4\n");
    {
        ConsoleCapture console;
        commandWithFile(1134, cube);
        ASSERT_EQ(console.lines().size(), 1u) << console.text();
        EXPECT_FALSE(console.contains("IMPORT"));
        // Nothing failed: the file has nothing to import.
        EXPECT_EQ(console.lines()[0].find("ERROR"), std::string::npos) << console.text();
    }
    EXPECT_TRUE(field.curveElements.empty());
    ASSERT_EQ(field.vertexTensors.values.size(), shown.size());
    EXPECT_EQ(std::memcmp(field.vertexTensors.values.data(), shown.data(), shown.size() * sizeof(shown[0])), 0);
    EXPECT_EQ(status().rfind("No polyline", 0), 0u) << status();
    EXPECT_NE(status().find("cube.obj"), std::string::npos) << status();

    // A file with a polyline makes its curve element.
    commandWithFile(1134, folder.write("curve.obj", "v -0.5 0 0\nv 0 0.2 0\nv 0.5 0 0\nl 1 2 3\n"));
    EXPECT_EQ(field.curveElements.size(), 1u);
    EXPECT_EQ(status(), "Loaded curve.obj");

    for (const int command : {1014, 2377, 1101}) {
        SCOPED_TRACE(command);
        frame->SetStatusText("Loaded curve.obj", 0);
        const std::string missing = folder.path("missing.file");
        commandWithFile(command, missing);
        EXPECT_EQ(status(), std::string("Couldn't open missing.file: ") + std::strerror(ENOENT));
    }
}

TEST_F(FileCommands, SaveTetMeshWritesEitherFormatKeepsPositionsAndOpensAgain)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    const std::vector<QuonMath::Vector3> positions = positionsOf(*scene.tetMesh);
    const size_t tetCount = scene.tetMesh->tets.size();
    const std::string obj = folder.path("mesh.tetobj"), ele = folder.path("mesh.ele");
    commandWithFile(1084, obj, 0);
    commandWithFile(1084, ele, 1);
    EXPECT_TRUE(std::filesystem::exists(obj));
    EXPECT_TRUE(std::filesystem::exists(folder.path("mesh.node")));
    EXPECT_TRUE(std::filesystem::exists(ele));
    EXPECT_TRUE(samePositionBits(positionsOf(*scene.tetMesh), positions));
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[0].title, "Save file");
    EXPECT_TRUE(fileDialogs[0].save);

    for (const std::string& path : {obj, ele}) {
        SCOPED_TRACE(path);
        commandWithFile(1083, path);
        ASSERT_EQ(scene.tetMesh->vertices.size(), positions.size());
        EXPECT_EQ(scene.tetMesh->tets.size(), tetCount);
        // Written in file coordinates with six decimals and normalised again on reading.
        for (size_t i = 0; i < positions.size(); i += 97)
            EXPECT_NEAR((scene.tetMesh->vertices[i]->position - positions[i]).length(), 0.0, 1e-5) << i;
    }
}

TEST_F(FileCommands, MouseSchemeFollowsTheCheckedStateAndReloadShadersReports)
{
    ASSERT_TRUE(startProgram());
    wxMenuItem* scheme = frame->GetMenuBar()->FindItem(1131);
    ASSERT_TRUE(scheme);
    EXPECT_TRUE(scheme->IsCheckable());
    EXPECT_FALSE(scheme->IsChecked());
    for (int checked : {1, 0}) {
        wxCommandEvent event(wxEVT_MENU, 1131);
        event.SetInt(checked);
        frame->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(programUiMode, checked);
    }
    ConsoleCapture console;
    command(1065);
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Refreshing shaders...", "Done."}));
}

TEST_F(FileCommands, MenuShowsTheSettingsFileScheme)
{
    folder.write("src/config.txt", "PROGRAM_UI_MODE 1\n");
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(frame->GetMenuBar()->FindItem(1131)->IsChecked());
}

TEST_F(FileCommands, EveryMenuItemReachesItsCommand)
{
    ASSERT_TRUE(startProgram());
    // Every command's tail repaints: without the start-up curves' tubes that is quick.
    frame->canvas->scene->field->showNewDegenerateCurves = false;
    wxMenu* fileMenu = frame->GetMenuBar()->GetMenu(0);
    const int firstIds[] = {2376, 2377, 1017, 1014, 1022, wxQuonGUI::exitId};
    for (size_t i = 0; i < std::size(firstIds); ++i)
        EXPECT_EQ(fileMenu->FindItemByPosition(i)->GetId(), firstIds[i]);
    std::vector<wxMenuItem*> items;
    collectItems(fileMenu, items);
    std::vector<int> reached;
    for (wxMenuItem* item : items) {
        const int id = item->GetId();
        if (id == wxQuonGUI::exitId)
            continue;
        const FrameCommand* command = findFrameCommand(id);
        ASSERT_TRUE(command) << id;
        SCOPED_TRACE(id);
        fileDialogs.clear();
        ConsoleCapture console;
        frame->ProcessCommand(item);
        pump();
        // Without a mode surface mesh its export says so before any dialog (its own test has one).
        if (command->dialog == CommandDialog::none || id == 4045) {
            EXPECT_TRUE(fileDialogs.empty());
            continue;
        }
        ASSERT_EQ(fileDialogs.size(), 1u);
        EXPECT_EQ(fileDialogs[0].wildcard, command->wildcard);
        EXPECT_EQ(fileDialogs[0].save, command->dialog == CommandDialog::save);
        if (command->title) {
            EXPECT_EQ(fileDialogs[0].title, command->title);
        }
        if (command->menu != CommandMenu::top) {
            EXPECT_EQ(item->GetItemLabelText(), wxString(command->wildcard).BeforeFirst('|').Trim(false));
        }
    }
    // Every command but the two that do nothing and the four of the Veronese view has an item.
    EXPECT_EQ(items.size(), static_cast<size_t>(frameCommandsEnd() - frameCommandsBegin()) - 6);
}

TEST_F(FileCommands, ExportToFormatByFilterFreesTheDataUnlessRetained)
{
    ASSERT_TRUE(startProgram());
    TensorField3D& field = *frame->canvas->scene->field;
    field.showNewDegenerateCurves = false;
    struct Case {
        int filter;
        const char* file;
        const char* message;
        int gridSize;
    };
    const Case cases[] = {{0, "a.tensGrid", "Export: tensGrid-128", 128},
                          {1, "b.tensGrid", "Export: tensGrid-64", 64},
                          {2, "c.tensGrid", "Export: tensGrid-128", 128},
                          {3, "d.jvx", "Export: jvx", 0},
                          {4, "e.fld", nullptr, 0}};
    for (bool retain : {false, true}) {
        field.retainExportData = retain;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (retain ? " retained" : ""));
            const std::string path = folder.path(std::string(retain ? "r" : "") + c.file);
            ConsoleCapture console;
            commandWithFile(1126, path, c.filter);
            EXPECT_TRUE(std::filesystem::exists(path));
            if (c.message)
                EXPECT_EQ(console.lines(), std::vector<std::string>{c.message});
            else
                EXPECT_TRUE(console.lines().empty());
            if (c.gridSize) {
                EXPECT_EQ(field.regularGridSize > 0, retain);
            }
            if (c.filter == 3) {
                EXPECT_EQ(field.tetEigenvectors[0].size() > 0, retain);
            }
            field.clearRegularGrid();
            field.clearTetFrames();
        }
    }
    EXPECT_EQ(fileDialogs.back().title, "Export to format");
}

// "ply file (*.ply)" writes the mode-surface mesh once "Show MS Curvature LIC" has built it.
TEST_F(FileCommands, PlyExportWritesTheModeSurfaceMesh)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    TensorField3D& field = *scene.field;
    {
        ConsoleCapture console;
        command(4045);
        EXPECT_EQ(console.lines(), (std::vector<std::string>{"no surfaces meshes", ""}));
        // Said before any file is asked for, with how to have a mesh to write.
        EXPECT_TRUE(fileDialogs.empty());
        EXPECT_EQ(status(), "Nothing to export: there is no mode surface mesh (\"Show MS Curvature LIC\" of Mode "
                            "Surface Vis Options builds it)");
    }
    field.showModeSurfaceLic = true;
    scene.painter->markAllLayersDirty();
    frame->canvas->refreshNow();
    ASSERT_NE(field.modeSurfaceMesh, nullptr);
    const std::string path = folder.path("mode.ply");
    {
        ConsoleCapture console;
        commandWithFile(4045, path);
        EXPECT_EQ(console.lines(), (std::vector<std::string>{"writing para mode surfaces", ""}));
        EXPECT_EQ(status(), "Exported the mode surface to mode.ply");
        ASSERT_EQ(fileDialogs.size(), 1u);
        EXPECT_EQ(fileDialogs[0].wildcard, findFrameCommand(4045)->wildcard);
        EXPECT_TRUE(fileDialogs[0].save);
    }
    QuonMath::GPVector<Vertex> vertices;
    QuonMath::GPVector<SoupPolygon> polygons;
    ASSERT_TRUE(readPlyMesh(path.c_str(), vertices, polygons));
    const TriMesh& mesh = *field.modeSurfaceMesh;
    EXPECT_GT(mesh.triangles.size(), 100u);
    EXPECT_EQ(vertices.size(), mesh.vertices.size());
    EXPECT_EQ(polygons.size(), mesh.triangles.size());
    for (size_t i = 0; i < vertices.size(); i += 101)
        EXPECT_NEAR((vertices[i]->position - mesh.vertices[i]->position).length(), 0.0, 1e-5) << i;
    vertices.deleteAll();
    polygons.deleteAll();
}

TEST_F(FileCommands, SavedViewpointRestoresZoomTranslationAndRotation)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    scene.zoom = 0.8125;
    scene.translation = QuonMath::Vector3(0.25, -0.5, 0.125);
    scene.rotateView(400, 300);
    const double zoom = scene.zoom;
    const QuonMath::Vector3 translation = scene.translation;
    std::array<float, 16> rotation;
    std::copy_n(scene.rotation, 16, rotation.begin());
    const std::string path = folder.path("view.trans");
    commandWithFile(1017, path);

    scene.zoom = 1.5;
    scene.translation = QuonMath::Vector3();
    std::fill_n(scene.rotation, 16, 0.0f);
    ConsoleCapture console;
    commandWithFile(1014, path);
    EXPECT_TRUE(console.contains("LOAD " + path));
    EXPECT_NEAR(scene.zoom, zoom, 5e-7);
    EXPECT_EQ(scene.painter->zoom, scene.zoom);
    EXPECT_NEAR((scene.translation - translation).length(), 0.0, 1e-6);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(scene.rotation[i], rotation[i], 5e-7) << i;
    EXPECT_TRUE(frame->canvas->mouseEnabled);

    // A short file changes nothing of the view and says why.
    const float kept = scene.rotation[0];
    commandWithFile(1014, folder.write("short.trans", "0\n1\n"));
    EXPECT_EQ(scene.rotation[0], kept);
    EXPECT_NEAR(scene.zoom, zoom, 5e-7);
}

TEST_F(FileCommands, ExportImageWritesA1024SquareSnapshotAndRestoresTheView)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    scene.tetMesh->showTets = true;
    scene.tetMesh->updateVisibility();
    // Without the start-up curves' tubes the 64 passes take seconds, not a minute and a half.
    scene.field->showNewDegenerateCurves = false;
    const int width = scene.viewportWidth, height = scene.viewportHeight;
    const Eigen::Matrix4d unproject = scene.rayPicker->unproject;
    std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
    const std::string png = std::string(VELTRANE_SCREENSHOT_DIR) + "/export-image.png";
    std::filesystem::remove(png);
    const int renders = scene.renderCount, frames = frame->canvas->framesShown();
    commandWithFile(1022, png);
    EXPECT_EQ(fileDialogs.back().title, "Export Image");
    // The 64 passes and the redraw at the window's size; the tail's repaint renders once more.
    EXPECT_EQ(scene.renderCount - renders - (frame->canvas->framesShown() - frames), 65);
    EXPECT_EQ(scene.viewportWidth, width);
    EXPECT_EQ(scene.viewportHeight, height);
    EXPECT_EQ(scene.rayPicker->width, width);
    EXPECT_TRUE(scene.rayPicker->unproject.isApprox(unproject, 1e-12));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 1024);
    EXPECT_EQ(image.GetHeight(), 1024);
    // The tets cover the middle; the corners show the white background.
    EXPECT_NE(image.GetRed(512, 512) + image.GetGreen(512, 512) + image.GetBlue(512, 512), 3 * 255);
    EXPECT_EQ(image.GetRed(2, 2) + image.GetGreen(2, 2) + image.GetBlue(2, 2), 3 * 255);

    // The format's header only.
    const std::string ppm = folder.path("shot.ppm");
    commandWithFile(1022, ppm, 1);
    std::ifstream in(ppm, std::ios::binary);
    std::string header(17, '\0');
    in.read(header.data(), 17);
    EXPECT_EQ(header, "P6\n1024 1024\n255\n");
}

namespace {

std::string boxObj()
{
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(i & 1) + " " + std::to_string((i >> 1) & 1) + " " + std::to_string(i >> 2) + "\n";
    for (const char* face : {"1 3 4 2", "5 6 8 7", "1 2 6 5", "3 7 8 4", "1 5 7 3", "2 4 8 6"})
        text += std::string("f ") + face + "\n";
    return text;
}

std::string ppm(unsigned char shade)
{
    return std::string("P6\n2 2\n255\n") + std::string(12, static_cast<char>(shade));
}

std::string placement(const std::vector<std::pair<int, float>>& items)
{
    std::string text = "0 " + std::to_string(items.size()) + "\n";
    for (const auto& [type, x] : items)
        text += std::to_string(type) + " 1  1 0 0 0  0 1 0 0  0 0 1 0  " + std::to_string(x) + " 0 0 1\n";
    return text + "0 0 0 0 0 0\n";
}

} // namespace

TEST_F(FileCommands, OpenArrangementLoadsTypesAndItemsFittedIntoTheUnitSphere)
{
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    folder.write("box0.obj", boxObj());
    folder.write("box1.obj", boxObj());
    folder.write("box0.ppm", ppm(40));
    folder.write("box1.ppm", ppm(200));
    folder.write("place.txt", placement({{0, 0}, {0, 1}, {0, 2}, {1, 4}}));
    const std::string path = folder.write(
        "scene.discrElem", "Types: 2\nType 0 : geom box0.obj tex box0.ppm\nType 1 : geom box1.obj tex box1.ppm\n"
                           "Transforms: place.txt\n");
    ConsoleCapture console;
    commandWithFile(1136, path);
    // The mesh builds report their own lines between these.
    std::vector<std::string> messages;
    for (const std::string& line : console.lines())
        if (line.rfind("Type", 0) == 0 || line.rfind("trans: ", 0) == 0)
            messages.push_back(line);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Type0: geom=" + folder.path("box0.obj") + " | tex=" + folder.path("box0.ppm"),
                                        "Type1: geom=" + folder.path("box1.obj") + " | tex=" + folder.path("box1.ppm"),
                                        "trans: " + folder.path("place.txt")}));
    ASSERT_TRUE(scene.arrangement);
    const Arrangement& arrangement = *scene.arrangement;
    ASSERT_EQ(arrangement.items.size(), 2u);
    EXPECT_EQ(arrangement.items[0].size(), 3u);
    EXPECT_EQ(arrangement.items[1].size(), 1u);
    EXPECT_EQ(arrangement.vertexBuffers.size(), 2u);
    EXPECT_EQ(arrangement.textures.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_FALSE(arrangement.meshes[t]);
        EXPECT_TRUE(arrangement.images[t].empty());
    }
    EXPECT_EQ(arrangement.radius, 2.0);
    EXPECT_EQ(arrangement.items[1][0].position.x, 1.0);

    // A placement naming a type that was not loaded leaves the new arrangement empty.
    folder.write("place.txt", placement({{0, 0}, {2, 1}}));
    ConsoleCapture failed;
    commandWithFile(1136, path);
    EXPECT_TRUE(failed.contains("no element type 2"));
    ASSERT_TRUE(scene.arrangement);
    EXPECT_TRUE(scene.arrangement->items.empty());
    EXPECT_TRUE(scene.arrangement->textures.empty());
}

// Public surfaces of CGAL's demo data (as tests/import uses them) and the start-up mesh through
// File > Open: each is shown in the view with the field's curves, the console and status bar say
// what was loaded and replaced, and the user's linear field goes over to the new mesh. An open
// surface is refused, and the view keeps the current mesh.
TEST_F(FileCommands, OpenedMeshesAreShownAndReported)
{
    const std::vector<std::string> installed = {"anchor", "cactus", "elephant", "femur",     "hand",  "handle",
                                                "knot1",  "pinion", "rotor",    "sphere966", "spool", "triceratops"};
    std::vector<std::string> unpacked = installed;
    unpacked.push_back("pig");
    const std::string demo = unpackDemoMeshes(unpacked);

    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    const QuonMath::LinearCoefficients coefficients = scene.field->linCoeffs;
    const auto open = [&](int id, const std::string& path, const std::string& shot) {
        SCOPED_TRACE(path);
        const TetMesh* before = scene.tetMesh.get();
        const std::string replaced = std::to_string(before->vertices.size()) + " vertices, " +
                                     std::to_string(before->tets.size()) + " tetrahedra;";
        ConsoleCapture console;
        commandWithFile(id, path);
        const std::string name = std::filesystem::path(path).filename().string();
        ASSERT_NE(scene.tetMesh.get(), before) << console.text();
        EXPECT_TRUE(console.contains("Loaded " + path + ": " + std::to_string(scene.tetMesh->vertices.size()) +
                                     " vertices, " + std::to_string(scene.tetMesh->tets.size()) +
                                     " tetrahedra, replacing a mesh of " + replaced))
            << console.text();
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).ToStdString().rfind("Loaded " + name + ": ", 0), 0u);
        EXPECT_EQ(scene.field->linCoeffs, coefficients);
        EXPECT_TRUE(scene.tetMesh->showTets);
        EXPECT_FALSE(scene.field->degenPoints.empty());
        const CanvasImage image = canvasImage();
        image.save(shot);
        // The mesh fills a good part of the fitted view.
        EXPECT_GT(image.countOtherThan(background), static_cast<long>(image.pixels.size()) / 20);
    };
    open(1083, "../data/common_models/sphere_vec.tetobj", "open-mesh-sphere_vec.png");
    for (const std::string& name : installed)
        open(1011, demo + name + ".off", "open-mesh-" + name + ".png");

    const TetMesh* current = scene.tetMesh.get();
    ConsoleCapture console;
    commandWithFile(1011, demo + "pig.off");
    EXPECT_EQ(scene.tetMesh.get(), current);
    EXPECT_TRUE(console.contains("the surface is not closed")) << console.text();
    const wxString status = frame->GetStatusBar()->GetStatusText(0);
    EXPECT_TRUE(status.StartsWith("Couldn't tetrahedralize: the surface is not closed")) << status;
    EXPECT_TRUE(status.EndsWith("; pig.off is not loaded, the current mesh is kept")) << status;
}

// A tall mesh is shown whole after File > Open: its normalised height fills [−1, 1], beyond the
// ±0.975 a view wider than tall showed after the reset, which cut off its ends (as the head and
// feet of an armadillo); the reset the load makes zooms out until the mesh's box fits with a margin.
TEST_F(FileCommands, ALoadedTallMeshIsFittedIntoTheView)
{
    // An upright box, five times as tall as wide.
    const std::string path = folder.write("tall.off", boxOff(0.2, 1, 0.2));
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    // At 1280 × 800 the view is wider than tall, so the mesh's height decides.
    frame->Maximize(false);
    frame->SetSize(1280, 800);
    ASSERT_TRUE(pumpUntil([&] { return scene.viewportWidth > scene.viewportHeight * 5 / 4; }));
    const TetMesh* before = scene.tetMesh.get();
    ConsoleCapture console;
    commandWithFile(1011, path);
    ASSERT_NE(scene.tetMesh.get(), before) << console.text();
    canvasImage().save("loaded-tall-mesh.png");
    // The mesh alone: the linear field's degenerate lines run on through space beyond it.
    scene.field->showNewDegenerateCurves = false;
    scene.painter->markAllLayersDirty();
    const int frames = frame->canvas->framesShown();
    scene.redraw();
    ASSERT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > frames; }));
    const CanvasImage image = canvasImage();
    int top = image.height, bottom = -1, left = image.width, right = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != background) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, top);
    // Inside the frame, with room on every side, and tall in it.
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, image.height - 1);
    EXPECT_GT(left, 0);
    EXPECT_LT(right, image.width - 1);
    EXPECT_GT(bottom - top, image.height * 8 / 10);
}

// A new mesh comes with a new field: the choices of what to show that suit any mesh go over to
// it (the view mode went back to "Shaded Tets" and "Show Tensor Elements" off without a word), and
// the status bar names those the new field starts without.
TEST_F(FileCommands, AnOpenedMeshKeepsTheViewChoicesAndNamesThoseReset)
{
    const std::string path = folder.write("cube.off", boxOff(1, 1, 1));
    ASSERT_TRUE(startProgram());
    Scene& scene = *frame->canvas->scene;
    wxVisPanel& vis = *frame->visPanel;
    wxModeVisPanel& mode = *frame->modeVisPanel;
    choose(vis.viewModeBox, "Streamtubes");
    click(vis.checkBoxes.at(1099), true);
    click(vis.checkBoxes.at(4014), true);
    click(mode.checkBoxes.at(4080), true);
    ASSERT_EQ(scene.viewMode, 4);

    commandWithFile(1011, path);
    ASSERT_EQ(scene.tetMesh->vertices.size(), 14u);
    // Kept: the view mode, the tensor elements (the boundary field's too), the translucent tets.
    EXPECT_EQ(scene.viewMode, 4);
    EXPECT_EQ(vis.viewModeBox->GetValue(), "Streamtubes");
    EXPECT_TRUE(scene.field->showTensorElements);
    EXPECT_TRUE(scene.surfaceField->showElements);
    EXPECT_TRUE(vis.checkBoxes.at(1099)->GetValue());
    EXPECT_TRUE(scene.tetMesh->showTransparentTets);
    // The mode surface's translucency is the new field's own, and the status bar says it went, by
    // the labels of the controls that show it here and in Linear Tensor Fields.
    EXPECT_FALSE(scene.field->showModeSurfaceTransparent);
    EXPECT_FALSE(mode.checkBoxes.at(4080)->GetValue());
    EXPECT_EQ(status(), "Loaded cube.off: 14 vertices, " + std::to_string(scene.tetMesh->tets.size()) +
                            " tetrahedra; reset with it: Show As Trans, Transparent");
}
