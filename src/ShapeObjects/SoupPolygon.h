#pragma once
// A polygon of a PolygonSoup: any number of vertices in file order. The soup owns the vertices.

#include "ShapeObjects/GPElement.h"
#include "ShapeObjects/Vertex.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

class SoupPolygon : public GPElement {
public:
    SoupPolygon(int count, Vertex* const* vertices);

    QuonMath::GPVector<Vertex> vertices;
    // The sum of the vertex positions, for the centre of the fan that triangulates the polygon.
    QuonMath::Vector3 vertexSum;
};
