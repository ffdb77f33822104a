#pragma once
// The quad every image-space pass draws: identity model-view and projection (both pushed and
// popped), one quad strip over the whole viewport with texture coordinates 0 to 1.

void drawFullScreenQuad();
