#pragma once
// The plot of the stereographic points the mode-surface extraction records (its single-thread
// debug mode): red discs on white inside a grey frame, scaled to the points' bounding box.

#include "math/Vector2.h"

#include <wx/image.h>

#include <vector>

class TensorField3D;
class wxWindow;

struct StereographicPlot {
    wxImage image;
    // Pixels per unit of the points' plane.
    double scale = 0.0;
};

// The plot, 1600 wide with the x span over 1500 pixels, or 800 high with the y span over 700 when
// it would be higher; an invalid image when the points span no width or no height.
StereographicPlot plotStereographicPoints(const std::vector<QuonMath::Vector2>& points);

// The plot of the field's mode tracer in a modal window "Projection Points"; nothing without a
// tracer or a plot.
void showStereographicProjection(wxWindow* parent, const TensorField3D& field);
