#pragma once
// A dense vector of doubles of any length: right-hand sides and solutions of the sparse solver,
// small systems of the field design.

#include "math/ParallelPass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuonMath {

// The blocks of the ordered sums below.
constexpr int32_t orderedSumBlock = 4096;

namespace detail {
// Σ terms(i) for i in [begin, end), in ascending order.
template <size_t K, class Terms>
std::array<double, K> blockSum(int32_t begin, int32_t end, Terms& terms)
{
    std::array<double, K> sum{};
    for (int32_t i = begin; i < end; ++i) {
        const std::array<double, K> t = terms(i);
        for (size_t k = 0; k < K; ++k)
            sum[k] += t[k];
    }
    return sum;
}
} // namespace detail

// Sums the K values of terms(i) (a std::array<double, K>) for i in [0, count) in fixed blocks
// whose partial sums are added in block order, so the rounding does not depend on how many
// threads share the blocks. Blocks are handed out as threads come free. terms may also write
// entry i of other vectors, which lets a pass update vectors and reduce in one sweep.
template <size_t K, class Terms>
std::array<double, K> blockOrderedSums(int32_t count, Terms terms)
{
    const int32_t blocks = (count + orderedSumBlock - 1) / orderedSumBlock;
    std::vector<std::array<double, K>> partial(static_cast<size_t>(blocks));
    QuonMath::parallelChunks(blocks, 1, 2, [&](long first, long last) {
        for (long block = first; block < last; ++block) {
            const int32_t begin = static_cast<int32_t>(block) * orderedSumBlock;
            partial[block] = detail::blockSum<K>(begin, std::min(count, begin + orderedSumBlock), terms);
        }
    });
    std::array<double, K> total{};
    for (const auto& p : partial)
        for (size_t k = 0; k < K; ++k)
            total[k] += p[k];
    return total;
}

// The same sums to the last bit, with every term taken on the calling thread in ascending order:
// for terms that also add into entries other terms write.
template <size_t K, class Terms>
std::array<double, K> blockOrderedSumsInOrder(int32_t count, Terms terms)
{
    std::array<double, K> total{};
    for (int32_t begin = 0; begin < count; begin += orderedSumBlock) {
        const std::array<double, K> partial = detail::blockSum<K>(begin, std::min(count, begin + orderedSumBlock), terms);
        for (size_t k = 0; k < K; ++k)
            total[k] += partial[k];
    }
    return total;
}

// The same for one term.
template <class Term>
double blockOrderedSum(int32_t count, Term term)
{
    return blockOrderedSums<1>(count, [&term](int32_t i) { return std::array<double, 1>{term(i)}; })[0];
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
