#pragma once
// The one way per-element passes run on all threads: oneTBB's work-stealing parallel_for over
// chunks of elements. A thread that the system puts aside holds up only the chunk it is on; the
// others take the remaining chunks (a fixed team would wait for it at every barrier). Whatever a
// pass collects is kept per chunk and joined in chunk order, so results come out in element
// order, the same for any thread count. tbb::global_control limits the threads of every pass.

#include "math/GPVector.h"
#include "math/ThreadSanitizer.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/parallel_sort.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace QuonMath {

// Passes over fewer elements run on the calling thread: starting the others costs more than it saves.
constexpr long parallelPassMinimum = 1024;
// Elements a thread takes at a time.
constexpr long parallelPassChunk = 256;

// Runs run(begin, end) over consecutive ranges that cover 0 .. count − 1, each at most chunk long,
// on all threads when count reaches minimum and on the calling thread otherwise. oneTBB hands a
// thread a run of such ranges sized to how the work spreads (long runs while every thread has
// some, shorter ones to a thread that steals), so a pass makes few handovers when other processes
// hold cores. Under ThreadSanitizer every pass runs on the calling thread: oneTBB is not
// instrumented, so its hand-offs would read as races.
template <class Run>
void parallelChunks(long count, long chunk, long minimum, Run&& run)
{
#ifndef QUON_THREAD_SANITIZER
    if (count >= minimum) {
        tbb::parallel_for(
            tbb::blocked_range<long>(0, count, static_cast<size_t>(chunk)),
            [&run, chunk](const tbb::blocked_range<long>& r) {
                for (long begin = r.begin(); begin < r.end(); begin += chunk)
                    run(begin, std::min(r.end(), begin + chunk));
            },
            tbb::auto_partitioner());
        return;
    }
#endif
    (void)chunk;
    (void)minimum;
    if (count > 0)
        run(0L, count);
}

// Runs two independent pieces of work at once, the first on another thread when one is free (the
// second's passes use the remaining threads), and returns when both are done. Under
// ThreadSanitizer, and with one thread, they run one after the other.
template <class First, class Second>
void runTogether(First&& first, Second&& second)
{
#ifndef QUON_THREAD_SANITIZER
    tbb::parallel_invoke(first, second);
#else
    first();
    second();
#endif
}

// Limits every later pass of the program to the calling thread (for debugging a pass).
void runPassesOnOneThread();

// The threads a pass started now may run on: the limit tbb::global_control sets and the calling
// arena's, and one under ThreadSanitizer.
int passThreads();

// Runs pass(i) for i = 0 .. count − 1; each call may write only what belongs to element i.
template <class Pass>
void parallelFor(size_t count, Pass&& pass)
{
    parallelChunks(static_cast<long>(count), parallelPassChunk, parallelPassMinimum, [&pass](long begin, long end) {
        for (long i = begin; i < end; ++i)
            pass(static_cast<int>(i));
    });
}

// As parallelFor, for elements that each take long (a surface inside a tetrahedron): a thread
// takes one at a time, so that the threads share the costly elements evenly, and a pass of a
// few such elements already runs on all threads.
template <class Pass>
void parallelForCostly(size_t count, Pass&& pass)
{
    constexpr long costlyPassMinimum = 2;
    parallelChunks(static_cast<long>(count), 1, costlyPassMinimum, [&pass](long begin, long end) {
        for (long i = begin; i < end; ++i)
            pass(static_cast<int>(i));
    });
}

// Writes one byte on every page of fresh storage, on all threads: a large allocation's pages are
// slow to fault in, and the one thread that fills it next would otherwise take every fault.
void firstTouchInParallel(void* storage, size_t bytes);

// Makes values count copies of value. Storage it has to allocate is first touched on all threads
// before the fill: a large array's page faults would otherwise all fall on the filling thread.
template <class T, class Allocator>
void assignInParallel(std::vector<T, Allocator>& values, size_t count, const T& value)
{
    if (values.capacity() < count) {
        std::vector<T, Allocator>().swap(values);
        values.reserve(count);
        firstTouchInParallel(values.data(), count * sizeof(T));
    }
    values.assign(count, value);
}

// Sorts on all threads; where elements that compare equal are identical the result is the one
// std::sort gives.
template <class Iterator>
void parallelSort(Iterator first, Iterator last)
{
#ifndef QUON_THREAD_SANITIZER
    tbb::parallel_sort(first, last);
#else
    std::sort(first, last);
#endif
}

