#pragma once
// The painter's named colours (RGBA), one set for every drawing file and the tests that look for them.

#include <array>

using Rgba = std::array<float, 4>;
constexpr Rgba white{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1},
    cyan{0, 1, 1, 1}, darkGreen{0, 0.5f, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1}, pink{1, 0.5f, 0.5f, 1};
