#include "ShapeObjects/TetPointIndex.h"

#include "ShapeObjects/PackedTetMesh.h"
#include "ShapeObjects/Tet.h"
#include "math/ParallelPass.h"
#include "math/Preconditions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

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
// Tetrahedra a thread takes at a time when finding the bounds.
constexpr long boundsChunk = 16384;
} // namespace

int TetPointIndex::cellAlong(int k, double coordinate) const
{
    const double cell = std::floor((coordinate - origin_[k]) / cellSize_);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(dims_[k] - 1)));
}

void TetPointIndex::build(const std::vector<Vector3>& positions, const std::vector<std::array<int, 4>>& corners)
{
    built_ = true;
    frameScale_ = 1.0;
    frameOffset_ = Vector3();
    const size_t count = corners.size();
    // Each pass reads the sixteen bytes of a tetrahedron's corners, not the walks' packed lines.
    const auto exactBox = [&](size_t i) {
        const std::array<int, 4>& c = corners[i];
        std::array<double, 6> box;
        for (int k = 0; k < 3; ++k) {
            box[k] = box[k + 3] = positions[c[0]][k];
            for (const int v : c) {
                box[k] = std::min(box[k], positions[v][k]);
                box[k + 3] = std::max(box[k + 3], positions[v][k]);
            }
        }
        return box;
    };
    // The bounds of all boxes, by ranges on all threads; minima and maxima join in any order.
    const double largest = std::numeric_limits<double>::max();
    Vector3 lo(largest, largest, largest), hi(-largest, -largest, -largest);
    std::mutex joining;
    QuonMath::parallelChunks(static_cast<long>(count), boundsChunk, QuonMath::parallelPassMinimum,
                             [&](long first, long last) {
                                 Vector3 rangeLo(largest, largest, largest), rangeHi(-largest, -largest, -largest);
                                 for (long i = first; i < last; ++i) {
                                     const std::array<double, 6> box = exactBox(static_cast<size_t>(i));
                                     for (int k = 0; k < 3; ++k) {
                                         rangeLo[k] = std::min(rangeLo[k], box[k]);
                                         rangeHi[k] = std::max(rangeHi[k], box[k + 3]);
                                     }
                                 }
                                 const std::lock_guard<std::mutex> lock(joining);
                                 for (int k = 0; k < 3; ++k) {
                                     lo[k] = std::min(lo[k], rangeLo[k]);
                                     hi[k] = std::max(hi[k], rangeHi[k]);
                                 }
                             });
    if (count == 0)
        lo = hi = Vector3();
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, std::numeric_limits<double>::min()});
    const double margin = boxMargin * size;
    origin_ = lo - Vector3(margin, margin, margin);
    const Vector3 extent = hi - lo + Vector3(2 * margin, 2 * margin, 2 * margin);
    const double volume = std::max(extent.x * extent.y * extent.z, size * size * size * 1e-9);
    cellSize_ =
        std::max(std::cbrt(volume / std::max(1.0, cellsPerTet * static_cast<double>(count))), size / maxCellsPerAxis);
    for (int k = 0; k < 3; ++k)
        dims_[k] = std::clamp(static_cast<int>(std::ceil(extent[k] / cellSize_)), 1, maxCellsPerAxis);

    boxes_ = QuonMath::FlatArray<std::array<float, 6>>(count);
    QuonMath::FlatArray<char> flat(count);
    QuonMath::parallelFor(count, [&](int i) {
        const std::array<double, 6> box = exactBox(static_cast<size_t>(i));
        for (int k = 0; k < 3; ++k) {
            boxes_[i][k] = std::nextafter(static_cast<float>(box[k] - margin), -floatInfinity);
            boxes_[i][k + 3] = std::nextafter(static_cast<float>(box[k + 3] + margin), floatInfinity);
        }
        const std::array<int, 4>& c = corners[i];
        flat[i] = tetIsFlat(positions[c[0]], positions[c[1]], positions[c[2]], positions[c[3]]);
    });
    flat_.clear();
    for (size_t i = 0; i < count; ++i) {
        if (flat[i])
            flat_.push_back(static_cast<int>(i));
    }
    // Every cell lists the tetrahedra overlapping it in ascending index, as one pass in list
    // order would.
    const size_t cells = static_cast<size_t>(dims_[0]) * dims_[1] * dims_[2];
    cellStart_.assign(cells + 1, 0);
    QuonMath::scatterInSourceOrder(
        count, cells,
        [&](size_t i, auto&& emit) {
            if (flat[i])
                return;
            const std::array<double, 6> box = exactBox(i);
            int from[3], to[3];
            for (int k = 0; k < 3; ++k) {
                from[k] = cellAlong(k, box[k] - margin);
                to[k] = cellAlong(k, box[k + 3] + margin);
            }
            for (int z = from[2]; z <= to[2]; ++z)
                for (int y = from[1]; y <= to[1]; ++y)
                    for (int x = from[0]; x <= to[0]; ++x)
                        emit((static_cast<size_t>(z) * dims_[1] + y) * dims_[0] + x, i);
        },
        [&](size_t c, size_t listed, size_t before) {
            cellStart_[c + 1] = static_cast<uint32_t>(before + listed);
            // The last cell's end is the number of entries; the lists are filled after every
            // cell has been sized.
            if (c + 1 == cells)
                entries_ = QuonMath::FlatArray<int>(before + listed);
        },
        [&](size_t i, size_t, size_t c, size_t place) { entries_[cellStart_[c] + place] = static_cast<int>(i); });
}

void TetPointIndex::transform(double scale, const Vector3& offset)
{
    QUON_PRECONDITION(scale > 0.0);
    // p = q·scale + offset now; the index frame takes (p − offset) / scale.
    frameScale_ /= scale;
    frameOffset_ = frameOffset_ - offset * frameScale_;
}

int TetPointIndex::locate(const PackedTetMesh& mesh, const Vector3& p) const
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
        const size_t c =
            (static_cast<size_t>(cellAlong(2, q.z)) * dims_[1] + cellAlong(1, q.y)) * dims_[0] + cellAlong(0, q.x);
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
        if (mesh.barycentric(i, p, lambda))
            return i;
    }
    return -1;
}
