/*
 * Holds the fixed palette and the recorder's list operations, and routes every free debugDraw
 * function to one function-local recorder.
 */
#include "math/DebugDrawRecorder.h"

namespace {

constexpr std::array<std::array<double, 3>, DebugDrawRecorder::paletteSize> palette = {{
    {1, 1, 1}, {0, 0, 0}, {0.5, 0.5, 0.5}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1},
}};

} // namespace

void DebugDrawRecorder::clear()
{
    for (int m = 0; m < modeCount; ++m) {
        vertices_[m].clear();
        colors_[m].clear();
    }
}

void DebugDrawRecorder::setColor(int paletteIndex)
{
    // An out-of-range index keeps the previous colour.
    if (paletteIndex < 0 || paletteIndex >= paletteSize)
        return;
    const auto& rgb = palette[paletteIndex];
    color_ = {rgb[0], rgb[1], rgb[2], 1.0};
}

bool DebugDrawRecorder::addVertex(const QuonMath::Vector3& p)
{
    // setMode stores any int, so the mode is checked here. Vertex and colour are pushed together,
    // so entry i of each list belongs to the same vertex.
    if (mode_ < 0 || mode_ >= modeCount)
        return false;
    vertices_[mode_].push_back(p);
    colors_[mode_].push_back(color_);
    return true;
}

DebugDrawRecorder& debugDrawRecorder()
{
    // Built on the first call and shared by all the debugDraw functions below.
    static DebugDrawRecorder recorder;
    return recorder;
}

void debugDrawClear()
{
    debugDrawRecorder().clear();
}

void debugDrawSetColor(int paletteIndex)
{
    debugDrawRecorder().setColor(paletteIndex);
}

void debugDrawSetMode(int mode)
{
    debugDrawRecorder().setMode(mode);
}

void debugDrawSetValue(unsigned char flag)
{
    debugDrawRecorder().setValue(flag);
}

void debugDrawAddVertex(const QuonMath::Vector3& p)
{
    // The result is dropped, so a vertex sent in an invalid mode vanishes without notice.
    debugDrawRecorder().addVertex(p);
}

void debugDrawAddPoint(double x, double y, double z)
{
    debugDrawAddVertex(QuonMath::Vector3(x, y, z));
}
