#include "gui/wxQuonGUI.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "gui/ConsolePane.h"
#include "gui/FrameDockManager.h"
#include "gui/PaneScrolling.h"
#include "gui/PaneSizes.h"
#include "gui/WorkProgress.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxScenePanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"

#include <wx/aui/framemanager.h>
#include <wx/clrpicker.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

enum class PaneDock { centre, left, right, floating };

// How one pane is docked, decorated and sized when it is added.
struct PaneLayout {
    const char* name;
    const char* caption;
    PaneDock dock;
    int dockRow;
    bool minimizeButton;
    bool shown;
    wxSize minSize;
    wxSize maxSize;
};

namespace {

// In adding order, which is also each pane's index for the Window menu and its commands. The
// control panels scroll, so none asks for more height than a 1280 × 800 window has: the mode pane
// docks beside the view (under it, 900 pixels high, half of it fell below such a window).
const PaneLayout paneLayouts[] = {
    {"view", "XYZ Space", PaneDock::centre, 0, false, true, {500, 500}, wxDefaultSize},
    {"fieldDesign", "Linear Tensor Fields", PaneDock::left, 0, false, true, {150, -1}, wxDefaultSize},
    {"veronese", "Veronese Sphere", PaneDock::right, 0, false, false, {100, 500}, wxDefaultSize},
    {"console", "Console", PaneDock::left, 0, false, false, wxDefaultSize, {750, 100}},
    {"visPanel", "Vis Options", PaneDock::floating, 0, true, false, {250, 650}, wxDefaultSize},
    {"degenerateCurvePanel", "Degenerate Curve Vis Options", PaneDock::floating, 0, true, false, {250, 200},
     wxDefaultSize},
    {"neutralVisPanel", "Neutral Surface Vis Options", PaneDock::floating, 0, true, false, {250, 400},
     wxDefaultSize},
    {"modeVisPanel", "Mode Surface Vis Options", PaneDock::right, 0, true, false, {100, -1}, wxDefaultSize},
    {"scenePanel", "Scene Options", PaneDock::left, 2, false, false, wxDefaultSize, wxDefaultSize},
    {"tetPanel", "TetMesh Options", PaneDock::left, 0, false, false, wxDefaultSize, wxDefaultSize},
    {"tensPanel", "Field Options", PaneDock::right, 0, false, false, {360, -1}, wxDefaultSize},
    {"linTensPanel", "Linear Field Params", PaneDock::floating, 0, false, false, {850, -1}, wxDefaultSize},
    {"linTensDispPanel", "Linear Field Display", PaneDock::floating, 0, false, false, {890, -1}, wxDefaultSize},
    {"cannonLinTensPanel", "Cannonical Linear Field Params", PaneDock::right, 0, false, false, {180, -1},
     wxDefaultSize},
};

// Pixels per scroll step of a control panel.
constexpr int paneScrollStep = 10;

// Where the frame opens before it is maximised, and stays where no window manager maximises it.
const wxRect openingRect(20, 20, 1000, 800);

// The rectangle shrunk to the area where it is larger and moved into it.
wxRect fitInto(const wxRect& wanted, const wxRect& area)
{
    const wxSize size(std::min(wanted.width, area.width), std::min(wanted.height, area.height));
    return wxRect(wxPoint(std::clamp(wanted.x, area.x, area.GetRight() + 1 - size.x),
                          std::clamp(wanted.y, area.y, area.GetBottom() + 1 - size.y)),
                  size);
}

// The work area (the screen less what the desktop reserves, such as panels) of the display under
// the rectangle's centre, or of the first display.
wxRect workAreaAt(const wxRect& rect)
{
    const int index = wxDisplay::GetFromPoint(rect.GetPosition() + rect.GetSize() / 2);
    return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

const PaneLayout& layoutOf(const char* name)
{
    for (const PaneLayout& layout : paneLayouts)
        if (wxStrcmp(layout.name, name) == 0)
            return layout;
    wxFAIL_MSG("no such pane");
    return paneLayouts[0];
}

wxAuiPaneInfo paneInfo(const PaneLayout& layout)
{
    wxAuiPaneInfo pane;
    pane.Name(layout.name).Caption(layout.caption).CaptionVisible(true).CloseButton(true).MaximizeButton(false)
        .MinimizeButton(layout.minimizeButton).Show(layout.shown).MinSize(layout.minSize).MaxSize(layout.maxSize);
    switch (layout.dock) {
    case PaneDock::centre: pane.Centre(); break;
    case PaneDock::left: pane.Left().Row(layout.dockRow); break;
    case PaneDock::right: pane.Right(); break;
    case PaneDock::floating: pane.Float(); break;
    }
    return pane;
}

} // namespace

wxQuonGUI::wxQuonGUI(const wxString& title)
    : wxFrame(nullptr, windowId, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE)
{
    // On a screen of 800 pixels or less the status bar was off screen.
    SetSize(fitInto(openingRect, workAreaAt(openingRect)));
    Maximize();
    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0);
    // The first field, where every status line goes, takes the bar's whole width: at half of it a
    // refusal's reason was cut off beside the empty second.
    const int statusWidths[] = {-1, 0};
    SetStatusWidths(2, statusWidths);
    SetStatusText("Done.", 0);
    // Status lines written from now on replace it; a worker's line shows once the GUI is idle.
    shownStatusSerial = latestStatusLine().serial;
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        showStatusLine();
    });
    auiManager = new FrameDockManager(this);

    // The console comes first, so that whatever the scene prints while it loads is kept.
    auto* console = new wxTextCtrl(this, consoleId, "", wxPoint(0, 0), wxSize(150, 90),
                                   wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE);
    attachConsole(console);

    canvas = new wxQuonGLWindow(this, wxSize(1200, 500), wxDefaultPosition);
    canvas->SetSize(1200, 500);
    canvas->refreshAllPanels = [this] { refreshAllPanels(); };
    // The model's long work under the progress dialog; asked for again inside such work, or by a
    // worker, it runs where it is.
    canvas->scene->longWork = [this](const char* title, const std::function<void(QuonMath::WorkStatus&)>& work,
                                     int steps, bool cancellable) {
        static bool running = false;
        if (running || !wxIsMainThread())
            return QuonMath::runLongWork(nullptr, title, work);
        struct Running {
            Running() { running = true; }
            ~Running() { running = false; }
        } guard;
        return runInBackground(this, title, work, {steps, cancellable});
    };
    canvas->scene->field->longWork = canvas->scene->longWork;
    addPane(canvas, layoutOf("view"));
    fieldDesignPanel = new wxLinearTensFldParamterAndGlyphsPanel(this);
    addPane(fieldDesignPanel, layoutOf("fieldDesign"));
    // Each made inside its placeholder, which is never on screen: a window made straight in the
    // frame costs the views two repaints.
    addHiddenPane<wxVeroneseManifoldGLWindow>(layoutOf("veronese"), [this](wxWindow& parent) {
        auto* view = new wxVeroneseManifoldGLWindow(&parent, canvas->scene.get(), wxSize(900, 500));
        view->SetSize(900, 500);
        view->refreshAllPanels = [this] { refreshAllPanels(); };
        return view;
    });
    addPane(console, layoutOf("console"));
    Scene* scene = canvas->scene.get();
    addHiddenPane<wxVisPanel>(layoutOf("visPanel"),
                              [this](wxWindow& parent) { return new wxVisPanel(this, &parent, wxSize(250, 650)); });
    addHiddenPane<wxDegenerateCurveVisPanel>(layoutOf("degenerateCurvePanel"), [this](wxWindow& parent) {
        return new wxDegenerateCurveVisPanel(this, &parent, wxSize(250, 200));
    });
    addHiddenPane<wxNeutralVisPanel>(layoutOf("neutralVisPanel"), [this, scene](wxWindow& parent) {
        return new wxNeutralVisPanel(this, &parent, scene, wxSize(250, 400));
    });
    addHiddenPane<wxModeVisPanel>(layoutOf("modeVisPanel"), [this, scene](wxWindow& parent) {
        return new wxModeVisPanel(this, &parent, scene, wxSize(100, 900));
    });
    addHiddenPane<wxScenePanel>(layoutOf("scenePanel"),
                                [scene](wxWindow& parent) { return new wxScenePanel(&parent, scene); });
    addHiddenPane<wxTetPanel>(layoutOf("tetPanel"), [scene](wxWindow& parent) { return new wxTetPanel(&parent, scene); });
    addHiddenPane<wxTensorPanel3D>(layoutOf("tensPanel"),
                                   [scene](wxWindow& parent) { return new wxTensorPanel3D(&parent, scene); });
    addHiddenPane<wxLinearTensFldPanel>(layoutOf("linTensPanel"),
                                        [this](wxWindow& parent) { return new wxLinearTensFldPanel(this, &parent); });
    addHiddenPane<wxLinearTensorFieldDisplay>(layoutOf("linTensDispPanel"), [this](wxWindow& parent) {
        return new wxLinearTensorFieldDisplay(this, &parent);
    });
    addHiddenPane<wxCannonicalLinTensFldPanel>(layoutOf("cannonLinTensPanel"), [this](wxWindow& parent) {
        return new wxCannonicalLinTensFldPanel(this, &parent);
    });

    auiManager->Update();
    createMenuBar();
}

