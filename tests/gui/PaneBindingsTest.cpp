// The binding tables of the option panes, every row through the real widget: a click on the check
// box (a new value in the spin) reaches the member it stands for, and the pane's refresh shows a
// member changed behind its back, or leaves the control as it is where the pane keeps what the
// user gave it. A second table names the members directly, so a row bound to the wrong member is
// caught too.

#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/DegeneratePoint.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PaneBindings.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxScenePanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>

#include <functional>
#include <optional>

namespace {

// As the arrows do: the control takes the value, then its own event goes to its handler.
void spinTo(wxSpinCtrl* control, int value)
{
    control->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, control->GetId());
    event.SetEventObject(control);
    event.SetPosition(value);
    control->GetEventHandler()->ProcessEvent(event);
}

// The end of the control's range farthest from its value.
template <class Control>
auto otherEnd(const Control* control)
{
    const auto value = control->GetValue();
    return value - control->GetMin() < control->GetMax() - value ? control->GetMax() : control->GetMin();
}

// The check boxes among the window's descendants.
size_t checkBoxCount(const wxWindow& window)
{
    size_t count = 0;
    for (const wxWindow* child : window.GetChildren())
        count += (dynamic_cast<const wxCheckBox*>(child) ? 1 : 0) + checkBoxCount(*child);
    return count;
}

} // namespace

class PaneBindings : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(startProgram());
        // The Veronese view's painter exists once its GL state is set up.
        ASSERT_TRUE(frame->veroneseCanvas->scene->makeCurrent());
        ASSERT_NE(frame->veronesePainter(), nullptr);
        // The bindings are the subject, not the pictures: a hidden main view takes no repaint.
        frame->canvas->Hide();
    }

    Scene& scene() { return *frame->canvas->scene; }
    PaneModel model() { return {scene(), frame->veronesePainter()}; }

    // Every check box of the pane has a row, and every row a check box; each row with a member is
    // clicked to the opposite of its member, then the member is set behind the pane's back and the
    // pane refreshed.
    template <class Pane>
    void checkEveryBox(Pane& pane)
    {
        checkEveryBox(pane, [&pane](int id) { return pane.checkBoxes.at(id); });
    }

    // The same for a pane whose boxes are found by id (no other window of the pane has theirs).
    template <class Pane>
    void checkEveryBoxById(Pane& pane)
    {
        checkEveryBox(pane, [&pane](int id) { return dynamic_cast<wxCheckBox*>(pane.FindWindow(id)); });
    }

    template <class Pane, class BoxOf>
    void checkEveryBox(Pane& pane, BoxOf boxOf)
    {
        const auto& table = Pane::checkBindings();
        EXPECT_EQ(table.size(), checkBoxCount(pane));
        for (const CheckBinding<Pane>& binding : table) {
            SCOPED_TRACE(binding.id);
            wxCheckBox* box = boxOf(binding.id);
            ASSERT_NE(box, nullptr);
            // A row without one is all in its action, which the pane's own tests check.
            if (!binding.member.bound())
                continue;
            const std::optional<bool> before = binding.member.read(model());
            ASSERT_TRUE(before.has_value());
            const bool v = !*before;
            click(box, v);
            EXPECT_EQ(binding.member.read(model()), v);
            EXPECT_EQ(box->GetValue(), v);

            binding.member.write(model(), !v);
            pane.refresh();
            EXPECT_EQ(box->GetValue(), binding.refreshed ? !v : v);
            binding.member.write(model(), v);
            pane.refresh();
            EXPECT_EQ(box->GetValue(), v);
            // Back as it was, so the displays switched on do not slow every later repaint.
            binding.member.write(model(), *before);
            pane.refresh();
        }
    }

    // Each spin row with a member, through its control: the new value reaches the member; the
    // refresh shows a member set behind the pane's back where the row says so.
    template <class Pane, class T, class Control>
    void checkEverySpin(Pane& pane, const std::vector<SpinBinding<Pane, T>>& table,
                        const std::function<void(Control*, T)>& enter)
    {
        for (const SpinBinding<Pane, T>& binding : table) {
            if (!binding.member.bound())
                continue;
            SCOPED_TRACE(binding.id);
            auto* control = dynamic_cast<Control*>(pane.FindWindow(binding.id));
            ASSERT_NE(control, nullptr);
            const T entered = otherEnd(control);
            enter(control, entered);
            EXPECT_EQ(binding.member.read(model()), entered);

            const T behind = otherEnd(control);
            binding.member.write(model(), behind);
            pane.refresh();
            EXPECT_EQ(control->GetValue(), binding.refreshed ? behind : entered);
        }
    }
};

