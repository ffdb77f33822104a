#include "Fields/DegenerateCurvesState.h"
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/ElementFiles.h"
#include "Fields/FieldFiles.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxLinearTensFldPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int linTensPaneIndex = 11;
constexpr int cannonLinTensPaneIndex = 13;
// The Window menu's command showing the "Veronese Sphere" pane.
constexpr int veroneseViewCommand = 2002;

// Squared Frobenius norm of basis tensor k of the coefficients (M22 = −(M00 + M11)).
double squaredNorm(const QuonMath::LinearCoefficients& c, int k)
{
    const double m00 = c(0, k), m01 = c(1, k), m02 = c(2, k), m11 = c(3, k), m12 = c(4, k);
    const double m22 = -(m00 + m11);
    return m00 * m00 + m11 * m11 + m22 * m22 + 2 * (m01 * m01 + m02 * m02 + m12 * m12);
}

} // namespace

class LinearFieldParams : public ProgramTest {
protected:
    TensorField3D& field() { return *frame->canvas->scene->field; }
    wxLinearTensFldPanel& panel() { return *frame->linTensPanel; }
    wxCannonicalLinTensFldPanel& canonical() { return *frame->cannonLinTensPanel; }

    void openPane(int index, wxWindow* pane)
    {
        command(wxQuonGUI::showPaneFirstId + index);
        pump();
        ASSERT_TRUE(pane->IsShownOnScreen());
    }

    // Two curve elements across the ball.
    void addCurveElements()
    {
        const std::string obj = folder.write(
            "p.obj", "v -0.8 -0.3 0\nv 0 0.2 0.1\nv 0.8 -0.2 0\nv -0.5 0.6 0\nv 0.5 0.7 0\nl 1 2 3\nl 4 5\n");
        ASSERT_TRUE(importObjPolylines(obj.c_str(), field()));
        ASSERT_EQ(field().curveElements.size(), 2u);
    }
};

TEST_F(LinearFieldParams, WindowMenuShowsTheIsoSlidersAndTheFieldAtStart)
{
    ASSERT_TRUE(startProgram());
    openPane(linTensPaneIndex, &panel());
    wxLinearTensFldPanel& p = panel();
    EXPECT_EQ(p.magnitudeSlider->GetValue(), 20000);
    EXPECT_EQ(p.determinantSlider->GetValue(), 500000);
    // Both sliders stand in the "Iso Surfaces" box, magnitude first, above the basis tensors.
    for (wxSlider* slider : {p.magnitudeSlider, p.determinantSlider}) {
        auto* box = dynamic_cast<wxStaticBox*>(slider->GetParent());
        ASSERT_TRUE(box);
        EXPECT_EQ(box->GetLabel(), "Iso Surfaces");
    }
    EXPECT_EQ(p.magnitudeSlider->GetId(), 1210);
    EXPECT_EQ(p.determinantSlider->GetId(), 1211);
    EXPECT_LT(p.magnitudeSlider->GetScreenPosition().y, p.determinantSlider->GetScreenPosition().y);
    EXPECT_LT(p.determinantSlider->GetScreenPosition().y, p.coefficientSpins[3]->GetScreenPosition().y);
    for (int j = 0; j < 20; ++j) {
        EXPECT_EQ(p.coefficientSpins[j]->GetId(), 1161 + j);
        EXPECT_EQ(p.coefficientSpins[j]->GetTextValue(), wxString::Format("%.8f", field().linCoeffs[j])) << j;
    }
    // T0's row comes first, then TX, TY, TZ.
    EXPECT_LT(p.coefficientSpins[3]->GetScreenPosition().y, p.coefficientSpins[0]->GetScreenPosition().y);
    EXPECT_LT(p.coefficientSpins[0]->GetScreenPosition().y, p.coefficientSpins[1]->GetScreenPosition().y);
    EXPECT_LT(p.coefficientSpins[1]->GetScreenPosition().y, p.coefficientSpins[2]->GetScreenPosition().y);
}

