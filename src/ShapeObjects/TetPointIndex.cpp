#include "ShapeObjects/TetPointIndex.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetVert.h"

#include <algorithm>
#include <cmath>
#include <limits>

using QuonMath::Vector3;

namespace {
// About this many cells per tetrahedron: a cell then holds a handful of them.
constexpr double cellsPerTet = 1.0;
constexpr int maxCellsPerAxis = 1024;
// Boxes are widened by this fraction of the mesh's size: more than the barycentric test's
// tolerance lets a point lie outside, and more than the rounding of transform.
constexpr double boxMargin = 1e-9;
} // namespace

int TetPointIndex::cellAlong(int k, double coordinate) const
{
    const double cell = std::floor((coordinate - origin_[k]) / cellSize_);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(dims_[k] - 1)));
}

void TetPointIndex::build(const QuonMath::GPVector<Tet>& tets)
{
    tetCount_ = tets.size();
    built_ = true;
    Vector3 lo(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::max());
    Vector3 hi = -lo;
    for (const Tet* t : tets)
        for (const TetVert* v : t->vertices)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], v->position[k]);
                hi[k] = std::max(hi[k], v->position[k]);
            }
    if (tets.empty())
        lo = hi = Vector3();
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, std::numeric_limits<double>::min()});
    const double margin = boxMargin * size;
    origin_ = lo - Vector3(margin, margin, margin);
    const Vector3 extent = hi - lo + Vector3(2 * margin, 2 * margin, 2 * margin);
    const double volume = std::max(extent.x * extent.y * extent.z, size * size * size * 1e-9);
    cellSize_ = std::cbrt(volume / std::max(1.0, cellsPerTet * static_cast<double>(tets.size())));
    cellSize_ = std::max(cellSize_, size / maxCellsPerAxis);
    for (int k = 0; k < 3; ++k)
        dims_[k] = std::clamp(static_cast<int>(std::ceil(extent[k] / cellSize_)), 1, maxCellsPerAxis);

    // Two passes over the tetrahedra in list order, counting then filling, keep every cell's
    // list ascending.
    const size_t cells = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    cellStart_.assign(cells + 1, 0);
    flat_.clear();
    const auto forEachCell = [&](const Tet* t, auto visit) {
        int from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            double a = t->vertices[0]->position[k], b = a;
            for (const TetVert* v : t->vertices) {
                a = std::min(a, v->position[k]);
                b = std::max(b, v->position[k]);
            }
            from[k] = cellAlong(k, a - margin);
            to[k] = cellAlong(k, b + margin);
        }
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x)
                    visit((static_cast<size_t>(z) * dims_[1] + y) * dims_[0] + x);
    };
    for (const Tet* t : tets) {
        if (t->isFlat())
            flat_.push_back(t->index);
        else
            forEachCell(t, [&](size_t c) { ++cellStart_[c + 1]; });
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cells]);
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (const Tet* t : tets) {
        if (!t->isFlat())
            forEachCell(t, [&](size_t c) { entries_[next[c]++] = t->index; });
    }
}

void TetPointIndex::transform(double scale, const Vector3& offset)
{
    origin_ = origin_ * scale + offset;
    cellSize_ *= scale;
}

Tet* TetPointIndex::locate(const QuonMath::GPVector<Tet>& tets, const Vector3& p) const
{
    const int* cell = nullptr;
    const int* cellEnd = nullptr;
    bool inGrid = true;
    for (int k = 0; k < 3; ++k) {
        const double at = (p[k] - origin_[k]) / cellSize_;
        inGrid = inGrid && at >= 0.0 && at <= dims_[k];
    }
    if (inGrid) {
        const size_t c = (static_cast<size_t>(cellAlong(2, p.z)) * dims_[1] + cellAlong(1, p.y)) * dims_[0] +
                         cellAlong(0, p.x);
        cell = entries_.data() + cellStart_[c];
        cellEnd = entries_.data() + cellStart_[c + 1];
    }
    // The cell's list and the flat tetrahedra, merged in index order.
    const int* flat = flat_.data();
    const int* flatEnd = flat + flat_.size();
    double lambda[4];
    while (cell != cellEnd || flat != flatEnd) {
        const bool fromCell = flat == flatEnd || (cell != cellEnd && *cell < *flat);
        Tet* t = tets[fromCell ? *cell++ : *flat++];
        if (t->barycentric(p, lambda))
            return t;
    }
    return nullptr;
}
