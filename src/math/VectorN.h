#pragma once
// A dense vector of doubles of any length: right-hand sides and solutions of the sparse solver,
// small systems of the field design.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QuonMath {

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
