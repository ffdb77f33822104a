/*
 * Projects world points through the product of projection and model view to decide moving-frame
 * detail. ScreenMeasure computes that product once and then answers pixel, depth and frustum
 * questions. mergeShortTubes joins runs of tubes that look straight on screen. tubesByDetail culls
 * the merged tubes and sorts them into levels by their radius on screen. glyphsByDetail does the
 * same for glyphs by their diameter, as indices, and drops those under a pixel.
 */
#include "OpenGL/MovingViewDetail.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// A run of merged tubes strays at most this far from its chord, and spans at most this far.
constexpr double mergeTolerancePixels = 0.5;
constexpr double maxMergedPixels = 32.0;
// Bounds the chord test's work per run.
constexpr size_t maxMergedRun = 64;
// Points nearer the eye's plane than this (in clip w) are not measured on screen.
constexpr double minimumClipW = 1e-9;

// Projects p onto segment ab with t clamped to [0,1], so this is the distance to the segment, not
// to its line; when a equals b it is the distance to a. Example: a (0,0), b (4,0), p (6,1) gives t
// 1.5, clamped to 1, so the distance is from (4,0), √5 ≈ 2.24.
double distanceToChord(const Vector2& p, const Vector2& a, const Vector2& b)
{
    const Vector2 ab = b - a, ap = p - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    const double t = lengthSquared > 0.0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / lengthSquared, 0.0, 1.0) : 0.0;
    return (ap - ab * t).length();
}

} // namespace

// Both inputs are column-major, so row r, column c sits at c·4+r; each entry is the sum over k of
// P[r][k]·MV[k][c], giving rows of the combined clip transform.
ScreenMeasure::ScreenMeasure(const std::array<float, 16>& modelView, const std::array<float, 16>& projection, int width,
                             int height)
    : width_(width), height_(height)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += double(projection[k * 4 + r]) * double(modelView[c * 4 + k]);
            rows_[r][c] = sum;
        }
    // Each view-volume plane's coefficients are row 3 plus or minus an axis row; only the x, y and
    // z parts count toward its gradient, since w's column is the constant term.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? -1.0 : 1.0;
            double squares = 0.0;
            for (int c = 0; c < 3; ++c)
                squares += std::pow(rows_[3][c] + sign * rows_[axis][c], 2);
            planeScale_[axis * 2 + side] = std::sqrt(squares);
        }
}

std::array<double, 4> ScreenMeasure::clip(const Vector3& p) const
{
    std::array<double, 4> c{};
    // The point is taken as (x, y, z, 1).
    for (int r = 0; r < 4; ++r)
        c[r] = rows_[r][0] * p.x + rows_[r][1] * p.y + rows_[r][2] * p.z + rows_[r][3];
    return c;
}

bool ScreenMeasure::inFrontOfEye(const Vector3& p) const
{
    return clip(p)[3] > minimumClipW;
}

double ScreenMeasure::pixelsPerUnit(const Vector3& p) const
{
    const double w = clip(p)[3];
    // A w at or under minimumClipW returns 0, which callers read as unmeasured rather than as
    // tiny.
    if (w <= minimumClipW)
        return 0.0;
    const std::array<double, 4>& y = rows_[1];
    // Takes the length of the clip-y row's linear part over w, times half the height, because
    // NDC's span of 2 covers height pixels. The change of w along the length is left out.
    return 0.5 * height_ * std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]) / w;
}

Vector2 ScreenMeasure::pixel(const Vector3& p) const
{
    const std::array<double, 4> c = clip(p);
    // Divides by w without checking it; mergeShortTubes only calls this after inFrontOfEye. The
    // [-1,1] range maps to [0,size], with y growing upward.
    return {0.5 * width_ * (c[0] / c[3] + 1.0), 0.5 * height_ * (c[1] / c[3] + 1.0)};
}

bool ScreenMeasure::ballsOutside(std::initializer_list<Vector3> points, double radius) const
{
    // Every plane starts out as separating. Any point whose ball reaches the inside of a plane
    // clears that plane, so true means one plane keeps all the balls out. An empty list leaves all
    // six planes true and returns true.
    std::array<bool, 6> outside;
    outside.fill(true);
    for (const Vector3& p : points) {
        const std::array<double, 4> c = clip(p);
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                // This is the plane's value at the point, w − x for side 0 and w + x for side 1.
                // Scaling the radius by planeScale_ turns it into the same unit.
                const double distance = c[3] + (side == 0 ? -c[axis] : c[axis]);
                if (distance >= -radius * planeScale_[axis * 2 + side])
                    outside[axis * 2 + side] = false;
            }
    }
    return std::find(outside.begin(), outside.end(), true) != outside.end();
}

