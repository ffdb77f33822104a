#pragma once
// A square complex sparse matrix stored by rows, with a BiCGSTAB solver whose products and
// sums run as parallel tasks but add up in a fixed order, so results do not depend on the thread
// count.
// A 2D field whose couplings are scaled rotations is one complex unknown per element: half the
// storage of the real 2×2-block form, and one complex product per coupling.

#include <complex>
#include <cstddef>
#include <vector>

namespace QuonMath {

class ComplexSparseMatrix {
public:
    using Complex = std::complex<double>;

    // Rows are appended in order; entries of one row may repeat a column (repeats add up).
    void beginRow();
    void add(int column, Complex value);

    int rows() const { return static_cast<int>(rowStart.size()) - 1; }
    // y = A·x; x and y hold rows() values each.
    void multiply(const Complex* x, Complex* y) const;

    // Refines x (its current value is the starting guess) until |b − A·x| <= tolerance·|b|
    // or maxIterations have run; false when the tolerance was not met.
    bool solveBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                       int maxIterations) const;

private:
    // Row i of A times x.
    Complex rowTimes(int i, const Complex* x) const;
    // The solve, run by one thread of a parallel region (or outside any).
    bool iterateBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                         int maxIterations) const;

    std::vector<size_t> rowStart{0};
    std::vector<int> columns;
    std::vector<Complex> values;
};

} // namespace QuonMath
