// Every command of the frame and every button of a pane says in the status bar what it did, or why
// not: none leaves an older, unrelated line standing ("Loaded Cube.off" after a save, "Please pick
// one point…" after a pick). Snapshots are 16 pixels and one pass here.

#include "gui/CanvasInput.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "gui/FrameCommands.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"

#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

// What an earlier command said, which the next one must replace.
constexpr const char* sentinel = "Loaded an earlier file";

} // namespace

class CommandStatus : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        scene = frame->canvas->scene.get();
        // Small views, one-pass snapshots of 16 pixels and no start-up curves' tubes: the commands
        // are under test, not the pictures.
        frame->SetSize(500, 400);
        pump();
        VeroneseManifoldScene& sphere = *frame->veroneseCanvas->scene;
        ASSERT_TRUE(sphere.makeCurrent());
        scene->snapshotSize = sphere.snapshotSize = 16;
        scene->jitterX.back() = scene->jitterY.back() = {0.0};
        sphere.jitterX.back() = sphere.jitterY.back() = {0.0};
        scene->field->showMesLic = false;
        scene->field->showNewDegenerateCurves = false;
    }

    std::string status() const { return frame->GetStatusBar()->GetStatusText(0).ToStdString(); }

    // Runs the action with the sentinel in the status bar and expects a line of its own there,
    // holding the words.
    void expectSaid(const std::function<void()>& action, const std::string& words)
    {
        frame->SetStatusText(sentinel, 0);
        action();
        pump();
        EXPECT_NE(status(), sentinel);
        EXPECT_NE(status().find(words), std::string::npos) << status();
    }

    Scene* scene = nullptr;
};

TEST_F(CommandStatus, EveryFrameCommandSaysWhatItDid)
{
    struct Case {
        int id;
        // The file its dialog answers with (none for a command without one or with nothing to do).
        const char* file;
        int filter;
        const char* said;
    };
    // Each save first, then the open of what it wrote; the opens of files no command writes are
    // given a missing one, which they name.
    const Case cases[] = {
        {2376, "field.lintens3d", 0, "Saved field.lintens3d"},
        {2377, "field.lintens3d", 0, "Loaded field.lintens3d"},
        {1017, "view.trans", 0, "Saved view.trans"},
        {1014, "view.trans", 0, "Loaded view.trans"},
        {11017, "sphere.trans", 0, "Saved sphere.trans"},
        {11014, "sphere.trans", 0, "Loaded sphere.trans"},
        {1016, "lines.rosy", 0, "Saved lines.rosy"},
        {1013, "lines.rosy", 0, "Loaded lines.rosy"},
        {1102, "field.tens3d", 0, "Saved field.tens3d"},
        {1101, "field.tens3d", 0, "Loaded field.tens3d"},
        {1123, "curves.tensElem3d", 0, "Saved curves.tensElem3d"},
        {1122, "curves.tensElem3d", 0, "curves.tensElem3d"},
        {1125, "points.tensElem2d", 0, "Saved points.tensElem2d"},
        {1124, "points.tensElem2d", 0, "points.tensElem2d"},
        {1145, "paint.surfPntElem3D", 0, "Saved paint.surfPntElem3D"},
        {1146, "paint.surfPntElem3D", 0, "paint.surfPntElem3D"},
        {1158, "fixed.tens3DVertConst", 0, "Saved fixed.tens3DVertConst"},
        {1159, "fixed.tens3DVertConst", 0, "Loaded fixed.tens3DVertConst"},
        {1084, "mesh.tetobj", 0, "Saved mesh.tetobj"},
        {1083, "mesh.tetobj", 0, "Loaded mesh.tetobj"},
        {1067, "surface.jvx", 0, "Saved surface.jvx"},
        {1126, "field.fld", 4, "Saved field.fld"},
        {1022, "view.png", 0, "Saved view.png"},
        {2370, "sphere.png", 0, "Saved sphere.png"},
        {4106, "both.png", 0, "Saved both_MS.png and both_MES.png"},
        {1011, "missing.off", 0, "missing.off"},
        {1134, "missing.obj", 0, "missing.obj"},
        {1136, "missing.discrElem", 0, "missing.discrElem"},
        {1143, "missing.vol", 0, "missing.vol"},
        {4045, nullptr, 0, "Nothing to export"},
        {1065, nullptr, 0, "Shaders reloaded"},
        {1131, nullptr, 0, "Alternative Mouse Scheme off"},
    };
    std::set<int> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        covered.insert(c.id);
        if (c.file)
            fileAnswers.push_back(FileChoice{folder.path(c.file), c.filter});
        expectSaid([&] { command(c.id); }, c.said);
        // A command given a file asked for it.
        EXPECT_TRUE(fileAnswers.empty());
    }
    // Every command but Exit and the two that do nothing of their own.
    for (const FrameCommand* c = frameCommandsBegin(); c != frameCommandsEnd(); ++c)
        if (c->id != wxQuonGUI::exitId && c->id != 1012 && c->id != 1015) {
            EXPECT_EQ(covered.count(c->id), 1u) << c->id;
        }
}

