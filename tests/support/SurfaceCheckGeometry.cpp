/*
 * Answers two spatial queries over a mesh through one uniform bucket grid. TriangleDistance gives
 * a point's distance to the nearest triangle of a surface. TetLocator finds the tetrahedron
 * holding a point, with its barycentric weights. BucketGrid files each item's bounding box under
 * every cell the box overlaps, in a start/items layout. Both queries ask the grid for items ring
 * by ring from the point's cell and stop once unseen cells cannot do better.
 */
#include "support/SurfaceCheckGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace surface_check {

namespace {

double dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The list must not be empty: the box starts from its first point.
std::array<Vector3, 2> boxOf(std::initializer_list<Vector3> points)
{
    std::array<Vector3, 2> box{*points.begin(), *points.begin()};
    for (const Vector3& p : points)
        for (int i = 0; i < 3; ++i) {
            box[0][i] = std::min(box[0][i], p[i]);
            box[1][i] = std::max(box[1][i], p[i]);
        }
    return box;
}

} // namespace

// The closest point by the triangle's Voronoi regions (Ericson, Real-Time Collision Detection 5.1.5).
double pointTriangleDistance(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // p lies behind a along both edges, so a is closest.
    if (d1 <= 0.0 && d2 <= 0.0)
        return (p - a).length();
    const Vector3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    // p lies past b along ab and nearer b than c along ac, so b is closest.
    if (d3 >= 0.0 && d4 <= d3)
        return (p - b).length();
    const double vc = d1 * d4 - d3 * d2;
    // p projects onto edge ab between its ends; d1/(d1−d3) is the fraction along ab.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
        return (p - (a + ab * (d1 / (d1 - d3)))).length();
    const Vector3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    // The same test for vertex c.
    if (d6 >= 0.0 && d5 <= d6)
        return (p - c).length();
    const double vb = d5 * d2 - d1 * d6;
    // p projects onto edge ac; d2/(d2−d6) is the fraction along ac.
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
        return (p - (a + ac * (d2 / (d2 - d6)))).length();
    const double va = d3 * d6 - d5 * d4;
    // p projects onto edge bc; the fraction runs from b to c.
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).length();
    const double denominator = va + vb + vc;
    if (!(std::abs(denominator) > 0.0)) // a triangle of no area: its longest edge
        return std::min({(p - a).length(), (p - b).length(), (p - c).length()});
    // p projects inside the face: v and w are its barycentric weights along ab and ac.
    const double v = vb / denominator, w = vc / denominator;
    return (p - (a + ab * v + ac * w)).length();
}

