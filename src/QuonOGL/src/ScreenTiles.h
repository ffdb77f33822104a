#pragma once
// Tiles of an image that hold something: an image-space pass over a mostly empty image draws
// their rectangles instead of the whole viewport. Tiles of one row that follow each other join
// into one rectangle.

#include <cstddef>
#include <vector>

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Side of a tile in pixels.
constexpr int screenTileSide = 32;

// The tiles of a width × height image (rows from the bottom, as GL reads them; the last column
// and row clipped to the image), each marked when one of its pixels is.
class TileCover {
public:
    TileCover() = default;
    // Marks the tiles of the pixels i = y · width + x for which marks(i) holds.
    template <class Marks>
    TileCover(int width, int height, Marks marks);

    // One rectangle per run of marked (or of unmarked) tiles along a row.
    std::vector<ScreenRect> rects(bool marked) const;

private:
    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    std::vector<char> marked_;
};

template <class Marks>
TileCover::TileCover(int width, int height, Marks marks)
    : width_(width), height_(height), columns_((width + screenTileSide - 1) / screenTileSide)
{
    const int rows = (height + screenTileSide - 1) / screenTileSide;
    marked_.assign(static_cast<size_t>(columns_) * rows, 0);
    for (int y = 0; y < height; ++y) {
        char* tiles = marked_.data() + static_cast<size_t>(y / screenTileSide) * columns_;
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            if (marks(row + x))
                tiles[x / screenTileSide] = 1;
    }
}

// The tiles of a depth image holding a depth below 1.
TileCover tilesNearerThanFar(const std::vector<float>& depth, int width, int height);

// The same tiles of the depth buffer of the current frame buffer, read back from (0, 0) into depth,
// which the caller keeps between reads: a frame's readback then finds its pages in place instead of
// faulting in a fresh screen-sized buffer each time.
TileCover readTilesNearerThanFar(int width, int height, std::vector<float>& depth);
