// Every pane at a 1280 × 800 main window: each control at no less than the size GTK draws it in,
// inside an area that is on screen or scrolls there; the panes refresh from the model when they are
// shown and after another pane's control changed what they show. Screenshots are GTK's own drawing
// of the widgets (no other window on the shared display can cover it) with the GL views' last
// frames pasted in.
#include "gui/PanelClicks.h"
#include "gui/ProgramHarness.h"

#include "Fields/TensorField3D.h"
#include "FileIO/FieldFormats.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/Scene.h"
#include "gui/wxCannonicalLinTensFldPanel.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxLinearTensorFieldDisplay.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxVisPanel.h"

#include <gtk/gtk.h>
#include <wx/aui/framemanager.h>
#include <wx/control.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int showPaneFirst = 2000;
const wxSize mainWindow(1280, 800);
// Pixels a control in a static box may reach beyond the box (see below).
constexpr int staticBoxSlack = 1;

// Pixels top row first, 0xRRGGBB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Picture() = default;
    Picture(int w, int h, uint32_t fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // Copies the part of the source rectangle that falls inside this picture to (x, y).
    void paste(const Picture& source, const wxRect& from, int x, int y)
    {
        for (int row = 0; row < from.height; ++row)
            for (int col = 0; col < from.width; ++col) {
                const int tx = x + col, ty = y + row, sx = from.x + col, sy = from.y + row;
                if (tx >= 0 && ty >= 0 && tx < width && ty < height && sx >= 0 && sy >= 0 && sx < source.width &&
                    sy < source.height)
                    at(tx, ty) = source.at(sx, sy);
            }
    }
    void paste(const Picture& source, int x, int y) { paste(source, wxRect(0, 0, source.width, source.height), x, y); }

    // Distinct colours inside the rectangle: one for a blank area.
    size_t coloursIn(const wxRect& r) const
    {
        std::vector<uint32_t> seen;
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                if (std::find(seen.begin(), seen.end(), at(x, y)) == seen.end())
                    seen.push_back(at(x, y));
        return seen.size();
    }

    void save(const std::string& name) const
    {
        CanvasImage image;
        image.width = width;
        image.height = height;
        image.pixels.resize(pixels.size());
        for (int y = 0; y < height; ++y)
            std::copy_n(&pixels[static_cast<size_t>(y) * width], width,
                        &image.pixels[static_cast<size_t>(height - 1 - y) * width]);
        image.save(name);
    }
};

// Runs GTK's pending size allocation of the window's widgets now; GTK draws nothing and reports
// old places while one is pending.
void allocateNow(wxWindow* topLevel)
{
    gtk_container_check_resize(GTK_CONTAINER(topLevel->GetHandle()));
}

// GTK's drawing of a top-level window and everything in it, as the toolkit would put it on screen.
Picture toolkitPicture(wxWindow* topLevel)
{
    allocateNow(topLevel);
    GtkWidget* widget = topLevel->GetHandle();
    Picture picture(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), 0);
    if (picture.width <= 0 || picture.height <= 0)
        return picture;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = row[x] & 0xffffffu;
    }
    cairo_surface_destroy(surface);
    return picture;
}

// GTK's natural size of the control, whatever size wxWidgets asked of it.
wxSize gtkNaturalSize(wxWindow* control)
{
    GtkWidget* widget = control->GetHandle();
    int width = -1, height = -1;
    gtk_widget_get_size_request(widget, &width, &height);
    gtk_widget_set_size_request(widget, -1, -1);
    GtkRequisition natural;
    gtk_widget_get_preferred_size(widget, nullptr, &natural);
    gtk_widget_set_size_request(widget, width, height);
    return wxSize(natural.width, natural.height);
}

wxSize gtkAllocatedSize(wxWindow* control)
{
    GtkWidget* widget = control->GetHandle();
    return wxSize(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
}

// Every shown control below the window, static boxes aside (their sizers size them).
void collectControls(wxWindow* window, std::vector<wxControl*>& controls)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (auto* control = wxDynamicCast(child, wxControl); control && !wxDynamicCast(child, wxStaticBox))
            controls.push_back(control);
        collectControls(child, controls);
    }
}

