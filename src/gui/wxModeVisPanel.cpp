#include "gui/wxModeVisPanel.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/VeroneseManifoldScene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/PaneSizes.h"
#include "gui/PanelSupport.h"
#include "gui/TextCtrlNumbers.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxQuonGUI.h"
#include "math/Stopwatch.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <limits>

namespace {

constexpr int modeSliderId = 4001;
constexpr int modeSpinId = 4005;
constexpr int t2BarThetaSliderId = 4030;
constexpr int t2BarThetaSpinId = 4031;
constexpr int levelSetSpinId = 4062;
constexpr int transAlphaSpinId = 4087;
constexpr int colorSpinIds[3] = {4088, 4089, 4090};
constexpr int pickSpinIds[3] = {4067, 4068, 4069};
constexpr int tetFaceSpinId = 4071;
constexpr int sliderSteps = 1000000;
// Room for a level such as "-12345.0000".
constexpr int levelSpinCharacters = 11;

// How an item sits in its sizer.
enum class Place {
    e2,    // expanded, 2 pixels all round
    plain, // no flags, no border
    centred,
    r2, // 2 pixels on the right
};

void add(wxSizer* sizer, wxWindow* item, Place place)
{
    switch (place) {
    case Place::e2: sizer->Add(item, 0, wxALL | wxEXPAND, 2); break;
    case Place::plain: sizer->Add(item, 0, 0, 0); break;
    // Horizontal centring has no meaning in the horizontal rows that hold centred items.
    case Place::centred: sizer->Add(item, 0, wxALIGN_CENTER_VERTICAL, 0); break;
    case Place::r2: sizer->Add(item, 0, wxRIGHT, 2); break;
    }
}

void addLine(wxSizer* sizer, wxWindow* parent)
{
    sizer->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND, 0);
}

// Mode and angle run over [−1, 1] on slider positions 1 … 1,000,000; positions truncate.
double valueAt(int position)
{
    return static_cast<double>(position) / sliderSteps * 2.0 - 1.0;
}

int positionOf(double value)
{
    return static_cast<int>((value + 1.0) * 500000.0);
}

