#include "math/ListStorage.h"
#include "math/ElementList.h"
#include "math/GPVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using QuonMath::ElementList;
using QuonMath::GPVector;
using QuonMath::ListCarving;
using QuonMath::ListPool;
using QuonMath::listCarvingOn;

namespace {

struct Item {
    int index = -1;
};

bool inBlock(const void* p, void** block, size_t count)
{
    return block && p >= static_cast<const void*>(block) && p < static_cast<const void*>(block + count);
}

template <class List>
std::vector<Item*> itemsOf(const List& list)
{
    return {list.begin(), list.end()};
}

// Lists made in a carving take its slots in turn; one that does not fit, one made outside any
// carving and one grown past its slots live on the heap with their items intact, and the
// neighbouring lists' slots are untouched. Carved storage a list gives up is not freed to the heap
// (which would abort); heap storage is. Under the sanitizers nothing is carved.
TEST(ListStorage, ListsTakeCarvedSlotsInTurnAndMoveToTheHeapBeyondThem)
{
    Item items[8];
    ListPool pool;
    void** block = pool.take(8);
    ASSERT_EQ(block != nullptr, listCarvingOn);
    auto a = std::make_unique<GPVector<Item>>();
    GPVector<Item> b, c, outside;
    {
        const ListCarving carving(block, 2, 5);
        a->items.reserve(3);
        for (int i = 0; i < 3; ++i)
            a->add(&items[i]);
        b.items = {&items[3], &items[4]};
        c.items.reserve(1);
        {
            // A nested carving holds until it ends; the outer one then goes on where it was.
            const ListCarving inner(nullptr, 0, 0);
            outside.add(&items[7]);
        }
        if (listCarvingOn) {
            EXPECT_EQ(static_cast<void*>(a->items.data()), static_cast<void*>(block + 2));
            EXPECT_EQ(static_cast<void*>(b.items.data()), static_cast<void*>(block + 5));
        }
    }
    EXPECT_FALSE(inBlock(c.items.data(), block, 8));
    EXPECT_FALSE(inBlock(outside.items.data(), block, 8));
    EXPECT_EQ(QuonMath::list_storage::isCarved(a->items.data()), listCarvingOn);
    EXPECT_FALSE(QuonMath::list_storage::isCarved(c.items.data()));

    for (int i = 5; i < 7; ++i)
        a->add(&items[i]);
    EXPECT_FALSE(inBlock(a->items.data(), block, 8));
    EXPECT_EQ(itemsOf(*a), (std::vector<Item*>{&items[0], &items[1], &items[2], &items[5], &items[6]}));
    EXPECT_EQ(itemsOf(b), (std::vector<Item*>{&items[3], &items[4]}));
    a.reset();
    b.items = {&items[0], &items[1], &items[2]};
    EXPECT_FALSE(inBlock(b.items.data(), block, 8));
    pool.clear();
    EXPECT_FALSE(QuonMath::list_storage::isCarved(block));
}

// An element's list takes its carved slots as a GPVector would, moves to the heap with its items
// when it outgrows them, and copies and moves as a value: a copy has storage of its own, a moved-
// from list is empty.
TEST(ListStorage, ElementListsTakeCarvedSlotsAndCopyAsValues)
{
    Item items[6];
    ListPool pool;
    void** block = pool.take(4);
    ElementList<Item> a;
    {
        const ListCarving carving(block, 1, 3);
        a.reserve(3);
        for (int i = 0; i < 3; ++i)
            a.add(&items[i]);
    }
    EXPECT_EQ(inBlock(a.begin(), block, 4), listCarvingOn);
    a.add(&items[3]);
    EXPECT_FALSE(inBlock(a.begin(), block, 4));
    EXPECT_EQ(itemsOf(a), (std::vector<Item*>{&items[0], &items[1], &items[2], &items[3]}));

    ElementList<Item> b = a;
    b[0] = &items[5];
    EXPECT_NE(a.begin(), b.begin());
    EXPECT_EQ(a[0], &items[0]);
    EXPECT_EQ(b.removeAt(1), &items[1]);
    EXPECT_EQ(itemsOf(b), (std::vector<Item*>{&items[5], &items[3], &items[2]}));

    ElementList<Item> c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(c.size(), 3u);
    c = a;
    EXPECT_EQ(itemsOf(c), itemsOf(a));
    c.clear();
    EXPECT_TRUE(c.empty());
    c.add(&items[4]);
    EXPECT_EQ(itemsOf(c), (std::vector<Item*>{&items[4]}));
}

} // namespace
