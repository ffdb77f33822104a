#pragma once
// Colour helpers: HSV to RGB, a signed value ramp and colouring a mesh element.

#include "math/Vector3.h"

namespace QuonMath {

// Hue in degrees (any value, taken modulo 360), saturation and value clamped to [0, 1].
void hsvToRgb(float h, float s, float v, float& r, float& g, float& b);

// Black to red for negative x (full red beyond −m), black to green for 0 ≤ x (full green beyond m).
Vector3 signedValueColor(float x, float m);

// Sets an element's RGBA colour to (r, g, b, 1). A template over any element with a
// `setColor(r, g, b, a)`, so the math library stays below the mesh library.
template <class Element>
void setElementColor(Element& element, float r, float g, float b)
{
    element.setColor(r, g, b, 1.0);
}

} // namespace QuonMath
