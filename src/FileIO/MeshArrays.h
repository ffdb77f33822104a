#pragma once
// A mesh as plain arrays: the record every mesh file format reads into and writes from, and
// what the model libraries make their elements from. Corners are 0-based indices into
// `positions` unless the function filling the record says otherwise.

#include "math/Vector3.h"

#include <array>
#include <cstddef>
#include <vector>

struct MeshArrays {
    std::vector<QuonMath::Vector3> positions;
    std::vector<std::array<int, 3>> triangles;
    std::vector<std::array<int, 4>> tets;
    // Polygons of any size, flat: polygon p has the corners from polygonEnds[p − 1] (0 for the
    // first) up to polygonEnds[p].
    std::vector<int> polygonCorners;
    std::vector<size_t> polygonEnds;

    void addPolygon(const int* corners, int count)
    {
        polygonCorners.insert(polygonCorners.end(), corners, corners + count);
        polygonEnds.push_back(polygonCorners.size());
    }
    size_t polygonStart(size_t p) const { return p == 0 ? 0 : polygonEnds[p - 1]; }
};