// The model switch a check box stands for; null for a painter switch while the main view has
// no painter yet.
bool* modelSwitch(Scene& scene, int id)
{
    TensorField3D& f = *scene.field;
    OGLShaderPainter* painter = scene.painter.get();
    switch (id) {
    case 4002: return &f.showModeSurfaceMarchingTets;
    case 4021: return &f.showModeSurfaceTetMesh;
    case 4015: return &f.showModeSurface;
    case 4033: return &f.showTwoModeSurfacesAll;
    case 4016: return &f.showModeSurfaceInTet;
    case 4093: return &f.showTwoModeSurfacesInTet;
    case 4082: return &f.showModeSurfaceInTetWire;
    case 4083: return &f.modeUseNormalColor;
    case 4084: return &f.modeUseUniformColor;
    case 4095: return &f.modeUsePredefinedColor;
    case 4080: return &f.showModeSurfaceTransparent;
    case 4041: return &f.showMesTetRegions;
    case 4042: return &f.showModeSurfaceLic;
    case 4040: return &f.useQuadMesh;
    case 4078: return &f.useLevelsetsQuadMesh;
    case 4035: return &f.showInfiniteTriangles;
    case 4018: return &f.showMesQuadMesh;
    case 4020: return &f.showQuadVertices;
    case 4034: return &f.pickFromModeSurface;
    case 4099: return &scene.showPickedPointsOnIbfvPlane;
    case 4105: return &f.ibfvOppositeDir;
    case 4100: return &f.showOppositePicked;
    case 4028: return &f.showModeEdgeIntersections;
    case 4032: return &f.showModeFaceIntersections;
    case 4098: return &f.showModeSubFaceInfo;
    case 4037: return &f.showModeComplexSection;
    case 4038: return &f.showModeComplexFaceIntersections;
    case 4027: return &f.showComplexBoundaries;
    case 4075: return &f.showColoredComplexBoundaries;
    case 4055: return &f.showSameFrameVerts;
    case 4057: return &f.sameFrameAll;
    case 4056: return &f.showSameFrameLinesOnModeSurface;
    case 4058: return &f.showGammaRZeroPoints;
    case 4063: return &f.showGammaLevelsets;
    case 4086: return &f.showInfiniteDualVerts;
    case 4079: return &f.showInfiniteSphereXyz;
    case 4081: return &f.showProjectedCriticalPoints;
    case 4006: return &f.majorLic;
    case 4007: return &f.minorLic;
    case 4008: return &f.showRealAndComplex;
    case 4009: return &f.showCCWandCW;
    case 4010: return &f.showSignDiff;
    case 4012: return &f.showM1Sign;
    case 4013: return &f.showM2Sign;
    case 4029: return &f.showTangent;
    case 4011: return &f.showAllRegions;
    case 4003: return &f.showMesLic;
    case 4104: return &f.useNewA;
    case 4054: return &f.showMesTransparent;
    case 4036: return &f.nonrepeat;
    case 4026: return &f.twoDirsComplex;
    case 4102: return &scene.showAxes;
    case 3001: return &scene.useStereographicProjection;
    case 4097: return &f.showComplexYellow;
    case 2412: return &scene.tetMesh->showIntersectionTet;
    case 4064: return &f.showTransPlane;
    case 4070: return &f.showTetFace;
    case 4072: return &f.showTetFaceTransparent;
    case 4039: return &f.outputStereographicVerts;
    case 4094: return &f.tetFieldOffset;
    case 1133: return painter ? &painter->coloredLicNoise : nullptr;
    case 1088: return painter ? &painter->showWireframe : nullptr;
    case 2417: return painter ? &painter->showIntersectionTetWire : nullptr;
    case 2419: return painter ? &painter->showIntersectionTetTrans : nullptr;
    case 4096: return painter ? &painter->showIntersectionTetTransGrey : nullptr;
    default: return nullptr;
    }
}

struct CheckDef {
    int id;
    const char* label;
};

// The check boxes of each group, in layout order; the colour spins follow 4084.
constexpr CheckDef surfaceChecks[] = {
    {4002, "Show MS (Marching tet)"},  {4021, "Show MS (Tet Mesh)"}, {4015, "Show MS ALL (Para)"},
    {4033, "Show Two MS All (Para)"},  {4016, "Show MS inside TET"}, {4093, "Show Two MS inside TET"},
    {4082, "Show MS inside TET Wire"}, {4083, "use Normal Color"},   {4084, "use Uniform Color"}};
constexpr CheckDef colorChecks[] = {{4095, "use Predefined Color"},
                                    {4080, "Show As Trans"},
                                    {4041, "Show Regions On TET MES"},
                                    {4042, "Show MS Curvature LIC"}};
constexpr CheckDef meshChecks[] = {{4040, "Use Quad Mesh"},
                                   {4078, "Use Levelsets Quad Mesh"},
                                   {4035, "Show Infinite Triangles"},
                                   {4018, "Show MES Quad Mesh (All)"},
                                   {4020, "Show Quad Vertices"},
                                   {4034, "Enable pick from MS"},
                                   {4099, "Show picked points IBFV plane "},
                                   {4105, "IBFV Opposite Dir"},
                                   {4100, "Show opposite picked"}};
constexpr CheckDef intersectionChecks[] = {{4028, "Show MS Edge Intersection"},
                                           {4032, "Show MS Face Intersection"},
                                           {4098, "Show MS sub Face info"},
                                           {4037, "Show MS Complex Section"},
                                           {4038, "Show MS Complex Face Intersection"},
                                           {4027, "Show Complex Boundaries"},
                                           {4075, "Show Colored Complex Boundaries"}};