// As parallelFor, with one scratch value per thread handed to every call, for buffers a pass
// would otherwise allocate per element.
template <class Scratch, class Pass>
void parallelForWithScratch(size_t count, Pass&& pass)
{
    tbb::enumerable_thread_specific<Scratch> scratches;
    parallelChunks(static_cast<long>(count), parallelPassChunk, parallelPassMinimum, [&](long begin, long end) {
        Scratch& scratch = scratches.local();
        for (long i = begin; i < end; ++i)
            pass(static_cast<int>(i), scratch);
    });
}

// Runs collect(i, out) for i = 0 .. count − 1, where collect appends element i's results to out,
// and returns all results in element order. A pass whose elements each take long (a surface
// inside a tetrahedron) passes a smaller chunk, so that the threads share the costly elements
// evenly; it then runs on all threads from as many chunks as a pass of cheap elements would.
template <class Result, class Collect>
std::vector<Result> parallelCollect(size_t count, Collect&& collect, long chunk = parallelPassChunk)
{
    const long n = static_cast<long>(count);
    const long chunks = (n + chunk - 1) / chunk;
    std::vector<std::vector<Result>> perChunk(static_cast<size_t>(chunks));
    const long minimumChunks = (parallelPassMinimum + parallelPassChunk - 1) / parallelPassChunk;
    parallelChunks(chunks, 1, minimumChunks, [&](long first, long last) {
        for (long c = first; c < last; ++c) {
            const long end = std::min(n, (c + 1) * chunk);
            for (long i = c * chunk; i < end; ++i)
                collect(static_cast<int>(i), perChunk[c]);
        }
    });
    size_t total = 0;
    for (const std::vector<Result>& chunk : perChunk)
        total += chunk.size();
    std::vector<Result> results;
    results.reserve(total);
    // A large result's fresh pages would otherwise all fault in on the thread that joins.
    firstTouchInParallel(results.data(), total * sizeof(Result));
    // Moved, not copied: a result that holds lists (a tetrahedron's patch) keeps its storage.
    for (std::vector<Result>& chunk : perChunk)
        results.insert(results.end(), std::make_move_iterator(chunk.begin()), std::make_move_iterator(chunk.end()));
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

// Places pairs (source, target) in per-target lists that hold them in source order, as one pass
// over the sources would, with the sources taken in blocks on all threads. Each block counts its
// pairs per target first, which gives it its own places in every list, after those of the blocks
// before it. visit(source, emit) calls emit(target, item) for each of the source's pairs and must
// report the same pairs, in the same order, both times it is called. sizeTarget(target, count,
// offset) is then called once per target, with offset the number of pairs of all targets before
// it, and put(source, item, target, place) once per pair, place counting from 0 within the target.
template <class Visit, class SizeTarget, class Put>
void scatterInSourceOrder(size_t sources, size_t targets, Visit&& visit, SizeTarget&& sizeTarget, Put&& put)
{
    constexpr long scatterBlocks = 8;
    const long blocks = static_cast<long>(sources) >= parallelPassMinimum ? scatterBlocks : 1;
    auto firstSource = [sources, blocks](long block) { return sources * block / blocks; };
    auto eachBlock = [blocks](auto&& work) {
        parallelChunks(blocks, 1, 2, [&work](long first, long last) {
            for (long block = first; block < last; ++block)
                work(block);
        });
    };
    // Counts, then places, per block and target: each block first touches its own row.
    const std::unique_ptr<uint32_t[]> place(new uint32_t[blocks * targets]);
    eachBlock([&](long block) {
        uint32_t* count = place.get() + block * targets;
        std::fill(count, count + targets, uint32_t{0});
        for (size_t source = firstSource(block); source < firstSource(block + 1); ++source)
            visit(source, [count](size_t target, size_t) { ++count[target]; });
    });
    std::vector<size_t> total(targets);
    parallelFor(targets, [&](int target) {
        uint32_t running = 0;
        for (long block = 0; block < blocks; ++block) {
            uint32_t& at = place[block * targets + target];
            const uint32_t count = at;
            at = running;
            running += count;
        }
        total[target] = running;
    });
    std::vector<size_t> offset(targets);
    size_t running = 0;
    for (size_t target = 0; target < targets; ++target) {
        offset[target] = running;
        running += total[target];
    }
    parallelFor(targets, [&](int target) { sizeTarget(target, total[target], offset[target]); });
    eachBlock([&](long block) {
        uint32_t* at = place.get() + block * targets;
        for (size_t source = firstSource(block); source < firstSource(block + 1); ++source)
            visit(source, [&, source](size_t target, size_t item) { put(source, item, target, at[target]++); });
    });
}

} // namespace QuonMath
