/*
 * Finds the screen tiles that hold geometry. The depth is read back into the caller's buffer,
 * TileCover marks each tile holding a depth below the far value 1, and rects joins neighbouring
 * tiles of a row.
 */
#include "QuonOGL/src/ScreenTiles.h"

#include <GL/glew.h>

#include <algorithm>

std::vector<ScreenRect> TileCover::rects(bool marked) const
{
    std::vector<ScreenRect> runs;
    const int rows = columns_ > 0 ? static_cast<int>(marked_.size()) / columns_ : 0;
    for (int r = 0; r < rows; ++r) {
        const char* tiles = marked_.data() + static_cast<size_t>(r) * columns_;
        const int y = r * screenTileSide;
        for (int c = 0; c < columns_;) {
            if ((tiles[c] != 0) != marked) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns_ && (tiles[c] != 0) == marked)
                ++c;
            const int x = first * screenTileSide;
            // The last tile is clipped to the image. For example, with width 100 (4 columns), a
            // run over columns 2–3 gives x = 64 and width min(128, 100) − 64 = 36.
            runs.push_back({x, y, std::min(c * screenTileSide, width_) - x, std::min(screenTileSide, height_ - y)});
        }
    }
    return runs;
}

TileCover tilesNearerThanFar(const std::vector<float>& depth, int width, int height)
{
    return TileCover(width, height, [&depth](size_t i) { return depth[i] < 1.0f; });
}

TileCover readTilesNearerThanFar(int width, int height, std::vector<float>& depth)
{
    depth.resize(static_cast<size_t>(width) * height);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return tilesNearerThanFar(depth, width, height);
}
