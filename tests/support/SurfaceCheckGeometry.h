#pragma once
// The spatial queries of the surface checker: distance from a point to a set of triangles, and
// the tetrahedron of a mesh that holds a point, each over a uniform grid of buckets.

#include "math/Vector3.h"

#include <array>
#include <vector>

namespace surface_check {

using QuonMath::Vector3;

double pointTriangleDistance(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);

// Axis-aligned box with a uniform grid of about `cells` cells over it; a cell lists the items
// whose boxes meet it.
class BucketGrid {
public:
    BucketGrid() = default;
    // boxes: one (min, max) pair per item.
    BucketGrid(const std::vector<std::array<Vector3, 2>>& boxes, long cells);

    bool empty() const { return itemCount_ == 0; }
    // The cell holding p, clamped into the grid.
    std::array<int, 3> cellOf(const Vector3& p) const;
    // Calls visit(item) for every item of the cells whose Chebyshev distance from `centre` is ring.
    template <class Visit>
    void visitRing(const std::array<int, 3>& centre, int ring, Visit&& visit) const;
    int maxRing(const std::array<int, 3>& centre) const;
    double cellSize() const { return cell_; }
    // Distance from p to the grid's box (0 inside).
    double outsideDistance(const Vector3& p) const;

private:
    Vector3 min_;
    double cell_ = 1.0;
    std::array<int, 3> dims_{1, 1, 1};
    std::vector<int> start_;
    std::vector<int> items_;
    size_t itemCount_ = 0;
};

// Nearest distance from points to a fixed set of triangles.
class TriangleDistance {
public:
    TriangleDistance(const std::vector<Vector3>& points, const std::vector<std::array<int, 3>>& triangles);
    bool empty() const { return triangles_.empty(); }
    // Infinite when there are no triangles.
    double distance(const Vector3& p) const;

private:
    const std::vector<Vector3>& points_;
    const std::vector<std::array<int, 3>>& triangles_;
    std::vector<std::array<Vector3, 2>> boxes_;
    BucketGrid grid_;
};

// The tetrahedron holding a point, with its barycentric weights.
class TetLocator {
public:
    TetLocator(const std::vector<Vector3>& positions, const std::vector<std::array<int, 4>>& tets);

    struct Location {
        int tet = -1;
        std::array<double, 4> weights{};
        // The smallest weight: negative when the point lies outside the tetrahedron.
        double inside = -1.0;
    };
    // The tetrahedron of the nearby ones in which the point lies deepest (tet −1 when none is near).
    Location locate(const Vector3& p) const;
    // Weights of p in tetrahedron t.
    std::array<double, 4> weights(int t, const Vector3& p) const;

private:
    const std::vector<Vector3>& positions_;
    const std::vector<std::array<int, 4>>& tets_;
    // Per tetrahedron: the inverse of [p1 − p0 | p2 − p0 | p3 − p0], row-major.
    std::vector<std::array<double, 9>> inverses_;
    BucketGrid grid_;
};

template <class Visit>
void BucketGrid::visitRing(const std::array<int, 3>& c, int ring, Visit&& visit) const
{
    const auto cellItems = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= dims_[0] || y >= dims_[1] || z >= dims_[2])
            return;
        const int cell = (z * dims_[1] + y) * dims_[0] + x;
        for (int k = start_[cell]; k < start_[cell + 1]; ++k)
            visit(items_[k]);
    };
    if (ring == 0) {
        cellItems(c[0], c[1], c[2]);
        return;
    }
    for (int z = c[2] - ring; z <= c[2] + ring; ++z)
        for (int y = c[1] - ring; y <= c[1] + ring; ++y) {
            const bool face = z == c[2] - ring || z == c[2] + ring || y == c[1] - ring || y == c[1] + ring;
            if (face)
                for (int x = c[0] - ring; x <= c[0] + ring; ++x)
                    cellItems(x, y, z);
            else {
                cellItems(c[0] - ring, y, z);
                cellItems(c[0] + ring, y, z);
            }
        }
}

} // namespace surface_check
