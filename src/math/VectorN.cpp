#include "math/VectorN.h"

#include "math/MathOutput.h"

#include <algorithm>
#include <cmath>

namespace QuonMath {

namespace {

// Sums term(i) for i in [0, count) in fixed blocks whose partial sums are added in block order,
// so the rounding does not depend on how many threads share the blocks.
template <class Term>
double blockOrderedSum(int32_t count, Term term)
{
    constexpr int32_t blockSize = 4096;
    const int32_t blocks = (count + blockSize - 1) / blockSize;
    std::vector<double> partial(static_cast<size_t>(blocks), 0.0);
#pragma omp parallel for schedule(static) if (blocks > 1)
    for (int32_t block = 0; block < blocks; ++block) {
        const int32_t end = std::min(count, (block + 1) * blockSize);
        double sum = 0.0;
        for (int32_t i = block * blockSize; i < end; ++i)
            sum += term(i);
        partial[block] = sum;
    }
    double total = 0.0;
    for (const double p : partial)
        total += p;
    return total;
}

} // namespace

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
    const double* x = a.values.data();
    const double* y = b.values.data();
    return blockOrderedSum(a.n, [x, y](int32_t i) { return x[i] * y[i]; });
}

} // namespace QuonMath
