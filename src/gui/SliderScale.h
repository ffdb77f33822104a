#pragma once
// A slider's value from its position, and the position that shows a value: the scales of a slider
// row of the panes' tables (gui/PaneBindings.h). The sliders of a selected element's settings run
// over the spans the design elements allow, so each setting of an element shows on its slider.

#include "Fields/DesignLimits.h"

#include <cmath>

struct SliderScale {
    // Positions run from 0 to this.
    static constexpr int range = 1000000;
    double offset = 0.0, span = 1.0;
    // Whether a value shows at the nearest position rather than the one below it.
    bool rounded = false;

    static constexpr SliderScale over(ValueSpan s) { return {s.low, s.high - s.low}; }
    // The value at a fraction of the range, and a value's fraction.
    double value(double f) const { return offset + span * f; }
    double fraction(double v) const { return (v - offset) / span; }
    int position(double v) const
    {
        const double p = fraction(v) * range;
        return static_cast<int>(rounded ? std::lround(p) : p);
    }
    // As a row's scale: the value at the slider's position, and the position of a value shown.
    double fromControl(int p) const { return value(static_cast<double>(p) / range); }
    template <class Slider>
    void show(Slider* slider, double v) const
    {
        slider->SetValue(position(v));
    }
};

// A slider over the powers of a base: the position stands for the exponent on its own scale, and
// a value shows at the position nearest its exponent.
struct PowerScale {
    double base = 2.0;
    SliderScale exponent;

    double fromControl(int p) const { return std::pow(base, exponent.fromControl(p)); }
    template <class Slider>
    void show(Slider* slider, double v) const
    {
        slider->SetValue(exponent.position(std::log(v) / std::log(base)));
    }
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
