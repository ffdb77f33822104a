#pragma once
// The base of the right-hand sides of a fourth/fifth-order Runge–Kutta integration of a
// two-dimensional system: the integrator's state in one-based arrays (element 0 unused, so
// elements 1..n are addressed directly) and the derivative a subclass supplies.

#include <cstdint>

namespace QuonMath {

class RungaKutta45Stepper {
public:
    static constexpr int workArrayCount = 9;

    double stepSize = 0.05;
    // One-based arrays of n doubles, contents undefined until a caller writes them.
    double* work[workArrayCount] = {};
    double t = 0.0;
    // One-based, 1.0 in elements 1..n.
    double* errorScale = nullptr;
    double tolerance = 1e-7;
    int32_t n = 2;

    RungaKutta45Stepper(const RungaKutta45Stepper&) = delete;
    RungaKutta45Stepper& operator=(const RungaKutta45Stepper&) = delete;

    // Writes dy/dx at (x, y) into dydx[1..n]; y and dydx are one-based.
    virtual void derivs(double x, const double* y, double* dydx) = 0;

protected:
    // Allocates the ten arrays; an allocation failure ends the program with a message.
    RungaKutta45Stepper();
    // Not virtual: an object is always destroyed through its own most-derived type.
    ~RungaKutta45Stepper();
};

// Writes the error text to standard error between two fixed lines and exits with code 1.
[[noreturn]] void nrerror(const char* text);

} // namespace QuonMath