constexpr CheckDef infiniteChecks[] = {
    {4086, "Show infinite dual verts"}, {4079, "Show infinite sphere xyz"}, {4081, "Show projected critical points"}};
constexpr CheckDef sphereChecks[] = {
    {4006, "Major Lic"},        {4007, "Minor Lic"},           {4008, "Show Real & Complex"}, {4009, "Show CWW & CW"},
    {4010, "Show Sign Diff"},   {4012, "Show Major Regions"},  {4013, "Show Minor Regions"},  {4029, "Show Tangent"},
    {4011, "Show All Regions"}, {1133, "Colored LIC Noise"},   {4003, "Show MES LIC"},        {4104, "Use New A"},
    {4054, "Show Trans MES"},   {4036, "Show MES non-repeat"}, {4026, "Two Dirs Complex"}};

// Check boxes that refresh leaves as they are.
bool refreshSkips(int id)
{
    return id == 4029 || id == 4042 || id == 4064 || id == 4102;
}

wxSpinCtrlDouble* makeSpin(wxWindow* parent, int id, const wxSize& size, double min, double max, double initial,
                           double increment)
{
    auto* spin = new wxSpinCtrlDouble(parent, id, "", wxDefaultPosition, size, wxSP_ARROW_KEYS | wxALIGN_RIGHT, min,
                                      max, initial, increment, "wxSpinCtrlDouble");
    // The toolkit takes the digits from the increment; the value again, so it is not rounded to those.
    spin->SetDigits(4);
    spin->SetValue(initial);
    return spin;
}

// With "use Predefined Color" on, the colour set of the mode's sign, its first colour shown.
void applyColorSet(TensorField3D& field, wxModeVisPanel& panel)
{
    if (field.modeUsePredefinedColor) {
        field.applyModeSignSettings();
        panel.setSpinValues();
    }
}

} // namespace