wxQuonGUI::~wxQuonGUI()
{
    // The console control goes with the frame: later text goes to standard output.
    detachConsole();
    auiManager->UnInit();
    delete auiManager;
    // Before the main canvas, whose scene it draws and unhooks itself from.
    delete veroneseCanvas.ifMade();
}

void wxQuonGUI::addPane(wxWindow* window, const PaneLayout& layout)
{
    wxAuiPaneInfo pane = paneInfo(layout);
    if (auto* panel = dynamic_cast<wxScrolledWindow*>(window)) {
        panel->SetScrollRate(paneScrollStep, paneScrollStep);
        showScrollBars(*panel);
        scrollPaneByWheelOverValues(*panel);
        scrollToFocusVerticallyOnly(*panel);
        pane.BestSize(naturalPaneSize(*panel));
        followControls(*panel);
    }
    auiManager->AddPane(window, pane);
}

template <class Pane>
void wxQuonGUI::addHiddenPane(const PaneLayout& layout, std::function<Pane*(wxWindow& parent)> make)
{
    wxASSERT(!layout.shown);
    auto* placeholder = new wxWindow(this, wxID_ANY);
    auiManager->AddPane(placeholder, paneInfo(layout));
    panes.add(layout.name, [this, &layout, placeholder, make] {
        Pane* pane = make(*placeholder);
        replacePlaceholder(layout, *pane);
        if constexpr (!std::is_same_v<Pane, wxVeroneseManifoldGLWindow>) {
            // It shows the model as it is now; setting its controls queues no refresh of the others.
            const bool refreshing = std::exchange(refreshingPanels, true);
            pane->refresh();
            refreshingPanels = refreshing;
        }
        return pane;
    });
}

