/*
 * Builds a surface edge, measuring its length once and starting it black.
 */
#include "ShapeObjects/Edge.h"

#include "ShapeObjects/Vertex.h"

Edge::Edge(Vertex* a, Vertex* b) : length((b->position - a->position).length()), end0(a), end1(b)
{
    startBlack();
}
