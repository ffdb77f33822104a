/*
 * Argsorts and permutation gathers for int and double arrays. Ints go through qsort on (value,
 * position) records, and the position tiebreak makes the order deterministic. Doubles are
 * stable-sorted by index through compareDoubles. reorder gathers v[perm[i]] into a fresh vector,
 * so a perm from an argsort puts the values in sorted order.
 */
#include "math/IndexSorting.h"

#include "math/MathOutput.h"
#include "math/SortComparators.h"

#include <algorithm>
#include <cstdlib>

namespace QuonMath {

namespace {

struct PositionedInt {
    int value;
    int position;
};

template <class T>
void reorder(std::vector<T>& v, const std::vector<int>& perm)
{
    // An empty v is left as is whatever perm holds. A size mismatch prints a message and leaves v
    // unchanged.
    if (v.empty())
        return;
    if (v.size() != perm.size()) {
        mathPrintMessage("ERROR: values/reorder std::vector mismatch.");
        return;
    }
    std::vector<T> reordered(v.size());
    for (size_t i = 0; i < perm.size(); ++i)
        reordered[i] = v[perm[i]];
    v.swap(reordered);
}

} // namespace

int compareInts(const void* a, const void* b)
{
    const PositionedInt& x = *static_cast<const PositionedInt*>(a);
    const PositionedInt& y = *static_cast<const PositionedInt*>(b);
    // Comparisons rather than a − b, which can overflow.
    if (x.value != y.value)
        return x.value < y.value ? -1 : 1;
    // qsort is not stable, so equal values are ordered by their original positions.
    return (x.position > y.position) - (x.position < y.position);
}

// perm[i] is the position of the i-th smallest value: {5, 2, 5} gives {1, 0, 2}.
void argsortInts(const int* a, int count, int* perm)
{
    if (count <= 0)
        return;
    std::vector<PositionedInt> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        records[i] = {a[i], i};
    std::qsort(records.data(), records.size(), sizeof(PositionedInt), compareInts);
    for (int i = 0; i < count; ++i)
        perm[i] = records[i].position;
}

void argsortDoubles(const double* values, int count, int* indices)
{
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        indices[i] = i;
    // Equal values keep their positions' order, so the result does not depend on the sort.
    std::stable_sort(indices, indices + count,
                     [values](int a, int b) { return compareDoubles(&values[a], &values[b]) < 0; });
}

void reorderValues(std::vector<double>& v, const std::vector<int>& perm)
{
    reorder(v, perm);
}

void reorderIndices(std::vector<int>& v, const std::vector<int>& perm)
{
    reorder(v, perm);
}

} // namespace QuonMath
