#pragma once
// π and the constants made from it, defined once for every library.

namespace QuonMath {

constexpr double pi = 3.14159265358979323846;
constexpr double halfPi = pi / 2.0;
constexpr double twoPi = 2.0 * pi;
constexpr double degreesToRadians = pi / 180.0;

} // namespace QuonMath