void wxQuonGUI::replacePlaceholder(const PaneLayout& layout, wxWindow& window)
{
    wxAuiPaneInfoArray& all = auiManager->GetAllPanes();
    size_t index = 0;
    while (all[index].name != layout.name)
        ++index;
    // Hidden as the dock manager keeps the windows of hidden panes; moved while hidden, it costs
    // no repaint. A floating pane's frame goes with the placeholder; the update that shows the pane
    // makes its new one, and none comes sooner: an update now would repaint the views.
    window.Hide();
    window.Reparent(this);
#ifdef __WXGTK__
    // The toolkit would show a window moved into a shown parent only at the next idle time, after
    // the dock manager's layout, and the views would be drawn again for it.
    window.m_showOnIdle = false;
#endif
    wxWindow* placeholder = all[index].window;
    auiManager->DetachPane(placeholder);
    placeholder->Destroy();
    addPane(&window, layout);
    const wxAuiPaneInfo added = all.Last();
    all.RemoveAt(all.GetCount() - 1);
    all.Insert(added, index);
}

void wxQuonGUI::followControls(wxWindow& panel)
{
    // Runs before the panel's own handler, which the skip lets through; the refresh comes after it.
    const auto queueRefresh = [this](wxEvent& event) {
        event.Skip();
        if (panelRefreshQueued || refreshingPanels)
            return;
        panelRefreshQueued = true;
        CallAfter([this] {
            panelRefreshQueued = false;
            refreshAllPanels();
        });
    };
    for (const auto& type : {wxEVT_BUTTON, wxEVT_CHECKBOX, wxEVT_RADIOBUTTON, wxEVT_COMBOBOX, wxEVT_TEXT_ENTER})
        panel.Bind(type, queueRefresh);
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        panel.Bind(type, queueRefresh);
    panel.Bind(wxEVT_SPINCTRL, queueRefresh);
    panel.Bind(wxEVT_SPINCTRLDOUBLE, queueRefresh);
    panel.Bind(wxEVT_COLOURPICKER_CHANGED, queueRefresh);
}

