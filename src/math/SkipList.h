#pragma once
// A randomised skip list of item pointers ordered by a comparator: the priority queue of fast
// marching and of region growing. Items are ordered ascending by the comparator and, among
// equal keys, by ascending address, so the order never depends on the random node levels.
// The list owns its nodes, never the items. An item's key must not change while it is in the
// list: callers remove it, change the key and insert it again.

#include <cstdint>
#include <vector>

namespace QuonMath {

// Negative, 0 or positive as the first item's key is smaller than, equal to or larger than the
// second's (see compareElementKeys).
using SkipListComparator = int (*)(const void* a, const void* b);

struct SkipListNode {
    SkipListNode(void* item_, int32_t level_) : item(item_), level(level_), forward(level_ + 1, nullptr) {}

    void* item;
    // The node takes part in levels 0 to level; forward[i] is the next node on level i.
    int32_t level;
    std::vector<SkipListNode*> forward;
};

class SkipList {
public:
    // expectedCount sizes the level limit: max(10, (int)(ln n / ln 2)).
    SkipList(SkipListComparator comparator, int expectedCount);
    ~SkipList();
    SkipList(const SkipList&) = delete;
    SkipList& operator=(const SkipList&) = delete;

    // The same item inserted twice occupies two nodes.
    void insert(void* item);
    // 0 after taking the item out; 1 when it is not in the list (nothing changes then).
    int remove(void* item);
    // The item with the smallest key (lowest address among equal keys), or null when empty.
    void* first() const;

    int32_t count() const { return itemCount; }
    int32_t maxLevel() const { return levelLimit; }
    // The highest level any node takes part in; 0 for an empty list.
    int32_t topLevel() const { return head.level; }

private:
    // Fills update[i] with the last node on level i that precedes item.
    void search(const void* item);
    // The number of consecutive fair coin successes, capped at levelLimit − 1.
    int32_t randomLevel();

    SkipListComparator comparator;
    int32_t itemCount = 0;
    int32_t levelLimit;
    std::vector<SkipListNode*> update;
    // Item-less header whose level is the current top level.
    SkipListNode head;
    // Per-list generator state, so lists are deterministic and independent across threads.
    uint64_t randomState;
};

} // namespace QuonMath
