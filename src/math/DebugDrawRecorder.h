#pragma once
// Records coloured debug geometry (points, line vertices in pairs, triangle vertices in triples)
// while algorithms run; it only stores, so the model's passes record without linking GL, and the
// painter draws the lists. One program-wide recorder sits behind the debugDraw functions; the
// painter holds another.

#include "math/ParallelPass.h"
#include "math/Vector3.h"

#include <array>
#include <vector>

class DebugDrawRecorder {
public:
    enum Mode { Points = 0, Lines = 1, Triangles = 2 };
    static constexpr int modeCount = 3;
    using Color = std::array<double, 4>;

    // White, black, grey, red, yellow, green, cyan, blue, magenta.
    static constexpr int paletteSize = 9;

    // Empties every list; colour and mode stay.
    void clear();
    // The palette entry with alpha 1; an index outside the palette is ignored.
    void setColor(int paletteIndex);
    void setMode(int mode) { mode_ = mode; }
    void setValue(unsigned char flag) { flag_ = flag; }
    // Appends the point and the current colour to the current mode's lists; false, recording
    // nothing, when the mode is none of the three.
    bool addVertex(const QuonMath::Vector3& p);
    // Appends vertexAt(i) for i < count with the current colour, filled on all threads (a
    // whole mesh's edges at once); false, recording nothing, when the mode is none of the three.
    template <class VertexAt>
    bool addVertices(size_t count, VertexAt vertexAt)
    {
        if (mode_ < 0 || mode_ >= modeCount)
            return false;
        std::vector<QuonMath::Vector3>& vertices = vertices_[mode_];
        const size_t start = vertices.size();
        vertices.resize(start + count);
        colors_[mode_].resize(start + count, color_);
        QuonMath::parallelFor(count, [&](int i) { vertices[start + size_t(i)] = vertexAt(size_t(i)); });
        return true;
    }

    int mode() const { return mode_; }
    const Color& color() const { return color_; }
    const std::vector<QuonMath::Vector3>& vertices(Mode mode) const { return vertices_[mode]; }
    const std::vector<Color>& colors(Mode mode) const { return colors_[mode]; }

private:
    Color color_ = {0.5, 0.5, 0.5, 1.0};
    int mode_ = Points;
    unsigned char flag_ = 0;
    std::array<std::vector<QuonMath::Vector3>, modeCount> vertices_;
    std::array<std::vector<Color>, modeCount> colors_;
};

// The program-wide recorder that the functions below fill.
DebugDrawRecorder& debugDrawRecorder();
void debugDrawClear();
void debugDrawSetColor(int paletteIndex);
void debugDrawSetMode(int mode);
void debugDrawSetValue(unsigned char flag);
void debugDrawAddVertex(const QuonMath::Vector3& p);
void debugDrawAddPoint(double x, double y, double z);