TEST_F(LinearFieldParams, EigenvalueEditRebuildsTheBasisTensorAndClearsTheDesign)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldPanel& p = panel();
    addCurveElements();
    field().midPointState = 1;
    spin(p.parameterSpins[1][5], -0.5);
    EXPECT_TRUE(field().curveElements.empty());
    EXPECT_EQ(field().midPointState, -1);
    spin(p.parameterSpins[1][4], 2.0);
    EXPECT_EQ(p.thirdEigenvalueTexts[1]->GetLabel(), "-1.50000000");
    EXPECT_EQ(field().basisEigenvalueParams[1].z, -1.5);
    // TY is rebuilt at once with these eigenvalues, and its spins show it.
    EXPECT_NEAR(squaredNorm(field().linCoeffs, 1), 4.0 + 0.25 + 2.25, 1e-9);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(p.coefficientSpins[QuonMath::LinearCoefficients::index(i, 1)]->GetValue(), field().linCoeffs(i, 1),
                    1e-8);

    // A coefficient edit keeps all eight typed decimals and re-derives the parameters.
    addCurveElements();
    spin(p.coefficientSpins[0], 1.23456789);
    EXPECT_DOUBLE_EQ(field().linCoeffs[0], 1.23456789);
    EXPECT_TRUE(field().curveElements.empty());
    EXPECT_EQ(p.elementTexts[0][3]->GetLabel(), wxString::Format("%.8f", -(1.23456789 + field().linCoeffs[12])));
    const QuonMath::Vector3 e = field().basisEigenvalueParams[0];
    EXPECT_NEAR(e.x * e.x + e.y * e.y + e.z * e.z, squaredNorm(field().linCoeffs, 0), 1e-9);
    EXPECT_EQ(p.parameterSpins[0][4]->GetTextValue(), wxString::Format("%.8f", e.x));
}

TEST_F(LinearFieldParams, Id1210ReachesTheSliderOrTheSpinByEventKind)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldPanel& p = panel();
    const QuonMath::Vector3 t0 = field().basisEigenvalueParams[3];
    slide(p.magnitudeSlider, 1000000);
    EXPECT_EQ(field().normIsoLevel, 5.0);
    EXPECT_EQ(field().basisEigenvalueParams[3].y, t0.y);

    spin(p.parameterSpins[3][5], 0.7);
    EXPECT_EQ(field().basisEigenvalueParams[3].y, 0.7);
    EXPECT_EQ(field().normIsoLevel, 5.0);

    // The determinant slider's ends; a slider leaves the panel's spins alone.
    const wxString shown = p.coefficientSpins[0]->GetTextValue();
    field().linCoeffs[0] += 1.0;
    slide(p.determinantSlider, 0);
    EXPECT_EQ(field().invariantIsoLevel, -1.0);
    slide(p.determinantSlider, 1000000);
    EXPECT_EQ(field().invariantIsoLevel, 1.0);
    slide(p.magnitudeSlider, 0);
    EXPECT_EQ(field().normIsoLevel, 0.0);
    EXPECT_EQ(p.coefficientSpins[0]->GetTextValue(), shown);
}

TEST_F(LinearFieldParams, AParameterEditChangesOnlyWhatItEditsAtStartAndAfterAFileLoad)
{
    ASSERT_TRUE(startProgram());
    openPane(linTensPaneIndex, &panel());
    wxLinearTensFldPanel& p = panel();
    // Basis tensors the edit must leave exactly as they were, and the edited one, which takes the
    // angle as the spin shows it (eight decimals of a turn).
    const auto expectBases = [this](const QuonMath::LinearCoefficients& expected, std::initializer_list<int> bases,
                                    double tolerance) {
        for (int k : bases)
            for (int i = 0; i < 5; ++i)
                EXPECT_NEAR(field().linCoeffs(i, k), expected(i, k), tolerance) << "basis " << k << ", entry " << i;
    };
    // The pane shows the start-up field's T0, diag(0.5, −0.25, −0.25), by its eigenvalues.
    const QuonMath::LinearCoefficients startUp = field().linCoeffs;
    ASSERT_EQ((startUp.T0() - QuonMath::Matrix33::diagonal(0.5, -0.25, -0.25)).frobeniusNorm(), 0.0);
    EXPECT_NEAR(p.parameterSpins[3][4]->GetValue(), 0.5, 1e-12);
    EXPECT_NEAR(p.parameterSpins[3][5]->GetValue(), -0.25, 1e-12);
    // TX's angle set to the value it shows changes nothing.
    spin(p.parameterSpins[0][3], p.parameterSpins[0][3]->GetValue());
    expectBases(startUp, {1, 2, 3}, 1e-12);
    expectBases(startUp, {0}, 1e-6);

    // After a file load an angle edit turns that basis tensor only; the others keep the file's.
    for (double& c : field().linCoeffs)
        c *= 2.0;
    const std::string path = folder.path("doubled.linTens3d");
    ASSERT_TRUE(writeLinearFieldFile(path.c_str(), field()));
    field().linCoeffs = startUp;
    commandWithFile(2377, path);
    const QuonMath::LinearCoefficients loaded = field().linCoeffs;
    ASSERT_NEAR(loaded[0], 2.0 * startUp[0], 1e-5);
    EXPECT_NEAR(p.parameterSpins[3][4]->GetValue(), 1.0, 1e-12);
    spin(p.parameterSpins[0][3], p.parameterSpins[0][3]->GetValue() + 0.25);
    expectBases(loaded, {1, 2, 3}, 1e-12);
    EXPECT_NEAR(squaredNorm(field().linCoeffs, 0), squaredNorm(loaded, 0), 1e-9);
    EXPECT_GT((field().linCoeffs.TX() - loaded.TX()).frobeniusNorm(), 1e-3);
}