void wxQuonGUI::fitShownPane(wxAuiPaneInfo& pane)
{
    auto* panel = dynamic_cast<wxScrolledWindow*>(pane.window);
    if (!panel)
        return;
    // The labels have their values now, and with them their sizes.
    pane.BestSize(naturalPaneSize(*panel));
}

void wxQuonGUI::placeFloatingPane(wxAuiPaneInfo& pane)
{
    if (!pane.IsFloating() || !pane.frame || !dynamic_cast<wxScrolledWindow*>(pane.window))
        return;
    // Inside the main window at its top right, over the view rather than the field's pane, whatever
    // the window's size, with the pane's natural size where it fits: what does not fit scrolls. Only
    // the part of the main window on screen counts (one moved partly below the screen took the pane
    // with it), and where that part is smaller than the pane's least size, the screen.
    const wxRect client(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    const wxRect screen = workAreaAt(client);
    const wxSize decoration = pane.frame->GetSize() - pane.frame->GetClientSize();
    const wxSize least = pane.min_size + decoration;
    const wxRect shown = client.Intersects(screen) ? client.Intersect(screen) : client;
    const wxRect area = shown.width >= least.x && shown.height >= least.y ? shown : screen;
    const wxSize size = pane.best_size + decoration;
    const wxRect placed = fitInto(wxRect(wxPoint(shown.GetRight() + 1 - size.x, shown.y), size), area);
    pane.FloatingPosition(placed.GetPosition()).FloatingSize(placed.GetSize());
    pane.frame->SetSize(placed);
}

OGLShaderPainter* wxQuonGUI::veronesePainter() const
{
    const wxVeroneseManifoldGLWindow* view = veroneseCanvas.ifMade();
    return view ? view->scene->painter.get() : nullptr;
}

void wxQuonGUI::refreshAllPanels()
{
    // A control that raises its event while it is set queues no further refresh.
    refreshingPanels = true;
    scenePanel.refreshIfMade();
    tetPanel.refreshIfMade();
    visPanel.refreshIfMade();
    degenerateCurvePanel.refreshIfMade();
    modeVisPanel.refreshIfMade();
    neutralVisPanel.refreshIfMade();
    tensPanel.refreshIfMade();
    linTensPanel.refreshIfMade();
    cannonLinTensPanel.refreshIfMade();
    linearFieldDisplay.refreshIfMade();
    fieldDesignPanel->refresh();
    // New values may need more room than their texts had.
    const wxAuiPaneInfoArray& panes = auiManager->GetAllPanes();
    for (size_t i = 0; i < panes.GetCount(); ++i)
        if (auto* panel = dynamic_cast<wxScrolledWindow*>(panes[i].window);
            panel && panel->IsShown() && growToNaturalSizes(panel)) {
            panel->FitInside();
            panel->Layout();
        }
    refreshingPanels = false;
    // Every command and control event ends here: what it said is shown before the next one.
    showStatusLine();
}

void wxQuonGUI::showStatusLine()
{
    const StatusLine line = latestStatusLine();
    if (line.serial == shownStatusSerial)
        return;
    shownStatusSerial = line.serial;
    // Names are UTF-8; bytes of another encoding are kept as Latin-1 rather than lost.
    wxString text = wxString::FromUTF8(line.text);
    if (text.empty() && !line.text.empty())
        text = wxString::From8BitData(line.text.data(), line.text.size());
    SetStatusText(text, 0);
}
