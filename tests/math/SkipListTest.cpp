/*
 * Tests SkipList as an ordered container of untyped pointers ranked by a C-style comparator. Items
 * are inserted, read back with first and taken out with remove until the list is empty, and they
 * must come out by ascending key, with ties broken by ascending address. Other cases check the
 * level limit derived from the expected count, and that remove returns 0 on success and 1 when
 * that exact pointer is absent. They also check that one pointer inserted twice occupies two
 * entries.
 */
#include "math/SkipList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using QuonMath::SkipList;

namespace {

struct Item {
    double key = 0.0;
};

int compareItems(const void* a, const void* b)
{
    // Compares by key alone and returns −1, 0 or 1; equal keys give 0, so any order among them
    // comes from the list itself.
    const double ka = static_cast<const Item*>(a)->key, kb = static_cast<const Item*>(b)->key;
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

// Removes the first item until the list is empty, returning them in that order.
std::vector<Item*> drain(SkipList& list)
{
    std::vector<Item*> out;
    // The loop ends when first returns null, so it relies on an empty list reporting null; every
    // removal must succeed with 0.
    while (Item* item = static_cast<Item*>(list.first())) {
        EXPECT_EQ(list.remove(item), 0);
        out.push_back(item);
    }
    return out;
}

// The order the list promises: ascending key, then ascending address.
std::vector<Item*> expectedOrder(std::vector<Item>& items)
{
    std::vector<Item*> order;
    for (Item& item : items)
        order.push_back(&item);
    std::sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
        // std::less gives a total order on pointers, which a raw < does not guarantee for
        // unrelated objects.
        return a->key < b->key || (a->key == b->key && std::less<const Item*>()(a, b));
    });
    return order;
}

struct LevelLimitCase {
    int expectedCount;
    int levelLimit;
};

TEST(SkipList, LevelLimitFollowsExpectedCount)
{
    // ln 100 / ln 2 = 6.64 is raised to 10; the others are truncated.
    const LevelLimitCase cases[] = {{100, 10}, {100000, 16}, {2000000, 20}, {0, 10}, {1, 10}};
    // Each list must also start empty, at level 0 with no first item, whatever its limit.
    for (const LevelLimitCase& c : cases) {
        const SkipList list(compareItems, c.expectedCount);
        EXPECT_EQ(list.maxLevel(), c.levelLimit) << "n = " << c.expectedCount;
        EXPECT_EQ(list.topLevel(), 0);
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.first(), nullptr);
    }
}

TEST(SkipList, DrainsInKeyOrderWithEqualKeysByAscendingAddress)
{
    // Few distinct keys, so most items share their key with others.
    std::mt19937 rng(3);
    // 2000 items over keys 0 to 19 give about 100 items per key, so the address tie-break decides
    // most of the order.
    std::vector<Item> items(2000);
    for (Item& item : items)
        item.key = static_cast<double>(rng() % 20);
    std::vector<Item*> insertion;
    for (Item& item : items)
        insertion.push_back(&item);
    // Shuffling separates insertion order from address order, so a list that kept equal keys in
    // insertion order would fail here.
    std::shuffle(insertion.begin(), insertion.end(), rng);

    SkipList list(compareItems, static_cast<int>(items.size()));
    for (Item* item : insertion)
        list.insert(item);
    EXPECT_EQ(list.count(), static_cast<int>(items.size()));
    EXPECT_EQ(drain(list), expectedOrder(items));
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.topLevel(), 0);
}

TEST(SkipList, EqualKeysComeOutByAddressWhateverTheInsertionOrder)
{
    std::vector<Item> items(3);
    const std::vector<std::vector<int>> insertionOrders = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}, {2, 0, 1}};
    for (const auto& orderOfInsertion : insertionOrders) {
        SkipList list(compareItems, 100);
        for (int i : orderOfInsertion)
            list.insert(&items[i]);
        // All three keys are 0.0, and vector elements lie at rising addresses, so every insertion
        // order must drain as index order.
        EXPECT_EQ(drain(list), (std::vector<Item*>{&items[0], &items[1], &items[2]}));
    }
}

TEST(SkipList, DecreaseKeyByRemoveChangeInsert)
{
    std::vector<Item> items = {{1.0}, {2.0}, {3.0}};
    SkipList list(compareItems, 100);
    for (Item& item : items)
        list.insert(&item);
    // A key changes only between remove and insert, because changing it in place would leave the
    // node out of order; here item 2 moves from 3 to 0.5 and becomes the front.
    ASSERT_EQ(list.remove(&items[2]), 0);
    items[2].key = 0.5;
    list.insert(&items[2]);
    EXPECT_EQ(drain(list), (std::vector<Item*>{&items[2], &items[0], &items[1]}));
}

TEST(SkipList, RemovingAnAbsentItemReturnsOneAndChangesNothing)
{
    std::vector<Item> items = {{1.0}, {2.0}, {2.0}, {3.0}};
    Item afterLast{10.0}, equalKey{2.0};

    SkipList empty(compareItems, 100);
    EXPECT_EQ(empty.remove(&items[0]), 1);
    EXPECT_EQ(empty.count(), 0);

    SkipList list(compareItems, 100);
    list.insert(&items[0]);
    list.insert(&items[1]);
    list.insert(&items[3]);
    // Three kinds of absent item: a key past the end, an equal key at another address, and an
    // uninserted element sharing key 2.0 with a present one. Removal goes by pointer, not by
    // comparing equal.
    for (Item* absent : {&afterLast, &equalKey, &items[2]})
        EXPECT_EQ(list.remove(absent), 1);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(drain(list), (std::vector<Item*>{&items[0], &items[1], &items[3]}));
}

TEST(SkipList, RemovingTheOnlyItemEmptiesTheList)
{
    Item only{4.0};
    SkipList list(compareItems, 100);
    list.insert(&only);
    EXPECT_EQ(list.first(), &only);
    EXPECT_EQ(list.remove(&only), 0);
    EXPECT_EQ(list.topLevel(), 0);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(SkipList, TheSameItemTwiceOccupiesTwoNodes)
{
    Item item{1.0};
    SkipList list(compareItems, 100);
    list.insert(&item);
    list.insert(&item);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.remove(&item), 0);
    EXPECT_EQ(list.first(), &item);
    EXPECT_EQ(list.remove(&item), 0);
    // Each remove takes out one entry, so the third call finds none and returns 1.
    EXPECT_EQ(list.remove(&item), 1);
    EXPECT_EQ(list.first(), nullptr);
}

TEST(SkipList, NodeLevelsStopBelowTheLimit)
{
    // Uncapped, one of 5000 nodes reaches level 10 or more with probability 1 − (1 − 2^−10)^5000
    // > 0.99, and level 9 with probability > 0.9999: the top level is the cap.
    std::vector<Item> items(5000);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].key = static_cast<double>(i);
    SkipList list(compareItems, 100);
    for (Item& item : items)
        list.insert(&item);
    // Levels therefore run from 0 to maxLevel − 1 and stop there.
    EXPECT_EQ(list.topLevel(), list.maxLevel() - 1);
    EXPECT_EQ(drain(list), expectedOrder(items));
    EXPECT_EQ(list.topLevel(), 0);
}

} // namespace
