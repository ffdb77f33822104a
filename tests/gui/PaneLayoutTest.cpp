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
#include "gui/wxTensorPanel3D.h"
#include "gui/wxVisPanel.h"

#include <Eigen/Eigenvalues>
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

// Where each number is drawn, in screen pixels, with its text.
using ShownNumbers = std::vector<std::pair<wxRect, std::string>>;

// The label's number, whole in its place and drawn at its right end.
void addShownNumber(ShownNumbers& numbers, wxStaticText* text)
{
    const std::string label = text->GetLabel().ToStdString();
    ASSERT_FALSE(label.empty());
    const wxSize allocated = gtkAllocatedSize(text);
    const int width = text->GetTextExtent(label).x;
    EXPECT_GE(allocated.x, width) << label;
    const wxPoint at = text->GetScreenPosition();
    numbers.emplace_back(wxRect(at.x + allocated.x - width, at.y, width, allocated.y), label);
}

// Numbers of one row stand apart by more than a few pixels.
void expectApartInRows(const ShownNumbers& numbers)
{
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

// Every shown control below the window, static boxes aside (their sizers size them). dynamic_cast,
// not wxDynamicCast: the macro casts down before it checks the type.
void collectControls(wxWindow* window, std::vector<wxControl*>& controls)
{
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (auto* control = dynamic_cast<wxControl*>(child); control && !dynamic_cast<wxStaticBox*>(child))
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

// A press and release of the left button at (x, y) of the GDK window, as GTK hands them from the X
// server to the widget that owns it.
void pressButton(GdkWindow* target, int x, int y)
{
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.button = 1;
        event->button.x = x;
        event->button.y = y;
        gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(target))));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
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

// After File > Open of a mesh the pane showed T0 = diag(0.5, −0.25, −0.25) beside the eigenvalues
// 0, 0, 0 and the other rows' eigen-data of other coefficients: those the new field was made with,
// before the user's linear field went over to it. Each row's eigenvalues and eigenvectors as shown
// are those of the coefficients the pane shows, after a surface and a tetrahedral mesh.
TEST_F(Panes, OpeningAMeshShowsTheEigenDataOfTheCoefficientsItKeeps)
{
    const std::string cube = folder.write("cube.off", "OFF\n8 6 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 "
                                                      "1\n1 1 1\n4 0 2 3 1\n4 4 5 7 6\n4 0 1 5 4\n4 2 6 7 "
                                                      "3\n4 0 4 6 2\n4 1 3 7 5\n");
    // Rows T0, TX, TY, TZ: general, a repeated pair, off-diagonal and zero, none the new field's own.
    const LinearFieldRows rows = {{{0.3, -0.7, 0.2, 0.45, 0.1}, {0.5, 0, 0, 0.5, 0}, {0, 1, 0.5, 0, -1}, {}}};
    const std::string linear = folder.path("kept.lintens3d");
    ASSERT_TRUE(writeLinTens3dArrays(linear.c_str(), rows));
    startAt1280x800();
    commandWithFile(2377, linear);
    Scene& scene = *frame->canvas->scene;
    wxLinearTensFldParamterAndGlyphsPanel& panel = *frame->fieldDesignPanel;
    const auto number = [](wxStaticText* text) {
        double value = 0.0;
        EXPECT_TRUE(text->GetLabel().ToCDouble(&value)) << text->GetLabel();
        // A zero read as "-0.0000" looked like a wrong eigenvalue.
        EXPECT_NE(text->GetLabel(), "-0.0000");
        return value;
    };
    for (const auto& [command, path] :
         {std::pair{1011, cube}, {1083, std::string("../data/common_models/sphere_vec.tetobj")}}) {
        SCOPED_TRACE(path);
        const TetMesh* before = scene.tetMesh.get();
        commandWithFile(command, path);
        ASSERT_NE(scene.tetMesh.get(), before);
        const QuonMath::LinearCoefficients& c = scene.field->linCoeffs;
        for (int r = 0; r < 4; ++r) {
            SCOPED_TRACE(r);
            // The pane's rows run T0, TX, TY, TZ: coefficient columns 3, 0, 1, 2.
            const int k = (r + 3) % 4;
            EXPECT_NEAR(c(0, k), rows[r][0], 1e-6);
            Eigen::Matrix3d B;
            B << c(0, k), c(1, k), c(2, k), c(1, k), c(3, k), c(4, k), c(2, k), c(4, k), -c(0, k) - c(3, k);
            const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> reference(B);
            // Shown with four decimals; largest first.
            for (int e = 0; e < 3; ++e)
                EXPECT_NEAR(number(panel.eigenvalueTexts[r][e]), reference.eigenvalues()[2 - e], 0.6e-4) << e;
            // Column e of the frame is a unit eigenvector of eigenvalue e: in an eigenspace of a
            // repeated pair any one is.
            for (int e = 0; e < 3; ++e) {
                Eigen::Vector3d v;
                for (int row = 0; row < 3; ++row)
                    v[row] = number(panel.eigenvectorTexts[r][3 * row + e]);
                EXPECT_NEAR(v.norm(), 1.0, 2e-4) << e;
                EXPECT_LT((B * v - reference.eigenvalues()[2 - e] * v).norm(), 4e-4 * (1.0 + B.norm())) << e;
            }
        }
    }
    screenPicture().save("pane-fieldDesign-after-mesh-load.png");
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

    ShownNumbers numbers;
    std::vector<wxStaticText*> texts;
    for (int r = 0; r < 4; ++r) {
        texts.insert(texts.end(), panel.mirroredTexts[r].begin(), panel.mirroredTexts[r].end());
        texts.insert(texts.end(), panel.eigenvectorTexts[r].begin(), panel.eigenvectorTexts[r].end());
        texts.insert(texts.end(), panel.eigenvalueTexts[r].begin(), panel.eigenvalueTexts[r].end());
    }
    for (wxStaticText* text : texts)
        addShownNumber(numbers, text);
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
    expectApartInRows(numbers);
}