wxBEGIN_EVENT_TABLE(wxModeVisPanel, wxScrolledWindow) EVT_COMMAND_SCROLL(modeSliderId, wxModeVisPanel::onSlider)
    EVT_COMMAND_SCROLL(t2BarThetaSliderId, wxModeVisPanel::onSlider)
        EVT_SPINCTRLDOUBLE(modeSpinId, wxModeVisPanel::onSpinDouble)
            EVT_SPINCTRLDOUBLE(t2BarThetaSpinId, wxModeVisPanel::onSpinDouble)
                EVT_SPINCTRLDOUBLE(levelSetSpinId, wxModeVisPanel::onSpinDouble)
                    EVT_SPINCTRLDOUBLE(transAlphaSpinId, wxModeVisPanel::onSpinDouble)
                        EVT_SPINCTRLDOUBLE(4088, wxModeVisPanel::onSpinDouble)
                            EVT_SPINCTRLDOUBLE(4089, wxModeVisPanel::onSpinDouble)
                                EVT_SPINCTRLDOUBLE(4090, wxModeVisPanel::onSpinDouble)
                                    EVT_SPINCTRLDOUBLE(4067, wxModeVisPanel::onSpinDouble)
                                        EVT_SPINCTRLDOUBLE(4068, wxModeVisPanel::onSpinDouble)
                                            EVT_SPINCTRLDOUBLE(4069, wxModeVisPanel::onSpinDouble)
                                                EVT_SPINCTRL(tetFaceSpinId, wxModeVisPanel::onSpin)
    // Every check box and button of the pane; the text fields and the frame-count spin bind none.
    EVT_CHECKBOX(wxID_ANY, wxModeVisPanel::onCheckBox) EVT_BUTTON(wxID_ANY, wxModeVisPanel::onButton)
        wxEND_EVENT_TABLE()

            wxModeVisPanel::wxModeVisPanel(wxQuonGUI* frame, Scene* scene, const wxSize& size)
    : wxScrolledWindow(frame, 1085, wxDefaultPosition, size, paneStyle), frame(frame), scene(scene)
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);

    wxWindow* parent = this;
    const auto check = [&](wxSizer* sizer, const CheckDef& def, Place place) {
        auto* box = new wxCheckBox(parent, def.id, def.label);
        checkBoxes[def.id] = box;
        add(sizer, box, place);
    };
    const auto checks = [&](wxSizer* sizer, const auto& defs) {
        for (const CheckDef& def : defs)
            check(sizer, def, Place::e2);
    };
    const auto button = [&](wxSizer* sizer, int id, const char* label, Place place, const wxSize& buttonSize) {
        add(sizer, new wxButton(parent, id, label, wxDefaultPosition, buttonSize), place);
    };
    const auto text = [&](wxSizer* sizer, int id, const char* label, const wxSize& textSize, Place place) {
        add(sizer, new wxStaticText(parent, id, label, wxDefaultPosition, textSize), place);
    };
    const auto textField = [&](wxSizer* sizer, int id, const char* initial) {
        auto* field = new wxTextCtrl(parent, id, initial, wxPoint(3, 0), wxSize(40, 20), wxTE_PROCESS_ENTER);
        add(sizer, field, Place::plain);
        return field;
    };
    const auto slider = [&](wxSizer* sizer, int id) {
        auto* control =
            new wxSlider(parent, id, -1, 1, sliderSteps, wxPoint(0, 0), wxSize(100, 20), wxSL_HORIZONTAL | wxSL_BOTTOM);
        add(sizer, control, Place::plain);
        return control;
    };

    // The mode surface and the median-eigenvector sphere.
    auto* surfaceBox = new wxStaticBoxSizer(wxVERTICAL, this, "Mode Surface (MS) & Medium Eigenvector Sphere (MES)");
    mainSizer->Add(surfaceBox, 0, wxALL | wxEXPAND, 2);
    parent = surfaceBox->GetStaticBox();

    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(modeRow, 0, wxALL | wxEXPAND, 2);
    text(modeRow, wxID_ANY, "Mode Val:", wxSize(70, 20), Place::plain);
    modeSlider = slider(modeRow, modeSliderId);
    modeSpin = makeSpin(parent, modeSpinId, wxSize(80, 20), -1.0, 1.0, 0.0, 0.01);
    add(modeRow, modeSpin, Place::plain);
    button(modeRow, 4074, "Export Modes", Place::e2, wxDefaultSize);

    auto* angleRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(angleRow, 0, wxALL | wxEXPAND, 2);
    text(angleRow, wxID_ANY, "T2bar_theta:", wxSize(70, 20), Place::plain);
    t2BarThetaSlider = slider(angleRow, t2BarThetaSliderId);
    t2BarThetaSpin = makeSpin(parent, t2BarThetaSpinId, wxSize(80, 20), -1.0, 1.0, 0.0, 0.02);
    add(angleRow, t2BarThetaSpin, Place::plain);

    auto* surfaceGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(surfaceGrid, 0, 0, 0);
    checks(surfaceGrid, surfaceChecks);
    for (int i = 0; i < 3; ++i) {
        colorSpins[i] = makeSpin(parent, colorSpinIds[i], wxSize(50, 20), 0.0, 1.0, 0.5, 0.1);
        add(surfaceGrid, colorSpins[i], Place::e2);
    }
    checks(surfaceGrid, colorChecks);

    auto* smoothRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(smoothRow, 0, wxALL | wxEXPAND, 2);
    text(smoothRow, wxID_ANY, "Smooth Weight:", wxDefaultSize, Place::centred);
    smoothWeightText = textField(smoothRow, 4044, "1");
    button(smoothRow, 4043, "Smooth Curvature", Place::e2, wxDefaultSize);
    button(smoothRow, 4085, "Show Steregraphic Projection", Place::e2, wxDefaultSize);
    addLine(surfaceBox, parent);

    auto* meshGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(meshGrid, 0, 0, 0);
    checks(meshGrid, meshChecks);

    auto* pickRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(pickRow, 0, wxALL | wxEXPAND, 2);
    text(pickRow, wxID_ANY, "Picked mid:", wxSize(70, 20), Place::e2);
    const double pickInitial[3] = {0.42711, 0.77097, -0.47242};
    for (int i = 0; i < 3; ++i) {
        pickSpins[i] = makeSpin(parent, pickSpinIds[i], wxSize(50, 20), -1.0, 1.0, pickInitial[i], 0.02);
        add(pickRow, pickSpins[i], Place::e2);
    }
    button(pickRow, 4107, "pick", Place::e2, wxDefaultSize);
    addLine(surfaceBox, parent);

    auto* intersectionGrid = new wxGridSizer(2, 0, 0);
    surfaceBox->Add(intersectionGrid, 0, 0, 0);
    checks(intersectionGrid, intersectionChecks);
    addLine(surfaceBox, parent);

    auto* sameFrameRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(sameFrameRow, 0, wxALL | wxEXPAND, 2);
    check(sameFrameRow, {4055, "Show Verts with Same Frame Tensors"}, Place::e2);
    sameFrameFirstText = textField(sameFrameRow, wxID_ANY, "0");
    sameFrameLastText = textField(sameFrameRow, wxID_ANY, "0");
    check(sameFrameRow, {4057, "All"}, Place::plain);
    check(surfaceBox, {4056, "Show Same Frame lines intersect MS"}, Place::e2);
    check(surfaceBox, {4058, "Show gamma_r zero points"}, Place::e2);

    auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
    surfaceBox->Add(levelRow, 0, wxALL | wxEXPAND, 2);
    text(levelRow, wxID_ANY, "cts:", wxSize(20, 20), Place::plain);
    levelSetSpin =
        makeSpin(parent, levelSetSpinId, wxSize(80, 20), std::numeric_limits<double>::lowest(), 2.0, 0.5, 0.02);
    // Without a practical lower bound it would ask for some 2600 pixels of width.
    limitSpinWidth(*levelSetSpin, levelSpinCharacters);
    add(levelRow, levelSetSpin, Place::plain);
    check(levelRow, {4063, "Show GammaRsq - GammaSsq levelsets"}, Place::plain);
    checks(surfaceBox, infiniteChecks);
    addLine(surfaceBox, parent);

    auto* sphereGrid = new wxGridSizer(3, 0, 0);
    surfaceBox->Add(sphereGrid, 0, 0, 0);
    checks(sphereGrid, sphereChecks);

    // Exports, animations and view syncing.
    parent = this;
    auto* buttonGrid = new wxGridSizer(4, 0, 0);
    mainSizer->Add(buttonGrid, 0, wxALL | wxEXPAND, 2);
    button(buttonGrid, 4076, "turn over", Place::e2, wxDefaultSize);
    button(buttonGrid, 4077, "save front&back", Place::e2, wxDefaultSize);
    button(buttonGrid, 4060, "Export NS Face Para", Place::e2, wxDefaultSize);
    button(buttonGrid, 4065, "Export Sampled cts", Place::e2, wxDefaultSize);
    button(buttonGrid, 4091, "Anim Rot Scene", Place::e2, wxDefaultSize);
    button(buttonGrid, 4092, "Anim Rot Sphere", Place::e2, wxDefaultSize);
    frameCountSpin = makeSpin(parent, wxID_ANY, wxSize(80, 20), 0.0, 360.0, 360.0, 1.0);
    add(buttonGrid, frameCountSpin, Place::plain);
    button(buttonGrid, 4101, "Sync Sphere Trans", Place::e2, wxDefaultSize);
    button(buttonGrid, 4103, "Sync Scene Trans", Place::e2, wxDefaultSize);
    check(buttonGrid, {4102, "Show Axes"}, Place::e2);
    check(buttonGrid, {3001, "Use stereo proj"}, Place::e2);

    // The intersection tetrahedron.
    auto* tetBox = new wxStaticBoxSizer(wxVERTICAL, this, "Tets");
    mainSizer->Add(tetBox, 0, wxALL | wxEXPAND, 2);
    parent = tetBox->GetStaticBox();
    auto* tetGrid = new wxGridSizer(3, 0, 0);
    tetBox->Add(tetGrid, 0, 0, 0);
    check(tetGrid, {1088, "Show Wire Frame"}, Place::e2);
    check(tetGrid, {4097, "Show Complex Yellow"}, Place::e2);
    check(tetGrid, {2412, "Show Intersection Tet"}, Place::e2);
    check(tetGrid, {2417, "Show Intersection Tet Wire"}, Place::r2);
    check(tetGrid, {2419, "Show Intersection Tet Trans"}, Place::r2);
    check(tetGrid, {4096, "Show Insct Tet Trans Grey"}, Place::r2);
    transAlphaSpin = makeSpin(parent, transAlphaSpinId, wxSize(40, 20), 0.0, 1.0, 0.6, 0.1);
    add(tetGrid, transAlphaSpin, Place::e2);
    check(tetGrid, {4064, "Show Trans Plane"}, Place::e2);
    check(tetGrid, {4070, "Show Tet Face"}, Place::e2);
    check(tetGrid, {4072, "Show Trans Tet Face "}, Place::e2);
    tetFaceSpin = new wxSpinCtrl(parent, tetFaceSpinId, "", wxDefaultPosition, wxSize(40, 20),
                                 wxSP_ARROW_KEYS | wxALIGN_RIGHT, 1, 4, 1, "wxSpinCtrl");
    add(tetGrid, tetFaceSpin, Place::e2);
    check(tetGrid, {4039, "Output Stereographic verts"}, Place::r2);
    check(tetGrid, {4094, "LOAD TetField with Offset"}, Place::r2);
    button(tetGrid, 4108, "CubeAnim", Place::e2, wxSize(20, 15));
    button(tetGrid, 4109, "reset Cube", Place::e2, wxSize(20, 15));

    auto* debugRow = new wxBoxSizer(wxHORIZONTAL);
    tetBox->Add(debugRow, 0, wxALL | wxEXPAND, 2);
    text(debugRow, wxID_ANY, "Debugs:", wxDefaultSize, Place::centred);
    debugTexts = {textField(debugRow, 4047, "0.5"), textField(debugRow, 4048, "0"), textField(debugRow, wxID_ANY, "0")};

    checkBoxes[4042]->SetValue(scene->field->showModeSurfaceLic);
    checkBoxes[1088]->SetValue(true);

    // The field reads the same-frame range through this pane, and so does every field the scene
    // installs later.
    const auto reader = [](wxTextCtrl* text) {
        return [text] { return wxString::Format("%.17g", readTextCtrlDouble(text)).ToStdString(); };
    };
    scene->panelText.sameFrameFirstText = reader(sameFrameFirstText);
    scene->panelText.sameFrameSecondText = reader(sameFrameLastText);
    scene->field->panelText = scene->panelText;
}

