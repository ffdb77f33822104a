#pragma once
// A singular point of the boundary-surface field, with its separatrix directions and the lines
// traced from it.

#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

class Triangle;
class TensorLine2D;

class BoundSurfSingularity : public GPElement {
public:
    // At (u, v) in t's frame, index 0 until the finder sets it.
    BoundSurfSingularity(Triangle* t, double u, double v);

    // Winding number of the stored N-RoSy value around the point (the line field's index is
    // index / N); never 0 once found. It hides GPElement::index, so a list of singularities
    // must not track indices: it would overwrite the winding number.
    int32_t index = 0;
    double u;
    double v;
    QuonMath::Vector3 position;
    // Unit separatrix directions in the triangle frame, by ascending angle.
    std::vector<QuonMath::Vector2> directions2D;
    std::vector<QuonMath::Vector3> directions3D;
    // Lines traced from this point; the field's separatrixLines owns them.
    QuonMath::GPVector<TensorLine2D> lines;
    Triangle* triangle;
};

// Deletes every record of the list and empties it.
void deleteSingularityList(QuonMath::GPVector<BoundSurfSingularity>& list);
