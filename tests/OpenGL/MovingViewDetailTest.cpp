#include "OpenGL/MovingViewDetail.h"

#include <gtest/gtest.h>

#include <array>

using QuonMath::Vector3;

namespace {

using Matrix = std::array<float, 16>;

constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// glOrtho(−2, 2, −1, 1, −1, 1): square pixels on 200 × 100.
constexpr Matrix unitOrtho = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

// glFrustum(−1, 1, −1, 1, 1, 100): the eye at the origin looking down −z.
Matrix unitFrustum()
{
    const float n = 1, f = 100;
    return {n, 0, 0, 0, 0, n, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
}

// 200 × 100 pixels: one world unit is 50 pixels under unitOrtho.
ScreenMeasure orthoScreen()
{
    return ScreenMeasure(identity, unitOrtho, 200, 100);
}

constexpr double unitsPerPixel = 1.0 / 50.0;

TubeSegment tube(const Vector3& p0, const Vector3& p1, double radius = 0.01)
{
    return {p0, p1, Vector3(1, 0, 0), Vector3(0, 0, 1), radius};
}

// A polyline of n segments from a along d, each d long.
std::vector<TubeSegment> polyline(const Vector3& a, const Vector3& d, int n, double radius = 0.01)
{
    std::vector<TubeSegment> tubes;
    for (int i = 0; i < n; ++i)
        tubes.push_back(tube(a + d * i, a + d * (i + 1), radius));
    return tubes;
}

GlyphInstance glyph(const Vector3& center, double semiAxis)
{
    return {center,       {Vector3(semiAxis, 0, 0), Vector3(0, semiAxis, 0), Vector3(0, 0, semiAxis)},
            {0, 0, 0, 0}, Vector3(),
            Vector3(),    false};
}

} // namespace

TEST(ScreenMeasure, PlacesPointsAndSizesLengthsUnderOrthoAndPerspective)
{
    const ScreenMeasure ortho = orthoScreen();
    EXPECT_DOUBLE_EQ(ortho.pixel(Vector3(0, 0, 0)).x, 100.0);
    EXPECT_DOUBLE_EQ(ortho.pixel(Vector3(0, 0, 0)).y, 50.0);
    EXPECT_DOUBLE_EQ(ortho.pixel(Vector3(1, -1, 0.5)).x, 150.0);
    EXPECT_DOUBLE_EQ(ortho.pixel(Vector3(1, -1, 0.5)).y, 0.0);
    EXPECT_DOUBLE_EQ(ortho.pixelsPerUnit(Vector3(0.3, 0.2, 0.9)), 50.0);

    const ScreenMeasure perspective(identity, unitFrustum(), 200, 100);
    // At depth 2 a unit covers half of what it covers at the near plane.
    EXPECT_NEAR(perspective.pixelsPerUnit(Vector3(0, 0, -2)), 25.0, 1e-9);
    EXPECT_NEAR(perspective.pixel(Vector3(1, 0, -2)).x, 150.0, 1e-9);
    EXPECT_TRUE(perspective.inFrontOfEye(Vector3(0, 0, -2)));
    EXPECT_FALSE(perspective.inFrontOfEye(Vector3(0, 0, 1)));
    EXPECT_EQ(perspective.pixelsPerUnit(Vector3(0, 0, 1)), 0.0);
}

TEST(ScreenMeasure, BallsAreOutsideOnlyWhenAllLieBeyondOnePlane)
{
    const ScreenMeasure ortho = orthoScreen();
    const ScreenMeasure perspective(identity, unitFrustum(), 200, 100);
    const struct {
        const char* name;
        const ScreenMeasure& screen;
        std::vector<Vector3> points;
        double radius;
        bool outside;
    } cases[] = {
        {"inside", ortho, {Vector3(0, 0, 0)}, 0.1, false},
        {"right of the view", ortho, {Vector3(3, 0, 0)}, 0.5, true},
        {"reaching into the view", ortho, {Vector3(3, 0, 0)}, 1.5, false},
        {"beyond the far plane", ortho, {Vector3(0, 0, -1.2)}, 0.1, true},
        {"both ends right", ortho, {Vector3(3, -3, 0), Vector3(4, 3, 0)}, 0.1, true},
        // Each end beyond another plane: the segment between them crosses the view.
        {"ends beyond two planes", ortho, {Vector3(3, 0, 0), Vector3(-3, 0, 0)}, 0.1, false},
        {"behind the eye", perspective, {Vector3(0, 0, 2)}, 0.5, true},
        {"from behind the eye into the view", perspective, {Vector3(0, 0, 2), Vector3(0, 0, -5)}, 0.1, false},
        {"beside the frustum", perspective, {Vector3(10, 0, -5)}, 1.0, true},
    };
    for (const auto& c : cases) {
        bool outside = false;
        if (c.points.size() == 1)
            outside = c.screen.ballsOutside({c.points[0]}, c.radius);
        else
            outside = c.screen.ballsOutside({c.points[0], c.points[1]}, c.radius);
        EXPECT_EQ(outside, c.outside) << c.name;
    }
}

TEST(MovingViewDetail, JoinedStraightRunsMergeWithinTheirSpanAndCornersGapsAndRadiiSplitThem)
{
    const ScreenMeasure screen = orthoScreen();
    // 50 segments of a fifth of a pixel: one tube from the first end to the last, in their colours.
    const std::vector<TubeSegment> straight = polyline(Vector3(-0.5, 0, 0), Vector3(0.2 * unitsPerPixel, 0, 0), 50);
    std::vector<TubeSegment> merged = mergeShortTubes(straight, screen);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].p0, straight.front().p0);
    EXPECT_EQ(merged[0].p1, straight.back().p1);
    EXPECT_EQ(merged[0].color0, straight.front().color0);
    EXPECT_EQ(merged[0].color1, straight.back().color1);

    // 40 segments of 3 pixels: runs of at most 32 pixels, ten segments each.
    merged = mergeShortTubes(polyline(Vector3(-1.2, 0, 0), Vector3(3 * unitsPerPixel, 0, 0), 40), screen);
    EXPECT_EQ(merged.size(), 4u);

    // A right angle after 10 pixels: each leg merges, the corner stays.
    std::vector<TubeSegment> corner = polyline(Vector3(0, 0, 0), Vector3(unitsPerPixel, 0, 0), 10);
    const std::vector<TubeSegment> up = polyline(corner.back().p1, Vector3(0, unitsPerPixel, 0), 10);
    corner.insert(corner.end(), up.begin(), up.end());
    merged = mergeShortTubes(corner, screen);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].p1, up.front().p0);

    // A gap between two segments, or a change of radius, ends a run.
    std::vector<TubeSegment> gap = polyline(Vector3(0, 0, 0), Vector3(unitsPerPixel, 0, 0), 2);
    gap[1].p0.x += 1e-9;
    EXPECT_EQ(mergeShortTubes(gap, screen).size(), 2u);
    std::vector<TubeSegment> radii = polyline(Vector3(0, 0, 0), Vector3(unitsPerPixel, 0, 0), 2);
    radii[1].radius *= 2;
    EXPECT_EQ(mergeShortTubes(radii, screen).size(), 2u);
}

