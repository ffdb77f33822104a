/*
 * Builds a tensor line step by step: addPoint appends a point in a triangle's frame stamped with
 * the current line length, then addSegmentToLastPoint joins the last two points, links the segment
 * after lastSegment and grows length. clear, which the destructor calls, deletes both lists.
 */
#include "Fields/TensorLine2D.h"

#include "ShapeObjects/Triangle.h"

TensorLine2D::TensorLine2D()
{
    points.trackIndex = true;
    segments.trackIndex = true;
}

TensorLine2D::~TensorLine2D()
{
    clear();
}

void TensorLine2D::clear()
{
    points.deleteAll();
    segments.deleteAll();
    // Without this the chain heads would point at segments just deleted.
    firstSegment = nullptr;
    lastSegment = nullptr;
}

TensorLinePoint2D* TensorLine2D::addPoint(Triangle* t, double u, double v)
{
    auto* p = new TensorLinePoint2D;
    // Provisional: addSegmentToLastPoint overwrites it with the length including the new segment.
    p->arcLength = length;
    p->u = u;
    p->v = v;
    p->position = t->localToWorld(u, v);
    p->triangle = t;
    points.add(p);
    return p;
}

void TensorLine2D::addSegmentToLastPoint()
{
    auto* s = new TensorLineSegment2D;
    // Needs at least two points, so it is called after the second addPoint.
    TensorLinePoint2D* from = points[static_cast<int>(points.size()) - 2];
    TensorLinePoint2D* to = points[static_cast<int>(points.size()) - 1];
    s->line = this;
    s->triangle = from->triangle;
    s->pointCount = 2;
    s->points[0] = from;
    s->points[1] = to;
    s->length = (to->position - from->position).length();
    s->prev = lastSegment;
    if (lastSegment)
        lastSegment->next = s;
    else
        firstSegment = s;
    lastSegment = s;
    segments.add(s);
    length += s->length;
    // Segments of 0.01 and 0.01 leave the second endpoint at arcLength 0.02.
    to->arcLength = length;
}

void deleteTensorLineList(QuonMath::GPVector<TensorLine2D>& list)
{
    list.deleteAll();
}
