// The binding tables of the option panes, every row through the real widget: a click on the check
// box (a new value in the spin, a slider's new position, another entry of a choice) reaches the
// member it stands for, and the pane's refresh shows a member changed behind its back, or leaves
// the control as it is where the pane keeps what the user gave it. A second table names the members
// directly, so a row bound to the wrong member is caught too.

#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxScenePanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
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

// A step of the spin from its value, the way there is room.
double stepAway(const wxSpinCtrlDouble* control)
{
    const double v = control->GetValue(), step = control->GetIncrement();
    return v + step <= control->GetMax() ? v + step : v - step;
}

// The value a spin shows for v: the value itself, or the text of the row's format read back.
double shownValue(const SameValue&, double v)
{
    return v;
}

int shownValue(const SameValue&, int v)
{
    return v;
}

double shownValue(const ShownAs& scale, double v)
{
    double shown = 0.0;
    EXPECT_TRUE(wxString::Format(scale.format, v).ToCDouble(&shown));
    return shown;
}

// The control shows v: a double spin to its digits, which its text keeps.
void expectShows(const wxSpinCtrlDouble* control, double v)
{
    EXPECT_NEAR(control->GetValue(), v, 0.5 * std::pow(10.0, -static_cast<double>(control->GetDigits())));
}

void expectShows(const wxSpinCtrl* control, int v)
{
    EXPECT_EQ(control->GetValue(), v);
}

// The controls of a kind among the window's descendants.
template <class Control>
size_t controlCount(const wxWindow& window)
{
    size_t count = 0;
    for (const wxWindow* child : window.GetChildren())
        count += (dynamic_cast<const Control*>(child) ? 1 : 0) + controlCount<Control>(*child);
    return count;
}

// The control of a kind with the id among the window's descendants (not the window itself, which
// may share the id), or null.
template <class Control>
Control* descendant(wxWindow& window, int id)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child); control && child->GetId() == id)
            return control;
        if (Control* found = descendant<Control>(*child, id))
            return found;
    }
    return nullptr;
}

