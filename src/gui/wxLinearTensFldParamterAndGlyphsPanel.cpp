// The linear tensor fields panel: its controls, layout and refresh.
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVessaGLGlyphWindow.h"
#include "gui/PaneSizes.h"
#include "gui/PanelSupport.h"
#include "gui/wxQuonGUI.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

namespace {

// The panel's rows T0, TX, TY, TZ and their coefficient column k in linCoeffs.
constexpr int rowBasis[4] = {3, 0, 1, 2};
constexpr const char* rowNames[4] = {"T0", "TX", "TY", "TZ"};
constexpr double spinLimit = 1000000.0;
// Coefficient and vertex spins show (and keep) four decimals, the refresh's own precision, so a
// value survives the spin's re-parsing of its text.
constexpr unsigned valueDigits = 4;
// A coefficient spin's text holds a value such as "-12.3456", a vertex spin's one such as "-2.0000":
// a row of four vertex spins fits the pane.
constexpr int coefficientCharacters = 8;
constexpr int vertexCharacters = 7;
// Pixels between two numbers of a row, so that neighbours never read as one.
constexpr int numberGap = 8;
// The widest number of the usual values, which a value text has room for before it is set.
constexpr const char* typicalNumber = "-0.0000";

// Right-aligned, as wide as its number (at least a typical one), created empty.
wxStaticText* valueText(wxWindow* parent)
{
    auto* text = new wxStaticText(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    text->SetMinSize(wxSize(text->GetTextExtent(typicalNumber).x, -1));
    return text;
}

// A check box in the sizer's static box, spaced as the panel's boxes are.
wxCheckBox* addCheckBox(wxStaticBoxSizer* sizer, int id, const char* label)
{
    auto* box = new wxCheckBox(sizer->GetStaticBox(), id, label);
    sizer->Add(box, 0, wxEXPAND | wxALL, 2);
    return box;
}
// Numbers in a grid cell sit at the right, level with the middle of the row.
constexpr int numberCell = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;

} // namespace

wxLinearTensFldParamterAndGlyphsPanel::wxLinearTensFldParamterAndGlyphsPanel(wxQuonGUI* frame)
    : wxScrolledWindow(frame, paneId, wxDefaultPosition, wxSize(400, 800), paneStyle), frame(frame),
      scene(frame->canvas->scene.get())
{
    auto* mainBox = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(mainBox);
    auto* column = new wxBoxSizer(wxVERTICAL);
    mainBox->Add(column, 0, wxEXPAND | wxALL, 0);

    buildBasisRows(column);
    auto* tetRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(tetRow, 0, wxEXPAND | wxALL, 1);
    buildTetrahedronBox(tetRow);
    column->Add(new wxStaticLine(this), 0, wxEXPAND, 0);
    auto* visRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(visRow, 0, wxEXPAND | wxALL, 1);
    buildVisualizationBox(visRow);
    auto* planeRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(planeRow, 0, wxEXPAND | wxALL, 1);
    buildPickedCurvePlaneBox(planeRow);
    for (int i = 0; i < 4; ++i) {
        // Children of the frame: GTK complains of every hidden child of a pane that scrolls.
        auto* glyph = new wxVessaGLGlyphWindow(frame, scene, wxSize(100, 100), wxDefaultPosition, i);
        glyph->Hide();
        glyph->refreshPanel = [this] { refresh(); };
        glyph->refreshAllPanels = [frame] { frame->refreshAllPanels(); };
        glyphCanvases[i] = glyph;
    }

    scene->updateLinearField();
}

wxSpinCtrlDouble* wxLinearTensFldParamterAndGlyphsPanel::makeSpin(wxWindow* parent, int id, double increment,
                                                                  int characters)
{
    auto* spin = new wxSpinCtrlDouble(parent, id, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS | wxALIGN_RIGHT,
                                      -spinLimit, spinLimit, 0.0, increment);
    spin->SetDigits(valueDigits);
    // Side by side, three spins with their buttons beside the text took 570 pixels: the pane, 300
    // pixels wide, showed one column of each matrix.
    stackSpinButtons(*spin, characters);
    return spin;
}

void wxLinearTensFldParamterAndGlyphsPanel::buildBasisRows(wxBoxSizer* column)
{
    for (int r = 0; r < 4; ++r) {
        const int k = rowBasis[r];
        // The matrix, with its eigenvectors below it: side by side they need twice the pane's width.
        auto* row = new wxBoxSizer(wxVERTICAL);
        column->Add(row, 0, wxEXPAND | wxALL, 1);
        auto* elementsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, rowNames[r]);
        row->Add(elementsBox, 0);
        wxWindow* box = elementsBox->GetStaticBox();
        auto* elements = new wxFlexGridSizer(3, 3, 1, numberGap);
        elementsBox->Add(elements, 0);
        // Row by row as the symmetric matrix reads: spins for M00 M01 M02 M11 M12, texts below.
        auto spin = [&](int component) {
            const int n = QuonMath::LinearCoefficients::index(component, k);
            wxSpinCtrlDouble* s = makeSpin(box, coefficientSpinId + n, 0.01, coefficientCharacters);
            coefficientSpins[n] = s;
            return s;
        };
        for (int t = 0; t < 4; ++t)
            mirroredTexts[r][t] = valueText(box);
        elements->Add(spin(0), 0);
        elements->Add(spin(1), 0);
        elements->Add(spin(2), 0);
        elements->Add(mirroredTexts[r][0], 0, numberCell);
        elements->Add(spin(3), 0);
        elements->Add(spin(4), 0);
        elements->Add(mirroredTexts[r][1], 0, numberCell);
        elements->Add(mirroredTexts[r][2], 0, numberCell);
        elements->Add(mirroredTexts[r][3], 0, numberCell);

        auto* vectorBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Eigenvector");
        row->Add(vectorBox, 0);
        auto* vectors = new wxFlexGridSizer(3, 3, 1, numberGap);
        // GTK's frame takes a few pixels more than the box's border reserves: its last column lost
        // a digit's edge.
        vectorBox->Add(vectors, 0, wxRIGHT, numberGap);
        for (wxStaticText*& text : eigenvectorTexts[r]) {
            text = valueText(vectorBox->GetStaticBox());
            vectors->Add(text, 0, numberCell);
        }

        auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
        column->Add(valueRow, 0, wxEXPAND | wxALL, 1);
        auto* values = new wxFlexGridSizer(1, 4, 1, numberGap);
        valueRow->Add(values, 0);
        values->Add(new wxStaticText(this, wxID_ANY, "Eigenvalues: "), 0, wxALIGN_CENTER_VERTICAL);
        for (wxStaticText*& text : eigenvalueTexts[r]) {
            text = valueText(this);
            values->Add(text, 0, numberCell);
        }
        column->Add(new wxStaticLine(this), 0, wxEXPAND, 0);
    }
}

