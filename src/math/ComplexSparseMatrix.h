#pragma once
// A square complex sparse matrix stored by rows, with a BiCGSTAB solver whose products and
// sums run as parallel tasks but add up in a fixed order, so results do not depend on the thread
// count.
// A 2D field whose couplings are scaled rotations is one complex unknown per element: half the
// storage of the real 2×2-block form, and one complex product per coupling.

#include "math/LargeBlock.h"
#include "math/ParallelPass.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace QuonMath {

class ComplexSparseMatrix {
public:
    using Complex = std::complex<double>;

    // Builds all rows at once: row i gets rowLengths[i] entries, which fill(i, columns, values)
    // writes; a row may repeat a column (repeats add up). Rows are filled in parallel, each by
    // one thread, so fill must touch nothing shared.
    template <class Fill>
    void assembleRows(const std::vector<int>& rowLengths, Fill fill);

    int rows() const { return static_cast<int>(rowStart.size()) - 1; }
    // y = A·x; x and y hold rows() values each.
    void multiply(const Complex* x, Complex* y) const;

    // Refines x (its current value is the starting guess) until |b − A·x| <= tolerance·|b|
    // or maxIterations BiCGSTAB steps have run; false when the tolerance was not met.
    bool solveBiCGStab(const std::vector<Complex>& b, std::vector<Complex>& x, double tolerance,
                       int maxIterations) const;

private:
    std::vector<size_t> rowStart{0};
    // Written first by the rows' parallel fill.
    FilledLaterArray<int> columns;
    FilledLaterArray<Complex> values;
    // The values rounded to single precision, for the solver's single-precision rounds: made
    // with the rows, while they are in cache, and shared by every solve of the matrix.
    FilledLaterArray<std::complex<float>> singleValues;
};

template <class Fill>
void ComplexSparseMatrix::assembleRows(const std::vector<int>& rowLengths, Fill fill)
{
    rowStart.assign(rowLengths.size() + 1, 0);
    for (size_t i = 0; i < rowLengths.size(); ++i)
        rowStart[i + 1] = rowStart[i] + static_cast<size_t>(rowLengths[i]);
    columns.resize(rowStart.back());
    values.resize(rowStart.back());
    singleValues.resize(rowStart.back());
    parallelFor(rowLengths.size(), [&](int i) {
        fill(i, columns.data() + rowStart[i], values.data() + rowStart[i]);
        for (size_t k = rowStart[i]; k < rowStart[i + 1]; ++k)
            singleValues[k] = std::complex<float>(values[k]);
    });
}

} // namespace QuonMath
