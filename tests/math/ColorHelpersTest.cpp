/*
 * Checks hsvToRgb across every 60° hue sector, for hues that wrap past 360° or fall below zero,
 * with saturation and value clamped, and for a NaN hue. It also checks the red and green ramps of
 * signedValueColor and that setElementColor fills a local struct that has the setColor(r, g, b, a)
 * shape.
 */
#include "ValueAsserts.h"

#include "math/ColorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuonMath;

namespace {
Vector3 rgbOf(float h, float s, float v)
{
    // The outputs start at −1 so that any channel left unwritten fails the comparison.
    float r = -1, g = -1, b = -1;
    hsvToRgb(h, s, v, r, g, b);
    return {r, g, b};
}

// The colour record of a mesh element, without the mesh library.
struct ColouredElement {
    double color[4] = {0.2, 0.2, 0.2, 0.2};
    void setColor(double r, double g, double b, double a)
    {
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
};
} // namespace

TEST(HsvToRgb, SectorsWrapAndClamping)
{
    struct Case {
        float h, s, v;
        Vector3 rgb;
    };
    // 810° wraps to 90°, which gives (0.5, 1, 0); s = 2 and v = 3 clamp to 1, which gives pure
    // red.
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0}},     {60, 1, 1, {1, 1, 0}},   {120, 1, 1, {0, 1, 0}},  {180, 1, 1, {0, 1, 1}},
        {240, 1, 1, {0, 0, 1}},   {300, 1, 1, {1, 0, 1}},  {-60, 1, 1, {1, 0, 1}},  {360, 1, 1, {1, 0, 0}},
        {720 + 90, 1, 1, {0.5, 1, 0}}, {30, 0, 0.4f, {0.4, 0.4, 0.4}}, {0, 2, 3, {1, 0, 0}},
        {240, 0.5f, 1, {0.5, 0.5, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(vectorsNear(rgbOf(c.h, c.s, c.v), c.rgb, 1e-6)) << "h=" << c.h;
    // A NaN hue must give exact black, so the tolerance is 0.
    EXPECT_TRUE(vectorsNear(rgbOf(std::numeric_limits<float>::quiet_NaN(), 1, 1), {0, 0, 0}, 0));
}

TEST(SignedValueColor, RampsToRedAndGreen)
{
    struct Case {
        float x, m;
        Vector3 rgb;
    };
    // The colour is |x| / m clamped to 1, red for negative x and green for positive: −0.5 with m =
    // 2 gives 0.25 red, and −2 with m = 1 clamps to full red.
    const Case cases[] = {{0, 1, {0, 0, 0}},   {-2, 1, {1, 0, 0}}, {-0.5f, 2, {0.25, 0, 0}},
                          {3, 2, {0, 1, 0}},   {1, 4, {0, 0.25, 0}}};
    for (const Case& c : cases)
        EXPECT_TRUE(vectorsNear(signedValueColor(c.x, c.m), c.rgb, 1e-7)) << "x=" << c.x;
}

TEST(SetElementColor, WritesRgbAndOpaqueAlpha)
{
    ColouredElement element;
    setElementColor(element, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(element.color[0], 0.5);
    EXPECT_EQ(element.color[1], 0.0);
    EXPECT_EQ(element.color[2], 1.0);
    // The alpha channel is written as 1, replacing the 0.2 the struct starts with.
    EXPECT_EQ(element.color[3], 1.0);
}