std::vector<TubeSegment> mergeShortTubes(const std::vector<TubeSegment>& tubes, const ScreenMeasure& screen)
{
    std::vector<TubeSegment> merged;
    merged.reserve(tubes.size());
    // The run's inner points on screen, kept for its chord test.
    std::vector<Vector2> inner;
    size_t i = 0;
    while (i < tubes.size()) {
        const TubeSegment& first = tubes[i];
        size_t last = i;
        // A run only starts from a tube whose two ends are both in front of the eye; otherwise the
        // tube passes through alone, since last stays i.
        if (screen.inFrontOfEye(first.p0) && screen.inFrontOfEye(first.p1)) {
            const Vector2 a = screen.pixel(first.p0);
            inner.clear();
            // j − i below maxMergedRun caps a run at 64 tubes.
            for (size_t j = i + 1; j < tubes.size() && j - i < maxMergedRun; ++j) {
                const TubeSegment &before = tubes[j - 1], &next = tubes[j];
                // The run stops at a gap, at a change of radius, or at an end behind the eye. Each
                // joint's p0 equals an end already checked.
                if (!(next.p0 == before.p1) || next.radius != first.radius || !screen.inFrontOfEye(next.p1))
                    break;
                inner.push_back(screen.pixel(next.p0));
                const Vector2 b = screen.pixel(next.p1);
                // The chord always runs from the run's first start to the candidate's end.
                if ((b - a).length() > maxMergedPixels)
                    break;
                // On each extension, every inner joint is tested again against the new chord; the
                // run cap bounds this quadratic work.
                const bool straight = std::all_of(inner.begin(), inner.end(), [&](const Vector2& p) {
                    return distanceToChord(p, a, b) <= mergeTolerancePixels;
                });
                if (!straight)
                    break;
                last = j;
            }
        }
        // The merged tube keeps the first tube's start colour and radius and the last tube's end
        // colour. Colours at inner joints are dropped.
        merged.push_back({first.p0, tubes[last].p1, first.color0, tubes[last].color1, first.radius});
        i = last + 1;
    }
    return merged;
}

std::array<std::vector<TubeSegment>, movingTubeLevels> tubesByDetail(const std::vector<TubeSegment>& tubes,
                                                                     const ScreenMeasure& screen)
{
    std::array<std::vector<TubeSegment>, movingTubeLevels> levels;
    // Culling runs on the merged tubes, so a run is kept or dropped whole.
    for (const TubeSegment& t : mergeShortTubes(tubes, screen)) {
        if (screen.ballsOutside({t.p0, t.p1}, t.radius))
            continue;
        const double near0 = screen.pixelsPerUnit(t.p0), near1 = screen.pixelsPerUnit(t.p1);
        // An end at or behind the eye's plane: the tube reaches the viewer, full detail.
        const bool measured = near0 > 0.0 && near1 > 0.0;
        // The larger pixelsPerUnit belongs to the nearer end. Example: radius 0.1 at 50 px per
        // unit gives 5 px, which exceeds level 0's 3 but not level 1's 7, so the tube lands at
        // level 1. An unmeasured tube takes 1e300 and climbs to the last level.
        const double radius =
            measured ? t.radius * std::max(near0, near1) : movingTubeDetails[movingTubeLevels - 1].maxRadiusPixels;
        size_t level = 0;
        // Stops at the first level whose limit is at least the radius; the last level takes
        // everything larger.
        while (level + 1 < movingTubeLevels && radius > movingTubeDetails[level].maxRadiusPixels)
            ++level;
        levels[level].push_back(t);
    }
    return levels;
}

std::array<std::vector<size_t>, movingGlyphLevels> glyphsByDetail(const std::vector<GlyphInstance>& glyphs,
                                                                  const ScreenMeasure& screen)
{
    std::array<std::vector<size_t>, movingGlyphLevels> levels;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphInstance& g = glyphs[i];
        double largest = 0.0, squares = 0.0;
        for (const Vector3& axis : g.axes) {
            largest = std::max(largest, axis.length());
            squares += axis.lengthSquared();
        }
        // The glyph lies in the box its axes span, inside the ball through that box's corners.
        if (screen.ballsOutside({g.center}, std::sqrt(squares)))
            continue;
        const double ppu = screen.pixelsPerUnit(g.center);
        // Uses the longest axis for the size on screen. Example: an axis of 0.05 at 100 px per
        // unit gives 10 px, which is over 6 and within 16, so the glyph goes to level 1. At or
        // behind the eye's plane the glyph takes the last level's limit, so it is never dropped as
        // sub-pixel.
        const double diameter =
            ppu > 0.0 ? 2.0 * largest * ppu : movingGlyphDetails[movingGlyphLevels - 1].maxDiameterPixels;
        if (diameter < 1.0)
            continue;
        size_t level = 0;
        while (level + 1 < movingGlyphLevels && diameter > movingGlyphDetails[level].maxDiameterPixels)
            ++level;
        // Indices are pushed in input order, so each level keeps the glyphs' order.
        levels[level].push_back(i);
    }
    return levels;
}