void wxLinearTensFldParamterAndGlyphsPanel::buildTetrahedronBox(wxBoxSizer* row)
{
    auto* tetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tetrahedron");
    row->Add(tetBox, 0);
    wxWindow* box = tetBox->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 4, 1, numberGap / 2);
    tetBox->Add(grid, 0);
    for (int id = vertexSpinId; id < vertexSpinId + 12; ++id) {
        const int i = (id - vertexSpinId) % 4, j = (id - vertexSpinId) / 4;
        vertexSpins[3 * i + j] = makeSpin(box, id, 0.1, vertexCharacters);
        grid->Add(vertexSpins[3 * i + j], 0);
    }
    // Below the grid rather than in its last row, where a column as wide as a button is wider than a
    // spin, and in as many rows as the pane's width needs.
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    tetBox->Add(buttons, 0);
    for (const auto& [id, label] : {std::pair{enlargeTetId, "Enlarge Tet"}, std::pair{shrinkTetId, "Shrink Tet"},
                                    std::pair{unitTetId, "Unit Tet"}})
        buttons->Add(new wxButton(box, id, label), 0, wxEXPAND | wxALL, 2);
}

void wxLinearTensFldParamterAndGlyphsPanel::buildVisualizationBox(wxBoxSizer* row)
{
    auto* visBox = new wxStaticBoxSizer(wxVERTICAL, this, "Visualization");
    row->Add(visBox, 0);
    wxWindow* box = visBox->GetStaticBox();
    showCurvesBox = addCheckBox(visBox, showCurvesId, "Show Degenerate Curves");
    showModeSurfaceInTetBox = addCheckBox(visBox, showModeSurfaceInTetId, "Show Neutral Surfaces Inside Tet");
    auto* styleBox = new wxStaticBoxSizer(wxVERTICAL, box, "Render Style");
    visBox->Add(styleBox, 0, wxEXPAND | wxALL, 2);
    // Each as wide as its label: three of the widest's width do not fit the pane.
    auto* styles = new wxFlexGridSizer(1, 3, 0, 0);
    styleBox->Add(styles, 0, wxEXPAND | wxALL, 2);
    wxWindow* styleParent = styleBox->GetStaticBox();
    normalStyle = new wxRadioButton(styleParent, normalStyleId, "Normal", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    uniformStyle = new wxRadioButton(styleParent, uniformStyleId, "Uniform");
    transparentStyle = new wxRadioButton(styleParent, transparentStyleId, "Transparent");
    for (wxRadioButton* radio : {normalStyle, uniformStyle, transparentStyle})
        styles->Add(radio, 0, wxEXPAND | wxALL, 2);
    showIntersectionTetBox = new wxCheckBox(box, showIntersectionTetId, "Show Intersection Tet");
    visBox->Add(showIntersectionTetBox, 0, wxRIGHT, 2);
}

void wxLinearTensFldParamterAndGlyphsPanel::buildPickedCurvePlaneBox(wxBoxSizer* row)
{
    auto* planeBox = new wxStaticBoxSizer(wxVERTICAL, this, "Picked Degenerate Point");
    row->Add(planeBox, 0);
    wxWindow* box = planeBox->GetStaticBox();
    showPickedCurvePlaneBox = addCheckBox(planeBox, showPickedCurvePlaneId, "Show Picked Curve Plane");
    showPickedCurvePlaneLicBox = addCheckBox(planeBox, showPickedCurvePlaneLicId, "Show Picked Curve Plane LIC");
    auto* offsetRow = new wxBoxSizer(wxHORIZONTAL);
    planeBox->Add(offsetRow, 0, wxEXPAND | wxALL, 2);
    offsetRow->Add(new wxStaticText(box, wxID_ANY, "Plane Offset"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    curvePlaneOffsetSlider = new wxSlider(box, curvePlaneOffsetId, sliderRange / 2, 0, sliderRange, wxDefaultPosition,
                                          wxDefaultSize, wxSL_HORIZONTAL);
    offsetRow->Add(curvePlaneOffsetSlider, 1, wxEXPAND);
}

void wxLinearTensFldParamterAndGlyphsPanel::refresh()
{
    // The eigen-data shown beside the coefficients are theirs, whichever path replaced them.
    scene->field->ensureBasisAnalysis();
    const TensorField3D& field = *scene->field;
    const auto& c = field.linCoeffs;
    // A value that rounds to zero reads "0.0000" whatever its sign: "-0.0000" beside the eigenvalues
    // of a tensor with a zero eigenvalue looked like a wrong result.
    auto number = [](double v) {
        const wxString text = wxString::Format("%.4f", v);
        return text == "-0.0000" ? wxString("0.0000") : text;
    };
    for (int r = 0; r < 4; ++r) {
        const int k = rowBasis[r];
        mirroredTexts[r][0]->SetLabel(number(c(1, k)));
        mirroredTexts[r][1]->SetLabel(number(c(2, k)));
        mirroredTexts[r][2]->SetLabel(number(c(4, k)));
        mirroredTexts[r][3]->SetLabel(number(-c(0, k) - c(3, k)));
    }
    // The basis arrays run T0, TX, TY, TZ, the panel's row order.
    for (int r = 0; r < 4; ++r)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                eigenvectorTexts[r][3 * row + col]->SetLabel(number(field.basisFrames[r].at(row, col)));
    for (int r = 0; r < 4; ++r)
        for (int e = 0; e < 3; ++e)
            eigenvalueTexts[r][e]->SetLabel(number(field.basisEigenvalues[r][e]));
    if (scene->surfaceField)
        scene->surfaceField->showSingularities = field.degenerateCurves().showOldDegenerateCurves;
    // Before the first paint there is no painter: its box keeps its state.
    const PaneModel current = model();
    showBindings(checkBindings(), current, [this](int id) { return checkBox(id); });
    showBindings(radioBindings(), current, [this](int id) { return static_cast<wxRadioButton*>(FindWindow(id)); });
    showBindings(spinBindings(), current, [this](int id) { return static_cast<wxSpinCtrlDouble*>(FindWindow(id)); });
    showBindings(sliderBindings(), current, [this](int) { return curvePlaneOffsetSlider; });
}