TEST_F(CommandStatus, EveryPaneButtonSaysWhatItDid)
{
    wxModeVisPanel& mode = *frame->modeVisPanel;
    mode.frameCountSpin->SetValue(2);
    const std::string out = folder.path("series");
    std::filesystem::create_directory(out);
    struct Case {
        wxWindow* pane;
        int id;
        const char* said;
        // The file or folder its dialog answers with (none: Cancel), and the image after which the
        // series' Cancel is pressed (−1: never).
        std::string answer{};
        int stopAfter = -1;
    };
    using T = wxTensorPanel3D;
    using M = wxModeVisPanel;
    const Case cases[] = {
        {frame->tensPanel, T::fillInId, "remaining field is filled in"},
        {frame->tensPanel, T::smoothId, "field is smoothed"},
        {frame->tensPanel, T::loadCurvatureId, "follow the surface curvature"},
        {frame->tensPanel, T::loadSurfaceFieldId, "follow the surface field"},
        {frame->tensPanel, T::fixConstrainedId, "vertex tensors are fixed"},
        {frame->tensPanel, T::fixAllId, "vertex tensors are fixed"},
        {frame->tensPanel, T::clearUnconstrainedId, "unconstrained vertex tensors are cleared"},
        {frame->tensPanel, T::clearAllId, "Every design element is cleared"},
        {frame->tensPanel, T::detectTopologyId, "degenerate curves found"},
        {frame->tensPanel, T::clearTopologyId, "detected topology is cleared"},
        {frame->tensPanel, T::traceStreamtubesId, "Tracing streamtubes"},
        {frame->cannonLinTensPanel, wxCannonicalLinTensFldPanel::zeroFieldId, "default"},
        {frame->cannonLinTensPanel, wxCannonicalLinTensFldPanel::detectTopologyId, "degenerate curves found"},
        {frame->degenerateCurvePanel, wxDegenerateCurveVisPanel::detectTopologyId, "degenerate curves found"},
        {frame->degenerateCurvePanel, wxDegenerateCurveVisPanel::resetId, "default linear field is restored"},
        {frame->tetPanel, wxTetPanel::viewPlaneId, "cut plane faces the view"},
        {frame->tetPanel, wxTetPanel::tetrahedralizeId, "Tetrahedralized the surface"},
        {frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::enlargeTetId, "ten times as large"},
        {frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::shrinkTetId, "a tenth as large"},
        {frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::unitTetId, "unit tetrahedron"},
        {&mode, M::exportModesId, "Export Modes stopped after 1 images", out, 1},
        {&mode, M::exportSampledLevelsId, "Export Sampled cts stopped after 1 images", out, 1},
        {&mode, M::exportNeutralFaceId, "Export NS Face Para stopped after 1 images", out, 1},
        {&mode, M::saveFrontBackId, "front_", folder.path("front.png")},
        {&mode, M::animateSceneId, "Anim Rot Scene: done"},
        {&mode, M::animateSphereId, "Anim Rot Sphere: 2 images written", out},
        {&mode, M::cubeAnimationId, "CubeAnim: done"},
        {&mode, M::turnSphereOverId, "turned over"},
        {&mode, M::syncSphereId, "sphere view is turned as the main view"},
        {&mode, M::syncSceneId, "main view is turned as the sphere view"},
        {&mode, M::resetCubeId, "view box is reset"},
        {&mode, M::pickMidPointId, "Picked the direction"},
        {&mode, M::smoothCurvatureId, "Nothing smoothed"},
        {&mode, M::stereographicId, "No projection to show"},
    };
    std::set<std::pair<wxWindow*, int>> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.said);
        covered.insert({c.pane, c.id});
        if (!c.answer.empty())
            fileAnswers.push_back(FileChoice{c.answer, 0});
        stopSeriesAfter = c.stopAfter;
        wxWindow* button = c.pane->FindWindow(c.id);
        ASSERT_NE(button, nullptr);
        expectSaid([&] { click(button); }, c.said);
        EXPECT_TRUE(fileAnswers.empty());
        // No series overwrites the files of the last without asking: each writes anew.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
    }
    scene->field->waitForStreamTrace();
    const auto expectCovered = [&](wxWindow* pane, const auto& table) {
        for (const auto& row : table)
            EXPECT_EQ(covered.count({pane, row.id}), 1u) << row.id;
    };
    expectCovered(frame->tensPanel, wxTensorPanel3D::buttonCommands());
    expectCovered(frame->cannonLinTensPanel, wxCannonicalLinTensFldPanel::buttonCommands());
    expectCovered(frame->degenerateCurvePanel, wxDegenerateCurveVisPanel::buttonCommands());
    expectCovered(frame->tetPanel, wxTetPanel::buttonCommands());
    expectCovered(frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::buttonCommands());
    expectCovered(&mode, wxModeVisPanel::buttonCommands());
}

// After "Please pick one point degnenerate point first" a pick in the main view says what it picked.
TEST_F(CommandStatus, APickedDegeneratePointIsNamed)
{
    TensorField3D& field = *scene->field;
    click(frame->degenerateCurvePanel->FindWindow(wxDegenerateCurveVisPanel::detectTopologyId));
    const auto& curves = field.degenerateCurves().degenCurveTracer->curves;
    auto traced = std::find_if(curves.begin(), curves.end(), [](const DegenerateCurve* c) { return c->head; });
    ASSERT_NE(traced, curves.end());
    const QuonMath::Vector3 p = (*traced)->head->position;
    ASSERT_TRUE(scene->makeCurrent());
    scene->setModelView(true);
    int sx = 0, sy = 0;
    scene->projectToScreen(sx, sy, p.x, p.y, p.z);
    // The alternative scheme's press picks.
    programUiMode = 1;
    frame->SetStatusText(wxLinearTensFldParamterAndGlyphsPanel::pickFirstMessage, 0);
    mouse(frame->canvas, wxEVT_LEFT_DOWN, sx, sy);
    mouse(frame->canvas, wxEVT_LEFT_UP, sx, sy);
    pump();
    ASSERT_NE(field.pickedDegeneratePoint, nullptr);
    const QuonMath::Vector3& q = field.pickedDegeneratePoint->position;
    EXPECT_EQ(status(),
              std::string(wxString::Format("Picked the degenerate point at (%.4f, %.4f, %.4f)", q.x, q.y, q.z)));
}
