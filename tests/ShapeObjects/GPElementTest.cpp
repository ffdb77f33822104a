#include "ShapeObjects/GPElement.h"

#include "math/SkipList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GPElement, FreshElementFields)
{
    GPElement e;
    EXPECT_EQ(e.mark, 0);
    for (int32_t slot : e.slots)
        EXPECT_EQ(slot, 0);
    EXPECT_EQ(e.flag, 0);
    EXPECT_EQ(e.spareInt, 3);
    for (double component : e.color)
        EXPECT_EQ(component, 1.0);
    for (const auto& row : e.frame)
        for (double entry : row)
            EXPECT_EQ(entry, 0.0);
    EXPECT_EQ(e.index, 0);
    EXPECT_EQ(e.done, 0);
}

struct KeyCase {
    double a, b;
    int result;
};

TEST(GPElement, CompareElementKeys)
{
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
    const double keys[] = {0.5, 0.25, 0.5, 0.0, 0.25, 0.5};
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i].key = keys[i];

    QuonMath::SkipList queue(compareElementKeys, static_cast<int>(elements.size()));
    for (int i : {5, 2, 0, 4, 1, 3})
        queue.insert(&elements[i]);
    std::vector<GPElement*> drained;
    while (auto* e = static_cast<GPElement*>(queue.first())) {
        queue.remove(e);
        drained.push_back(e);
    }
    EXPECT_EQ(drained, (std::vector<GPElement*>{&elements[3], &elements[1], &elements[4], &elements[0],
                                                &elements[2], &elements[5]}));
}

} // namespace
