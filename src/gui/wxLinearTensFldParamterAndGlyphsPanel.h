#pragma once
// The "Linear Tensor Fields" pane: the twenty coefficients of the linear field as four symmetric
// matrices with their eigenvectors and eigenvalues, the four vertices of the intersection
// tetrahedron, a few displays of the main view, and the plane through the degenerate point picked
// in the main view. It holds no model value: refresh writes the model into the controls, and every
// handler writes a control into the model and recomputes.

#include "gui/PaneBindings.h"
#include "gui/PaneCommands.h"

#include <wx/scrolwin.h>

#include <array>
#include <vector>

class Scene;
class wxCheckBox;
class wxQuonGUI;
class wxRadioButton;
class wxScrollEvent;
class wxSlider;
class wxSpinCtrlDouble;
class wxSpinDoubleEvent;
class wxStaticText;
class wxVessaGLGlyphWindow;

class wxLinearTensFldParamterAndGlyphsPanel : public wxScrolledWindow {
public:
    static constexpr int paneId = 2301;
    static constexpr int coefficientSpinId = 1161;
    static constexpr int vertexSpinId = 2400;
    static constexpr int enlargeTetId = 4024;
    static constexpr int shrinkTetId = 4073;
    static constexpr int unitTetId = 4025;
    static constexpr int showCurvesId = 2371;
    static constexpr int showModeSurfaceInTetId = 4016;
    static constexpr int showIntersectionTetId = 2419;
    static constexpr int normalStyleId = 4110;
    static constexpr int uniformStyleId = 4111;
    static constexpr int transparentStyleId = 4112;
    static constexpr int showPickedCurvePlaneId = 2420;
    static constexpr int showPickedCurvePlaneLicId = 2421;
    static constexpr int curvePlaneOffsetId = 2422;
    static constexpr int sliderRange = 1000000;
    // Why either picked-plane switch is refused without a picked degenerate point.
    static constexpr const char* pickFirstMessage = "Please pick one point degnenerate point first";

    explicit wxLinearTensFldParamterAndGlyphsPanel(wxQuonGUI* frame);
    void refresh();

    // Indexed like linCoeffs (spin n has id 1161 + n).
    std::array<wxSpinCtrlDouble*, 20> coefficientSpins = {};
    // Indexed 3·i + j for vertex i and coordinate j (spin id 2400 + 4·j + i).
    std::array<wxSpinCtrlDouble*, 12> vertexSpins = {};
    // Per row T0, TX, TY, TZ: the texts M10, M20, M21, M22, the nine eigenvector entries (row by
    // row) and the three eigenvalues.
    std::array<std::array<wxStaticText*, 4>, 4> mirroredTexts = {};
    std::array<std::array<wxStaticText*, 9>, 4> eigenvectorTexts = {};
    std::array<std::array<wxStaticText*, 3>, 4> eigenvalueTexts = {};
    wxCheckBox* showCurvesBox = nullptr;
    wxCheckBox* showModeSurfaceInTetBox = nullptr;
    wxCheckBox* showIntersectionTetBox = nullptr;
    wxRadioButton* normalStyle = nullptr;
    wxRadioButton* uniformStyle = nullptr;
    wxRadioButton* transparentStyle = nullptr;
    // The plane through the picked degenerate point: shown, shown with its line integral
    // convolution (both needed to draw it), and its offset along the point's eigenvector.
    wxCheckBox* showPickedCurvePlaneBox = nullptr;
    wxCheckBox* showPickedCurvePlaneLicBox = nullptr;
    wxSlider* curvePlaneOffsetSlider = nullptr;
    // One per basis tensor T0, TX, TY, TZ; hidden children of the frame, in no sizer.
    std::array<wxVessaGLGlyphWindow*, 4> glyphCanvases = {};

    // The five check boxes, the coefficient and vertex spins, the plane's offset slider and the
    // render-style radios: the handlers and refresh go through them.
    static const std::vector<CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>>& checkBindings();
    static const std::vector<SpinBinding<wxLinearTensFldParamterAndGlyphsPanel, double, ShownAs>>& spinBindings();
    static const std::vector<SliderBinding<wxLinearTensFldParamterAndGlyphsPanel>>& sliderBindings();
    // The three render-style radios, each standing for its switch.
    static const std::vector<CheckBinding<wxLinearTensFldParamterAndGlyphsPanel>>& radioBindings();
    // The tetrahedron's three buttons: each sets the vertex spins, which then place the tetrahedron.
    static const std::vector<PaneCommand<wxLinearTensFldParamterAndGlyphsPanel>>& buttonCommands();

private:
    void buildBasisRows(class wxBoxSizer* column);
    void buildTetrahedronBox(class wxBoxSizer* row);
    void buildVisualizationBox(class wxBoxSizer* row);
    void buildPickedCurvePlaneBox(class wxBoxSizer* row);
    // A spin whose text holds this many characters.
    wxSpinCtrlDouble* makeSpin(wxWindow* parent, int id, double increment, int characters);
    // After the linear field or the tetrahedron changed: display panel, sphere colours, the
    // spatial-gradient analysis, the Veronese view and the glyph views; the layers and the main
    // view are the caller's.
    void afterLinearFieldChange();

    void onSpinDouble(wxSpinDoubleEvent& event);
    void onButton(wxCommandEvent& event);
    // "Enlarge Tet", "Shrink Tet" and "Unit Tet" on the vertex spins.
    void enlargeTet();
    void shrinkTet();
    void unitTet();
    void scaleVertexSpins(double factor);
    // The tetrahedron the vertex spins show into the field, then the analysis and every view.
    void placeTetrahedron();
    // A refused switch says why in the status bar.
    void onCheckBox(wxCommandEvent& event);
    void onRadioButton(wxCommandEvent& event);
    void onSlider(wxScrollEvent& event);
    PaneModel model() const;
    // The check box of an id.
    wxCheckBox* checkBox(int id) const;

    wxQuonGUI* frame;
    Scene* scene;

    wxDECLARE_EVENT_TABLE();
};