void wxModeVisPanel::refresh()
{
    const TensorField3D& field = *scene->field;
    modeSlider->SetValue(positionOf(field.modeValue));
    t2BarThetaSlider->SetValue(positionOf(field.t2BarTheta));
    for (const auto& [id, box] : checkBoxes)
        if (!refreshSkips(id))
            if (const bool* value = modelSwitch(*scene, id))
                box->SetValue(*value);
    tetFaceSpin->SetValue(field.selectedTetFace);
    transAlphaSpin->SetValue(scene->transparencyAlpha);
}

void wxModeVisPanel::setSpinValues()
{
    const QuonMath::Vector3& color = scene->field->modeColors[0];
    for (int i = 0; i < 3; ++i)
        colorSpins[i]->SetValue(color[i]);
}

void wxModeVisPanel::onSlider(wxScrollEvent& event)
{
    TensorField3D& field = *scene->field;
    const double value = valueAt(event.GetPosition());
    switch (event.GetId()) {
    case modeSliderId:
        field.modeValue = value;
        modeSpin->SetValue(formatNumber("%.4f", field.modeValue));
        applyColorSet(field, *this);
        break;
    case t2BarThetaSliderId:
        field.t2BarTheta = value;
        t2BarThetaSpin->SetValue(formatNumber("%.4f", field.t2BarTheta));
        break;
    default: return;
    }
    field.analyzeLinearField();
    // No cached layer (tetrahedra, glyphs, design elements, curve tubes) depends on the mode or
    // the angle: a step repaints the surfaces over the kept layers.
    scene->canvas->refreshNow();
}

