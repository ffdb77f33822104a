#pragma once
// Bernstein control values of a polynomial over a triangle from its values at the domain points
// of the triangle basis, and whether they change sign: where none does, the polynomial has no
// zero on the triangle (convex-hull property).

#include "math/BernsteinBasis.h"

#include <cstdint>
#include <vector>

class BernsteinTriEvaluator {
public:
    // The bases belong to the caller and must outlive the evaluator.
    BernsteinTriEvaluator(const QuonMath::BernsteinBasis* segmentBasis, const QuonMath::BernsteinBasis* triangleBasis);

    // The values at the triangle basis's domain points, in its order; a wrong count is reported
    // and leaves the control values as they were.
    void setPointValues(const std::vector<double>& values);
    // True when some control value is negative while the first is not, or the reverse (zero
    // counts as non-negative); false without control values. A control value below zeroShare
    // times the largest magnitude counts as a change too: a polynomial that only touches zero
    // has such a value, which rounding may leave on either side.
    bool hasSignChange(double zeroShare = 0.0) const;

    const QuonMath::BernsteinBasis* segmentBasis;
    const QuonMath::BernsteinBasis* triangleBasis;
    int32_t degree;
    int32_t count;
    std::vector<double> controlValues;
    // indexTable[i][j], j ≤ degree − i: the running number of control point (i, j).
    std::vector<std::vector<int32_t>> indexTable;
};
