/*
 * Tests two pointer lists and a per-element attribute. A GPVector with trackIndex set writes each
 * added item's position into the item's index field, and keeps positions current when a removal
 * moves the last item into the gap; an untracked list never writes an index. GPAttribute holds one
 * value per element of a list and finds it through the element's index, so it is right only while
 * those indices match the owner list. InlineGPVector keeps a few items in place and any beyond its
 * length on the heap.
 */
#include "math/GPVector.h"
#include "math/InlineGPVector.h"

#include "math/Vector3.h"

#include <gtest/gtest.h>

#include <vector>

using QuonMath::GPAttribute;
using QuonMath::GPVector;
using QuonMath::InlineGPVector;
using QuonMath::Vector3;

namespace {

// The smallest element the containers work with: its position in the tracked owner list.
struct Element {
    // index is written by tracked lists; destroyed, when given, counts destructions so a test can
    // check that each heap item is deleted exactly once.
    explicit Element(int startIndex = 0, int* destroyed_ = nullptr) : index(startIndex), destroyed(destroyed_) {}
    ~Element()
    {
        if (destroyed)
            ++*destroyed;
    }
    int index;
    int* destroyed;
};

TEST(GPVector, TrackedAddNumbersItemsByPosition)
{
    // The starting index 7 shows that add overwrites the field with the position.
    Element a(7), b(7), c(7);
    GPVector<Element> list;
    list.trackIndex = true;
    for (Element* e : {&a, &b, &c})
        list.add(e);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(b.index, 1);
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(list[1], &b);
}

TEST(GPVector, RemoveAtMovesTheLastItemIntoTheGap)
{
    Element first, second, third;
    GPVector<Element> list;
    list.trackIndex = true;
    for (Element* e : {&first, &second, &third})
        list.add(e);

    // Removing position 0 of [first, second, third] moves third into slot 0 and renumbers it,
    // which gives [third, second].
    EXPECT_EQ(list.removeAt(0), &first);
    EXPECT_EQ(list.items, (GPVector<Element>::Items{&third, &second}));
    EXPECT_EQ(third.index, 0);
    EXPECT_EQ(second.index, 1);
    // The removed item keeps its own index.
    EXPECT_EQ(first.index, 0);

    // Removing the last position moves it onto itself, which is harmless.
    EXPECT_EQ(list.removeAt(1), &second);
    EXPECT_EQ(second.index, 1);
    EXPECT_EQ(list.items, GPVector<Element>::Items{&third});
    EXPECT_EQ(list.removeAt(0), &third);
    EXPECT_TRUE(list.empty());
}

TEST(GPVector, DeleteAtDeletesTheItemAndFillsTheGapWithTheLast)
{
    int destroyed = 0;
    GPVector<Element> list;
    list.trackIndex = true;
    for (int i = 0; i < 4; ++i)
        list.add(new Element(0, &destroyed));
    Element* last = list[3];
    Element* second = list[1];

    // Deleting position 1 of four destroys that item and moves the last one (position 3) into slot
    // 1, so last now has index 1.
    list.deleteAt(1);
    EXPECT_EQ(destroyed, 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], last);
    EXPECT_EQ(last->index, 1);

    list.deleteAt(2); // the last slot: nothing moves
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], last);
    // Slot 0 still holds the first item added; second was the one destroyed.
    EXPECT_NE(list[0], second);
    list.deleteAll();
    EXPECT_EQ(destroyed, 4);
}

TEST(GPVector, UntrackedListNeverWritesAnIndex)
{
    Element a, b, c;
    GPVector<Element> owner;
    owner.trackIndex = true;
    for (Element* e : {&a, &b, &c})
        owner.add(e);
    // incident shares elements with the tracked owner but is untracked, so its adds and its
    // removal must leave the owner's indices 2 and 0 unchanged.
    GPVector<Element> incident;
    incident.add(&c);
    incident.add(&a);
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(incident.removeAt(0), &c);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(c.index, 2);
}

TEST(GPVector, DeleteAllDestroysEachItemOnce)
{
    int destroyed = 0;
    GPVector<Element> list;
    list.trackIndex = true;
    list.add(new Element(0, &destroyed));
    list.add(new Element(0, &destroyed));
    // The null slot is pushed past add; deleteAll must get over it and destroy only the two real
    // items.
    list.items.push_back(nullptr);
    list.deleteAll();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(list.empty());
}

// A tracked list of four elements for the attribute tests.
class GPAttributeTest : public testing::Test {
protected:
    void SetUp() override
    {
        list.trackIndex = true;
        for (Element& e : elements)
            list.add(&e);
    }
    Element elements[4];
    GPVector<Element> list;
};

