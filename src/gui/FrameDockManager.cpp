#include "gui/FrameDockManager.h"

#include <wx/aui/floatpane.h>
#include <wx/frame.h>
#include <wx/menu.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

FrameDockManager::FrameDockManager(wxFrame* frame) : wxAuiManager(frame, wxAUI_MGR_DEFAULT)
{
}

wxAuiFloatingFrame* FrameDockManager::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane)
{
    wxAuiFloatingFrame* floating = wxAuiManager::CreateFloatingFrame(parent, pane);
#ifdef __WXGTK__
    // GTK keeps a menu's accelerators in a group of its window; the same groups in the floating
    // window activate the same items, whichever of its widgets has the focus, or none. Elsewhere a
    // floating frame passes its keys on to its parent's accelerators itself.
    const auto* frame = dynamic_cast<wxFrame*>(GetManagedWindow());
    if (const wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr)
        for (size_t m = 0; m < bar->GetMenuCount(); ++m)
            gtk_window_add_accel_group(GTK_WINDOW(floating->GetHandle()), bar->GetMenu(m)->m_accel);
#endif
    return floating;
}
