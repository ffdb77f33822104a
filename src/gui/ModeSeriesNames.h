#pragma once
// The pieces of the file names the mode panel's image series write: the step index, the mode
// value, the level-set value and a rotation angle, each as the series spell them.

#include <string>

// "%02d_": 7 → "07_", 100 → "100_".
std::string seriesStepText(int step);
// "m" and the mode with four decimals, "." as "p" and "-" as "n": −0.25 → "mn0p2500".
std::string seriesModeText(double mode);
// "_cts" and the level in "%.3e", unchanged: −1679 → "_cts-1.679e+03".
std::string seriesLevelText(double level);
// θ/π in "%g", then "PI_interpolated", "." as "p" and "-" as "n": π/40 → "0p025PI_interpolated".
std::string seriesAngleText(double theta);
