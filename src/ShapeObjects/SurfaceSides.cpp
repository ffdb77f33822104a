#include "ShapeObjects/SurfaceSides.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <utility>

using QuonMath::Vector3;

namespace {

// Parts of triangles joined through shared sides.
class Parts {
public:
    explicit Parts(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    int find(int t)
    {
        while (parent_[t] != t)
            t = parent_[t] = parent_[parent_[t]];
        return t;
    }
    void join(int a, int b) { parent_[find(a)] = find(b); }

private:
    std::vector<int> parent_;
};

// What one part of the surface adds up to.
struct PartMeasure {
    Vector3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::max()};
    Vector3 hi = -lo;
    double area = 0.0;
    double shortestSide = std::numeric_limits<double>::max();
    // Of each group of triangles turned alike, the volume's size: groups that meet only where
    // more than two triangles share a side are not turned to each other.
    double volume = 0.0;
};

} // namespace

SurfaceSides::SurfaceSides(const MeshArrays& surface) : surface_(surface)
{
    sides_.reserve(3 * surface.triangles.size());
    for (size_t t = 0; t < surface.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(surface.triangles[t][k]);
            const uint32_t b = static_cast<uint32_t>(surface.triangles[t][(k + 1) % 3]);
            sides_.push_back({uint64_t(std::min(a, b)) << 32 | std::max(a, b), static_cast<int>(t), a < b});
        }
    std::sort(sides_.begin(), sides_.end(), [](const Side& x, const Side& y) {
        return std::tie(x.corners, x.triangle) < std::tie(y.corners, y.triangle);
    });
}

size_t SurfaceSides::open() const
{
    size_t open = 0;
    for (size_t i = 0; i < sides_.size();) {
        size_t j = i + 1;
        while (j < sides_.size() && sides_[j].corners == sides_[i].corners)
            ++j;
        open += j - i == 1;
        i = j;
    }
    return open;
}

template <class Join>
void SurfaceSides::forEachSharedSide(Join&& join) const
{
    for (size_t i = 0; i < sides_.size();) {
        size_t j = i + 1;
        while (j < sides_.size() && sides_[j].corners == sides_[i].corners)
            ++j;
        for (size_t k = i + 1; k < j; ++k)
            join(sides_[k - 1], sides_[k], j - i == 2);
        i = j;
    }
}

bool SurfaceSides::enclosesVolume(double coincidence) const
{
    const std::vector<Vector3>& p = surface_.positions;
    const size_t n = surface_.triangles.size();
    // The parts, and the neighbours across the sides exactly two triangles share (listed from
    // neighbourStart[t]), with whether the neighbour runs along the side as the triangle does, so
    // that one of them is to be turned.
    Parts parts(n);
    std::vector<size_t> neighbourStart(n + 1, 0);
    forEachSharedSide([&](const Side& a, const Side& b, bool manifold) {
        parts.join(a.triangle, b.triangle);
        if (manifold) {
            ++neighbourStart[a.triangle + 1];
            ++neighbourStart[b.triangle + 1];
        }
    });
    std::partial_sum(neighbourStart.begin(), neighbourStart.end(), neighbourStart.begin());
    std::vector<std::pair<int, bool>> neighbours(neighbourStart[n]);
    std::vector<size_t> filled(neighbourStart.begin(), neighbourStart.end() - 1);
    forEachSharedSide([&](const Side& a, const Side& b, bool manifold) {
        if (manifold) {
            neighbours[filled[a.triangle]++] = {b.triangle, a.upward == b.upward};
            neighbours[filled[b.triangle]++] = {a.triangle, a.upward == b.upward};
        }
    });
    // Each triangle's part, numbered from 0.
    std::vector<int> part(n, -1), number(n, -1);
    std::vector<PartMeasure> measures;
    for (size_t t = 0; t < n; ++t) {
        int& root = number[parts.find(static_cast<int>(t))];
        if (root < 0) {
            root = static_cast<int>(measures.size());
            measures.emplace_back();
        }
        part[t] = root;
        PartMeasure& m = measures[root];
        for (const int v : surface_.triangles[t])
            for (int k = 0; k < 3; ++k) {
                m.lo[k] = std::min(m.lo[k], p[v][k]);
                m.hi[k] = std::max(m.hi[k], p[v][k]);
            }
    }
    // Each group turned alike from a first triangle; its volume is measured from its part's centre,
    // which makes that of a group whose sides all meet independent of the place.
    std::vector<signed char> turn(n, 0);
    std::vector<int> reached;
    for (size_t first = 0; first < n; ++first) {
        if (turn[first] != 0)
            continue;
        PartMeasure& m = measures[part[first]];
        const Vector3 centre = (m.lo + m.hi) * 0.5;
        double volume = 0.0;
        turn[first] = 1;
        reached.assign(1, static_cast<int>(first));
        while (!reached.empty()) {
            const int t = reached.back();
            reached.pop_back();
            const std::array<int, 3>& c = surface_.triangles[t];
            const Vector3 a = p[c[0]] - centre, b = p[c[1]] - centre, d = p[c[2]] - centre;
            volume += turn[t] * Vector3::dot(a, Vector3::cross(b, d)) / 6.0;
            m.area += 0.5 * Vector3::cross(b - a, d - a).length();
            m.shortestSide = std::min({m.shortestSide, (b - a).length(), (d - b).length(), (a - d).length()});
            for (size_t k = neighbourStart[t]; k < neighbourStart[t + 1]; ++k) {
                const auto [other, same] = neighbours[k];
                if (turn[other] == 0) {
                    turn[other] = static_cast<signed char>(same ? -turn[t] : turn[t]);
                    reached.push_back(other);
                }
            }
        }
        m.volume += std::fabs(volume);
    }
    return std::any_of(measures.begin(), measures.end(), [coincidence](const PartMeasure& m) {
        return 2.0 * m.volume > coincidence * m.shortestSide * m.area;
    });
}
