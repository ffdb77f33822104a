#pragma once
// Bernstein control values of a polynomial over a tetrahedron, with one triangle evaluator per
// face. The polynomial iso-surfaces keep one per subdivision level.

#include "Fields/BernsteinTriEvaluator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BernsteinTetEvaluator {
public:
    // The bases belong to the caller and must outlive the evaluator.
    BernsteinTetEvaluator(const QuonMath::BernsteinBasis* segmentBasis, const QuonMath::BernsteinBasis* triangleBasis,
                          const QuonMath::BernsteinBasis* tetBasis);

    const QuonMath::BernsteinBasis* segmentBasis;
    const QuonMath::BernsteinBasis* triangleBasis;
    const QuonMath::BernsteinBasis* tetBasis;
    int32_t degree;
    int32_t count;
    std::vector<double> controlValues;
    // indexTable[i][j][k], k ≤ degree − i − j: the running number of control point (i, j, k).
    std::vector<std::vector<std::vector<int32_t>>> indexTable;
    std::array<std::unique_ptr<BernsteinTriEvaluator>, 4> faceEvaluators;
};