std::string describe(wxControl* control)
{
    return std::string(wxString(control->GetClassInfo()->GetClassName()).utf8_str()) + " \"" +
           control->GetLabel().ToStdString() + "\" id " + std::to_string(control->GetId());
}

// Rows T0, TX, TY, TZ of a linear field, each M00 M01 M02 M11 M12.
LinearFieldRows fieldRows(const TensorComponents5& t0)
{
    LinearFieldRows rows{};
    rows[0] = t0;
    rows[1] = {1, 0, 0, -1, 0};
    rows[2] = {0, 1, 0, 0, 0};
    rows[3] = {0, 0, 1, 0, 0};
    return rows;
}

// The text GTK shows on a button, check box or static box (a mnemonic's "&" is not shown).
std::string shownLabel(wxWindow* control)
{
    GtkWidget* widget = control->GetHandle();
    GtkWidget* label = GTK_IS_FRAME(widget) ? gtk_frame_get_label_widget(GTK_FRAME(widget))
                       : GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget))
                                            : nullptr;
    return label && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label)) : std::string();
}

// A turn of the mouse wheel over the control as GTK hands one from the X server to its widget: up
// (away from the user) or down. The event goes through GTK, not through the X server, where tests
// side by side would receive each other's input.
void turnWheel(wxWindow* control, bool up)
{
    GtkWidget* widget = control->GetHandle();
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    event->scroll.send_event = TRUE;
    event->scroll.time = GDK_CURRENT_TIME;
    event->scroll.direction = up ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
    event->scroll.x = event->scroll.y = 4;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget))));
    gtk_propagate_event(widget, event);
    gdk_event_free(event);
}

} // namespace

class Panes : public ProgramTest {
protected:
    // The program with its main window at 1280 × 800.
    void startAt1280x800()
    {
        ASSERT_TRUE(startProgram());
        frame->Maximize(false);
        frame->SetSize(mainWindow);
        frame->auiManager->Update();
        ASSERT_TRUE(pumpUntil([this] { return frame->GetSize() == mainWindow; }));
        settle();
    }

