#pragma once
// π and the constants made from it, and the thresholds every library shares, defined once.

namespace QuonMath {

constexpr double pi = 3.14159265358979323846;
constexpr double halfPi = pi / 2.0;
constexpr double twoPi = 2.0 * pi;
constexpr double degreesToRadians = pi / 180.0;
constexpr double oneThird = 0.3333333333333333;

// Below this norm a tensor (or a quaternion) counts as zero.
constexpr double zeroNorm = 1e-13;

} // namespace QuonMath