// "Linear Field Display" ran negative numbers together ("-1.46997903-0.07639452"): each of its
// numbers is drawn whole and apart from the numbers beside it.
TEST_F(Panes, LinearFieldDisplayShowsItsNumbersApart)
{
    startAt1280x800();
    // Every shown element negative and of the widest form, M22 aside.
    QuonMath::LinearCoefficients& coefficients = frame->canvas->scene->field->linCoeffs;
    for (int i = 0; i < 20; ++i)
        coefficients[i] = -1.46997903 + 0.01 * i;
    showPane(12);
    wxLinearTensorFieldDisplay& display = *frame->linearFieldDisplay;
    ASSERT_EQ(display.elementTexts[0][3]->GetLabel(), "-1.43997903");
    ShownNumbers numbers;
    for (const auto& slot : display.elementTexts)
        for (wxStaticText* text : slot)
            addShownNumber(numbers, text);
    expectApartInRows(numbers);
    screenPicture().save("pane-linTensDispPanel-negative.png");
}

// "Field Options" docked beside the view showed its column of buttons only when scrolled sideways:
// every control lies within the pane's width, so that scrolling down reaches each.
TEST_F(Panes, FieldOptionsShowsEveryControlWithinItsWidth)
{
    startAt1280x800();
    showPane(10);
    wxScrolledWindow* panel = &*frame->tensPanel;
    ASSERT_FALSE(pane(10).IsFloating());
    const wxRect viewport(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
    EXPECT_LE(panel->GetVirtualSize().x, viewport.width);
    std::vector<wxControl*> controls;
    collectControls(panel, controls);
    for (wxControl* control : controls) {
        const wxRect r = control->GetScreenRect();
        EXPECT_TRUE(r.x >= viewport.x && r.GetRight() <= viewport.GetRight()) << describe(control);
    }
    contentPicture(panel).save("pane-tensPanel-column.png");
}

// The mode pane is wider than its dock at 1280 × 800. Ticking a box at its right edge scrolled it
// sideways to the box's end and cut the start of every label; a control taking the focus below the
// view is still scrolled into view, downwards only.
TEST_F(Panes, AControlTakingTheFocusScrollsAWidePaneNeverSideways)
{
    startAt1280x800();
    showPane(7);
    wxModeVisPanel* panel = frame->modeVisPanel;
    const wxRect viewport(panel->ClientToScreen(wxPoint(0, 0)), panel->GetClientSize());
    ASSERT_GT(panel->GetVirtualSize().x, viewport.width);
    auto viewStart = [panel] {
        wxPoint start;
        panel->GetViewStart(&start.x, &start.y);
        return start;
    };

    // "Use Levelsets Quad Mesh", which the pane's right edge cuts, ticked by a click through GTK.
    wxCheckBox* box = panel->checkBoxes.at(4078);
    const wxRect cut = box->GetScreenRect();
    ASSERT_TRUE(cut.x < viewport.GetRight() && cut.GetRight() > viewport.GetRight());
    ASSERT_TRUE(viewport.Contains(wxPoint(cut.x + 5, cut.y + 5)));
    ASSERT_EQ(viewStart().x, 0);
    const bool ticked = box->GetValue();
    pressButton(gtk_button_get_event_window(GTK_BUTTON(box->GetHandle())), 5, 5);
    settle();
    EXPECT_NE(box->GetValue(), ticked);
    EXPECT_EQ(wxWindow::FindFocus(), static_cast<wxWindow*>(box));
    EXPECT_EQ(viewStart().x, 0);
    EXPECT_EQ(viewStart().y, 0);

    // A box below the view, focused as the Tab key would: shown whole, the pane not moved sideways.
    wxCheckBox* below = nullptr;
    for (const auto& [id, candidate] : panel->checkBoxes)
        if (!below && candidate->GetScreenRect().y > viewport.GetBottom() &&
            candidate->GetScreenRect().x < viewport.x + viewport.width / 2)
            below = candidate;
    ASSERT_TRUE(below);
    below->SetFocus();
    settle();
    EXPECT_GT(viewStart().y, 0);
    EXPECT_EQ(viewStart().x, 0);
    EXPECT_TRUE(viewport.Contains(below->GetScreenRect()));
    screenPicture().save("pane-modeVisPanel-ticked.png");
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
// was ignored while a control of one had the focus, and while none had it (a pane of texts only,
// whose background was clicked). The click and the key go through GTK to the pane's window as
// ones from the X server would (not through the server, where tests side by side would receive
// each other's input).
TEST_F(Panes, AltXClosesTheProgramWhileAFloatingPaneHasTheFocus)
{
    const struct {
        const char* pane;
        bool controlFocused;
    } cases[] = {{"visPanel", true}, {"linTensDispPanel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane);
        ASSERT_TRUE(startProgram());
        command(wxQuonGUI::showPaneFirstId +
                frame->auiManager->GetAllPanes().Index(frame->auiManager->GetPane(c.pane)));
        // Taken after the command, which puts the made pane in its placeholder's place.
        const wxAuiPaneInfo& pane = frame->auiManager->GetPane(c.pane);
        ASSERT_TRUE(pane.IsFloating());
        ASSERT_TRUE(pumpUntil([&] { return pane.frame && pane.window->IsShownOnScreen(); }));
        GtkWidget* window = pane.frame->GetHandle();
        if (c.controlFocused) {
            wxWindow* control = nullptr;
            for (wxWindow* child : pane.window->GetChildren())
                if (!control && child->AcceptsFocus())
                    control = child;
            ASSERT_TRUE(control);
            control->SetFocus();
        } else {
            const wxSize size = pane.window->GetClientSize();
            pressButton(pane.window->GTKGetDrawingWindow(), size.x - 4, size.y - 4);
            EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), nullptr);
        }
        pump();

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
        if (!wxTopLevelWindows.IsEmpty())
            return;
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
    EXPECT_TRUE(shownWhole().StartsWith("Nothing to export: there is no mode surface mesh"));
}
