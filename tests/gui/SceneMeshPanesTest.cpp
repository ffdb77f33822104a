#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxScenePanel.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cmath>

namespace {

// The Window menu's command showing the pane of this index.
constexpr int scenePaneCommand = 2008;

} // namespace

class SceneMeshPanes : public ProgramTest {
protected:
    Scene& scene() { return *frame->canvas->scene; }
    TetMesh& mesh() { return *scene().tetMesh; }

    CanvasImage nextFrame()
    {
        const int shown = frame->canvas->framesShown();
        scene().redraw();
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; }));
        return canvasImage();
    }

    QuonMath::Vector3 eyeNormal()
    {
        EXPECT_TRUE(scene().makeCurrent());
        return scene().cutNormalInEye();
    }
};

TEST_F(SceneMeshPanes, SceneOptionsEditBackgroundShininessAndLights)
{
    ASSERT_TRUE(startProgram());
    command(scenePaneCommand);
    ASSERT_TRUE(frame->auiManager->GetPane("scenePanel").IsShown());
    wxScenePanel& panel = *frame->scenePanel;

    // Every byte survives the trip through the model's floats, as the picker stores it.
    wxColourPickerCtrl* diffuse = panel.lightPickers[1][0];
    pickColour(diffuse, wxColour(255, 128, 0));
    EXPECT_EQ(scene().light1.diffuse[0], 1.0f);
    EXPECT_EQ(scene().light1.diffuse[1], 128 / 255.0f);
    const float stored[4] = {scene().light1.diffuse[0], scene().light1.diffuse[1], scene().light1.diffuse[2], 1.0f};
    for (int v = 0; v <= 255; ++v) {
        scene().light1.diffuse[0] = v / 255.0f;
        scene().light1.diffuse[1] = (255 - v) / 255.0f;
        panel.refresh();
        EXPECT_EQ(diffuse->GetColour(), wxColour(v, 255 - v, 0)) << v;
    }
    std::copy(stored, stored + 4, scene().light1.diffuse);
    panel.refresh();
    EXPECT_EQ(diffuse->GetColour(), wxColour(255, 128, 0));

    slide(panel.shininessSlider, 100);
    ASSERT_TRUE(scene().makeCurrent());
    float shininess = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 100.0f);

    // Off zeroes the GL colours and keeps the record; on brings them back.
    click(panel.lightBoxes[1], false);
    ASSERT_TRUE(scene().makeCurrent());
    float gl[4];
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, gl);
    EXPECT_EQ(gl[0], 0.0f);
    EXPECT_EQ(scene().light1.diffuse[0], 1.0f);
    click(panel.lightBoxes[1], true);
    ASSERT_TRUE(scene().makeCurrent());
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, gl);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(gl[k], scene().light1.diffuse[k]) << k;

    enterText(panel.positionFields[0][1], "abc");
    EXPECT_EQ(scene().light0.position[1], 0.0f);
    EXPECT_EQ(panel.positionFields[0][1]->GetValue(), "0.0000");
    enterText(panel.positionFields[1][2], "2.25");
    EXPECT_EQ(scene().light1.position[2], 2.25f);
    panel.refresh();
    EXPECT_EQ(panel.positionFields[1][2]->GetValue(), "2.25000000");

    // With nothing shown, the new background fills the view.
    scene().field->showNewDegenerateCurves = false;
    pickColour(panel.backgroundPicker, wxColour(40, 90, 200));
    const CanvasImage empty = nextFrame();
    EXPECT_EQ(empty.countOtherThan(0x285ac8u), 0);
    panel.refresh();
    EXPECT_EQ(panel.backgroundPicker->GetColour(), wxColour(40, 90, 200));
}

