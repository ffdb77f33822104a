/*
 * Turns a list of 2D points into an image and shows it in a modal dialog. plotStereographicPoints
 * finds the points' bounding box and picks one scale so that either the x span fills 1500 pixels
 * or the y span fills 700. It paints a white background, a grey frame 50 pixels in from each edge
 * and a red disc of radius 4 for each point. showStereographicProjection takes the points from the
 * field's mode surface tracer, reports on the status line when there is nothing to plot, and
 * otherwise shows the image as a bitmap in a dialog fitted to it.
 */
#include "gui/StereographicPlot.h"

#include "Fields/TensorField3D.h"
#include "gui/console/ConsoleLog.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <cmath>

namespace {

// Scans the square of side 2*radius+1 around the centre and sets the pixels inside the circle;
// pixels off the image are skipped, so a disc at the border is clipped.
void fillDisc(wxImage& image, int cx, int cy, int radius, unsigned char r, unsigned char g, unsigned char b)
{
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= 0 && y >= 0 &&
                x < image.GetWidth() && y < image.GetHeight())
                image.SetRGB(x, y, r, g, b);
}

// A line two pixels wide between two points of a horizontal or vertical frame side.
void frameLine(wxImage& image, int x0, int y0, int x1, int y1)
{
    // The longer axis span is the step count, so each step moves at most one pixel along either
    // axis; the top side from (1550,50) to (50,50) takes 1500 steps.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        // Integer interpolation from the start point; with zero steps (both ends equal) it draws
        // the single point and avoids dividing by zero.
        const int x = x0 + (steps ? (x1 - x0) * i / steps : 0), y = y0 + (steps ? (y1 - y0) * i / steps : 0);
        // A two-by-two square per point gives the width; only the right and bottom limits are
        // checked, as the calls here pass coordinates of at least 50.
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (x + dx < image.GetWidth() && y + dy < image.GetHeight())
                    image.SetRGB(x + dx, y + dy, 100, 100, 100);
    }
}

} // namespace

StereographicPlot plotStereographicPoints(const std::vector<QuonMath::Vector2>& points)
{
    StereographicPlot plot;
    if (points.empty())
        return plot;
    // The box starts at the first point, so no sentinel values are needed.
    double minX = points[0].x, minY = points[0].y, maxX = points[0].x, maxY = points[0].y;
    for (const QuonMath::Vector2& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    consolePrintLine("bounding box: %f, %f, %f, %f", minX, minY, maxX, maxY);
    // Points on one line have no scale: nothing to show.
    if (!(maxX > minX) || !(maxY > minY))
        return plot;
    // The x span goes over 1500 pixels of a 1600-wide image, leaving 50-pixel margins, and the
    // height follows from the same scale plus 100; an x span of 3 and a y span of 1 give s 500 and
    // H 600.
    double s = 1500.0 / std::abs(maxX - minX);
    int W = 1600, H = static_cast<int>(s * (maxY - minY) + 100.0);
    // When that is too tall, the y span is fitted into 700 of 800 pixels instead and the width is
    // derived; x span 1 and y span 2 first give H 3100, then s 350 and W 450.
    if (H > 800) {
        s = 700.0 / std::abs(maxY - minY);
        H = 800;
        W = static_cast<int>(s * (maxX - minX) + 100.0);
    }
    plot.scale = s;
    plot.image.Create(W, H, true);
    plot.image.SetRGB(wxRect(0, 0, W, H), 255, 255, 255);
    // The four frame sides: left, bottom, right, then top, each from corner to corner of the inner
    // area.
    frameLine(plot.image, 50, 50, 50, H - 50);
    frameLine(plot.image, 50, H - 50, W - 50, H - 50);
    frameLine(plot.image, W - 50, H - 50, W - 50, 50);
    frameLine(plot.image, W - 50, 50, 50, 50);
    // Each point is offset from the box minimum, scaled and shifted by the margin; image y grows
    // downward, so larger y values are drawn lower.
    for (const QuonMath::Vector2& p : points)
        fillDisc(plot.image, static_cast<int>((p.x - minX) * s) + 50, static_cast<int>((p.y - minY) * s) + 50, 4, 255,
                 0, 0);
    return plot;
}

void showStereographicProjection(wxWindow* parent, const TensorField3D& field)
{
    // The tracer exists only once the mode surface has been traced; without it there are no points
    // to read.
    if (!field.mode_surface_tracer) {
        consoleStatus("No projection to show: the mode surface has not been traced (\"Show MS ALL (Para)\" traces it)");
        return;
    }
    const auto& points = field.mode_surface_tracer->sampling_debug_points;
    const StereographicPlot plot = plotStereographicPoints(points);
    // An invalid image covers both an empty point list and points with no width or no height.
    if (!plot.image.IsOk()) {
        consoleStatus("No projection to show: the mode surface's sampled points do not span a plane");
        return;
    }
    consoleStatus("The stereographic projection of %zu sampled points is shown", static_cast<size_t>(points.size()));
    // A modal window in place of a debug window with a key wait: it blocks until closed, as the
    // key wait did, inside the toolkit's own loop.
    wxDialog dialog(parent, wxID_ANY, "Projection Points", wxPoint(5, 5), wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Once added, the sizer and the bitmap control belong to the dialog, which deletes them when
    // it is destroyed.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxBitmap(plot.image)));
    dialog.SetSizerAndFit(sizer);
    dialog.ShowModal();
}
