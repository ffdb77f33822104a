#pragma once
// A dense vector of doubles of any length: right-hand sides and solutions of the sparse solver,
// small systems of the field design.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuonMath {

// Sums term(i) for i in [0, count) in fixed blocks whose partial sums are added in block order,
// so the rounding does not depend on how many threads share the blocks. Blocks are handed out
// as threads come free. term may also write
// entry i of other vectors, which lets a pass update vectors and reduce in one sweep.
template <class Term>
double blockOrderedSum(int32_t count, Term term)
{
    constexpr int32_t blockSize = 4096;
    const int32_t blocks = (count + blockSize - 1) / blockSize;
    std::vector<double> partial(static_cast<size_t>(blocks), 0.0);
#pragma omp parallel for schedule(dynamic) if (blocks > 1)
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

class VectorN {
public:
    int32_t n = 0;
    // Always exactly n entries; callers read and write them directly.
    std::vector<double> values;

    explicit VectorN(int32_t count = 0) : n(count), values(static_cast<size_t>(count), 0.0) {}
    VectorN(int32_t count, double value) : n(count), values(static_cast<size_t>(count), value) {}

    double& operator[](int i) { return values[i]; }
    double operator[](int i) const { return values[i]; }

    // Entrywise a − b; on a size mismatch reports it and returns the empty vector.
    VectorN operator-(const VectorN& b) const;
    VectorN operator*(double s) const;

    // Euclidean norm. Parallel, with the same result for any thread count.
    double norm() const;
    // Σ a[i]·b[i] over a's entries; b must have at least a.n entries. Parallel, with the same
    // result for any thread count.
    static double dot(const VectorN& a, const VectorN& b);
};

} // namespace QuonMath
