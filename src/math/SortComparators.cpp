/*
 * Compares doubles for qsort by the sign of their difference.
 */
#include "math/SortComparators.h"

namespace QuonMath {

int compareDoubles(const void* a, const void* b)
{
    const double difference = *static_cast<const double*>(a) - *static_cast<const double*>(b);
    // A NaN difference fails both tests and gives 0.
    if (difference < 0)
        return -1;
    if (difference > 0)
        return 1;
    return 0;
}

} // namespace QuonMath
