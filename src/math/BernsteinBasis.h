#pragma once
// The Bernstein–Bézier polynomials of one degree over an edge, triangle or tetrahedron in
// barycentric coordinates, and the matrix that turns values at the domain points into
// Bernstein coefficients. Built once by the constructor, then only read.

#include <cstdint>
#include <vector>

namespace QuonMath {

class BernsteinBasis {
public:
    int32_t degree = 0;
    int32_t dimension = 0;
    // dimension + 1 barycentric variables.
    int32_t nvars = 0;
    // N = C(degree + dimension, dimension) basis functions and domain points.
    int32_t count = 0;
    // k! for k = 0..99 in 32-bit arithmetic: exact up to 12!, wrapped beyond.
    std::vector<int32_t> factorials;
    // Per basis function, degree! / Π k_j!.
    std::vector<double> coefficients;
    // Per simplex vertex j, the basis function whose exponent j equals the degree.
    std::vector<int> vertexFunctions;
    // The inverse P of the collocation matrix, row-major N × N.
    std::vector<double> valueToControl;
    // P in the row-indexed sparse layout of SparseMatrixN, off-diagonals below 1e-12 dropped.
    std::vector<double> sparseValues;
    std::vector<int32_t> sparseIndex;
    // Per basis function, its domain point k / degree and its exponents k (variable 0 slowest).
    std::vector<std::vector<double>> domainPoints;
    std::vector<std::vector<int>> multiIndices;

    // Degree 1 to 99 (the factorial table's range); dimension 1 or more.
    BernsteinBasis(int32_t basisDegree, int32_t simplexDimension);

    // out[i] = Σ_c P(i, c)·values[c]: the Bernstein coefficients of the function with the given
    // values at the domain points. Both arrays have N entries.
    void applySparse(const double* values, double* out) const;

private:
    void buildFactorials();
    void enumerateMultiIndices(int variable, int degreeLeft, std::vector<int>& exponents);
    void buildMultiIndices();
    void buildInterpolationMatrix();
};

} // namespace QuonMath
