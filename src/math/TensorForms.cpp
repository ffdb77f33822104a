#include "math/TensorForms.h"

namespace QuonMath {

std::array<int32_t, 3> sortIndicesDescending3(double v0, double v1, double v2)
{
    const double values[3] = {v0, v1, v2};
    // Stable, so equal values keep the lower index first: the first two in order, then the
    // third merged in from the back, past each one it beats. (A library stable sort would take
    // a buffer from the heap on every call; this is its order, also where a NaN compares with
    // nothing.)
    const bool swapped = values[1] > values[0];
    const int32_t a = swapped ? 1 : 0;
    const int32_t b = swapped ? 0 : 1;
    if (!(values[2] > values[b]))
        return {a, b, 2};
    if (!(values[2] > values[a]))
        return {a, 2, b};
    return {2, a, b};
}

Matrix33 tracelessTensorFrom5(double a, double b, double c, double d, double e)
{
    const double m00 = 2.0 * a / 3.0 - d / 3.0;
    const double m11 = 2.0 * d / 3.0 - a / 3.0;
    const double m22 = -(a + d) / 3.0;
    return {m00, b / 2.0, c / 2.0, b / 2.0, m11, e / 2.0, c / 2.0, e / 2.0, m22};
}

} // namespace QuonMath