    // Lets the toolkit lay out, allocate and paint: GTK lays out on the frames of its clock.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            pump();
            wxMilliSleep(5);
        }
    }

    wxAuiPaneInfo& pane(int index) { return frame->auiManager->GetAllPanes()[index]; }

    void showPane(int index)
    {
        command(showPaneFirst + index);
        ASSERT_TRUE(pumpUntil([&] { return pane(index).window->IsShownOnScreen(); }));
        settle();
    }

    void hidePane(int index)
    {
        pane(index).Hide();
        frame->auiManager->Update();
        settle();
    }

    // Where a person sees the pane: the main window's client area, or the floating pane's own window.
    wxRect visibleArea(const wxAuiPaneInfo& info)
    {
        if (info.IsFloating())
            return info.frame->GetScreenRect();
        return wxRect(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    }

    // The main window as a person sees it: GTK's drawing of its widgets, the GL views' last frames
    // where they are, and the floating panes over them.
    Picture screenPicture()
    {
        Picture picture = toolkitPicture(frame);
        const wxPoint origin = frame->GetScreenPosition();
        const wxAuiPaneInfoArray& panes = frame->auiManager->GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
            auto* canvas = dynamic_cast<ViewGLCanvas*>(panes[i].window);
            if (canvas && canvas->IsShownOnScreen()) {
                const CanvasImage frameImage = canvasImage(canvas);
                Picture view(frameImage.width, frameImage.height, 0);
                for (int y = 0; y < view.height; ++y)
                    for (int x = 0; x < view.width; ++x)
                        view.at(x, y) = frameImage.at(x, view.height - 1 - y);
                const wxPoint at = canvas->ClientToScreen(wxPoint(0, 0)) - origin;
                picture.paste(view, at.x, at.y);
            }
        }
        for (size_t i = 0; i < panes.GetCount(); ++i)
            if (panes[i].IsFloating() && panes[i].IsShown() && panes[i].frame) {
                const wxPoint at = panes[i].frame->GetScreenPosition() - origin;
                picture.paste(toolkitPicture(panes[i].frame), at.x, at.y);
            }
        return picture;
    }

    // The whole scrolled area of a panel, put together from its views at each scroll position.
    Picture contentPicture(wxScrolledWindow* panel)
    {
        const wxSize virtualSize = panel->GetVirtualSize(), client = panel->GetClientSize();
        Picture content(virtualSize.x, virtualSize.y, 0xff00ffu);
        int stepX = 1, stepY = 1;
        panel->GetScrollPixelsPerUnit(&stepX, &stepY);
        for (int y = 0; y < virtualSize.y; y += client.y)
            for (int x = 0; x < virtualSize.x; x += client.x) {
                panel->Scroll(x / stepX, y / stepY);
                settle();
                const Picture screen = screenPicture();
                const wxPoint at = panel->ClientToScreen(wxPoint(0, 0)) - frame->GetScreenPosition();
                const wxPoint shown = panel->CalcUnscrolledPosition(wxPoint(0, 0));
                content.paste(screen, wxRect(at, client), shown.x, shown.y);
            }
        panel->Scroll(0, 0);
        settle();
        return content;
    }

    // Each control of the panel, scrolled into view, lies whole inside the panel's visible part,
    // which lies inside the area a person sees, and has at least GTK's natural size.
    void expectEveryControlReachable(wxScrolledWindow* panel, const wxRect& area)
    {
        const wxRect viewport(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
        EXPECT_TRUE(area.Contains(viewport))
            << "viewport " << viewport.x << "," << viewport.y << " " << viewport.width << "x" << viewport.height;
        EXPECT_GE(viewport.width, 50);
        EXPECT_GE(viewport.height, 50);
        const wxSize virtualSize = panel->GetVirtualSize(), content = panel->GetSizer()->GetMinSize();
        EXPECT_GE(virtualSize.x, content.x);
        EXPECT_GE(virtualSize.y, content.y);
        int stepX = 1, stepY = 1;
        panel->GetScrollPixelsPerUnit(&stepX, &stepY);
        std::vector<wxControl*> controls;
        collectControls(panel, controls);
        ASSERT_FALSE(controls.empty());
        for (wxControl* control : controls) {
            SCOPED_TRACE(describe(control));
            const wxSize allocated = gtkAllocatedSize(control), natural = gtkNaturalSize(control);
            EXPECT_GE(allocated.x, natural.x);
            EXPECT_GE(allocated.y, natural.y);
            // Its place in the scrolled area, then scrolled to. Under GTK 3 wxWidgets places a static
            // box's contents a pixel below the border it reserves for the box's label: the last row
            // of a box at the bottom may reach a pixel beyond.
            const wxPoint inPanel = control->GetScreenPosition() - viewport.GetPosition();
            const wxPoint placed = panel->CalcUnscrolledPosition(inPanel);
            EXPECT_GE(placed.x, 0);
            EXPECT_GE(placed.y, 0);
            EXPECT_LE(placed.x + control->GetSize().x, virtualSize.x + staticBoxSlack);
            EXPECT_LE(placed.y + control->GetSize().y, virtualSize.y + staticBoxSlack);
            if (!viewport.Contains(control->GetScreenRect())) {
                panel->Scroll(placed.x / stepX, placed.y / stepY);
                pump();
                allocateNow(wxGetTopLevelParent(panel));
            }
            const wxRect shown = control->GetScreenRect();
            if (shown.width <= viewport.width && shown.height <= viewport.height) {
                EXPECT_TRUE(wxRect(viewport).Inflate(staticBoxSlack).Contains(shown))
                    << "at " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height << " in "
                    << viewport.x << "," << viewport.y << " " << viewport.width << "x" << viewport.height;
            }
        }
        panel->Scroll(0, 0);
        settle();
    }
};

