#pragma once
// The detail of frames drawn while the view moves. Under a software renderer a frame's cost is its
// vertices, so while the view turns, pans or zooms the tubes and glyphs get a tessellation for
// their size on screen, runs of short tubes become one, and what lies outside the view volume or
// under a pixel is left out; the still frame keeps full detail. No GL here: the matrices are
// handed in, so the choices are tested without a context.

#include "math/Vector2.h"
#include "math/Vector3.h"

#include <array>
#include <cstddef>
#include <vector>

// A capped tube from p0 to p1, its colour blended from color0 to color1.
struct TubeSegment {
    QuonMath::Vector3 p0, p1, color0, color1;
    double radius;
};

// A superquadric glyph as its program reads it: its centre, its axes scaled to its extents, its
// shape (c_l, c_p and the two singleton flags) and band colours; left-handed axes turn its quads
// the other way.
struct GlyphInstance {
    QuonMath::Vector3 center;
    std::array<QuonMath::Vector3, 3> axes;
    std::array<float, 4> shape;
    QuonMath::Vector3 band1, band2;
    bool leftHanded;
};

// Where world points land in a viewport under a model view and a projection.
class ScreenMeasure {
public:
    // Column-major matrices as GL holds them; the viewport's size in pixels.
    ScreenMeasure(const std::array<float, 16>& modelView, const std::array<float, 16>& projection, int width,
                  int height);

    // Pixels a world length covers at p; 0 at or behind the eye's plane.
    double pixelsPerUnit(const QuonMath::Vector3& p) const;
    // The window position of a point in front of the eye (x right, y up).
    QuonMath::Vector2 pixel(const QuonMath::Vector3& p) const;
    bool inFrontOfEye(const QuonMath::Vector3& p) const;
    // True when the balls of the radius round every point lie wholly beyond one and the same plane
    // of the view volume: nothing of their hull can be seen.
    bool ballsOutside(std::initializer_list<QuonMath::Vector3> points, double radius) const;

private:
    std::array<double, 4> clip(const QuonMath::Vector3& p) const;

    // Rows of projection × model view.
    std::array<std::array<double, 4>, 4> rows_;
    // Per plane of the view volume (w − x, w + x, w − y, w + y, w − z, w + z): the length of its
    // gradient in world units, which turns a world radius into the plane's own measure.
    std::array<double, 6> planeScale_;
    double width_, height_;
};

// The tessellations tubes and glyphs take while the view moves, coarsest first, each up to the
// size on screen it serves; larger ones take the last, the full one.
struct TubeDetail {
    int sectors;
    int capBands;
    double maxRadiusPixels;
};
// The chord error of n sectors on a radius of r pixels is about r·π²/(2n²): each level keeps it
// near a pixel.
inline constexpr TubeDetail movingTubeDetails[] = {{4, 1, 3.0}, {6, 2, 7.0}, {8, 3, 13.0}, {11, 7, 1e300}};
struct SphereDetail {
    int bands;
    int steps;
    double maxDiameterPixels;
};
// A sphere of d pixels across with s steps round its equator strays about d/2·(1 − cos(π/s)) from
// the round one: under a pixel at each level.
inline constexpr SphereDetail movingGlyphDetails[] = {
    {3, 6, 6.0}, {4, 8, 16.0}, {6, 12, 40.0}, {8, 16, 80.0}, {10, 20, 1e300}};
inline constexpr size_t movingTubeLevels = std::size(movingTubeDetails);
inline constexpr size_t movingGlyphLevels = std::size(movingGlyphDetails);

// Joined runs of tubes (each starting where the one before ends, of one radius) whose points stay
// within half a pixel of the run's chord on screen, over at most 32 pixels, become one tube from the
// run's first end to its last, in the colours of those ends.
std::vector<TubeSegment> mergeShortTubes(const std::vector<TubeSegment>& tubes, const ScreenMeasure& screen);

// The tubes to draw while the view moves, by level of movingTubeDetails: short runs merged, those
// outside the view volume left out, each at the level of its radius on screen at its nearer end.
std::array<std::vector<TubeSegment>, movingTubeLevels> tubesByDetail(const std::vector<TubeSegment>& tubes,
                                                                     const ScreenMeasure& screen);

// The glyphs to draw while the view moves, as indices by level of movingGlyphDetails, in their
// order: those outside the view volume or less than a pixel across left out.
std::array<std::vector<size_t>, movingGlyphLevels> glyphsByDetail(const std::vector<GlyphInstance>& glyphs,
                                                                  const ScreenMeasure& screen);