size_t checkBoxCount(const wxWindow& window)
{
    return controlCount<wxCheckBox>(window);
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

    // Each spin row with a member, through its control (controlOf finds it): the value pick chooses
    // reaches the member; the refresh shows a member set behind the pane's back where the row says
    // so, as its scale shows it. The member is put back after each row.
    template <class Pane, class T, class Scale, class Control, class ControlOf, class Pick>
    void checkEverySpin(Pane& pane, const std::vector<ControlBinding<Pane, T, Scale>>& table,
                        const std::function<void(Control*, T)>& enter, ControlOf controlOf, Pick pick)
    {
        for (const ControlBinding<Pane, T, Scale>& binding : table) {
            if (!binding.member.bound())
                continue;
            SCOPED_TRACE(binding.id);
            Control* control = controlOf(binding.id);
            ASSERT_NE(control, nullptr);
            const std::optional<T> before = binding.member.read(model());
            const T entered = pick(control);
            enter(control, entered);
            EXPECT_EQ(binding.member.read(model()), entered);

            const T behind = pick(control);
            binding.member.write(model(), behind);
            pane.refresh();
            expectShows(control, binding.refreshed ? shownValue(binding.scale, behind) : entered);
            if (before)
                binding.member.write(model(), *before);
        }
    }

    template <class Pane, class T, class Control>
    void checkEverySpin(Pane& pane, const std::vector<SpinBinding<Pane, T>>& table,
                        const std::function<void(Control*, T)>& enter)
    {
        checkEverySpin(
            pane, table, enter, [&pane](int id) { return dynamic_cast<Control*>(pane.FindWindow(id)); },
            [](const Control* control) { return otherEnd(control); });
    }

    // Each slider row with a member: a position a quarter from one end reaches the member as the
    // scale's value there; the refresh shows a member set behind the pane's back at its position
    // (one below where the value falls just under it) where the row says so.
    template <class Pane, class T, class Scale, class SliderOf>
    void checkEverySlider(Pane& pane, const std::vector<ControlBinding<Pane, T, Scale>>& table, SliderOf sliderOf)
    {
        for (const ControlBinding<Pane, T, Scale>& binding : table) {
            if (!binding.member.bound())
                continue;
            SCOPED_TRACE(binding.id);
            wxSlider* slider = sliderOf(binding.id);
            ASSERT_NE(slider, nullptr);
            const std::optional<T> before = binding.member.read(model());
            ASSERT_TRUE(before.has_value());
            const int low = slider->GetMin() + (slider->GetMax() - slider->GetMin()) / 4;
            const int high = slider->GetMax() - (slider->GetMax() - slider->GetMin()) / 4;
            const int entered = slider->GetValue() < (low + high) / 2 ? high : low;
            slide(slider, entered);
            EXPECT_EQ(binding.member.read(model()), static_cast<T>(binding.scale.fromControl(entered)));
            EXPECT_EQ(slider->GetValue(), entered);

            const int behind = entered == low ? high : low;
            binding.member.write(model(), static_cast<T>(binding.scale.fromControl(behind)));
            pane.refresh();
            EXPECT_NEAR(slider->GetValue(), binding.refreshed ? behind : entered, 1);
            binding.member.write(model(), *before);
            pane.refresh();
        }
    }

    // Each colour row: a colour unlike the one shown reaches the member as its bytes; the refresh
    // shows a colour set behind the pane's back.
    template <class Pane>
    void checkEveryColour(Pane& pane, const std::vector<ControlBinding<Pane, int, PackedColour>>& table)
    {
        EXPECT_EQ(table.size(), controlCount<wxColourPickerCtrl>(pane));
        const wxColour blue(40, 90, 200), orange(255, 128, 0);
        for (const ControlBinding<Pane, int, PackedColour>& binding : table) {
            SCOPED_TRACE(binding.id);
            auto* picker = dynamic_cast<wxColourPickerCtrl*>(pane.FindWindow(binding.id));
            ASSERT_NE(picker, nullptr);
            const std::optional<int> before = binding.member.read(model());
            ASSERT_TRUE(before.has_value());
            const wxColour entered = picker->GetColour() == blue ? orange : blue;
            pickColour(picker, entered);
            EXPECT_EQ(binding.member.read(model()), static_cast<int>(entered.GetRGB()));

            const wxColour behind = entered == blue ? orange : blue;
            binding.member.write(model(), static_cast<int>(behind.GetRGB()));
            pane.refresh();
            EXPECT_EQ(picker->GetColour(), behind);
            binding.member.write(model(), *before);
            pane.refresh();
        }
    }

    // Each number field: a number typed and entered reaches the member, a text that is none
    // counts as 0 and shows what was read; the refresh shows a member set behind the pane's back in
    // the row's format.
    template <class Pane>
    void checkEveryNumberField(Pane& pane, const std::vector<ControlBinding<Pane, float, TextNumber>>& table)
    {
        for (const ControlBinding<Pane, float, TextNumber>& binding : table) {
            SCOPED_TRACE(binding.id);
            auto* field = dynamic_cast<wxTextCtrl*>(pane.FindWindow(binding.id));
            ASSERT_NE(field, nullptr);
            const std::optional<float> before = binding.member.read(model());
            ASSERT_TRUE(before.has_value());
            enterText(field, "-1.75");
            EXPECT_EQ(binding.member.read(model()), -1.75f);
            enterText(field, "1.5x");
            EXPECT_EQ(binding.member.read(model()), 0.0f);
            EXPECT_EQ(field->GetValue(), "0.0000");

            binding.member.write(model(), 2.25f);
            pane.refresh();
            EXPECT_EQ(field->GetValue(), wxString::Format(binding.scale.format, 2.25));
            binding.member.write(model(), *before);
            pane.refresh();
        }
    }

    // The radios of one group: a click puts the row's member on and every other row's off; the
    // refresh shows a member put on behind the pane's back.
    template <class Pane>
    void checkEveryRadio(Pane& pane, const std::vector<CheckBinding<Pane>>& table)
    {
        EXPECT_EQ(table.size(), controlCount<wxRadioButton>(pane));
        for (size_t r = 0; r < table.size(); ++r) {
            SCOPED_TRACE(table[r].id);
            wxRadioButton* radio = descendant<wxRadioButton>(pane, table[r].id);
            ASSERT_NE(radio, nullptr);
            click(radio);
            for (size_t k = 0; k < table.size(); ++k)
                EXPECT_EQ(table[k].member.read(model()), k == r) << table[k].id;

            const CheckBinding<Pane>& other = table[(r + 1) % table.size()];
            other.member.write(model(), true);
            pane.refresh();
            EXPECT_TRUE(descendant<wxRadioButton>(pane, other.id)->GetValue());
            EXPECT_FALSE(radio->GetValue());
        }
    }

    // Every button of the pane has a command and every command a button: a button left out of the
    // table would do nothing, a row with a wrong id would never run.
    template <class Pane>
    void checkEveryButton(Pane& pane, const std::vector<PaneCommand<Pane>>& table)
    {
        SCOPED_TRACE(pane.GetName().ToStdString());
        EXPECT_EQ(table.size(), controlCount<wxButton>(pane));
        for (const PaneCommand<Pane>& command : table)
            EXPECT_NE(dynamic_cast<wxButton*>(pane.FindWindow(command.id)), nullptr) << command.id;
    }

    // Each choice row with a member: the next entry reaches the member as its index; the refresh
    // shows the entry of a member set behind the pane's back.
    template <class Pane>
    void checkEveryChoice(Pane& pane, const std::vector<ChoiceBinding<Pane>>& table)
    {
        for (const ChoiceBinding<Pane>& binding : table) {
            if (!binding.member.bound())
                continue;
            SCOPED_TRACE(binding.id);
            auto* box = dynamic_cast<wxComboBox*>(pane.FindWindow(binding.id));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(static_cast<int>(box->GetCount()), binding.scale.count);
            const std::optional<int> before = binding.member.read(model());
            ASSERT_TRUE(before.has_value());
            const int count = binding.scale.count;
            const int entered = (*before + 1) % count;
            choose(box, binding.scale.entries[entered]);
            EXPECT_EQ(binding.member.read(model()), entered);
            EXPECT_EQ(box->GetValue(), binding.scale.entries[entered]);

            const int behind = (entered + 1) % count;
            binding.member.write(model(), behind);
            pane.refresh();
            EXPECT_EQ(box->GetValue(), binding.scale.entries[binding.refreshed ? behind : entered]);
            binding.member.write(model(), *before);
            pane.refresh();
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
    // The linear field's spins a step from their values: the other end of a coefficient's range
    // would make every analysis of the rows after it one of an extreme field.
    wxLinearTensFldParamterAndGlyphsPanel& linear = *frame->fieldDesignPanel;
    checkEverySpin(
        linear, wxLinearTensFldParamterAndGlyphsPanel::spinBindings(), enterDouble,
        [&linear](int id) { return dynamic_cast<wxSpinCtrlDouble*>(linear.FindWindow(id)); }, stepAway);
    // The axis, angle and eigenvalue spins show the field's own parameters, derived anew from its
    // tensors once they no longer make them: one is named below, in ControlsWriteTheMembersTheyStandFor.
    wxLinearTensFldPanel& params = *frame->linTensPanel;
    std::vector<SpinBinding<wxLinearTensFldPanel, double>> coefficients;
    for (const auto& binding : wxLinearTensFldPanel::spinBindings())
        if (binding.id >= wxLinearTensFldPanel::coefficientSpinId &&
            binding.id < wxLinearTensFldPanel::coefficientSpinId + 20)
            coefficients.push_back(binding);
    EXPECT_EQ(coefficients.size(), 20u);
    checkEverySpin(
        params, coefficients, enterDouble,
        [&params](int id) { return params.coefficientSpins[id - wxLinearTensFldPanel::coefficientSpinId]; }, stepAway);
}

TEST_F(PaneBindings, EverySliderReachesItsMemberAndTheRefreshShowsIt)
{
    auto byId = [](wxWindow& pane) { return [&pane](int id) { return dynamic_cast<wxSlider*>(pane.FindWindow(id)); }; };
    checkEverySlider(*frame->tensPanel, wxTensorPanel3D::sliderBindings(), byId(*frame->tensPanel));
    checkEverySlider(*frame->tetPanel, wxTetPanel::sliderBindings(), byId(*frame->tetPanel));
    checkEverySlider(*frame->scenePanel, wxScenePanel::sliderBindings(), byId(*frame->scenePanel));
    wxCannonicalLinTensFldPanel& canonical = *frame->cannonLinTensPanel;
    checkEverySlider(canonical, wxCannonicalLinTensFldPanel::parameterBindings(), byId(canonical));
    checkEverySlider(canonical, wxCannonicalLinTensFldPanel::scaleBindings(), byId(canonical));
    checkEverySlider(*frame->modeVisPanel, wxModeVisPanel::sliderBindings(), byId(*frame->modeVisPanel));
    checkEverySlider(*frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::sliderBindings(),
                     byId(*frame->fieldDesignPanel));
    // A magnitude slider shares its id with a spin.
    wxLinearTensFldPanel& params = *frame->linTensPanel;
    checkEverySlider(params, wxLinearTensFldPanel::sliderBindings(), [&params](int id) {
        return id == wxLinearTensFldPanel::magnitudeSliderId ? params.magnitudeSlider : params.determinantSlider;
    });
}

TEST_F(PaneBindings, EveryChoiceReachesItsMemberAndTheRefreshShowsIt)
{
    checkEveryChoice(*frame->tensPanel, wxTensorPanel3D::choiceBindings());
    checkEveryChoice(*frame->visPanel, wxVisPanel::choiceBindings());
}

TEST_F(PaneBindings, EveryColourPickerAndNumberFieldReachesItsMemberAndTheRefreshShowsIt)
{
    checkEveryColour(*frame->scenePanel, wxScenePanel::colourBindings());
    checkEveryNumberField(*frame->scenePanel, wxScenePanel::positionBindings());
}

TEST_F(PaneBindings, EveryRadioPutsItsMemberOnAndTheOthersOff)
{
    checkEveryRadio(*frame->visPanel, wxVisPanel::radioBindings());
    checkEveryRadio(*frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::radioBindings());
}

TEST_F(PaneBindings, EveryButtonRunsACommandOfItsPanesTable)
{
    checkEveryButton(*frame->tensPanel, wxTensorPanel3D::buttonCommands());
    checkEveryButton(*frame->cannonLinTensPanel, wxCannonicalLinTensFldPanel::buttonCommands());
    checkEveryButton(*frame->degenerateCurvePanel, wxDegenerateCurveVisPanel::buttonCommands());
    checkEveryButton(*frame->tetPanel, wxTetPanel::buttonCommands());
    checkEveryButton(*frame->fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::buttonCommands());
    checkEveryButton(*frame->modeVisPanel, wxModeVisPanel::buttonCommands());
}

// Without a surface field the boundary has nothing to take its tensors from: the slider is refused
// with the reason in the status bar, and the field is left as it was.
TEST_F(PaneBindings, SurfaceConstraintLpFactorIsRefusedWithoutASurfaceField)
{
    wxTensorPanel3D& panel = *frame->tensPanel;
    wxSlider* slider = panel.slider(wxTensorPanel3D::surfaceLpFactorId);
    TensorField3D& field = *scene().field;
    const std::vector<QuonMath::Matrix33> tensors = field.vertexTensors.values;
    auto changedTensors = [&] {
        size_t changed = 0;
        for (size_t i = 0; i < tensors.size(); ++i)
            changed += (field.vertexTensors.values[i] - tensors[i]).frobeniusNorm() != 0.0 ? 1 : 0;
        return changed;
    };
    const double normal = field.boundaryNormalValue;
    std::unique_ptr<BoundSurfTensorField> surface = std::move(scene().surfaceField);
    slide(slider, 750000);
    scene().surfaceField = std::move(surface);
    EXPECT_EQ(latestStatusLine().text, wxTensorPanel3D::noSurfaceFieldMessage);
    EXPECT_EQ(field.boundaryNormalValue, normal);
    EXPECT_EQ(changedTensors(), 0u);
    pump();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), wxTensorPanel3D::noSurfaceFieldMessage);

    // With one the boundary takes the surface's directions and the new normal value.
    slide(slider, 750000);
    EXPECT_DOUBLE_EQ(field.boundaryNormalValue, 0.5);
    EXPECT_GT(changedTensors(), 0u);
}