TEST_F(Panes, EveryControlOfEveryPaneIsReachableAtItsNaturalSizeIn1280x800)
{
    startAt1280x800();
    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const size_t count = frame->auiManager->GetAllPanes().GetCount();
    ASSERT_EQ(count, 14u);
    for (size_t i = 0; i < count; ++i) {
        const std::string name = pane(i).name.ToStdString();
        SCOPED_TRACE(name);
        showPane(i);
        const wxAuiPaneInfo& info = pane(i);
        const wxRect area = visibleArea(info);
        // Docked panes and floating ones alike inside the main window.
        EXPECT_TRUE(client.Contains(area)) << area.x << "," << area.y << " " << area.width << "x" << area.height;
        if (auto* panel = dynamic_cast<wxScrolledWindow*>(info.window)) {
            expectEveryControlReachable(panel, area);
            screenPicture().save("pane-" + name + ".png");
            const wxSize virtualSize = panel->GetVirtualSize(), viewport = panel->GetClientSize();
            if (virtualSize.x > viewport.x || virtualSize.y > viewport.y)
                contentPicture(panel).save("pane-" + name + "-scrolled.png");
        } else {
            // The views and the console: whole and not empty.
            const wxRect shown = info.window->GetScreenRect();
            EXPECT_TRUE(area.Contains(shown));
            EXPECT_GE(shown.width, 50);
            EXPECT_GE(shown.height, 50);
            screenPicture().save("pane-" + name + ".png");
        }
        // The two panes of the start stay; the others go before the next one comes.
        if (i >= 2)
            hidePane(i);
    }
}

TEST_F(Panes, TheModePanesSlidersAndSpinsAreDrawnBesideTheView)
{
    startAt1280x800();
    const int index = frame->auiManager->GetAllPanes().Index(frame->auiManager->GetPane("modeVisPanel"));
    showPane(index);
    const wxAuiPaneInfo& info = pane(index);
    EXPECT_FALSE(info.IsFloating());
    EXPECT_EQ(info.dock_direction, wxAUI_DOCK_RIGHT);
    // Beside the view, not under it: the whole height of the main window's dock.
    const wxRect view = frame->canvas->GetScreenRect(), modePane = info.window->GetScreenRect();
    EXPECT_GE(modePane.x, view.GetRight());
    EXPECT_GE(modePane.height, view.height);

    wxModeVisPanel* panel = frame->modeVisPanel;
    const Picture screen = screenPicture();
    const wxPoint origin = frame->GetScreenPosition();
    for (wxControl* control : std::initializer_list<wxControl*>{panel->modeSlider, panel->t2BarThetaSlider,
                                                                panel->modeSpin, panel->t2BarThetaSpin}) {
        SCOPED_TRACE(describe(control));
        const wxRect r = control->GetScreenRect();
        ASSERT_TRUE(modePane.Contains(r));
        // GTK needs about 34 pixels of height to draw a slider or a spin at all.
        EXPECT_GE(r.height, 30);
        // Drawn: the trough and knob, the digits and the buttons, not the pane's plain background.
        EXPECT_GT(screen.coloursIn(wxRect(r.GetPosition() - origin, r.GetSize())), 8u);
    }
    // The slider still sets the mode.
    slide(panel->modeSlider, 750000);
    EXPECT_DOUBLE_EQ(frame->canvas->scene->field->modeValue, 0.5);
}

TEST_F(Panes, AShownPaneShowsTheModelAndAFirstClickChangesIt)
{
    ASSERT_TRUE(startProgram());
    settle();
    Scene& scene = *frame->canvas->scene;
    TensorField3D& field = *scene.field;
    // After the first frame made the painter, its switches are what the panels show, hidden ones too.
    wxVisPanel* vis = frame->visPanel;
    EXPECT_EQ(vis->checkBox(1133)->GetValue(), scene.painter->coloredLicNoise);
    EXPECT_EQ(vis->checkBox(1088)->GetValue(), scene.painter->showWireframe);
    EXPECT_EQ(frame->modeVisPanel->checkBoxes.at(1088)->GetValue(), scene.painter->showWireframe);

    // The model changes where no panel is told (as the scripts of a test, or the analysis, do):
    // shown from the Window menu, the pane says so.
    scene.painter->coloredLicNoise = !scene.painter->coloredLicNoise;
    field.showTensorGlyphs = !field.showTensorGlyphs;
    command(showPaneFirst + 4);
    ASSERT_TRUE(pumpUntil([&] { return vis->IsShownOnScreen(); }));
    EXPECT_EQ(vis->checkBox(1133)->GetValue(), scene.painter->coloredLicNoise);
    EXPECT_EQ(vis->checkBox(1100)->GetValue(), field.showTensorGlyphs);
    // So a first click turns the switch over.
    const bool glyphs = field.showTensorGlyphs;
    click(vis->checkBox(1100), !vis->checkBox(1100)->GetValue());
    EXPECT_EQ(field.showTensorGlyphs, !glyphs);

    // A control of one pane changes what another shown pane shows: that pane follows.
    command(showPaneFirst + 5);
    auto* curvesHere = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowById(2371, frame->degenerateCurvePanel));
    ASSERT_NE(curvesHere, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return curvesHere->IsShownOnScreen(); }));
    for (const bool on : {false, true}) {
        click(frame->fieldDesignPanel->showCurvesBox, on);
        pump();
        EXPECT_EQ(field.showNewDegenerateCurves, on);
        EXPECT_EQ(curvesHere->GetValue(), on);
    }
    // And the other way round.
    click(curvesHere, false);
    pump();
    EXPECT_FALSE(frame->fieldDesignPanel->showCurvesBox->GetValue());
}

