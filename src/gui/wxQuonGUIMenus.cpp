// The main frame's menu bar, its Window menu and its command table.
#include "gui/wxQuonGUI.h"

#include "OpenGL/ProgramState.h"
#include "gui/FrameCommands.h"

#include <wx/accel.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>

// Builds the main frame's menu bar and routes its commands. The File menu holds fixed items, three
// submenus filled from the frame command table, and a check item; the Window menu holds one entry
// per dock pane; Ctrl+O and Ctrl+S are added as shortcuts. Every command id goes through this
// event table to onMenuCommand, except the pane entries, which reach onShowPane by id range. A
// Window entry's id is the pane's position in the dock manager plus showPaneFirstId, so the menu
// and onShowPane must see the panes in the same order.
wxBEGIN_EVENT_TABLE(wxQuonGUI, wxFrame)
    EVT_MENU(wxQuonGUI::exitId, wxQuonGUI::onMenuCommand)
    EVT_MENU(1011, wxQuonGUI::onMenuCommand)
    EVT_MENU(1083, wxQuonGUI::onMenuCommand)
    EVT_MENU(1084, wxQuonGUI::onMenuCommand)
    EVT_MENU(1012, wxQuonGUI::onMenuCommand)
    EVT_MENU(1013, wxQuonGUI::onMenuCommand)
    EVT_MENU(2377, wxQuonGUI::onMenuCommand)
    EVT_MENU(1014, wxQuonGUI::onMenuCommand)
    EVT_MENU(11014, wxQuonGUI::onMenuCommand)
    EVT_MENU(1015, wxQuonGUI::onMenuCommand)
    EVT_MENU(1016, wxQuonGUI::onMenuCommand)
    EVT_MENU(2376, wxQuonGUI::onMenuCommand)
    EVT_MENU(1017, wxQuonGUI::onMenuCommand)
    EVT_MENU(11017, wxQuonGUI::onMenuCommand)
    EVT_MENU(1067, wxQuonGUI::onMenuCommand)
    EVT_MENU(1022, wxQuonGUI::onMenuCommand)
    EVT_MENU(2370, wxQuonGUI::onMenuCommand)
    EVT_MENU(4106, wxQuonGUI::onMenuCommand)
    EVT_MENU(1101, wxQuonGUI::onMenuCommand)
    EVT_MENU(1102, wxQuonGUI::onMenuCommand)
    EVT_MENU(1065, wxQuonGUI::onMenuCommand)
    EVT_MENU(1122, wxQuonGUI::onMenuCommand)
    EVT_MENU(1123, wxQuonGUI::onMenuCommand)
    EVT_MENU(1124, wxQuonGUI::onMenuCommand)
    EVT_MENU(1125, wxQuonGUI::onMenuCommand)
    EVT_MENU(1145, wxQuonGUI::onMenuCommand)
    EVT_MENU(1146, wxQuonGUI::onMenuCommand)
    EVT_MENU(1126, wxQuonGUI::onMenuCommand)
    EVT_MENU(1131, wxQuonGUI::onMenuCommand)
    EVT_MENU(1136, wxQuonGUI::onMenuCommand)
    EVT_MENU(1134, wxQuonGUI::onMenuCommand)
    EVT_MENU(1143, wxQuonGUI::onMenuCommand)
    EVT_MENU(1158, wxQuonGUI::onMenuCommand)
    EVT_MENU(1159, wxQuonGUI::onMenuCommand)
    EVT_MENU_RANGE(wxQuonGUI::showPaneFirstId, wxQuonGUI::showPaneLastId, wxQuonGUI::onShowPane)
    EVT_MENU(4045, wxQuonGUI::onMenuCommand)
wxEND_EVENT_TABLE()

