#pragma once
// Parallel per-element passes over the lists of a TetMesh. Each call of a pass touches only its
// own element, and anything collected is gathered in element order afterwards, so results do
// not depend on the thread count.

#include "math/GPVector.h"

#include <vector>

namespace tetmesh_passes {

// Smaller passes are not worth starting threads for.
constexpr long parallelPassMinimum = 4096;

// Runs pass(i) for i = 0 .. count − 1, in parallel when there are enough.
template <class Pass>
void forEachIndex(size_t count, Pass pass)
{
#pragma omp parallel for schedule(static) if (static_cast<long>(count) >= parallelPassMinimum)
    for (long i = 0; i < static_cast<long>(count); ++i)
        pass(static_cast<int>(i));
}

// Runs test on every element in parallel and appends those it accepts to out, in element order.
template <class T, class Test>
void collectWhere(QuonMath::GPVector<T>& out, const QuonMath::GPVector<T>& elements, Test test)
{
    std::vector<char> accepted(elements.size());
    forEachIndex(elements.size(), [&](int i) { accepted[i] = test(elements[i]); });
    for (size_t i = 0; i < accepted.size(); ++i) {
        if (accepted[i])
            out.add(elements[static_cast<int>(i)]);
    }
}

// Appends count new elements made by make(i), i = 0 .. count − 1, to a list (numbered as add
// would number them); they are allocated in parallel.
template <class T, class Make>
void appendElements(QuonMath::GPVector<T>& list, size_t count, Make make)
{
    const size_t base = list.size();
    list.items.resize(base + count);
    forEachIndex(count, [&](int i) {
        T* element = make(i);
        if (list.trackIndex)
            element->index = static_cast<int>(base + i);
        list.items[base + i] = element;
    });
}

} // namespace tetmesh_passes