TEST_F(PaneBindings, EveryCheckBoxReachesItsMemberAndTheRefreshShowsIt)
{
    checkEveryBox(*frame->visPanel);
    checkEveryBox(*frame->degenerateCurvePanel);
    checkEveryBox(*frame->neutralVisPanel);
    checkEveryBox(*frame->modeVisPanel);
    checkEveryBoxById(*frame->tensPanel);
    checkEveryBoxById(*frame->tetPanel);
    checkEveryBoxById(*frame->scenePanel);
    // The picked-plane switches are taken only while a degenerate point is picked.
    TensorField3D& field = *scene().field;
    DegeneratePoint point;
    point.uniqueEigenvector = QuonMath::Vector3(0.0, 0.0, 1.0);
    point.type = 1;
    field.setPickedDegeneratePoint(field.linCoeffs, &point, nullptr);
    checkEveryBoxById(*frame->fieldDesignPanel);
    field.setPickedDegeneratePoint(field.linCoeffs, nullptr, nullptr);
}

TEST_F(PaneBindings, EverySpinReachesItsMemberAndTheRefreshShowsIt)
{
    const std::function<void(wxSpinCtrlDouble*, double)> enterDouble = spin;
    const std::function<void(wxSpinCtrl*, int)> enterInt = spinTo;
    checkEverySpin(*frame->modeVisPanel, wxModeVisPanel::spinDoubleBindings(), enterDouble);
    checkEverySpin(*frame->modeVisPanel, wxModeVisPanel::spinBindings(), enterInt);
    checkEverySpin(*frame->neutralVisPanel, wxNeutralVisPanel::spinBindings(), enterInt);
}

// The members the panes' controls stand for, by name: one or more of every kind of owner.
TEST_F(PaneBindings, ControlsWriteTheMembersTheyStandFor)
{
    TensorField3D& field = *scene().field;
    OGLShaderPainter& painter = *scene().painter;
    OGLShaderPainter& veronesePainter = *frame->veronesePainter();
    const struct {
        const char* pane;
        wxCheckBox* box;
        std::function<bool()> member;
    } cases[] = {
        {"vis", frame->visPanel->checkBox(4014), [&] { return scene().tetMesh->showTransparentTets; }},
        {"vis", frame->visPanel->checkBox(1235), [&] { return scene().showAxes; }},
        {"vis", frame->visPanel->checkBox(2331), [&] { return field.showHyperstreamlines; }},
        {"vis", frame->visPanel->checkBox(2358), [&] { return painter.showOrigin; }},
        {"vis", frame->visPanel->checkBox(4004), [&] { return veronesePainter.showVeroneseWireframe; }},
        {"vis", frame->visPanel->checkBox(1135), [&] { return painter.ssaoDisplayType == 2; }},
        {"curves", frame->degenerateCurvePanel->checkBoxes.at(12372), [&] { return field.showNewDegenerateCurvesPL; }},
        {"neutral", frame->neutralVisPanel->checkBoxes.at(1105), [&] { return field.showMatchingTetsNeutralSurface; }},
        {"neutral", frame->neutralVisPanel->checkBoxes.at(2413),
         [&] { return scene().tetMesh->showInfinityIntersection; }},
        {"neutral", frame->neutralVisPanel->checkBoxes.at(2417), [&] { return painter.showIntersectionTetWire; }},
        {"mode", frame->modeVisPanel->checkBoxes.at(4099), [&] { return scene().showPickedPointsOnIbfvPlane; }},
        {"mode", frame->modeVisPanel->checkBoxes.at(4036), [&] { return field.nonrepeat; }},
        {"mode", frame->modeVisPanel->checkBoxes.at(4096), [&] { return painter.showIntersectionTetTransGrey; }},
        {"mode", frame->modeVisPanel->checkBoxes.at(2412), [&] { return scene().tetMesh->showIntersectionTet; }},
        {"field", frame->tensPanel->checkBox(wxTensorPanel3D::rigidId), [&] { return field.transformCurvesRigidly; }},
        {"tets", frame->tetPanel->carvingBox, [&] { return scene().tetMesh->maskEnabled; }},
        {"scene", frame->scenePanel->lightBoxes[0], [&] { return scene().light0.enabled; }},
        {"scene", frame->scenePanel->lightBoxes[1], [&] { return scene().light1.enabled; }},
        {"linear", frame->fieldDesignPanel->showIntersectionTetBox, [&] { return painter.showIntersectionTetTrans; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pane) + " " + std::to_string(c.box->GetId()));
        // There and back.
        for (int round = 0; round < 2; ++round) {
            const bool v = !c.member();
            click(c.box, v);
            EXPECT_EQ(c.member(), v);
        }
    }
    spin(frame->modeVisPanel->transAlphaSpin, 0.9);
    EXPECT_DOUBLE_EQ(scene().transparencyAlpha, 0.9);
    spinTo(frame->neutralVisPanel->faceSpin, 3);
    EXPECT_EQ(field.selectedTetFace, 3);
}
