#include "gui/PaneSizes.h"

#include <wx/control.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

#include <algorithm>

namespace {

// The size the toolkit draws the control in, whatever size it was asked for.
wxSize drawnSize(wxWindow* control)
{
#ifdef __WXGTK3__
    // GTK's natural size with the size request wxWidgets set taken off for the question.
    GtkWidget* widget = control->GetHandle();
    int width = -1, height = -1;
    gtk_widget_get_size_request(widget, &width, &height);
    gtk_widget_set_size_request(widget, -1, -1);
    GtkRequisition natural;
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    gtk_widget_set_size_request(widget, width, height);
    return wxSize(natural.width, natural.height);
#else
    control->InvalidateBestSize();
    return control->GetBestSize();
#endif
}

// The smallest value a sizer gives the component: the given one, or the toolkit's estimate.
int raised(int given, int estimate, int natural)
{
    const int current = given != wxDefaultCoord ? given : estimate;
    return current < natural ? natural : given;
}

} // namespace

bool growToNaturalSizes(wxWindow* window)
{
    bool grew = false;
    for (wxWindow* child : window->GetChildren()) {
        // dynamic_cast, not wxDynamicCast: the macro casts down before it checks the type.
        if (dynamic_cast<wxControl*>(child) && !dynamic_cast<wxStaticBox*>(child)) {
            const wxSize natural = drawnSize(child), given = child->GetMinSize(), estimate = child->GetBestSize();
            const wxSize size(raised(given.x, estimate.x, natural.x), raised(given.y, estimate.y, natural.y));
            if (size != given) {
                child->SetMinSize(size);
                grew = true;
            }
        }
        grew = growToNaturalSizes(child) || grew;
    }
    return grew;
}

wxSize naturalPaneSize(wxScrolledWindow& panel)
{
    growToNaturalSizes(&panel);
    panel.FitInside();
    panel.Layout();
    wxSize size = panel.GetSizer()->GetMinSize();
    size.x += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &panel);
    return size;
}

void showScrollBars(wxScrolledWindow& panel)
{
#ifdef __WXGTK3__
    if (GTK_IS_SCROLLED_WINDOW(panel.GetHandle()))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(panel.GetHandle()), false);
#else
    (void)panel;
#endif
}

void limitSpinWidth(wxWindow& spin, int characters)
{
#ifdef __WXGTK3__
    if (GTK_IS_ENTRY(spin.GetHandle()))
        gtk_entry_set_width_chars(GTK_ENTRY(spin.GetHandle()), characters);
#endif
    spin.InvalidateBestSize();
}

void stackSpinButtons(wxWindow& spin, int characters)
{
#ifdef __WXGTK3__
    GtkWidget* widget = spin.GetHandle();
    if (GTK_IS_SPIN_BUTTON(widget)) {
        gtk_orientable_set_orientation(GTK_ORIENTABLE(widget), GTK_ORIENTATION_VERTICAL);
        // The theme's buttons are as high as a text field: three of them make a tall spin.
        static GtkCssProvider* compact = [] {
            GtkCssProvider* provider = gtk_css_provider_new();
            gtk_css_provider_load_from_data(provider,
                                            "spinbutton.vertical button { min-height: 12px; padding: 0; }"
                                            "spinbutton.vertical entry { min-height: 20px; padding: 0 3px; }",
                                            -1, nullptr);
            return provider;
        }();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(compact),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
#endif
    limitSpinWidth(spin, characters);
}

void ellipsizeLabel(wxWindow& label)
{
#ifdef __WXGTK3__
    if (GTK_IS_LABEL(label.GetHandle()))
        gtk_label_set_ellipsize(GTK_LABEL(label.GetHandle()), PANGO_ELLIPSIZE_END);
#else
    (void)label;
#endif
}