namespace {

// One fixed File menu entry: the id it sends, its label (& marks the mnemonic and text after a tab
// is the shortcut shown), and its status bar help.
struct MenuItem {
    int id;
    const char* label;
    const char* help;
};

// Appended in this order at the top of the File menu, before the Open, Save and Export submenus.
const MenuItem fileMenuItems[] = {
    {2376, "Save Linear Tensor Field", "Save Linear Tensor Field"},
    {2377, "Load Linear Tensor Field", "Load Linear Tensor Field"},
    {1017, "Save Viewpoint", "Save a viewpoint file"},
    {1014, "Open Viewpoint", "Open a viewpoint file"},
    {1022, "Export Image", "Save the view to a image file"},
    {wxQuonGUI::exitId, "E&xit\tAlt-X", "Quit this program"},
};

// These ids also appear in the event table above; an item whose id is not there reaches no
// handler.
constexpr int reloadShadersId = 1065;
constexpr int mouseSchemeId = 1131;
constexpr int saveLinearFieldId = 2376;
constexpr int loadLinearFieldId = 2377;

// A submenu item's label: the first filter's description of the command's dialog.
wxString submenuLabel(const FrameCommand& command)
{
    // For a wildcard such as "PNG files (*.png)|*.png", the text before the first bar with leading
    // blanks trimmed, here "PNG files (*.png)"; a wildcard without a bar is used whole.
    return wxString(command.wildcard).BeforeFirst('|').Trim(false);
}

wxMenu* commandSubmenu(CommandMenu menu)
{
    auto* submenu = new wxMenu;
    // Commands keep the table's order, and a menu with no matching command gives an empty submenu,
    // which the caller still appends.
    for (const FrameCommand* command = frameCommandsBegin(); command != frameCommandsEnd(); ++command)
        if (command->menu == menu)
            submenu->Append(command->id, submenuLabel(*command));
    return submenu;
}

} // namespace

void wxQuonGUI::createMenuBar()
{
    auto* fileMenu = new wxMenu;
    for (const MenuItem& item : fileMenuItems)
        fileMenu->Append(item.id, item.label, item.help);
    fileMenu->AppendSubMenu(commandSubmenu(CommandMenu::open), "Open");
    fileMenu->AppendSubMenu(commandSubmenu(CommandMenu::save), "Save");
    fileMenu->AppendSubMenu(commandSubmenu(CommandMenu::exportMenu), "Export");
    fileMenu->Append(reloadShadersId, "Reload Shaders");
    // Starts checked when programUiMode is nonzero.
    fileMenu->AppendCheckItem(mouseSchemeId, "Alternative Mouse Scheme")->Check(programUiMode != 0);

    auto* windowMenu = new wxMenu;
    // Ids past showPaneLastId would fall outside the event table's range and reach no handler, so
    // the pane count must fit that range.
    const wxAuiPaneInfoArray panes = auiManager->GetAllPanes();
    // Every pane, so that each can be opened and shown again after its close button.
    for (size_t i = 0; i < panes.GetCount(); ++i)
        windowMenu->Append(showPaneFirstId + static_cast<int>(i), panes[i].caption, "");
    auiManager->Update();

    auto* menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(windowMenu, "&Window");
    SetMenuBar(menuBar);

    // Ctrl+O and Ctrl+S send the load and save ids of the linear tensor field items, which go to
    // onMenuCommand like a menu click.
    wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'O', loadLinearFieldId}, {wxACCEL_CTRL, 'S', saveLinearFieldId}};
    SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));
}

void wxQuonGUI::onShowPane(wxCommandEvent& event)
{
    // Undoes the offset of createMenuBar; an id whose position is past the current pane count is
    // ignored.
    const int index = event.GetId() - showPaneFirstId;
    if (index < 0 || index >= static_cast<int>(auiManager->GetAllPanes().GetCount()))
        return;
    const wxString name = auiManager->GetAllPanes()[index].name;
    // Before its pane info is taken: a pane made now takes its placeholder's place.
    panes.make(name.ToStdString());
    wxAuiPaneInfo& pane = auiManager->GetPane(name);
    // Its controls show the model as it is now, painter switches included.
    refreshAllPanels();
    // A pane that is already shown keeps its place and size, but it has still been made and
    // refreshed above.
    if (pane.IsShown())
        return;
    fitShownPane(pane);
    pane.Show();
    auiManager->Update();
    placeFloatingPane(pane);
}