// A canonical parameter's or scale's step returns before any view repaints (a frame of the new
// field takes seconds under a software renderer, and a drag sends many steps); the next idle
// rounds draw the main view and the Veronese view once each.
TEST_F(LinearFieldParams, CanonicalSliderStepsReturnBeforeTheViewsRepaint)
{
    ASSERT_TRUE(startProgram());
    openPane(cannonLinTensPaneIndex, &canonical());
    command(veroneseViewCommand);
    ViewGLCanvas* views[] = {frame->canvas, frame->veroneseCanvas};
    ASSERT_TRUE(pumpUntil([&] { return views[1]->framesShown() > 0 && frame->canvas->fullDetailShown(); }));
    wxCannonicalLinTensFldPanel& p = canonical();
    const struct {
        const char* what;
        wxSlider* slider;
        const double& value;
    } steps[] = {{"parameter A0", p.parameterSliders[0], field().canonicalA[0]},
                 {"scale of TX", p.scaleSliders[2], field().txScale}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (int i = 0; i < 10; ++i)
            pump();
        const int shown[] = {views[0]->framesShown(), views[1]->framesShown()};
        const double before = step.value;
        slide(step.slider, 700000);
        slide(step.slider, 650000);
        EXPECT_NE(step.value, before);
        for (int v = 0; v < 2; ++v)
            EXPECT_EQ(views[v]->framesShown(), shown[v]) << "view " << v;
        for (int v = 0; v < 2; ++v)
            EXPECT_TRUE(pumpUntil([&] { return views[v]->framesShown() > shown[v]; })) << "view " << v;
    }
}

TEST_F(LinearFieldParams, ScaleSlidersZeroFieldAndRefresh)
{
    ASSERT_TRUE(startProgram());
    openPane(cannonLinTensPaneIndex, &canonical());
    wxCannonicalLinTensFldPanel& p = canonical();
    const QuonMath::LinearCoefficients defaults = field().linCoeffs;
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(p.scaleSliders[n]->GetValue(), 500000);
        EXPECT_EQ(p.scaleTexts[n]->GetLabel(), "1.0");
    }
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(p.parameterSliders[n]->GetValue(), 500000);
        EXPECT_EQ(p.readOutSpins[n]->GetValue(), 0.0);
    }

    slide(p.scaleSliders[0], 750000);
    EXPECT_DOUBLE_EQ(field().tScale, std::pow(1.2, 10));
    EXPECT_EQ(p.scaleTexts[0]->GetLabel(), "6.19");
    EXPECT_EQ(frame->linearFieldDisplay->elementTexts[0][0]->GetLabel(),
              wxString::Format("%.8f", defaults[0] * field().tScale));
    slide(p.scaleSliders[0], 0);
    EXPECT_DOUBLE_EQ(field().tScale, std::pow(1.2, -20));
    EXPECT_EQ(p.scaleTexts[0]->GetLabel(), "0.03");
    slide(p.scaleSliders[2], 1000000);
    EXPECT_DOUBLE_EQ(field().txScale, std::pow(1.2, 20));
    EXPECT_EQ(p.parameterSliders[0]->GetValue(), 500000);
    p.refresh();
    EXPECT_EQ(p.scaleSliders[0]->GetValue(), 0);
    EXPECT_EQ(p.scaleSliders[2]->GetValue(), 1000000);

    click(wxWindow::FindWindowById(wxCannonicalLinTensFldPanel::detectTopologyId, &p));
    EXPECT_GT(field().degenerateCurves().degenCurveTracer->curves.size(), 0u);
    // A point found before, and picked.
    auto* point = new DegeneratePoint();
    field().degenerateCurves().degenCurveTracer->points.add(point);
    field().setPickedDegeneratePoint(field().linCoeffs, point, nullptr);
    spin(frame->linTensPanel->coefficientSpins[0], 0.75);
    field().canonicalA[1] = 2.0;
    click(wxWindow::FindWindowById(wxCannonicalLinTensFldPanel::zeroFieldId, &p));
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(p.scaleSliders[n]->GetValue(), 500000);
        EXPECT_EQ(p.scaleTexts[n]->GetLabel(), "1.0");
    }
    EXPECT_EQ(field().tScale, 1.0);
    EXPECT_EQ(field().txScale, 1.0);
    EXPECT_EQ(field().canonicalA[1], 0.0);
    EXPECT_EQ(field().linCoeffs, defaults);
    EXPECT_TRUE(field().degenerateCurves().degenCurveTracer->points.empty());
    EXPECT_EQ(field().pickedDegeneratePoint, nullptr);
    EXPECT_EQ(frame->linTensPanel->coefficientSpins[0]->GetValue(), defaults[0]);
}

