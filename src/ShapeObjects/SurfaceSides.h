#pragma once
// The sides of a triangle surface, matched across its triangles, for the checks before it is
// tetrahedralised: whether it is closed, and whether any part of it encloses volume.

#include "FileIO/MeshArrays.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SurfaceSides {
public:
    // The surface's corners index its positions; it is kept by reference.
    explicit SurfaceSides(const MeshArrays& surface);

    // The triangle sides whose two corners no other triangle joins: the open sides.
    size_t open() const;

    // Whether some part of the surface (its triangles joined through shared sides) encloses volume:
    // turned alike where two triangles meet on a side, its mean thickness (twice its volume over its
    // area) exceeds coincidence times its shortest triangle side. A sheet whose two sides lie on one
    // another, whatever the turn of each, is thinner than its sides are long by far; a thin shape
    // has walls about as short as it is thin.
    bool enclosesVolume(double coincidence) const;

private:
    struct Side {
        // The corners, lower first.
        uint64_t corners;
        int triangle;
        // Whether the triangle runs from the lower corner to the higher.
        bool upward;
    };
    // Calls join(a, b, same) for each side that exactly two triangles share, same when both run
    // along it in one direction.
    template <class Join>
    void forEachSharedSide(Join&& join) const;

    const MeshArrays& surface_;
    std::vector<Side> sides_;
};
