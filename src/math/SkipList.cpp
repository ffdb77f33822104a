#include "math/SkipList.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace QuonMath {

namespace {
// Lists for up to about 2^10 items still get ten levels.
constexpr int32_t minimumLevelLimit = 10;
// Any fixed seed serves: only the expected search time depends on the levels, not the order.
constexpr uint64_t randomSeed = 0x9E3779B97F4A7C15ull;

int32_t levelLimitFor(int expectedCount)
{
    const int32_t levels = expectedCount > 0 ? static_cast<int32_t>(std::log(expectedCount) / std::log(2.0)) : 0;
    return std::max(minimumLevelLimit, levels);
}

// splitmix64: a tiny generator whose every output bit is fair.
uint64_t nextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

SkipList::SkipList(SkipListComparator comparator_, int expectedCount)
    : comparator(comparator_), levelLimit(levelLimitFor(expectedCount)), update(levelLimit, nullptr),
      head(nullptr, levelLimit - 1), randomState(randomSeed)
{
    // The header carries forward pointers for every level but starts with top level 0.
    head.level = 0;
}

SkipList::~SkipList()
{
    SkipListNode* node = head.forward[0];
    while (node) {
        SkipListNode* next = node->forward[0];
        delete node;
        node = next;
    }
}

void SkipList::search(const void* item)
{
    const std::less<const void*> addressBelow;
    const auto precedes = [&](const SkipListNode* next) {
        const int c = comparator(next->item, item);
        return c < 0 || (c == 0 && addressBelow(next->item, item));
    };
    SkipListNode* node = &head;
    for (int32_t i = head.level; i >= 0; --i) {
        while (node->forward[i] && precedes(node->forward[i]))
            node = node->forward[i];
        update[i] = node;
    }
}

int32_t SkipList::randomLevel()
{
    // 64 fair bits are more than any level limit (at most 31) needs.
    uint64_t bits = nextRandom(randomState);
    int32_t level = 0;
    while ((bits & 1u) && level < levelLimit - 1) {
        ++level;
        bits >>= 1;
    }
    return level;
}

void SkipList::insert(void* item)
{
    search(item);
    const int32_t level = randomLevel();
    if (level > head.level) {
        for (int32_t k = head.level + 1; k <= level; ++k)
            update[k] = &head;
        head.level = level;
    }
    SkipListNode* node = new SkipListNode(item, level);
    for (int32_t i = 0; i <= level; ++i) {
        node->forward[i] = update[i]->forward[i];
        update[i]->forward[i] = node;
    }
    ++itemCount;
}

int SkipList::remove(void* item)
{
    search(item);
    SkipListNode* node = update[0]->forward[0];
    if (!node || node->item != item)
        return 1;
    for (int32_t i = 0; i <= node->level; ++i)
        update[i]->forward[i] = node->forward[i];
    delete node;
    --itemCount;
    while (head.level > 0 && !head.forward[head.level])
        --head.level;
    return 0;
}

void* SkipList::first() const
{
    return head.forward[0] ? head.forward[0]->item : nullptr;
}

} // namespace QuonMath
