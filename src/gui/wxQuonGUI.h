#pragma once
// The main frame: status bar, the dock manager with its fourteen panes, the console and the menus.

#include "OpenGL/wxVeroneseManifoldGLWindow.h"
#include "gui/wxQuonGUIPanes.h"

#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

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

    // Re-reads the model into every made panel, hidden ones too, in a fixed order. Showing a pane and every
    // control event of a panel end in it, since another pane may show what the control changed.
    void refreshAllPanels();
    // The Veronese view's painter: null until that view has set up GL, so a panel switch of a view
    // never drawn has nothing to write (the painter starts from its defaults).
    OGLShaderPainter* veronesePainter() const;
    // After the linear field's coefficients were replaced as a whole: every panel and view shows the
    // new field, as after File > Load Linear Tensor Field.
    void followNewLinearField();
    // Puts the default linear field in place of the current one, says so when it replaced other
    // coefficients (the result: whether it did), and lets every view follow it.
    bool restoreDefaultLinearField();
    // A snapshot (or two) under the progress dialog, one step per pass; Cancel stops before the
    // file of the pass's view is written. files: what save writes, named in the status line.
    void saveSnapshot(const std::string& path, const std::vector<std::string>& files,
                      const std::function<bool(const SnapshotSteps&)>& save);

    wxAuiManager* auiManager = nullptr;
    wxQuonGLWindow* canvas = nullptr;
    wxLinearTensFldParamterAndGlyphsPanel* fieldDesignPanel = nullptr;

    // The panes hidden at start, each made when first shown or reached (see FramePanes).
    FramePanes panes;
    LazyPane<wxVeroneseManifoldGLWindow> veroneseCanvas{panes, "veronese"};
    LazyPane<wxVisPanel> visPanel{panes, "visPanel"};
    LazyPane<wxDegenerateCurveVisPanel> degenerateCurvePanel{panes, "degenerateCurvePanel"};
    LazyPane<wxNeutralVisPanel> neutralVisPanel{panes, "neutralVisPanel"};
    LazyPane<wxModeVisPanel> modeVisPanel{panes, "modeVisPanel"};
    LazyPane<wxScenePanel> scenePanel{panes, "scenePanel"};
    LazyPane<wxTetPanel> tetPanel{panes, "tetPanel"};
    LazyPane<wxTensorPanel3D> tensPanel{panes, "tensPanel"};
    LazyPane<wxLinearTensFldPanel> linTensPanel{panes, "linTensPanel"};
    LazyPane<wxLinearTensorFieldDisplay> linearFieldDisplay{panes, "linTensDispPanel"};
    LazyPane<wxCannonicalLinTensFldPanel> cannonLinTensPanel{panes, "cannonLinTensPanel"};

private:
    // Adds the pane; a control panel scrolls, asks for its controls' natural size and is followed.
    void addPane(wxWindow* window, const PaneLayout& layout);
    // Adds the pane hidden at start with a placeholder window; make gives its window, made inside
    // the placeholder, when it is first asked for.
    template <class Pane>
    void addHiddenPane(const PaneLayout& layout, std::function<Pane*(wxWindow& parent)> make);
    // The made window in place of the pane's placeholder, at the same place among the panes.
    void replacePlaceholder(const PaneLayout& layout, wxWindow& window);
    // After each control event of the panel, once the panel's own handler has run, every panel is
    // refreshed.
    void followControls(wxWindow& panel);
    // A control panel about to be shown asks for its natural size again.
    void fitShownPane(wxAuiPaneInfo& pane);
    // A floating control panel just shown goes inside the part of the main window on screen at its
    // natural size, or as much of it as fits.
    void placeFloatingPane(wxAuiPaneInfo& pane);
    void createMenuBar();
    void onMenuCommand(wxCommandEvent& event);
    // False, with the reason in the status bar, for a file command that has nothing to work on: it
    // says so before its dialog asks for a file.
    bool hasWork(int id);
    // The work of a command without a dialog; checked is the event's checked state.
    void runCommand(int id, int checked);
    // The work of a file command once its dialog gave a file.
    void runFileCommand(int id, const FileChoice& choice);
    void loadLinearField(const std::string& path);
    // File > Open of a surface (1011) or tetrahedral mesh (1083): installs it, keeps the linear
    // field, shows the new mesh with the field's curves and says what was loaded and replaced.
    void openMesh(int id, const std::string& path);
    // File > Open of a ".tens3d" (1101): read on a worker, then put into the field.
    void openVertexTensors(const std::string& path);
    void openSceneView(const std::string& path);
    void openVeroneseView(const std::string& path);
    // "Export to format" by the dialog's filter index.
    void exportField(const char* path, int filterIndex);
    void onShowPane(wxCommandEvent& event);
    // The status bar shows the last status line (console.h) once one came after what it shows.
    void showStatusLine();
    // An open command's outcome in the status bar: "Loaded <name>", or, for a refused file, the
    // reader's reason (its error line) or that it was not loaded.
    void reportLoad(bool loaded, const std::string& path);
    // A save command's outcome: "Saved <name>", or, for a file not written, the writer's reason or
    // that it cannot be saved.
    void reportSave(bool saved, const std::string& path);

    // The status line the status bar shows (its serial).
    unsigned long shownStatusSerial = 0;
    // The last status line before the running command.
    unsigned long statusBeforeCommand = 0;
    bool refreshingPanels = false;
    bool panelRefreshQueued = false;

    wxDECLARE_EVENT_TABLE();
};