BucketGrid::BucketGrid(const std::vector<std::array<Vector3, 2>>& boxes, long cells) : itemCount_(boxes.size())
{
    // Items with a coordinate that is not a number stay out of every cell.
    const auto finiteBox = [](const std::array<Vector3, 2>& box) {
        // One sum covers all six coordinates: any NaN or infinity makes it non-finite.
        return std::isfinite(box[0].x + box[0].y + box[0].z + box[1].x + box[1].y + box[1].z);
    };
    Vector3 lo(0, 0, 0), hi(0, 0, 0);
    bool first = true;
    for (const auto& box : boxes) {
        if (!finiteBox(box))
            continue;
        for (int i = 0; i < 3; ++i) {
            // The bounds come from finite boxes only; with none, lo and hi stay at the origin.
            lo[i] = first ? box[0][i] : std::min(lo[i], box[0][i]);
            hi[i] = first ? box[1][i] : std::max(hi[i], box[1][i]);
        }
        first = false;
    }
    const Vector3 extent = hi - lo;
    // Cubic cells, about `cells` of them over the box; a flat box still gets a cell's thickness, and
    // a box of one point cells of size 1.
    const double diameter = extent.length() > 0.0 ? extent.length() : 1.0;
    // Example: extent (10,10,0) with 64 cells gives a diameter of about 14.14, a z thickness of
    // 0.01414 and a volume of about 1.414. The cell is then cbrt(1.414/64) ≈ 0.28, giving 36 × 36
    // × 1 cells.
    const double volume = std::max({extent.x, diameter * 1e-3}) * std::max({extent.y, diameter * 1e-3}) *
                          std::max({extent.z, diameter * 1e-3});
    cell_ = std::cbrt(volume / static_cast<double>(std::max(cells, 1L)));
    min_ = lo;
    for (int i = 0; i < 3; ++i)
        dims_[i] = std::clamp(static_cast<int>(extent[i] / cell_) + 1, 1, 512);
    const size_t cellCount = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    // Counting sort: counts are shifted one place, so after the prefix sum counts[c] is where cell
    // c starts.
    std::vector<int> counts(cellCount + 1, 0);
    const auto forCells = [&](const std::array<Vector3, 2>& box, auto&& use) {
        const std::array<int, 3> a = cellOf(box[0]), b = cellOf(box[1]);
        for (int z = a[2]; z <= b[2]; ++z)
            for (int y = a[1]; y <= b[1]; ++y)
                for (int x = a[0]; x <= b[0]; ++x)
                    use((z * dims_[1] + y) * dims_[0] + x);
    };
    for (const auto& box : boxes)
        if (finiteBox(box))
            forCells(box, [&](int cell) { ++counts[cell + 1]; });
    for (size_t i = 0; i < cellCount; ++i)
        counts[i + 1] += counts[i];
    // start_ keeps the starts while counts becomes each cell's write cursor.
    start_ = counts;
    // An item appears once for each cell its box overlaps.
    items_.resize(counts.back());
    for (size_t item = 0; item < boxes.size(); ++item)
        if (finiteBox(boxes[item]))
            forCells(boxes[item], [&](int cell) { items_[counts[cell]++] = static_cast<int>(item); });
}

std::array<int, 3> BucketGrid::cellOf(const Vector3& p) const
{
    std::array<int, 3> c{};
    for (int i = 0; i < 3; ++i) {
        const double x = std::floor((p[i] - min_[i]) / cell_);
        // NaN and points below the grid go to cell 0; points past the grid go to the last cell.
        c[i] = !(x >= 0.0) ? 0 : x >= dims_[i] ? dims_[i] - 1 : static_cast<int>(x);
    }
    return c;
}

int BucketGrid::maxRing(const std::array<int, 3>& c) const
{
    int ring = 0;
    for (int i = 0; i < 3; ++i)
        ring = std::max({ring, c[i], dims_[i] - 1 - c[i]});
    return ring;
}

double BucketGrid::outsideDistance(const Vector3& p) const
{
    double squared = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double lo = min_[i], hi = min_[i] + dims_[i] * cell_;
        // The distance from p to the grid's box, 0 inside it; it corrects the stopping test for
        // points outside.
        const double out = p[i] < lo ? lo - p[i] : p[i] > hi ? p[i] - hi : 0.0;
        squared += out * out;
    }
    return std::sqrt(squared);
}

TriangleDistance::TriangleDistance(const std::vector<Vector3>& points, const std::vector<std::array<int, 3>>& triangles)
    : points_(points), triangles_(triangles)
{
    boxes_.reserve(triangles.size());
    for (const auto& t : triangles)
        boxes_.push_back(boxOf({points[t[0]], points[t[1]], points[t[2]]}));
    // A surface meets few of the cells of its box: several cells per triangle keep those few short.
    grid_ = BucketGrid(boxes_, std::clamp(8L * static_cast<long>(triangles.size()), 64L, 1L << 22));
}