// An A or D slider stores and shows its value, then starts again from the default linear field:
// the typed coefficient goes, the other panes show the defaults and the view is repainted.
TEST_F(LinearFieldParams, ParameterSlidersStoreAAndDAndRestoreTheDefaultField)
{
    ASSERT_TRUE(startProgram());
    wxCannonicalLinTensFldPanel& p = canonical();
    const QuonMath::LinearCoefficients defaults = field().linCoeffs;

    const struct {
        int slider, position;
        double value;
        const char* text;
    } cases[] = {{0, 0, -3.0, "-3.00"}, {7, 1000000, 3.0, "3.00"}, {5, 250000, -1.5, "-1.50"}};
    for (const auto& c : cases) {
        spin(frame->linTensPanel->coefficientSpins[0], 0.75);
        ASSERT_FALSE(field().linCoeffs == defaults);
        const int shown = frame->canvas->framesShown();
        slide(p.parameterSliders[c.slider], c.position);
        const double stored = c.slider < 4 ? field().canonicalA[c.slider] : field().canonicalD[c.slider - 4];
        EXPECT_EQ(stored, c.value) << c.slider;
        EXPECT_EQ(p.readOutSpins[c.slider]->GetTextValue(), c.text) << c.slider;
        EXPECT_EQ(p.readOutSpins[c.slider]->GetValue(), c.value) << c.slider;
        EXPECT_EQ(field().linCoeffs, defaults) << c.slider;
        EXPECT_EQ(frame->linTensPanel->coefficientSpins[0]->GetValue(), defaults[0]) << c.slider;
        // The view shows the default field once the event loop is idle.
        EXPECT_TRUE(pumpUntil([&] { return frame->canvas->framesShown() > shown; })) << c.slider;
    }
    p.refresh();
    for (const auto& c : cases) {
        EXPECT_EQ(p.parameterSliders[c.slider]->GetValue(), c.position) << c.slider;
        EXPECT_EQ(p.readOutSpins[c.slider]->GetTextValue(), c.text) << c.slider;
    }
}

// An A slider and "Zero Field" put the default linear field in place of the user's: every view
// follows it as after File > Load Linear Tensor Field (the degenerate lines, the eigenvectors of
// "Linear Tensor Fields"), and the status bar and console say that the typed field was replaced.
TEST_F(LinearFieldParams, TheDefaultFieldRestoredReplacesTheCurvesAndSaysSo)
{
    ASSERT_TRUE(startProgram());
    wxCannonicalLinTensFldPanel& p = canonical();
    wxLinearTensFldParamterAndGlyphsPanel& design = *frame->fieldDesignPanel;
    const QuonMath::LinearCoefficients defaults = field().linCoeffs;
    const std::vector<QuonMath::Vector3> defaultLines = field().degenPoints;
    const wxString defaultEigenvector = design.eigenvectorTexts[1][0]->GetLabel();
    ASSERT_FALSE(defaultLines.empty());
    const std::string restored = "The default linear field was restored in place of the coefficients before";

    const struct {
        const char* name;
        std::function<void()> reset;
    } resets[] = {
        {"A X slider", [&] { slide(p.parameterSliders[0], 750000); }},
        {"Zero Field", [&] { click(wxWindow::FindWindowById(wxCannonicalLinTensFldPanel::zeroFieldId, &p)); }},
    };
    for (const auto& r : resets) {
        SCOPED_TRACE(r.name);
        // Typed into "Linear Tensor Fields": TX's M00 and M01.
        spin(design.coefficientSpins[0], 1.5);
        spin(design.coefficientSpins[4], -0.75);
        pump();
        ASSERT_FALSE(field().linCoeffs == defaults);
        ASSERT_NE(field().degenPoints, defaultLines);
        ASSERT_NE(design.eigenvectorTexts[1][0]->GetLabel(), defaultEigenvector);
        ConsoleCapture console;
        r.reset();
        pump();
        EXPECT_EQ(field().linCoeffs, defaults);
        EXPECT_EQ(field().degenPoints, defaultLines);
        EXPECT_EQ(design.eigenvectorTexts[1][0]->GetLabel(), defaultEigenvector);
        EXPECT_EQ(design.coefficientSpins[0]->GetValue(), defaults[0]);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), restored);
        EXPECT_TRUE(console.contains(restored)) << console.text();
    }
    // Moving an A slider over the default field replaces nothing, and says nothing.
    frame->SetStatusText("Done.", 0);
    ConsoleCapture console;
    slide(p.parameterSliders[1], 250000);
    pump();
    EXPECT_FALSE(console.contains(restored));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Done.");
}
