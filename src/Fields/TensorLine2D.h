#pragma once
// A tensor line of the boundary-surface field: a polyline on the surface kept as points in
// triangle frames and the segments between them. The line owns both lists.

#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

#include <cstdint>

class Triangle;
class TensorLine2D;

class TensorLinePoint2D : public GPElement {
public:
    int32_t tag = 0;
    // Line length when the point was added.
    double arcLength = 0.0;
    double u = 0.0;
    double v = 0.0;
    QuonMath::Vector3 position;
    Triangle* triangle = nullptr;
};

class TensorLineSegment2D : public GPElement {
public:
    int32_t tag = 0;
    TensorLine2D* line = nullptr;
    // The chain in trace order.
    TensorLineSegment2D* next = nullptr;
    TensorLineSegment2D* prev = nullptr;
    // The triangle the segment starts in.
    Triangle* triangle = nullptr;
    int32_t pointCount = 0;
    TensorLinePoint2D* points[2] = {nullptr, nullptr};
    // World distance between the two points.
    double length = 0.0;
};

class TensorLine2D : public GPElement {
public:
    TensorLine2D();
    ~TensorLine2D();
    TensorLine2D(const TensorLine2D&) = delete;
    TensorLine2D& operator=(const TensorLine2D&) = delete;

    // Deletes all points and segments.
    void clear();
    TensorLinePoint2D* addPoint(Triangle* t, double u, double v);
    // Links a segment from the last point but one to the last point after the last segment,
    // starting in that earlier point's triangle, and adds its length to the line's.
    void addSegmentToLastPoint();

    QuonMath::GPVector<TensorLinePoint2D> points;
    QuonMath::GPVector<TensorLineSegment2D> segments;
    int32_t directionFlag = 1;
    double length = 0.0;
    // Null while there is no segment.
    TensorLineSegment2D* firstSegment = nullptr;
    TensorLineSegment2D* lastSegment = nullptr;
};

// Deletes every line of the list and empties it.
void deleteTensorLineList(QuonMath::GPVector<TensorLine2D>& list);