void wxModeVisPanel::onSpinDouble(wxSpinDoubleEvent& event)
{
    TensorField3D& field = *scene->field;
    const int id = event.GetId();
    switch (id) {
    case modeSpinId:
        field.modeValue = modeSpin->GetValue();
        modeSlider->SetValue(positionOf(field.modeValue));
        consolePrintLine("Mode Surface at mode:%f", field.modeValue);
        applyColorSet(field, *this);
        field.analyzeLinearField();
        // The picked mid point belongs to the surface of the former mode.
        field.midPointState = -1;
        break;
    case t2BarThetaSpinId:
        field.t2BarTheta = t2BarThetaSpin->GetValue();
        t2BarThetaSlider->SetValue(positionOf(field.t2BarTheta));
        consolePrintLine("T2 bar theta:%f", field.t2BarTheta);
        field.analyzeLinearField();
        break;
    case levelSetSpinId:
        field.levelSetValue = levelSetSpin->GetValue();
        consolePrintLine("Level set:%f", field.levelSetValue);
        field.analyzeLinearField();
        break;
    case transAlphaSpinId:
        scene->transparencyAlpha = transAlphaSpin->GetValue();
        consolePrintLine("trans Alpha:%f", scene->transparencyAlpha);
        break;
    case 4088:
    case 4089:
    case 4090: field.modeColors[0][id - 4088] = colorSpins[id - 4088]->GetValue(); break;
    // The pick spins only hold the direction that "pick" reads.
    default: return;
    }
    scene->redraw();
    markAllLayers(*scene);
}

