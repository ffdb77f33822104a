#pragma once
// The main frame: status bar, the dock manager with its fourteen panes, the console and the menus.

#include "OpenGL/wxVeroneseManifoldGLWindow.h"

#include <wx/frame.h>

#include <functional>
#include <string>

class wxAuiManager;
class wxAuiPaneInfo;
class wxCannonicalLinTensFldPanel;
class wxDegenerateCurveVisPanel;
class wxScenePanel;
class wxTetPanel;
class wxLinearTensFldPanel;
class wxLinearTensFldParamterAndGlyphsPanel;
class wxLinearTensorFieldDisplay;
class wxModeVisPanel;
class wxNeutralVisPanel;
class wxTensorPanel3D;
class wxVisPanel;
struct FileChoice;
class wxQuonGLWindow;
struct PaneLayout;

class wxQuonGUI : public wxFrame {
public:
    static constexpr int windowId = 1000;
    static constexpr int consoleId = 1002;
    // Window menu items and the command range that shows a pane: this plus the pane's index.
    static constexpr int showPaneFirstId = 2000;
    static constexpr int showPaneLastId = 2300;
    static constexpr int exitId = 5006;

    explicit wxQuonGUI(const wxString& title);
    ~wxQuonGUI() override;

    // Re-reads the model into every panel, hidden ones too, in a fixed order. Showing a pane and every
    // control event of a panel end in it, since another pane may show what the control changed.
    void refreshAllPanels();
    // The Veronese view's painter: null until that view has set up GL, so a panel switch of a view
    // never drawn has nothing to write (the painter starts from its defaults).
    OGLShaderPainter* veronesePainter() const;
    // After the linear field's coefficients were replaced as a whole: every panel and view shows the
    // new field, as after File > Load Linear Tensor Field.
    void followNewLinearField();
    // Puts the default linear field in place of the current one, says so when it replaced other
    // coefficients, and lets every view follow it.
    void restoreDefaultLinearField();

    wxAuiManager* auiManager = nullptr;
    wxQuonGLWindow* canvas = nullptr;
    wxScenePanel* scenePanel = nullptr;
    wxVeroneseManifoldGLWindow* veroneseCanvas = nullptr;
    wxVisPanel* visPanel = nullptr;
    wxDegenerateCurveVisPanel* degenerateCurvePanel = nullptr;
    wxNeutralVisPanel* neutralVisPanel = nullptr;
    wxModeVisPanel* modeVisPanel = nullptr;
    wxTetPanel* tetPanel = nullptr;
    wxTensorPanel3D* tensPanel = nullptr;
    wxLinearTensFldPanel* linTensPanel = nullptr;
    wxLinearTensorFieldDisplay* linearFieldDisplay = nullptr;
    wxCannonicalLinTensFldPanel* cannonLinTensPanel = nullptr;
    wxLinearTensFldParamterAndGlyphsPanel* fieldDesignPanel = nullptr;

private:
    // Adds the pane; a control panel scrolls, asks for its controls' natural size and is followed.
    void addPane(wxWindow* window, const PaneLayout& layout);
    // After each control event of the panel, once the panel's own handler has run, every panel is
    // refreshed.
    void followControls(wxWindow& panel);
    // The menu bar's accelerators (Alt+X) work while a control of the panel has the focus, also when
    // the panel floats in a window of its own, which the menu bar's accelerators do not reach.
    void takeMenuAccelerators(wxWindow& panel);
    // The command of the menu item whose accelerator the key is, or wxID_NONE.
    int menuCommandOfKey(const wxKeyEvent& event) const;
    // A control panel about to be shown asks for its natural size again.
    void fitShownPane(wxAuiPaneInfo& pane);
    // A floating control panel just shown goes inside the main window at its natural size, or as
    // much of it as fits.
    void placeFloatingPane(wxAuiPaneInfo& pane);
    void createMenuBar();
    void onMenuCommand(wxCommandEvent& event);
    // The work of a command without a dialog; checked is the event's checked state.
    void runCommand(int id, int checked);
    // The work of a file command once its dialog gave a file.
    void runFileCommand(int id, const FileChoice& choice);
    void loadLinearField(const std::string& path);
    // File > Open of a surface (1011) or tetrahedral mesh (1083): installs it, keeps the linear
    // field, shows the new mesh with the field's curves and says what was loaded and replaced.
    void openMesh(int id, const std::string& path);
    void openSceneView(const std::string& path);
    void openVeroneseView(const std::string& path);
    // "Export to format" by the dialog's filter index.
    void exportField(const char* path, int filterIndex);
    // A snapshot (or two) under the progress dialog, one step per pass; Cancel stops before the
    // file of the pass's view is written.
    void saveSnapshot(const std::string& path, const std::function<bool(const SnapshotSteps&)>& save);
    void onShowPane(wxCommandEvent& event);
    // The status bar shows the last status line (console.h) once one came after what it shows.
    void showStatusLine();
    // An open command's outcome in the status bar: "Loaded <name>", or, for a refused file, the
    // reader's reason (its error line), that it cannot be opened, or that it was not loaded.
    void reportLoad(bool loaded, const std::string& path);

    // The status line the status bar shows (its serial).
    unsigned long shownStatusSerial = 0;
    // The last status line before the running command.
    unsigned long statusBeforeCommand = 0;
    bool refreshingPanels = false;
    bool panelRefreshQueued = false;

    wxDECLARE_EVENT_TABLE();
};
