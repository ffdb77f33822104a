#pragma once
// The one way per-element passes run on all threads. Elements are handed out in chunks on demand
// (dynamic scheduling), so a core that is busy with other work holds up only the chunks it took
// instead of a fixed share of every pass. Whatever a pass collects is kept per chunk and joined in
// chunk order, so results come out in element order, the same for any thread count.

#include "math/GPVector.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace QuonMath {

// Passes over fewer elements run on the calling thread: starting the others costs more than it saves.
constexpr long parallelPassMinimum = 1024;
// Elements a thread takes at a time.
constexpr long parallelPassChunk = 256;

// Runs pass(i) for i = 0 .. count − 1; each call may write only what belongs to element i.
template <class Pass>
void parallelFor(size_t count, Pass&& pass)
{
    const long n = static_cast<long>(count);
#pragma omp parallel for schedule(dynamic, parallelPassChunk) if (n >= parallelPassMinimum)
    for (long i = 0; i < n; ++i)
        pass(static_cast<int>(i));
}

// As parallelFor, with one scratch value per thread handed to every call, for buffers a pass
// would otherwise allocate per element.
template <class Scratch, class Pass>
void parallelForWithScratch(size_t count, Pass&& pass)
{
    const long n = static_cast<long>(count);
#pragma omp parallel if (n >= parallelPassMinimum)
    {
        Scratch scratch{};
#pragma omp for schedule(dynamic, parallelPassChunk)
        for (long i = 0; i < n; ++i)
            pass(static_cast<int>(i), scratch);
    }
}

// Runs collect(i, out) for i = 0 .. count − 1, where collect appends element i's results to out,
// and returns all results in element order.
template <class Result, class Collect>
std::vector<Result> parallelCollect(size_t count, Collect&& collect)
{
    const long n = static_cast<long>(count);
    const long chunks = (n + parallelPassChunk - 1) / parallelPassChunk;
    std::vector<std::vector<Result>> perChunk(static_cast<size_t>(chunks));
#pragma omp parallel for schedule(dynamic, 1) if (n >= parallelPassMinimum)
    for (long c = 0; c < chunks; ++c) {
        const long end = std::min(n, (c + 1) * parallelPassChunk);
        for (long i = c * parallelPassChunk; i < end; ++i)
            collect(static_cast<int>(i), perChunk[c]);
    }
    size_t total = 0;
    for (const std::vector<Result>& chunk : perChunk)
        total += chunk.size();
    std::vector<Result> results;
    results.reserve(total);
    for (const std::vector<Result>& chunk : perChunk)
        results.insert(results.end(), chunk.begin(), chunk.end());
    return results;
}

// Runs work(element) on every element of a list; work may write only to the element it is given.
template <class T, class Work>
void forEachElement(const GPVector<T>& list, Work&& work)
{
    parallelFor(list.size(), [&](int i) { work(list[i]); });
}

// Appends to out, in element order, the elements for which test (run on all threads) holds.
template <class T, class Test>
void collectWhere(GPVector<T>& out, const GPVector<T>& elements, Test&& test)
{
    std::vector<char> accepted(elements.size());
    parallelFor(elements.size(), [&](int i) { accepted[i] = test(elements[i]); });
    for (size_t i = 0; i < accepted.size(); ++i) {
        if (accepted[i])
            out.add(elements[static_cast<int>(i)]);
    }
}

// Appends count new elements made by make(i), i = 0 .. count − 1, to a list, numbered as add
// would number them; they are made on all threads, since first touching the memory of many new
// elements is most of the cost of making them.
template <class T, class Make>
void appendElements(GPVector<T>& list, size_t count, Make&& make)
{
    const size_t base = list.size();
    list.items.resize(base + count);
    parallelFor(count, [&](int i) {
        T* element = make(i);
        if (list.trackIndex)
            element->index = static_cast<int>(base + i);
        list.items[base + i] = element;
    });
}

} // namespace QuonMath
