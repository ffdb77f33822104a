#pragma once
// The quads every image-space pass draws: identity model-view and projection (both pushed and
// popped), texture coordinates 0 to 1 across the viewport.

#include "QuonOGL/src/ScreenTiles.h"

#include <vector>

// One quad strip over the whole viewport.
void drawFullScreenQuad();
// One quad per rectangle, in pixels of a viewport of width × height from its corner.
void drawScreenRects(const std::vector<ScreenRect>& rects, int width, int height);
