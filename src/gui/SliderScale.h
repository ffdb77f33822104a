#pragma once
// The "Field Options" pane's sliders: a slider's value from its fraction of the range, and the
// position that shows a value. The sliders of a selected element's settings run over the spans the
// design elements allow, so each setting of an element shows on its slider.

#include "Fields/DesignLimits.h"

struct SliderScale {
    // Positions run from 0 to this.
    static constexpr int range = 1000000;
    double offset, span;

    static constexpr SliderScale over(ValueSpan s) { return {s.low, s.high - s.low}; }
    double value(double f) const { return offset + span * f; }
    int position(double v) const { return static_cast<int>((v - offset) / span * range); }
};

// The sliders of the selected element's settings: a curve element's three, which a region element
// shares (its normal part on the L-P factor's, its turn on the rotation's), and a region element's
// width on the influence slider, which keeps the slider's fraction itself.
namespace DesignSliders {
constexpr SliderScale lpFactor = SliderScale::over(DesignLimits::lpFactor);
constexpr SliderScale curveRotation = SliderScale::over(DesignLimits::curveRotation);
constexpr SliderScale influence = SliderScale::over(DesignLimits::influenceDist);
constexpr SliderScale regionWidth = SliderScale::over(DesignLimits::regionWidth);
} // namespace DesignSliders
