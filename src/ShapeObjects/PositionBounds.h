#pragma once
// The axis-aligned box of the positions of a mesh's vertices, shared by the surface and
// tetrahedral meshes' normalisation.

#include "math/GPVector.h"
#include "math/Vector3.h"

#include <algorithm>

// lo and hi start at (start, start, start) and (−start, −start, −start); the mesh chooses how
// far out that is.
template <class VertexType>
void positionBounds(const QuonMath::GPVector<VertexType>& vertices, double start, QuonMath::Vector3& lo,
                    QuonMath::Vector3& hi)
{
    lo = QuonMath::Vector3(start, start, start);
    hi = -lo;
    for (const VertexType* v : vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v->position[k]);
            hi[k] = std::max(hi[k], v->position[k]);
        }
    }
}