double TriangleDistance::distance(const Vector3& p) const
{
    double best = std::numeric_limits<double>::infinity();
    // No triangles, or a point that is not finite, gives infinity.
    if (triangles_.empty() || !std::isfinite(p.x + p.y + p.z))
        return best;
    const std::array<int, 3> centre = grid_.cellOf(p);
    const double outside = grid_.outsideDistance(p);
    const int last = grid_.maxRing(centre);
    for (int ring = 0; ring <= last; ++ring) {
        grid_.visitRing(centre, ring, [&](int t) {
            // Most triangles of the cells near p lie farther than the nearest one so far: their
            // boxes tell.
            double boxSquared = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double out = std::max({boxes_[t][0][i] - p[i], p[i] - boxes_[t][1][i], 0.0});
                boxSquared += out * out;
            }
            // No point of the triangle is nearer than its box, so a box no nearer than best cannot
            // improve it.
            if (boxSquared >= best * best)
                return;
            const auto& tri = triangles_[t];
            best = std::min(best, pointTriangleDistance(p, points_[tri[0]], points_[tri[1]], points_[tri[2]]));
        });
        // Triangles not seen yet lie in cells at least ring cells from p's (clamped) cell.
        if (best <= ring * grid_.cellSize() - outside)
            break;
    }
    return best;
}

TetLocator::TetLocator(const std::vector<Vector3>& positions, const std::vector<std::array<int, 4>>& tets)
    : positions_(positions), tets_(tets)
{
    std::vector<std::array<Vector3, 2>> boxes;
    boxes.reserve(tets.size());
    inverses_.reserve(tets.size());
    for (const auto& t : tets) {
        const Vector3 &p0 = positions[t[0]], &p1 = positions[t[1]], &p2 = positions[t[2]], &p3 = positions[t[3]];
        boxes.push_back(boxOf({p0, p1, p2, p3}));
        const Vector3 e1 = p1 - p0, e2 = p2 - p0, e3 = p3 - p0;
        // The inverse of the matrix with columns e1, e2, e3 has rows e2×e3, e3×e1, e1×e2 over det
        // = e1·(e2×e3).
        const Vector3 r0 = Vector3::cross(e2, e3), r1 = Vector3::cross(e3, e1), r2 = Vector3::cross(e1, e2);
        const double det = dot(e1, r0);
        // A flat tetrahedron gets a zero matrix instead of a division by zero.
        const double s = det != 0.0 ? 1.0 / det : 0.0;
        inverses_.push_back({r0.x * s, r0.y * s, r0.z * s, r1.x * s, r1.y * s, r1.z * s, r2.x * s, r2.y * s, r2.z * s});
    }
    grid_ = BucketGrid(boxes, static_cast<long>(tets.size()));
}

std::array<double, 4> TetLocator::weights(int t, const Vector3& p) const
{
    const std::array<double, 9>& m = inverses_[t];
    const Vector3 q = p - positions_[tets_[t][0]];
    const double w1 = m[0] * q.x + m[1] * q.y + m[2] * q.z;
    const double w2 = m[3] * q.x + m[4] * q.y + m[5] * q.z;
    const double w3 = m[6] * q.x + m[7] * q.y + m[8] * q.z;
    // The weights sum to 1, so the first is what the other three leave.
    return {1.0 - w1 - w2 - w3, w1, w2, w3};
}

TetLocator::Location TetLocator::locate(const Vector3& p) const
{
    Location best;
    if (tets_.empty())
        return best;
    const std::array<int, 3> centre = grid_.cellOf(p);
    // A point on the mesh's boundary may round to just outside every tetrahedron of its own cell.
    for (int ring = 0; ring <= std::min(1, grid_.maxRing(centre)) && best.inside < 0.0; ++ring)
        grid_.visitRing(centre, ring, [&](int t) {
            const std::array<double, 4> w = weights(t, p);
            // The smallest weight is 0 or more only when p is inside: (0.5, 0.3, 0.3, −0.1) gives
            // −0.1.
            const double inside = *std::min_element(w.begin(), w.end());
            if (best.tet < 0 || inside > best.inside)
                best = {t, w, inside};
        });
    return best;
}

} // namespace surface_check