TEST_F(SceneMeshPanes, TetMeshOptionsMoveAndTurnTheCutPlane)
{
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    ASSERT_TRUE(frame->auiManager->GetPane("tetPanel").IsShown());
    wxTetPanel& panel = *frame->tetPanel;

    const struct {
        int position;
        double offset;
    } steps[] = {{0, -2.0}, {1000000, 2.0}, {500000, 0.0}};
    for (const auto& step : steps) {
        slide(panel.cutSlider, step.position);
        EXPECT_DOUBLE_EQ(mesh().cutOffset, step.offset) << step.position;
        EXPECT_DOUBLE_EQ(mesh().cutSliderOffset, step.offset) << step.position;
    }
    scene().setCutPlaneOffset(0.5);
    panel.refresh();
    EXPECT_EQ(panel.cutSlider->GetValue(), 625000);

    // "Show Tets" with the plane through the centre: the near half (z > 0) is hidden.
    slide(panel.cutSlider, 1000000);
    click(frame->visPanel->checkBox(1098), true);
    const CanvasImage whole = nextFrame();
    slide(panel.cutSlider, 500000);
    const CanvasImage cut = nextFrame();
    int hidden = 0;
    for (const TetVert* v : mesh().vertices) {
        EXPECT_EQ(v->visible != 0, v->position.z <= 0.0);
        hidden += v->visible == 0;
    }
    EXPECT_GT(hidden, static_cast<int>(mesh().vertices.size()) / 4);
    EXPECT_GT(whole.differingPixels(cut), 1000);

    click(panel.cleanCutBox, true);
    EXPECT_TRUE(mesh().cleanCut);
    EXPECT_FALSE(mesh().cutPolygons.empty());
    const CanvasImage sections = nextFrame();
    sections.save("cut-plane.png");
    long green = 0;
    for (uint32_t p : sections.pixels) {
        const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
        green += g > 60 && r < g / 2 && b < g / 2;
    }
    EXPECT_GT(green, 10000);

    // Turned to the view: the offset stays, the normal is the view's −z in world space.
    click(panel.fixCutPlaneBox, false);
    scene().setCutPlaneOffset(0.5);
    scene().rotateY(90.0f);
    EXPECT_NEAR(mesh().cutNormal.z, -1.0, 1e-9);
    click(panel.viewPlaneButton);
    EXPECT_DOUBLE_EQ(mesh().cutOffset, 0.5);
    EXPECT_NEAR(std::abs(mesh().cutNormal.x), 1.0, 1e-6);
    QuonMath::Vector3 eye = eyeNormal();
    EXPECT_NEAR(eye.z, -1.0, 1e-6);

    // Fixed to the view, the plane turns with the camera.
    click(panel.fixCutPlaneBox, true);
    const QuonMath::Vector3 before = mesh().cutNormal;
    scene().rotateY(45.0f);
    eye = eyeNormal();
    EXPECT_NEAR(eye.z, -1.0, 1e-6);
    EXPECT_GT((mesh().cutNormal - before).length(), 0.5);
    EXPECT_DOUBLE_EQ(mesh().cutOffset, 0.5);
}

TEST_F(SceneMeshPanes, TetrahedralizeReadsItsParameterAndBuildsANewMesh)
{
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    wxTetPanel& panel = *frame->tetPanel;
    for (const char* text : {"", "abc"}) {
        const TetMesh* old = &mesh();
        // A value of the old field that the new one must not carry.
        scene().field->vertexTensors[mesh().vertices[0]].m00 = 123.0;
        panel.qualityField->ChangeValue(text);
        click(panel.tetrahedralizeButton);
        EXPECT_EQ(panel.qualityField->GetValue(), "0.0001") << text;
        EXPECT_NE(&mesh(), old) << text;
        EXPECT_EQ(scene().field->mesh, &mesh()) << text;
        EXPECT_NE(scene().field->vertexTensors[mesh().vertices[0]].m00, 123.0) << text;
        EXPECT_GT(mesh().tets.size(), 100) << text;
    }
    panel.qualityField->ChangeValue("0.5");
    click(panel.tetrahedralizeButton);
    EXPECT_EQ(panel.qualityField->GetValue(), "0.5");

    // Without a boundary surface there is nothing to tetrahedralize: the mesh stays, and the status
    // bar says why.
    TriMesh* surface = mesh().boundarySurface;
    mesh().boundarySurface = nullptr;
    const TetMesh* kept = &mesh();
    click(panel.tetrahedralizeButton);
    mesh().boundarySurface = surface;
    EXPECT_EQ(&mesh(), kept);
    pump();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Error: couldn't tetrahedralize: there is no surface");
}

TEST_F(SceneMeshPanes, TheFieldOfATetrahedralizedMeshReadsThePanesSphereLevelAndDirections)
{
    ASSERT_TRUE(startProgram());
    command(tetPaneCommand);
    frame->neutralVisPanel->sphereText->ChangeValue("3");
    frame->modeVisPanel->sameFrameFirstText->ChangeValue("2");
    frame->modeVisPanel->sameFrameLastText->ChangeValue("5");
    // The old field is freed before the new one is made, so the new one may reuse its
    // address: tell them apart by the mesh they are built on.
    const TetMesh* oldMesh = &mesh();
    click(frame->tetPanel->tetrahedralizeButton);
    TensorField3D& field = *scene().field;
    ASSERT_NE(&mesh(), oldMesh);
    ASSERT_EQ(field.mesh, &mesh());
    EXPECT_EQ(field.panelText.neutralSphereLevel(), 3);
    EXPECT_EQ(field.panelText.sameFrameFirst(), 2.0);
    EXPECT_EQ(field.panelText.sameFrameSecond(), 5.0);
    // The surfaces it builds take the pane's level, 9·2^(3−2) samples.
    field.releaseModeSurfaceTracers();
    field.buildModeSurface(modeSurfaceInput(field, field, field, field.panelText), false);
    ASSERT_NE(field.mode_surface_tracer, nullptr);
    EXPECT_EQ(field.mode_surface_tracer->grid_samples_u, 18);
}