TEST_F(Panes, LoadingALinearFieldShowsItsBasisTensorsEigenvalues)
{
    ASSERT_TRUE(startProgram());
    wxLinearTensFldParamterAndGlyphsPanel* panel = frame->fieldDesignPanel;
    struct Case {
        const char* name;
        TensorComponents5 t0;
        const char* eigenvalues[3];
    };
    // Largest first; a repeated pair and a zero tensor beside a general one.
    const Case cases[] = {
        {"diagonal", {1, 0, 0, 2, 0}, {"2.0000", "1.0000", "-3.0000"}},
        {"repeated", {0.5, 0, 0, 0.5, 0}, {"0.5000", "0.5000", "-1.0000"}},
        {"zero", {0, 0, 0, 0, 0}, {"0.0000", "0.0000", "0.0000"}},
        {"off-diagonal", {0, 1, 0, 0, 0}, {"1.0000", "0.0000", "-1.0000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path(std::string(c.name) + ".lintens3d");
        ASSERT_TRUE(writeLinTens3dArrays(path.c_str(), fieldRows(c.t0)));
        commandWithFile(2377, path);
        for (int e = 0; e < 3; ++e) {
            const wxString shown = panel->eigenvalueTexts[0][e]->GetLabel();
            // "-0.0000" is a zero too.
            EXPECT_TRUE(shown == c.eigenvalues[e] || (shown == "-0.0000" && wxString(c.eigenvalues[e]) == "0.0000"))
                << e << ": " << shown;
        }
        // TX = diag(1, −1, 0) in every file: its first eigenvector is the x axis.
        EXPECT_EQ(panel->eigenvalueTexts[1][0]->GetLabel(), "1.0000");
        EXPECT_EQ(panel->eigenvalueTexts[1][2]->GetLabel(), "-1.0000");
        EXPECT_NEAR(std::abs(frame->canvas->scene->field->basisFrames[1].at(0, 0)), 1.0, 1e-12);
    }
}

// "Linear Tensor Fields" at its width in a 1280 × 800 window showed one column of each matrix and
// ran its eigenvector numbers together ("-1.00000.0000"): every number of the pane (matrices,
// eigenvectors, eigenvalues, tetrahedron) is shown whole without a horizontal scroll, apart from
// the numbers beside it.
TEST_F(Panes, LinearTensorFieldsShowsEveryNumberWholeAndApartWithoutAHorizontalScroll)
{
    startAt1280x800();
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    EXPECT_LE(panel.GetVirtualSize().x, panel.GetClientSize().x);
    EXPECT_GT(panel.GetClientSize().y, 0);

    // Where each number is drawn, in screen pixels.
    std::vector<std::pair<wxRect, std::string>> numbers;
    std::vector<wxStaticText*> texts;
    for (int r = 0; r < 4; ++r) {
        texts.insert(texts.end(), panel.mirroredTexts[r].begin(), panel.mirroredTexts[r].end());
        texts.insert(texts.end(), panel.eigenvectorTexts[r].begin(), panel.eigenvectorTexts[r].end());
        texts.insert(texts.end(), panel.eigenvalueTexts[r].begin(), panel.eigenvalueTexts[r].end());
    }
    for (wxStaticText* text : texts) {
        const std::string label = text->GetLabel().ToStdString();
        ASSERT_FALSE(label.empty());
        const wxSize allocated = gtkAllocatedSize(text);
        const int width = text->GetTextExtent(label).x;
        EXPECT_GE(allocated.x, width) << label;
        // Right-aligned in its place.
        const wxPoint at = text->GetScreenPosition();
        numbers.emplace_back(wxRect(at.x + allocated.x - width, at.y, width, allocated.y), label);
    }
    std::vector<wxSpinCtrlDouble*> spins(panel.coefficientSpins.begin(), panel.coefficientSpins.end());
    spins.insert(spins.end(), panel.vertexSpins.begin(), panel.vertexSpins.end());
    for (wxSpinCtrlDouble* spin : spins) {
        const std::string value = spin->GetTextValue().ToStdString();
        GdkRectangle area;
        gtk_entry_get_text_area(GTK_ENTRY(spin->GetHandle()), &area);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(spin->GetHandle())), &width, &height);
        EXPECT_LE(width, area.width) << value;
        numbers.emplace_back(wxRect(spin->GetScreenPosition(), gtkAllocatedSize(spin)), value);
    }
    // Numbers of one row stand apart by more than a few pixels.
    constexpr int apart = 4;
    for (size_t i = 0; i < numbers.size(); ++i)
        for (size_t j = 0; j < numbers.size(); ++j) {
            const wxRect &a = numbers[i].first, &b = numbers[j].first;
            const bool sameRow = a.y < b.GetBottom() && b.y < a.GetBottom();
            if (i != j && sameRow && a.x <= b.x) {
                EXPECT_GE(b.x - a.GetRight(), apart) << numbers[i].second << " beside " << numbers[j].second;
            }
        }
}

