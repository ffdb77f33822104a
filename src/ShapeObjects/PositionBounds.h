#pragma once
// The axis-aligned box of the positions of a mesh's vertices, shared by the surface and
// tetrahedral meshes' normalisation.

#include "math/GPVector.h"
#include "math/Vector3.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// The box of position(i) for i = 0 .. count − 1. lo and hi start at (start, start, start) and
// (−start, −start, −start); the mesh chooses how far out that is.
template <class Position>
void positionBounds(size_t count, Position&& position, double start, QuonMath::Vector3& lo, QuonMath::Vector3& hi)
{
    lo = QuonMath::Vector3(start, start, start);
    hi = -lo;
    for (size_t i = 0; i < count; ++i) {
        const QuonMath::Vector3& p = position(i);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
}

template <class VertexType>
void positionBounds(const QuonMath::GPVector<VertexType>& vertices, double start, QuonMath::Vector3& lo,
                    QuonMath::Vector3& hi)
{
    positionBounds(
        vertices.size(), [&vertices](size_t i) -> const QuonMath::Vector3& { return vertices[static_cast<int>(i)]->position; },
        start, lo, hi);
}

// The box of plain positions, as a mesh made from them would find it.
inline void positionBounds(const std::vector<QuonMath::Vector3>& positions, double start, QuonMath::Vector3& lo,
                           QuonMath::Vector3& hi)
{
    positionBounds(
        positions.size(), [&positions](size_t i) -> const QuonMath::Vector3& { return positions[i]; }, start, lo, hi);
}
