#pragma once
// What the settings of a design element may be: the spans of the design panel's sliders, which
// set them (the region element's tilt and decay keep the spans the panel would give them). The
// program makes no element outside them, and the element files take none, so the panel can show
// every element that is selected.

#include <string>

struct ValueSpan {
    double low, high;

    constexpr bool holds(double v) const { return v >= low && v <= high; }
    // "[low, high]", for a reader's message.
    std::string text() const;
};

namespace DesignLimits {
// A curve element's "L-P Factor", "Influence Distance" and rotation "About Curve Tangent" (turns).
constexpr ValueSpan lpFactor{-3.0, 3.0};
constexpr ValueSpan influenceDist{0.0, 0.5};
constexpr ValueSpan curveRotation{-1.0, 1.0};
// A region element's parameters: the width and normal part take the sliders of the influence
// distance and the L-P factor, the turn that of the rotation; tilt in turns.
constexpr ValueSpan regionWidth{0.0, 1.0};
constexpr ValueSpan regionTurn = curveRotation;
constexpr ValueSpan regionNormalPart = lpFactor;
constexpr ValueSpan regionTilt{-1.0, 1.0};
constexpr ValueSpan regionDecay{0.0, 1.0};
} // namespace DesignLimits