// GTK takes "&" in a control's label for a mnemonic: "Show Real & Complex" read "Show Real  Complex".
TEST_F(Panes, AmpersandsOfLabelsAreShown)
{
    startAt1280x800();
    showPane(7);
    wxWindow* modePane = frame->modeVisPanel;
    for (const auto& [id, label] : {std::pair{4008, "Show Real & Complex"}, std::pair{4009, "Show CWW & CW"},
                                    std::pair{4077, "save front&back"}}) {
        wxWindow* control = wxWindow::FindWindowById(id, modePane);
        ASSERT_TRUE(control) << id;
        EXPECT_EQ(shownLabel(control), label);
    }
    bool found = false;
    for (wxWindow* child : modePane->GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(child))
            found = found || shownLabel(box) == "Mode Surface (MS) & Medium Eigenvector Sphere (MES)";
    EXPECT_TRUE(found);
}

// The wheel over a spin or slider of a pane changed it while the user scrolled the pane (a mode
// spin went from 0.46 to −0.14, re-running the analysis at each step; an A slider put the default
// field in place of the user's). Without the focus the control keeps its value and the pane
// scrolls; with it the spin takes the wheel.
TEST_F(Panes, TheWheelScrollsThePaneOverAValueControlWithoutTheFocus)
{
    startAt1280x800();
    showPane(7);
    showPane(13);
    auto* modeSpin = dynamic_cast<wxSpinCtrlDouble*>(wxWindow::FindWindowById(4005, frame->modeVisPanel));
    ASSERT_TRUE(modeSpin);
    const struct {
        const char* name;
        wxScrolledWindow* pane;
        wxWindow* control;
        std::function<double()> value;
    } cases[] = {
        {"coefficient spin", frame->fieldDesignPanel, frame->fieldDesignPanel->coefficientSpins[8],
         [this] { return frame->fieldDesignPanel->coefficientSpins[8]->GetValue(); }},
        {"mode spin", frame->modeVisPanel, modeSpin, [modeSpin] { return modeSpin->GetValue(); }},
        {"A slider", frame->cannonLinTensPanel, frame->cannonLinTensPanel->parameterSliders[2],
         [this] { return double(frame->cannonLinTensPanel->parameterSliders[2]->GetValue()); }},
    };
    const QuonMath::LinearCoefficients coefficients = frame->canvas->scene->field->linCoeffs;
    const double modeValue = frame->canvas->scene->field->modeValue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        frame->canvas->SetFocus();
        settle();
        const double value = c.value();
        int x = 0, y = 0;
        c.pane->GetViewStart(&x, &y);
        turnWheel(c.control, false);
        settle();
        EXPECT_EQ(c.value(), value);
        int scrolledX = 0, scrolledY = 0;
        c.pane->GetViewStart(&scrolledX, &scrolledY);
        // A pane taller than the window scrolls down; one that fits has nowhere to go.
        if (c.pane->GetVirtualSize().y > c.pane->GetClientSize().y) {
            EXPECT_GT(scrolledY, y);
        }
        turnWheel(c.control, true);
        settle();
        EXPECT_EQ(c.value(), value);
    }
    EXPECT_EQ(frame->canvas->scene->field->linCoeffs, coefficients);
    EXPECT_EQ(frame->canvas->scene->field->modeValue, modeValue);

    // A spin with the focus takes the wheel: one step up.
    wxSpinCtrlDouble* spin = frame->fieldDesignPanel->coefficientSpins[8];
    spin->SetFocus();
    settle();
    const double before = spin->GetValue();
    turnWheel(spin, true);
    settle();
    EXPECT_NEAR(spin->GetValue(), before + spin->GetIncrement(), 1e-9);
}

