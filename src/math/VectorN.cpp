/*
 * Difference and scaling loop on the calling thread, while norm and dot go through
 * blockOrderedSum, whose fixed blocks keep the rounding independent of the thread count.
 */
#include "math/VectorN.h"

#include "math/MathOutput.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <cmath>

namespace QuonMath {

VectorN VectorN::operator-(const VectorN& b) const
{
    if (n != b.n) {
        mathPrintError("Error: Dimension mismatch.\n");
        return VectorN();
    }
    VectorN result(n);
    for (int32_t i = 0; i < n; ++i)
        result.values[i] = values[i] - b.values[i];
    return result;
}

VectorN VectorN::operator*(double s) const
{
    VectorN result(*this);
    for (double& v : result.values)
        v *= s;
    return result;
}

double VectorN::norm() const
{
    const double* v = values.data();
    return std::sqrt(blockOrderedSum(n, [v](int32_t i) { return v[i] * v[i]; }));
}

double VectorN::dot(const VectorN& a, const VectorN& b)
{
    // The sum runs over a's n entries only, so any extra entries of b are ignored.
    QUON_PRECONDITION(b.n >= a.n);
    const double* x = a.values.data();
    const double* y = b.values.data();
    return blockOrderedSum(a.n, [x, y](int32_t i) { return x[i] * y[i]; });
}

} // namespace QuonMath
