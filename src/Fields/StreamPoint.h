#pragma once
// One point of a polyline (`Hyperstreamline`): position, moving frame, containing tetrahedron,
// arc length and end fade, linked to its neighbours.

#include "ShapeObjects/GPElement.h"
#include "math/Vector3.h"

#include <istream>
#include <ostream>

class Tet;
class Hyperstreamline;

class StreamPoint : public GPElement {
public:
    StreamPoint() = default;
    StreamPoint(const QuonMath::Vector3& position, Tet* tet);
    // Copies position, frame, tetrahedron and segment length; links, owner and arc length start
    // empty.
    StreamPoint(const StreamPoint& other);
    StreamPoint& operator=(const StreamPoint&) = delete;

    QuonMath::Vector3 position;
    // Two unit vectors across the curve (LY = LZ × LX) and the unit tangent.
    QuonMath::Vector3 LX;
    QuonMath::Vector3 LY;
    QuonMath::Vector3 LZ;
    // Null when unknown or outside the mesh.
    Tet* tet = nullptr;
    double arcLength = 0.0;
    // arcLength / owner->length, in [0, 1].
    double t = 0.0;
    // Distance to the previous point; 0 for the first point.
    double segmentLength = 0.0;
    // Opacity of the line's ends when drawn.
    float fade = 1.0f;
    Hyperstreamline* owner = nullptr;
    StreamPoint* next = nullptr;
    StreamPoint* prev = nullptr;
};

// Text form "[p=<x y z>|LX=<…>|LY=<…>|LZ=<…>]", after the label "StreamPoint" when
// gStreamTextLabels is on. Numbers are written with full double precision so a round trip is
// exact.
std::ostream& operator<<(std::ostream& out, const StreamPoint& point);
// Reads the form above into the position and frame; on a failed read the point is unchanged and
// the stream is left failed.
std::istream& operator>>(std::istream& in, StreamPoint& point);
