/*
 * Builds a soup polygon that keeps its vertices in file order and sums their positions for the fan
 * centre.
 */
#include "ShapeObjects/SoupPolygon.h"

SoupPolygon::SoupPolygon(int count, Vertex* const* polygonVertices)
{
    vertices.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        vertices.add(polygonVertices[i]);
        vertexSum += polygonVertices[i]->position;
    }
}
