/*
 * Sets up the Bernstein control storage of a tetrahedron polynomial: zeroed control values, the
 * (i, j, k) numbering table, and one triangle evaluator for each of the four faces, all sharing
 * the caller's bases.
 */
#include "Fields/BernsteinTetEvaluator.h"

BernsteinTetEvaluator::BernsteinTetEvaluator(const QuonMath::BernsteinBasis* segmentBasis,
                                             const QuonMath::BernsteinBasis* triangleBasis,
                                             const QuonMath::BernsteinBasis* tetBasis)
    : segmentBasis(segmentBasis), triangleBasis(triangleBasis), tetBasis(tetBasis), degree(tetBasis->degree),
      count(tetBasis->count), controlValues(static_cast<size_t>(tetBasis->count), 0.0),
      indexTable(static_cast<size_t>(degree + 1))
{
    // Numbers run with k fastest, then j, then i; for degree 2, (0,0,2) is 2, (0,1,0) is 3 and
    // (1,0,0) is 6.
    int32_t running = 0;
    for (int i = 0; i <= degree; ++i) {
        indexTable[i].resize(static_cast<size_t>(degree - i + 1));
        for (int j = 0; j <= degree - i; ++j)
            for (int k = 0; k <= degree - i - j; ++k)
                indexTable[i][j].push_back(running++);
    }
    for (auto& face : faceEvaluators)
        face = std::make_unique<BernsteinTriEvaluator>(segmentBasis, triangleBasis);
}