// A floating pane is a window of its own, which the menu bar's accelerators did not reach: Alt+X
// was ignored while a control of one had the focus. The key goes through GTK to the pane's window
// as one from the X server would (not through the server, where tests side by side would receive each other's keys).
TEST_F(Panes, AltXClosesTheProgramWhileAFloatingPaneHasTheFocus)
{
    ASSERT_TRUE(startProgram());
    command(wxQuonGUI::showPaneFirstId + 4);
    const wxAuiPaneInfo& pane = frame->auiManager->GetPane("visPanel");
    ASSERT_TRUE(pane.IsFloating());
    ASSERT_TRUE(pumpUntil([&] { return pane.frame && pane.window->IsShownOnScreen(); }));
    wxWindow* control = nullptr;
    for (wxWindow* child : pane.window->GetChildren())
        if (!control && child->AcceptsFocus())
            control = child;
    ASSERT_TRUE(control);
    control->SetFocus();
    pump();

    GtkWidget* window = pane.frame->GetHandle();
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = GDK_MOD1_MASK;
    event->key.keyval = GDK_KEY_x;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    ASSERT_TRUE(gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), GDK_KEY_x, &keys, &count));
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);

    EXPECT_TRUE(pumpUntil([] { return wxTopLevelWindows.IsEmpty(); }, 10));
    if (wxTopLevelWindows.IsEmpty()) {
        frame = nullptr;
        wxTheApp->OnExit();
    }
}

// The status bar gives its whole width to the status line: each line was cut at 90–97 characters
// at mid-width beside an empty second field. A refused mesh is named once, by its name, after the
// reason (it was "Cannot load <name>: Cannot load the mesh <path>: ...") and the line is shown whole
// at 1280 × 800, as is the PLY export's hint.
TEST_F(Panes, ALongRefusalIsShownWholeInTheStatusBar)
{
    const std::string flat =
        folder.write("flat_tets.tetobj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0.5 0.5 0\nt 1 2 5 3\nt 2 4 3 5\n");
    startAt1280x800();
    wxStatusBar* bar = frame->GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    EXPECT_GE(field.width, bar->GetClientSize().x * 9 / 10);
    const auto shownWhole = [&] {
        const wxString text = bar->GetStatusText(0);
        EXPECT_LT(bar->GetTextExtent(text).x, field.width - 2 * bar->GetBorderX()) << text;
        return text;
    };
    commandWithFile(1083, flat);
    settle();
    EXPECT_EQ(shownWhole(), "Its 2 tetrahedra are all flat and enclose no volume; flat_tets.tetobj is not loaded, "
                            "the current mesh is kept");
    screenPicture().save("status-bar-refusal.png");
    commandWithFile(4045, folder.path("surface.ply"));
    settle();
    EXPECT_TRUE(shownWhole().StartsWith("Nothing exported: there is no mode surface mesh"));
}