// A Field Options button that cannot act in the view shown changes nothing and says why in the
// status bar: the volume-only operations in a surface view, and in a scene without a surface
// field the operations of the surface view and "Load Surf Field to Bound".
TEST_F(PaneBindings, FieldOptionsButtonsThatCannotActSayWhy)
{
    using P = wxTensorPanel3D;
    wxTensorPanel3D& panel = *frame->tensPanel;
    TensorField3D& field = *scene().field;
    click(panel.FindWindow(P::detectTopologyId));
    const size_t curves = field.degenerateCurves().degenCurveTracer->curves.size();
    ASSERT_GT(curves, 0u);
    const std::vector<QuonMath::Matrix33> tensors = field.vertexTensors.values;
    choose(frame->visPanel->viewModeBox, "Shaded");
    ASSERT_EQ(scene().designDimension, 2);

    const struct {
        int id;
        bool withSurfaceField;
        const char* status;
    } cases[] = {
        {P::fixConstrainedId, true,
         "\"At Vis. Contrained Verts\" changes nothing in a surface view: it acts on the volume field"},
        {P::fixAllId, true, "\"At All Vis. Verts\" changes nothing in a surface view: it acts on the volume field"},
        {P::clearUnconstrainedId, true,
         "\"Clear Unconstrained\" changes nothing in a surface view: it acts on the volume field"},
        {P::clearTopologyId, true,
         "\"Clear Detected Topology\" changes nothing in a surface view: it acts on the volume field"},
        {P::fillInId, false, "\"Fill in Remaining Field\" changes nothing: there is no surface field"},
        {P::smoothId, false, "\"Smooth\" changes nothing: there is no surface field"},
        {P::loadCurvatureId, false, "\"Load Curvature Tensor\" changes nothing: there is no surface field"},
        {P::clearAllId, false, "\"Clear All\" changes nothing: there is no surface field"},
        {P::detectTopologyId, false, "\"Detect Field Topology\" changes nothing: there is no surface field"},
        {P::loadSurfaceFieldId, false, "\"Load Surf Field to Bound\" changes nothing: there is no surface field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::unique_ptr<BoundSurfTensorField> surface;
        if (!c.withSurfaceField)
            surface = std::move(scene().surfaceField);
        setStatusLine("");
        click(panel.FindWindow(c.id));
        if (surface)
            scene().surfaceField = std::move(surface);
        pump();
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), c.status);
        EXPECT_EQ(field.degenerateCurves().degenCurveTracer->curves.size(), curves);
        size_t changed = 0;
        for (size_t i = 0; i < tensors.size(); ++i)
            changed += (field.vertexTensors.values[i] - tensors[i]).frobeniusNorm() != 0.0 ? 1 : 0;
        EXPECT_EQ(changed, 0u);
    }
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
    // Members found by index: the colour's components, the coefficients and the tetrahedron's
    // coordinates (spin 2400 + 4·j + i for coordinate j of vertex i).
    spin(frame->modeVisPanel->colorSpins[1], 0.3);
    EXPECT_DOUBLE_EQ(field.modeColors[0][1], 0.3);
    wxLinearTensFldParamterAndGlyphsPanel& linear = *frame->fieldDesignPanel;
    spin(linear.coefficientSpins[7], 0.25);
    EXPECT_DOUBLE_EQ(field.linCoeffs[7], 0.25);
    spin(
        dynamic_cast<wxSpinCtrlDouble*>(linear.FindWindow(wxLinearTensFldParamterAndGlyphsPanel::vertexSpinId + 4 + 2)),
        0.5);
    EXPECT_DOUBLE_EQ(field.tetCornerPoints(1, 2), 0.5);
    EXPECT_EQ(linear.vertexSpins[3 * 2 + 1]->GetValue(), 0.5);
    // A parameter read and written by functions: the angle of TY, the others as the field stood.
    wxLinearTensFldPanel& params = *frame->linTensPanel;
    params.refresh();
    const QuonMath::Vector3 axis = field.basisAxes[1];
    spin(params.parameterSpins[1][3], 0.125);
    EXPECT_DOUBLE_EQ(field.basisAngles[1], 0.125);
    EXPECT_EQ(field.basisAxes[1][0], axis[0]);
    // A slider whose position is the value.
    slide(frame->scenePanel->shininessSlider, 40);
    EXPECT_EQ(scene().shininess, 40.0f);
    spinTo(frame->neutralVisPanel->faceSpin, 3);
    EXPECT_EQ(field.selectedTetFace, 3);

    // Every light colour and coordinate of Scene Options, each with a value of its own, so that two
    // controls bound to one record are caught; the background goes to the painter.
    wxScenePanel& scenePane = *frame->scenePanel;
    SceneLight* lights[2] = {&scene().light0, &scene().light1};
    for (int l = 0; l < 2; ++l)
        for (int c = 0; c < 3; ++c)
            pickColour(scenePane.lightPickers[l][c], wxColour(10 + 3 * l + c, 51, 255));
    for (int l = 0; l < 2; ++l) {
        const float* colours[3] = {lights[l]->diffuse, lights[l]->ambient, lights[l]->specular};
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(testing::Message() << "light " << l << ", colour " << c);
            EXPECT_EQ(colours[c][0], (10 + 3 * l + c) / 255.0f);
            EXPECT_EQ(colours[c][1], 0.2f);
            EXPECT_EQ(colours[c][2], 1.0f);
            EXPECT_EQ(colours[c][3], 1.0f);
        }
    }
    for (int l = 0; l < 2; ++l)
        for (int a = 0; a < 3; ++a)
            enterText(scenePane.positionFields[l][a], wxString::Format("%d.5", 3 * l + a));
    for (int l = 0; l < 2; ++l)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(lights[l]->position[a], 3 * l + a + 0.5f) << "light " << l << ", axis " << a;
    pickColour(scenePane.backgroundPicker, wxColour(40, 90, 200));
    EXPECT_EQ(painter.backgroundColor, (std::array<float, 4>{40 / 255.0f, 90 / 255.0f, 200 / 255.0f, 1.0f}));
    // The canonical parameters found by index, and the scales by name.
    wxCannonicalLinTensFldPanel& canonical = *frame->cannonLinTensPanel;
    slide(canonical.parameterSliders[2], 250000);
    slide(canonical.parameterSliders[5], 750000);
    EXPECT_EQ(field.canonicalA, (std::array<double, 4>{0.0, 0.0, -1.5, 0.0}));
    EXPECT_EQ(field.canonicalD, (std::array<double, 4>{0.0, 1.5, 0.0, 0.0}));
    const double* scales[5] = {&field.tScale, &field.t0Scale, &field.txScale, &field.tyScale, &field.tzScale};
    for (int n = 0; n < 5; ++n) {
        slide(canonical.scaleSliders[n], 500000 + 25000 * (n + 1));
        EXPECT_DOUBLE_EQ(*scales[n], std::pow(1.2, n + 1)) << n;
    }
}
