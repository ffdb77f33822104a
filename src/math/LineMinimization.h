#pragma once
// One-dimensional minimisation: downhill bracketing of a minimum from two abscissas, then Brent's
// method on the bracket (after Numerical Recipes' mnbrak and brent).

#include <functional>

namespace QuonMath {

// Three abscissas with f(x1) ≤ f(x0) and f(x1) ≤ f(x2) once bracketing succeeds.
struct MinimumBracket {
    double x0, x1, x2;
};

using ScalarFunction = std::function<double(double)>;

MinimumBracket bracketMinimum(const ScalarFunction& f, double x0, double x1);
// The abscissa of the smallest value found inside the bracket, to relative tolerance tol; after
// 100 iterations "Too many iterations in brent" goes to standard error and the best so far is returned.
double brentMinimize(const ScalarFunction& f, const MinimumBracket& bracket, double tol);

} // namespace QuonMath
