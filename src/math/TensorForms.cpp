#include "math/TensorForms.h"

#include <algorithm>

namespace QuonMath {

std::array<int32_t, 3> sortIndicesDescending3(double v0, double v1, double v2)
{
    const double values[3] = {v0, v1, v2};
    std::array<int32_t, 3> order = {0, 1, 2};
    // Stable, so equal values keep the lower index first.
    std::stable_sort(order.begin(), order.end(), [&values](int32_t a, int32_t b) { return values[a] > values[b]; });
    return order;
}

Matrix33 tracelessTensorFrom5(double a, double b, double c, double d, double e)
{
    const double m00 = 2.0 * a / 3.0 - d / 3.0;
    const double m11 = 2.0 * d / 3.0 - a / 3.0;
    const double m22 = -(a + d) / 3.0;
    return {m00, b / 2.0, c / 2.0, b / 2.0, m11, e / 2.0, c / 2.0, e / 2.0, m22};
}

} // namespace QuonMath
