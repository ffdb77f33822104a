#include "math/ElementArena.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>

using QuonMath::ElementArena;
using QuonMath::GPVector;

namespace {

std::atomic<int> destroyed{0};

struct ArenaItem {
    explicit ArenaItem(int v) : value(v) {}
    ~ArenaItem() { ++destroyed; }
    int value;
    int index = -1;
    // Big enough that the large batch below is mapped rather than taken from the heap.
    char payload[56] = {};
};

// Batches below and above the size from which an arena maps its memory, appended after an
// element of the heap: every element is made once, numbered by its place in the list, owned by
// the arena that made it, and deleteElements destroys each exactly once, heap ones included.
TEST(ElementArena, BatchesAreNumberedOwnedAndDestroyedOnce)
{
    destroyed = 0;
    GPVector<ArenaItem> list;
    list.trackIndex = true;
    list.add(new ArenaItem(-1));
    ElementArena<ArenaItem> arena;
    const size_t batches[] = {5, 100000};
    for (const size_t count : batches)
        arena.append(list, count, [](int i, void* place) { return new (place) ArenaItem(i); });
    ASSERT_EQ(list.size(), 1 + batches[0] + batches[1]);
    EXPECT_FALSE(arena.owns(list[0]));
    for (int i = 1; i < static_cast<int>(list.size()); ++i) {
        const int inBatch = i <= static_cast<int>(batches[0]) ? i - 1 : i - 1 - static_cast<int>(batches[0]);
        ASSERT_EQ(list[i]->index, i);
        ASSERT_EQ(list[i]->value, inBatch);
        ASSERT_TRUE(arena.owns(list[i]));
    }
    const int total = static_cast<int>(list.size());
    QuonMath::deleteElements(list, &arena);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(destroyed.load(), total);
    // The arena is empty: clearing it again destroys nothing.
    arena.clear();
    EXPECT_EQ(destroyed.load(), total);
}

} // namespace
