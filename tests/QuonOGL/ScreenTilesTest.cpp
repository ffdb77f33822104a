/*
 * Checks which screen tiles hold a pixel nearer than the far depth 1.0. Tiles are 32 pixels
 * square, and rects joins marked tiles that sit next to each other in a row into one rectangle
 * clipped to the image. The first test builds depth arrays on the CPU and hands them to
 * tilesNearerThanFar. The second draws rectangles with drawScreenRects into an off-screen target
 * and reads back both colour and depth, so readTilesNearerThanFar is checked against the same
 * pixels the colour shows.
 */
#include "QuonOGL/src/ScreenTiles.h"
#include "QuonOGL/src/FullScreenQuad.h"
#include "QuonOGL/src/RenderTarget.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 70 = 2·32 + 6 and 40 = 32 + 8, so the last tile column is 6 wide and the top tile row is 8 high,
// as the expected rectangles show.
constexpr int imageWidth = 70, imageHeight = 40; // 3 × 2 tiles, the last column and row clipped

struct TileCase {
    const char* name;
    std::vector<std::pair<int, int>> nearPixels; // (x, y), rows from the bottom
    std::vector<ScreenRect> tiles;
};

} // namespace

TEST(ScreenTiles, TilesHoldingANearPixelJoinAlongTheirRowAndAreClippedToTheImage)
{
    // Worked: {69, 39} lies in column 2 (x 64..69) and row 1 (y 32..39), which gives {64, 32, 6,
    // 8}. {31, 5} and {32, 30} fall in columns 0 and 1 of row 0 and merge into one 64-wide
    // rectangle. {1, 1} and {65, 2} leave column 1 unmarked between them, so they stay apart.
    const TileCase cases[] = {
        {"all far", {}, {}},
        {"first pixel", {{0, 0}}, {{0, 0, 32, 32}}},
        {"last pixel", {{69, 39}}, {{64, 32, 6, 8}}},
        {"neighbouring tiles", {{31, 5}, {32, 30}}, {{0, 0, 64, 32}}},
        {"tiles apart", {{1, 1}, {65, 2}}, {{0, 0, 32, 32}, {64, 0, 6, 32}}},
        {"two rows", {{40, 31}, {40, 32}}, {{32, 0, 32, 32}, {32, 32, 32, 8}}},
    };
    for (const TileCase& c : cases) {
        std::vector<float> depth(imageWidth * imageHeight, 1.0f);
        for (const auto& [x, y] : c.nearPixels)
            depth[y * imageWidth + x] = 0.999999f;
        EXPECT_EQ(tilesNearerThanFar(depth, imageWidth, imageHeight).rects(true), c.tiles) << c.name;
    }
}

class ScreenTilesGL : public GLTest {};

// Rectangles drawn through drawScreenRects cover exactly their pixels, and the tiles read back
// from the depth buffer find them where they are.
TEST_F(ScreenTilesGL, RectsDrawnCoverTheirPixelsAndAreFoundInTheDepthBuffer)
{
    const TargetTexture rgba8{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_CLAMP_TO_EDGE};
    const TargetTexture floatDepth{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST, GL_CLAMP_TO_EDGE};
    RenderTarget target(imageWidth, imageHeight, {rgba8}, floatDepth);
    target.bind();
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    // Clearing depth to 1.0 and testing with GL_LESS leaves every undrawn pixel at the far value,
    // so only the drawn rectangles can mark tiles.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glColor4f(1, 1, 1, 1);
    const std::vector<ScreenRect> drawn = {{5, 3, 2, 2}, {66, 37, 1, 1}, {31, 10, 2, 1}};
    drawScreenRects(drawn, imageWidth, imageHeight);
    std::vector<float> depth;
    const TileCover cover = readTilesNearerThanFar(imageWidth, imageHeight, depth);
    std::vector<unsigned char> rgba(imageWidth * imageHeight * 4);
    // Both reads come before unbind, so they see the target's buffers rather than another
    // framebuffer.
    glReadPixels(0, 0, imageWidth, imageHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    target.unbind();
    glDisable(GL_DEPTH_TEST);

    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x) {
            bool inside = false;
            for (const ScreenRect& r : drawn)
                inside |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            // Only the red byte is checked: the white drawing colour gives 255 inside a rectangle
            // and the clear leaves 0 outside.
            EXPECT_EQ(rgba[4 * (y * imageWidth + x)], inside ? 255 : 0) << x << ", " << y;
        }
    // {5, 3, 2, 2} sits in column 0 and {31, 10, 2, 1} straddles columns 0 and 1, which gives the
    // joined {0, 0, 64, 32}. {66, 37, 1, 1} marks the clipped corner tile, and rects(false)
    // returns the two tiles left over.
    const std::vector<ScreenRect> marked = {{0, 0, 64, 32}, {64, 32, 6, 8}};
    const std::vector<ScreenRect> unmarked = {{64, 0, 6, 32}, {0, 32, 64, 8}};
    EXPECT_EQ(cover.rects(true), marked);
    EXPECT_EQ(cover.rects(false), unmarked);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