TEST(MovingViewDetail, TubesTakeTheLevelOfTheirRadiusOnScreenAndThoseOutsideAreLeftOut)
{
    const ScreenMeasure screen = orthoScreen();
    // Radii of 2, 5, 10 and 20 pixels, one tube each, far apart so that none merge.
    std::vector<TubeSegment> tubes;
    const double radiiPixels[] = {2, 5, 10, 20};
    for (int i = 0; i < 4; ++i)
        tubes.push_back(
            tube(Vector3(-0.5, 0.2 * i - 0.5, 0), Vector3(0.5, 0.2 * i - 0.5, 0), radiiPixels[i] * unitsPerPixel));
    tubes.push_back(tube(Vector3(3, 0, 0), Vector3(4, 0, 0), 0.1));
    const auto levels = tubesByDetail(tubes, screen);
    for (size_t level = 0; level < movingTubeLevels; ++level) {
        ASSERT_EQ(levels[level].size(), 1u) << level;
        EXPECT_EQ(levels[level][0].radius, tubes[level].radius) << level;
    }
}

TEST(MovingViewDetail, GlyphsTakeTheLevelOfTheirSizeOnScreenAndThoseUnderAPixelOrOutsideAreLeftOut)
{
    const ScreenMeasure screen = orthoScreen();
    // Diameters of 0.5, 5, 12, 30, 60 and 150 pixels, then one outside the view.
    std::vector<GlyphInstance> glyphs;
    for (const double diameter : {0.5, 5.0, 12.0, 30.0, 60.0, 150.0})
        glyphs.push_back(glyph(Vector3(0, 0, 0), 0.5 * diameter * unitsPerPixel));
    glyphs.push_back(glyph(Vector3(5, 0, 0), 0.1));
    const auto levels = glyphsByDetail(glyphs, screen);
    for (size_t level = 0; level < movingGlyphLevels; ++level)
        EXPECT_EQ(levels[level], std::vector<size_t>{level + 1}) << level;

    // Under perspective the same glyph shrinks with its distance, and behind the eye it is gone.
    const ScreenMeasure perspective(identity, unitFrustum(), 200, 100);
    const std::vector<GlyphInstance> away = {glyph(Vector3(0, 0, -2), 0.1), glyph(Vector3(0, 0, -50), 0.1),
                                             glyph(Vector3(0, 0, 3), 0.1)};
    const auto byDistance = glyphsByDetail(away, perspective);
    // 5 pixels across at depth 2 (level 0), 0.2 at depth 50 (left out).
    EXPECT_EQ(byDistance[0], std::vector<size_t>{0});
    size_t drawn = 0;
    for (const auto& level : byDistance)
        drawn += level.size();
    EXPECT_EQ(drawn, 1u);
}
