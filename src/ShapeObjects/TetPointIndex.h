#pragma once
// A uniform grid over a tetrahedral mesh's box for point location. Each cell lists, in
// ascending index, the tetrahedra whose boxes (widened a little) overlap it, so locating a
// point tests only the few tetrahedra near it and still finds the one a search of the whole
// list in order would find.

#include "math/GPVector.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

class Tet;

class TetPointIndex {
public:
    // Indexes the tetrahedra of the list at their current positions.
    void build(const QuonMath::GPVector<Tet>& tets);
    // Follows the mesh when every position becomes position·scale + offset (scale > 0).
    void transform(double scale, const QuonMath::Vector3& offset);
    // True when built for a list of this many tetrahedra.
    bool covers(size_t tetCount) const { return built_ && tetCount == tetCount_; }
    // The lowest-index tetrahedron of the indexed list whose barycentric test accepts the
    // point; null when none does.
    Tet* locate(const QuonMath::GPVector<Tet>& tets, const QuonMath::Vector3& p) const;

private:
    // The cell of a coordinate along axis k, clamped to the grid.
    int cellAlong(int k, double coordinate) const;

    bool built_ = false;
    size_t tetCount_ = 0;
    QuonMath::Vector3 origin_;
    double cellSize_ = 1.0;
    int dims_[3] = {1, 1, 1};
    // Cell c lists entries_[cellStart_[c] .. cellStart_[c + 1]).
    std::vector<uint32_t> cellStart_;
    std::vector<int> entries_;
    // Flat tetrahedra: their barycentric test is not bounded by their box, so every point tries them.
    std::vector<int> flat_;
};
