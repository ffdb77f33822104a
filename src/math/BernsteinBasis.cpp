/*
 * Builds a Bernstein basis of a given degree on a simplex of a given dimension. It enumerates the
 * exponent tuples with their multinomial coefficients and domain points, then inverts the matrix
 * of each basis function's value at each domain point. The inverse, which turns values at the
 * domain points into control coefficients, is kept dense in valueToControl and in a diagonal-first
 * row-compressed form that applySparse multiplies with. The constructor must build the tuples
 * before the matrix, which needs them and count.
 */
#include "math/BernsteinBasis.h"

#include "math/DenseSolvers.h"

#include <cmath>

namespace QuonMath {

namespace {
constexpr int factorialCount = 100;
// Off-diagonal entries of P below this magnitude are left out of the sparse form.
constexpr double sparseDropTolerance = 1e-12;

// 32-bit product that wraps instead of overflowing (signed overflow is undefined).
int32_t wrappingProduct(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
} // namespace

BernsteinBasis::BernsteinBasis(int32_t basisDegree, int32_t simplexDimension)
    : degree(basisDegree), dimension(simplexDimension), nvars(simplexDimension + 1)
{
    buildMultiIndices();
    buildInterpolationMatrix();
}

void BernsteinBasis::buildFactorials()
{
    // Entry k holds k! as a wrapping product; degree and every exponent index this table, so
    // degree must stay below factorialCount.
    factorials.assign(factorialCount, 1);
    for (int k = 1; k < factorialCount; ++k)
        factorials[k] = wrappingProduct(factorials[k - 1], k);
}

void BernsteinBasis::enumerateMultiIndices(int variable, int degreeLeft, std::vector<int>& exponents)
{
    // For example, degree 2 and dimension 1 give (0,2), (1,1), (2,0) in that order, with
    // coefficients 1, 2, 1 and points (0,1), (0.5,0.5), (1,0).
    if (variable == nvars - 1) {
        exponents[variable] = degreeLeft;
        int32_t denominator = 1;
        std::vector<double> point(static_cast<size_t>(nvars));
        for (int j = 0; j < nvars; ++j) {
            denominator = wrappingProduct(denominator, factorials[exponents[j]]);
            point[j] = static_cast<double>(exponents[j]) / degree;
        }
        coefficients.push_back(static_cast<double>(factorials[degree]) / denominator);
        domainPoints.push_back(point);
        multiIndices.push_back(exponents);
        return;
    }
    for (int e = 0; e <= degreeLeft; ++e) {
        exponents[variable] = e;
        enumerateMultiIndices(variable + 1, degreeLeft - e, exponents);
    }
}

void BernsteinBasis::buildMultiIndices()
{
    buildFactorials();
    std::vector<int> exponents(static_cast<size_t>(nvars), 0);
    enumerateMultiIndices(0, degree, exponents);
    vertexFunctions.assign(static_cast<size_t>(nvars), 0);
    // The tuple with the whole degree on variable j is the function that is 1 at vertex j; in the
    // example above vertexFunctions is {2, 0}.
    for (size_t i = 0; i < multiIndices.size(); ++i)
        for (int j = 0; j < nvars; ++j)
            if (multiIndices[i][j] == degree)
                vertexFunctions[j] = static_cast<int>(i);
    count = static_cast<int32_t>(domainPoints.size());
}

void BernsteinBasis::buildInterpolationMatrix()
{
    const int N = count;
    Eigen::MatrixXd collocation(N, N);
    for (int p = 0; p < N; ++p)
        for (int i = 0; i < N; ++i) {
            double value = coefficients[i];
            for (int j = 0; j < nvars; ++j)
                value *= std::pow(domainPoints[p][j], multiIndices[i][j]);
            collocation(p, i) = value;
        }
    const Eigen::MatrixXd P = partialPivLuInverse(collocation);

    valueToControl.resize(static_cast<size_t>(N) * N);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c)
            valueToControl[static_cast<size_t>(r) * N + c] = P(r, c);

    sparseValues.clear();
    // The diagonal comes first in entries 0 … N−1, and entry N is never read. sparseIndex starts
    // with N+1 slots, so each column index pushed later sits at the same position as its value.
    sparseIndex.assign(static_cast<size_t>(N) + 1, 0);
    for (int i = 0; i < N; ++i)
        sparseValues.push_back(P(i, i));
    sparseValues.push_back(-1.0);
    // Row i's off-diagonal entries run from sparseIndex[i] to sparseIndex[i+1].
    sparseIndex[0] = N + 1;
    for (int i = 0; i < N; ++i) {
        for (int c = 0; c < N; ++c)
            if (c != i && std::fabs(P(i, c)) >= sparseDropTolerance) {
                sparseValues.push_back(P(i, c));
                sparseIndex.push_back(c);
            }
        sparseIndex[i + 1] = static_cast<int32_t>(sparseValues.size());
    }
}

void BernsteinBasis::applySparse(const double* values, double* out) const
{
    for (int i = 0; i < count; ++i) {
        // out must not overlap values, because later rows read values after earlier out entries
        // are written.
        double sum = sparseValues[i] * values[i];
        for (int32_t k = sparseIndex[i]; k < sparseIndex[i + 1]; ++k)
            sum += sparseValues[k] * values[sparseIndex[k]];
        out[i] = sum;
    }
}

} // namespace QuonMath
