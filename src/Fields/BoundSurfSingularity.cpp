/*
 * Builds a singularity record at (u, v) of a triangle, with its world position, and empties
 * singularity lists.
 */
#include "Fields/BoundSurfSingularity.h"

#include "ShapeObjects/Triangle.h"

BoundSurfSingularity::BoundSurfSingularity(Triangle* t, double u_, double v_)
    : u(u_), v(v_), position(t->localToWorld(u_, v_)), triangle(t)
{
}

void deleteSingularityList(QuonMath::GPVector<BoundSurfSingularity>& list)
{
    list.deleteAll();
}
