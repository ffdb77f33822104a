#include "math/ParallelPass.h"

#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace QuonMath;

namespace {
struct Numbered {
    int index = -1;
    int value = 0;
};

// Around the threshold and over several uneven chunks, so both the serial and the chunked
// paths and a partial last chunk are met.
const size_t passSizes[] = {0, 1, parallelPassMinimum - 1, parallelPassMinimum,
                            10 * parallelPassChunk + 7};

// What each element collects depends on the element: none, one or two results.
std::vector<long> collectWithThreads(size_t count, int threads)
{
    const ThreadCount threadCount(threads);
    return parallelCollect<long>(count, [](int i, std::vector<long>& out) {
        for (int k = 0; k < i % 3; ++k)
            out.push_back(10L * i + k);
    });
}

int several()
{
    return std::max(availableThreads(), 4);
}
} // namespace

TEST(ParallelPass, CollectedResultsComeInElementOrderForAnyThreadCount)
{
    for (const size_t count : passSizes) {
        std::vector<long> expected;
        for (size_t i = 0; i < count; ++i) {
            for (size_t k = 0; k < i % 3; ++k)
                expected.push_back(10L * static_cast<long>(i) + static_cast<long>(k));
        }
        EXPECT_EQ(collectWithThreads(count, 1), expected) << count << " elements";
        EXPECT_EQ(collectWithThreads(count, several()), expected) << count << " elements";
    }
}

// The pass of cheap elements and the one that hands out costly elements one at a time.
TEST(ParallelPass, EveryElementIsVisitedOnce)
{
    const ThreadCount threadCount(several());
    for (const size_t count : passSizes) {
        std::vector<int> visits(count, 0), costlyVisits(count, 0);
        parallelFor(count, [&visits](int i) { ++visits[i]; });
        parallelForCostly(count, [&costlyVisits](int i) { ++costlyVisits[i]; });
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<long>(count)) << count << " elements";
        EXPECT_EQ(std::count(costlyVisits.begin(), costlyVisits.end(), 1), static_cast<long>(count))
            << count << " costly elements";
    }
}

TEST(ParallelPass, ElementsAreAppendedAndCollectedInListOrder)
{
    const ThreadCount threadCount(several());
    const size_t count = passSizes[4];
    GPVector<Numbered> list;
    list.trackIndex = true;
    list.add(new Numbered{-1, -5});
    appendElements(list, count, [](int i) { return new Numbered{-1, i}; });
    ASSERT_EQ(list.size(), count + 1);
    for (int i = 1; i <= static_cast<int>(count); ++i) {
        EXPECT_EQ(list[i]->index, i);
        EXPECT_EQ(list[i]->value, i - 1);
    }

    GPVector<Numbered> multiplesOfSeven;
    collectWhere(multiplesOfSeven, list, [](const Numbered* n) { return n->value % 7 == 0; });
    ASSERT_EQ(multiplesOfSeven.size(), (count + 6) / 7);
    for (int k = 0; k < static_cast<int>(multiplesOfSeven.size()); ++k)
        EXPECT_EQ(multiplesOfSeven[k]->value, 7 * k);
    list.deleteAll();
}

// A scope's count holds for every pass inside it: one thread is the calling thread itself.
TEST(ParallelPass, PassesRunOnAtMostTheScopesThreads)
{
    const size_t count = passSizes[4];
    for (const int threads : {1, 2}) {
        const ThreadCount threadCount(threads);
        std::mutex lock;
        std::set<std::thread::id> seen;
        parallelFor(count, [&](int) {
            // Long enough per element for idle threads to take chunks.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            const std::lock_guard<std::mutex> hold(lock);
            seen.insert(std::this_thread::get_id());
        });
        EXPECT_LE(seen.size(), static_cast<size_t>(threads)) << threads << " threads";
        if (threads == 1) {
            EXPECT_EQ(seen, std::set<std::thread::id>{std::this_thread::get_id()});
        }
    }
}
