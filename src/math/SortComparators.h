#pragma once
// qsort-style comparators of plain values.

namespace QuonMath {

// Two pointers to double: −1 when a − b < 0, 1 when a − b > 0, else 0.
int compareDoubles(const void* a, const void* b);

} // namespace QuonMath
