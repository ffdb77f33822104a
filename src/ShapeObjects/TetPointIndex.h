#pragma once
// A uniform grid over a tetrahedral mesh's box for point location. Each cell lists, in
// ascending index, the tetrahedra whose boxes (widened a little) overlap it, and the index
// keeps every box, so locating a point tests a handful of boxes in a row and then only the
// tetrahedra whose box holds the point, and still finds the one a search of the whole list in
// order would find.

#include "math/FlatArray.h"
#include "math/Vector3.h"

#include <array>
#include <cstdint>
#include <vector>

class PackedTetMesh;

class TetPointIndex {
public:
    // Indexes tetrahedra given by their four vertex indices, at these vertex positions.
    void build(const std::vector<QuonMath::Vector3>& positions, const std::vector<std::array<int, 4>>& corners);
    // Follows the mesh when every position becomes position·scale + offset (scale > 0).
    void transform(double scale, const QuonMath::Vector3& offset);
    // True when built for a list of this many tetrahedra.
    bool covers(size_t tetCount) const { return built_ && tetCount == boxes_.size(); }
    // The lowest index of an indexed tetrahedron whose barycentric test accepts the point; −1
    // when none does. The mesh is the one indexed, with the positions it has now.
    int locate(const PackedTetMesh& mesh, const QuonMath::Vector3& p) const;

private:
    // The cell of a build-frame coordinate along axis k, clamped to the grid.
    int cellAlong(int k, double coordinate) const;

    bool built_ = false;
    // The grid and the boxes stay in the frame of the build; a point p is looked up at
    // p·frameScale_ + frameOffset_.
    double frameScale_ = 1.0;
    QuonMath::Vector3 frameOffset_;
    QuonMath::Vector3 origin_;
    double cellSize_ = 1.0;
    int dims_[3] = {1, 1, 1};
    // Per tetrahedron: its widened box (low x, y, z, high x, y, z), rounded outwards.
    QuonMath::FlatArray<std::array<float, 6>> boxes_;
    // Cell c lists entries_[cellStart_[c] .. cellStart_[c + 1]).
    std::vector<uint32_t> cellStart_;
    QuonMath::FlatArray<int> entries_;
    // Flat tetrahedra: their barycentric test is not bounded by their box, so every point tries them.
    std::vector<int> flat_;
};
