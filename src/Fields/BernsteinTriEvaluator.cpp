/*
 * Turns point values on a triangle into Bernstein control values through the basis's
 * value-to-control matrix and tests them for a sign change; setPointValues must run before the
 * test means anything.
 */
#include "Fields/BernsteinTriEvaluator.h"

#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cmath>

BernsteinTriEvaluator::BernsteinTriEvaluator(const QuonMath::BernsteinBasis* segmentBasis,
                                             const QuonMath::BernsteinBasis* triangleBasis)
    : segmentBasis(segmentBasis), triangleBasis(triangleBasis), degree(triangleBasis->degree),
      count(triangleBasis->count), controlValues(static_cast<size_t>(triangleBasis->count), 0.0),
      indexTable(static_cast<size_t>(degree + 1))
{
    // For degree 2, (0,0), (0,1), (0,2), (1,0), (1,1) and (2,0) get 0 to 5, with j running
    // fastest.
    int32_t running = 0;
    for (int i = 0; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            indexTable[i].push_back(running++);
}

void BernsteinTriEvaluator::setPointValues(const std::vector<double>& values)
{
    const size_t n = static_cast<size_t>(triangleBasis->count);
    if (values.size() != n) {
        consoleError("Point value vector size does not match control points");
        return;
    }
    controlValues.resize(n);
    // valueToControl is read row-major as an n × n matrix, and controlValues becomes that matrix
    // times values.
    const double* row = triangleBasis->valueToControl.data();
    for (size_t i = 0; i < n; ++i, row += n) {
        double sum = 0.0;
        for (size_t j = 0; j < n; ++j)
            sum += row[j] * values[j];
        controlValues[i] = sum;
    }
}

bool BernsteinTriEvaluator::hasSignChange(double zeroShare) const
{
    if (controlValues.empty())
        return false;
    const bool firstNegative = controlValues.front() < 0.0;
    double largest = 0.0;
    for (double c : controlValues) {
        if ((c < 0.0) != firstNegative)
            return true;
        largest = std::max(largest, std::fabs(c));
    }
    // Reached only when every control value lies on one side. With zeroShare 0.01 and largest 5,
    // any value of magnitude below 0.05 counts as a change, while zeroShare 0 never counts one.
    const double zero = zeroShare * largest;
    return std::any_of(controlValues.begin(), controlValues.end(), [zero](double c) { return std::fabs(c) < zero; });
}
