#include "ShapeObjects/TetPointIndex.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetVert.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <cmath>
#include <limits>

using QuonMath::Vector3;

namespace {
// Cells per tetrahedron: fewer cells would mean more boxes to test per point, more would mean
// more list entries to build (a tetrahedron overlaps several cells).
constexpr double cellsPerTet = 0.25;
constexpr int maxCellsPerAxis = 1024;
// Boxes are widened by this fraction of the mesh's size: more than the barycentric test's
// tolerance lets a point lie outside, and more than the rounding of moving a point between
// the mesh's frame and the index's.
constexpr double boxMargin = 1e-9;
constexpr float floatInfinity = std::numeric_limits<float>::infinity();
} // namespace

int TetPointIndex::cellAlong(int k, double coordinate) const
{
    const double cell = std::floor((coordinate - origin_[k]) / cellSize_);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(dims_[k] - 1)));
}

void TetPointIndex::build(const QuonMath::GPVector<Tet>& tets)
{
    built_ = true;
    frameScale_ = 1.0;
    frameOffset_ = Vector3();
    const size_t count = tets.size();
    std::vector<std::array<double, 6>> exact(count);
    std::vector<char> flat(count);
    QuonMath::parallelFor(count, [&](int i) {
        const Tet* t = tets[i];
        std::array<double, 6>& box = exact[i];
        for (int k = 0; k < 3; ++k) {
            box[k] = box[k + 3] = t->vertices[0]->position[k];
            for (const TetVert* v : t->vertices) {
                box[k] = std::min(box[k], v->position[k]);
                box[k + 3] = std::max(box[k + 3], v->position[k]);
            }
        }
        flat[i] = t->isFlat();
    });
    Vector3 lo, hi;
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::numeric_limits<double>::max();
        hi[k] = -lo[k];
        for (const auto& box : exact) {
            lo[k] = std::min(lo[k], box[k]);
            hi[k] = std::max(hi[k], box[k + 3]);
        }
    }
    if (count == 0)
        lo = hi = Vector3();
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, std::numeric_limits<double>::min()});
    const double margin = boxMargin * size;
    origin_ = lo - Vector3(margin, margin, margin);
    const Vector3 extent = hi - lo + Vector3(2 * margin, 2 * margin, 2 * margin);
    const double volume = std::max(extent.x * extent.y * extent.z, size * size * size * 1e-9);
    cellSize_ = std::max(std::cbrt(volume / std::max(1.0, cellsPerTet * static_cast<double>(count))),
                         size / maxCellsPerAxis);
    for (int k = 0; k < 3; ++k)
        dims_[k] = std::clamp(static_cast<int>(std::ceil(extent[k] / cellSize_)), 1, maxCellsPerAxis);

    boxes_.resize(count);
    QuonMath::parallelFor(count, [&](int i) {
        for (int k = 0; k < 3; ++k) {
            boxes_[i][k] = std::nextafter(static_cast<float>(exact[i][k] - margin), -floatInfinity);
            boxes_[i][k + 3] = std::nextafter(static_cast<float>(exact[i][k + 3] + margin), floatInfinity);
        }
    });
    // Two passes in list order, counting then filling, keep every cell's list ascending.
    const size_t cells = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    cellStart_.assign(cells + 1, 0);
    flat_.clear();
    const auto forEachCell = [&](const std::array<double, 6>& box, auto visit) {
        int from[3], to[3];
        for (int k = 0; k < 3; ++k) {
            from[k] = cellAlong(k, box[k] - margin);
            to[k] = cellAlong(k, box[k + 3] + margin);
        }
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x)
                    visit((static_cast<size_t>(z) * dims_[1] + y) * dims_[0] + x);
    };
    for (size_t i = 0; i < count; ++i) {
        if (flat[i])
            flat_.push_back(static_cast<int>(i));
        else
            forEachCell(exact[i], [&](size_t c) { ++cellStart_[c + 1]; });
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cells]);
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (!flat[i])
            forEachCell(exact[i], [&](size_t c) { entries_[next[c]++] = static_cast<int>(i); });
    }
}

void TetPointIndex::transform(double scale, const Vector3& offset)
{
    // p = q·scale + offset now; the index frame takes (p − offset) / scale.
    frameScale_ /= scale;
    frameOffset_ = frameOffset_ - offset * frameScale_;
}

Tet* TetPointIndex::locate(const QuonMath::GPVector<Tet>& tets, const Vector3& p) const
{
    const Vector3 q = p * frameScale_ + frameOffset_;
    const int* cell = nullptr;
    const int* cellEnd = nullptr;
    bool inGrid = true;
    for (int k = 0; k < 3; ++k) {
        const double at = (q[k] - origin_[k]) / cellSize_;
        inGrid = inGrid && at >= 0.0 && at <= dims_[k];
    }
    if (inGrid) {
        const size_t c = (static_cast<size_t>(cellAlong(2, q.z)) * dims_[1] + cellAlong(1, q.y)) * dims_[0] +
                         cellAlong(0, q.x);
        cell = entries_.data() + cellStart_[c];
        cellEnd = entries_.data() + cellStart_[c + 1];
    }
    // The cell's list and the flat tetrahedra, merged in index order.
    const int* flat = flat_.data();
    const int* flatEnd = flat + flat_.size();
    double lambda[4];
    while (cell != cellEnd || flat != flatEnd) {
        const bool fromCell = flat == flatEnd || (cell != cellEnd && *cell < *flat);
        const int i = fromCell ? *cell++ : *flat++;
        if (fromCell) {
            const std::array<float, 6>& box = boxes_[i];
            if (q.x < box[0] || q.y < box[1] || q.z < box[2] || q.x > box[3] || q.y > box[4] || q.z > box[5])
                continue;
        }
        if (tets[i]->barycentric(p, lambda))
            return tets[i];
    }
    return nullptr;
}
