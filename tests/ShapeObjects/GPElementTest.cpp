/*
 * Tests GPElement's default field values, its spare fields and its key comparison. The values read
 * through slots, value, spareInt, color and frame hold defaults until a setter is called, and
 * copying or assigning an element carries over what was set. compareElementKeys gives the sign of
 * the difference between two keys and, handed to SkipList, sets the order in which queued elements
 * are drained.
 */
#include "ShapeObjects/GPElement.h"
#include "ShapeObjects/Edge.h"
#include "ShapeObjects/Vertex.h"

#include "math/SkipList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GPElement, FreshElementFields)
{
    GPElement e;
    EXPECT_EQ(e.mark, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.slots()[k], 0);
    EXPECT_EQ(e.value(), 0.0);
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(e.spareInt(), 3);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(e.color()[k], 1.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(e.frame()[i][j], 0.0);
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.done, 0);
}

std::vector<double> colorOf(const GPElement& e)
{
    // Copies all four colour components into a vector, so one comparison checks them together and
    // a failure prints the whole colour.
    return std::vector<double>(e.color(), e.color() + 4);
}

// The spare fields live in a block made at the first write: each write sets only its field, the
// others keep their defaults (a surface edge's black too), and copies take the block with them.
TEST(GPElement, SpareFieldsKeepTheirDefaultsUntilSetAndTravelWithCopies)
{
    Vertex a(0, 0, 0), b(1, 0, 0);
    Edge edge(&a, &b);
    // An Edge starts black with alpha 1, unlike a plain GPElement's white, and the setters that
    // follow must leave that untouched.
    EXPECT_EQ(colorOf(edge), (std::vector<double>{0, 0, 0, 1}));
    edge.setSlot(2, 7);
    edge.setValue(0.5);
    edge.setSpareInt(-1);
    EXPECT_EQ(colorOf(edge), (std::vector<double>{0, 0, 0, 1})) << "a slot leaves the colour black";
    EXPECT_EQ(edge.slots()[2], 7);
    EXPECT_EQ(edge.slots()[1], 0);
    EXPECT_EQ(edge.value(), 0.5);
    EXPECT_EQ(edge.spareInt(), -1);

    GPElement e;
    e.setColor(0.1, 0.2, 0.3, 0.4);
    const double f[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    e.setFrame(f);
    EXPECT_EQ(colorOf(e), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(e.frame()[2][1], 8.0);
    EXPECT_EQ(e.spareInt(), 3);

    GPElement copy(e);
    e.setColor(1, 1, 1, 1);
    EXPECT_EQ(colorOf(copy), (std::vector<double>{0.1, 0.2, 0.3, 0.4})) << "the copy has a block of its own";
    EXPECT_EQ(copy.frame()[0][2], 3.0);
    GPElement assigned;
    assigned = copy;
    EXPECT_EQ(colorOf(assigned), colorOf(copy));
    // Assigning a freshly made element brings back the white default, so assignment replaces a
    // colour that was set.
    assigned = GPElement();
    EXPECT_EQ(colorOf(assigned), (std::vector<double>{1, 1, 1, 1}));
}

struct KeyCase {
    double a, b;
    int result;
};

TEST(GPElement, CompareElementKeys)
{
    // -0.0 and 0.0 compare equal as doubles, so the expected result is 0; the ±1e300 pair checks
    // keys far apart at both ends of the range.
    const KeyCase cases[] = {{1.0, 2.0, -1}, {2.0, 1.0, 1}, {2.0, 2.0, 0}, {-0.0, 0.0, 0}, {-1e300, 1e300, -1}};
    for (const KeyCase& c : cases) {
        GPElement a, b;
        a.key = c.a;
        b.key = c.b;
        EXPECT_EQ(compareElementKeys(&a, &b), c.result) << c.a << " vs " << c.b;
    }
}

// Fast marching's use: elements keyed by tentative distance; equal keys leave by address.
TEST(GPElement, SkipListOfElementsOrdersByKeyThenAddress)
{
    std::vector<GPElement> elements(6);
    // Worked order: key 0.0 (element 3) comes first, then 0.25 for elements 1 and 4, then 0.5 for
    // 0, 2 and 5. Ties follow address, and a vector's elements lie at rising addresses in index
    // order.
    const double keys[] = {0.5, 0.25, 0.5, 0.0, 0.25, 0.5};
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i].key = keys[i];

    QuonMath::SkipList queue(compareElementKeys, static_cast<int>(elements.size()));
    // Inserted out of index order, so the drained order cannot simply repeat the insertion order.
    for (int i : {5, 2, 0, 4, 1, 3})
        queue.insert(&elements[i]);
    std::vector<GPElement*> drained;
    // The loop ends when first() yields a null pointer, once every element has been removed.
    while (auto* e = static_cast<GPElement*>(queue.first())) {
        queue.remove(e);
        drained.push_back(e);
    }
    EXPECT_EQ(drained, (std::vector<GPElement*>{&elements[3], &elements[1], &elements[4], &elements[0],
                                                &elements[2], &elements[5]}));
}

} // namespace