void wxModeVisPanel::onSpin(wxSpinEvent& event)
{
    if (event.GetId() == tetFaceSpinId)
        scene->field->selectedTetFace = tetFaceSpin->GetValue();
}

void wxModeVisPanel::onCheckBox(wxCommandEvent& event)
{
    const int id = event.GetId();
    const auto found = checkBoxes.find(id);
    if (found == checkBoxes.end())
        return;
    // Timed cases count from before the box is read.
    const QuonMath::Stopwatch stopwatch;
    const bool v = found->second->GetValue();
    TensorField3D& field = *scene->field;
    OGLShaderPainter* veronesePainter = frame->veronesePainter();
    if (id == 1133 && veronesePainter)
        veronesePainter->coloredLicNoise = v;
    if (bool* value = modelSwitch(*scene, id))
        *value = v;
    if (id == 1088 && veronesePainter)
        veronesePainter->showWireframe = v;

    const auto timed = [&](const char* message) { consolePrintLine(message, stopwatch.elapsedSeconds()); };
    const char* paraMessage = "Extracting Mode Surface Para took %f seconds.\n";
    const auto redraw = [&] { scene->redraw(); };
    const auto pickUpdate = [&] {
        if (scene->showPickedPointsOnIbfvPlane)
            scene->repickMid();
    };
    const auto setPartner = [&](bool quadMesh) {
        field.useQuadMesh = quadMesh;
        field.useLevelsetsQuadMesh = !quadMesh;
        checkBoxes[4040]->SetValue(quadMesh);
        checkBoxes[4078]->SetValue(!quadMesh);
    };
    const auto enableRange = [&](bool enable) {
        sameFrameFirstText->Enable(enable);
        sameFrameLastText->Enable(enable);
    };

    switch (id) {
    case 4002:
        field.refreshVisualizations();
        timed("Extracting Mode Surface took %f seconds.\n");
        break;
    case 4021:
        field.refreshVisualizations();
        timed(paraMessage);
        break;
    case 4015:
    case 4033:
    case 4016:
    case 4093:
        modeSpin->SetValue(formatNumber("%.4f", field.modeValue));
        field.analyzeLinearField();
        redraw();
        markAllLayers(*scene);
        timed(paraMessage);
        redraw();
        break;
    case 4035:
        redraw();
        markAllLayers(*scene);
        timed(paraMessage);
        redraw();
        break;
    case 4082:
    case 4083:
    case 4097:
    case 4098:
    case 4037:
    case 4038: redraw(); break;
    case 4084:
    case 4095:
        applyColorSet(field, *this);
        redraw();
        break;
    case 4080:
        redraw();
        markAllLayers(*scene);
        break;
    case 4041:
        modeSpin->SetValue(formatNumber("%.4f", field.modeValue));
        redraw();
        markAllLayers(*scene);
        redraw();
        break;
    case 4042:
        if (v)
            consolePrintLine("Show the mode surface with LIC");
        field.analyzeLinearField();
        redraw();
        markAllLayers(*scene);
        break;
    case 4040:
    case 4078:
        // Exactly one of the two interior samplings is on.
        setPartner(id == 4040 ? v : !v);
        if (id == 4078)
            consolePrintLine("%s", "");
        field.analyzeLinearField();
        redraw();
        markAllLayers(*scene);
        break;
    case 4018:
        if (v)
            field.updateModeTetPatches(0);
        timed(paraMessage);
        break;
    case 4020:
        field.analyzeLinearField();
        timed(paraMessage);
        break;
    case 4034:
    case 4100:
        if (id == 4100 && v)
            consolePrintLine("show opposite point");
        pickUpdate();
        redraw();
        markAllLayers(*scene);
        break;
    case 4099:
    case 4105:
        pickUpdate();
        redraw();
        break;
    case 4028:
        timed("Extracting Mode Surface Edge Interection took %f seconds.\n");
        redraw();
        break;
    case 4032:
        timed("Extracting Mode Surface Face Interection took %f seconds.\n");
        redraw();
        break;
    case 4027:
    case 4075: timed(paraMessage); break;
    case 4057:
        enableRange(!v);
        field.analyzeLinearField();
        break;
    case 4056:
        if (v)
            field.updateModeSurfaceLines();
        break;
    case 4086:
        field.analyzeLinearField();
        redraw();
        break;
    case 4079:
    case 4081:
    case 2419:
    case 4096:
    case 4039:
    case 4094: markLayers(*scene, {tetLayer, glyphLayer}); break;
    case 1133:
    case 4102:
        // The Veronese view redraws after the main view's frame below.
        if (id == 4102)
            frame->veroneseCanvas->scene->showAxes = v;
        break;
    case 3001:
        scene->repickMid();
        redraw();
        break;
    case 1088:
        redraw();
        markLayers(*scene, {tetLayer});
        break;
    case 2412:
    case 2417:
        field.analyzeLinearField();
        markLayers(*scene, {tetLayer, glyphLayer});
        break;
    case 4064:
    case 4070:
    case 4072: markLayers(*scene, {tetLayer}); break;
    default:
        // 4055, 4058, 4063, the sphere's switches: the analysis draws from them.
        field.analyzeLinearField();
        break;
    }
    refresh();
    markLayers(*scene, {glyphLayer, tubeLayer, arrowLayer});
    scene->canvas->refreshNow();
}