TEST_F(GPAttributeTest, SizedFromTheListAndIndexedByElement)
{
    GPAttribute<Element, double> distance(list, 2.5);
    EXPECT_EQ(distance.size(), 4u);
    distance[&elements[2]] = -1.0;
    EXPECT_EQ(distance.values, (std::vector<double>{2.5, 2.5, -1.0, 2.5}));

    // After a swap-with-last removal the moved element's value is found at its new index.
    list.removeAt(1);
    // removeAt moved elements[3] into slot 1, so init sizes the attribute from the three-item list
    // and elements[3]'s value lands at values[1].
    distance.init(list, 0.0);
    distance[&elements[3]] = 9.0;
    EXPECT_EQ(distance.values, (std::vector<double>{0.0, 9.0, 0.0}));
}

TEST_F(GPAttributeTest, AssignmentsKeepOrTakeTheSizeAsDesigned)
{
    GPAttribute<Element, int> marks(list, 0);
    const int array[6] = {1, 2, 3, 4, 5, 6};
    // A six-entry array assigned to four values copies only the first four. A scalar fills every
    // value. A vector replaces the values with its own size, smaller or larger.
    marks = array;
    EXPECT_EQ(marks.values, (std::vector<int>{1, 2, 3, 4}));
    marks = 7;
    EXPECT_EQ(marks.values, (std::vector<int>{7, 7, 7, 7}));
    marks = std::vector<int>{8, 9};
    EXPECT_EQ(marks.values, (std::vector<int>{8, 9}));
    marks = std::vector<int>{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(marks.size(), 6u);
}

TEST_F(GPAttributeTest, SetForWritesOnlyTheSubset)
{
    GPAttribute<Element, Vector3> colours(list, Vector3(1, 1, 1));
    colours.setFor(GPVector<Element>(), Vector3(0, 0, 0));
    EXPECT_EQ(colours.values, std::vector<Vector3>(4, Vector3(1, 1, 1)));

    GPVector<Element> subset;
    subset.add(&elements[3]);
    subset.add(&elements[1]);
    // elements[3] and elements[1] keep their owner indices 3 and 1, so only those two values
    // change.
    colours.setFor(subset, Vector3(0, 0, 1));
    EXPECT_EQ(colours.values, (std::vector<Vector3>{{1, 1, 1}, {0, 0, 1}, {1, 1, 1}, {0, 0, 1}}));
}

TEST_F(GPAttributeTest, CopiesAreIndependentAndInitTakesACount)
{
    GPAttribute<Element, double> original(list, 1.0);
    GPAttribute<Element, double> copy(original);
    copy[&elements[0]] = 5.0;
    EXPECT_EQ(original[&elements[0]], 1.0);
    EXPECT_EQ(copy[&elements[0]], 5.0);

    // init with a count sizes the values without any list.
    copy.init(10, 3.0);
    EXPECT_EQ(copy.values, std::vector<double>(10, 3.0));
}

template <unsigned N>
std::vector<Element*> itemsOf(const InlineGPVector<Element, N>& list)
{
    return std::vector<Element*>(list.begin(), list.end());
}

// An element's short list keeps its items in place up to its length and on the heap beyond it,
// in order either way, and a copy has its own items; adding never renumbers an item.
TEST(InlineGPVector, HoldsItemsInPlaceThenOnTheHeapInOrder)
{
    Element e[6] = {Element(10), Element(11), Element(12), Element(13), Element(14), Element(15)};
    // Counts 0 to 6 with an inline length of 2 cover the empty list, items held only in place, and
    // items spilling onto the heap from the third one.
    for (int count = 0; count <= 6; ++count) {
        InlineGPVector<Element, 2> list;
        std::vector<Element*> expected;
        for (int k = 0; k < count; ++k) {
            list.add(&e[k]);
            expected.push_back(&e[k]);
        }
        EXPECT_EQ(list.size(), static_cast<unsigned>(count));
        EXPECT_EQ(list.empty(), count == 0);
        EXPECT_EQ(itemsOf(list), expected) << count << " items";
        const InlineGPVector<Element, 2> copy(list);
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(itemsOf(copy), expected) << "the copy of " << count;
        // assigned starts with one item of its own, which the assignment must replace.
        InlineGPVector<Element, 2> assigned{&e[5]};
        assigned = copy;
        EXPECT_EQ(itemsOf(assigned), expected) << "assigned over one item";
    }
    // Inline lists never write an index, so the starting values 10 to 15 survive.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(e[k].index, 10 + k);
}

TEST(InlineGPVector, RemoveResizeAndWriteThroughTheSubscript)
{
    Element a, b, c, d;
    InlineGPVector<Element, 3> list{&a, &b, &c, &d};
    // Four items are one past the inline length of 3; removeAt(0) moves the last item d into slot
    // 0.
    EXPECT_EQ(list.removeAt(0), &a);
    EXPECT_EQ(itemsOf(list), (std::vector<Element*>{&d, &b, &c}));
    list[1] = &a;
    EXPECT_EQ(list.back(), &c);
    // Growing fills the new slots with null, and shrinking keeps the front items.
    list.resize(5);
    EXPECT_EQ(itemsOf(list), (std::vector<Element*>{&d, &a, &c, nullptr, nullptr}));
    list.resize(1);
    EXPECT_EQ(itemsOf(list), std::vector<Element*>{&d});
}

} // namespace
