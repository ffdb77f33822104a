#include "math/LargeBlock.h"

#include <gtest/gtest.h>

#include <sstream>

using QuonMath::freeHugePageBytes;

// Only blocks of 2 MiB and more count, in every zone, for the page size given: with 4 KiB pages
// that is orders 9 and 10; with 64 KiB pages orders 5 and up.
TEST(LargeBlock, FreeHugePagesAreTheBlocksOfTwoMebibytesAndMoreInEveryZone)
{
    const char* listing = "Node 0, zone      DMA      0      0      0      0      0      0      0      0      1      1      3 \n"
                          "Node 0, zone    DMA32    810    722    617    517    430    316    232    183    123     34    584 \n"
                          "Node 0, zone   Normal   4485   1714   7544   7219   3307    915    207     67     15      2      0 \n";
    const size_t mib = size_t(1) << 20;
    struct Case {
        size_t pageBytes;
        size_t expected;
    };
    const Case cases[] = {
        {4096, (1 + 34 + 2) * 2 * mib + (3 + 584) * 4 * mib},
        {65536, (1 + 123 + 15) * 16 * mib + (1 + 34 + 2) * 32 * mib + (3 + 584) * 64 * mib + (0 + 183 + 67) * 8 * mib +
                    (0 + 232 + 207) * 4 * mib + (0 + 316 + 915) * 2 * mib},
    };
    for (const Case& c : cases) {
        std::istringstream in(listing);
        EXPECT_EQ(freeHugePageBytes(in, c.pageBytes), c.expected) << c.pageBytes;
    }
    std::istringstream unreadable("no such listing\n");
    EXPECT_EQ(freeHugePageBytes(unreadable, 4096), 0u);
}
