#pragma once
// The system's polyline: a doubly linked list of StreamPoints with arc length, end fade, tube
// frames and the tetrahedra that contain its points. Traced hyperstreamlines, curve design
// elements, sketched curves and imported polylines are all Hyperstreamlines.

#include "Fields/StreamPoint.h"
#include "ShapeObjects/GPElement.h"
#include "ShapeObjects/TetPolyline.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

class TetMesh;

// Owns its points and deletes them with itself.
class Hyperstreamline : public GPElement {
public:
    // An empty line, to be filled by the text reader.
    Hyperstreamline() = default;
    // A one-point line.
    Hyperstreamline(const QuonMath::Vector3& position, Tet* tet);
    // Deep copy of every point.
    Hyperstreamline(const Hyperstreamline& other);
    Hyperstreamline& operator=(const Hyperstreamline&) = delete;
    ~Hyperstreamline();

    // Appends a point (tet null) after the tail and extends `length`; count, t and segment
    // lengths wait for the next updateArcLength.
    StreamPoint* addPoint(const QuonMath::Vector3& position);
    void reverse();
    // Links `other`'s points after the tail when its head lies on this tail (the junction point
    // then occurs twice); `other` is left empty for the caller to delete.
    void append(Hyperstreamline& other);
    // Point indices, arc lengths, segment lengths, count, length and t.
    void updateArcLength();
    // Fades both ends linearly over the parameter length `fadeLength`.
    void setEndFade(double fadeLength);
    // Evenly spaced points, keeping corners whose (1 − cos θ)/2 exceeds `cornerTolerance`;
    // rebuilds the frames.
    void resample(double spacing, double cornerTolerance);

    // Frames of the whole line from a normal chosen across its first segment.
    void computeFrames();
    // Frames of the whole line from a given first normal, then smoothed.
    void propagateFrames(const QuonMath::Vector3& initialNormal);
    // Frames of the span from `start` to `end` after a local edit; the frames outside it stay.
    void updateFrames(StreamPoint* start, StreamPoint* end);
    // One smoothing pass over the current span: each LX turns about LZ to best match its
    // neighbours' normals up to sign; marked points are kept when `honourMarks` is set.
    void smoothFrames(bool honourMarks);
    // Makes the signs of LX consistent along the current span.
    void orientFrames();

    // The points from `start` up to but not including `end` (to the tail when `end` is not met).
    void collectPoints(StreamPoint* start, StreamPoint* end, std::vector<StreamPoint*>& points) const;
    // Sets every point's containing tetrahedron (null outside the mesh): one point is located by
    // search, the others by walking from it along the line through the mesh faces. The seed's
    // tetrahedron is coloured blue and every tetrahedron entered on the walk red.
    void assignTets(TetMesh& mesh);

    // The span whose frames were last updated; both null for the whole line.
    StreamPoint* rangeStart = nullptr;
    StreamPoint* rangeEnd = nullptr;
    // True when the last frame update ran from the span's start towards its end.
    bool forward = false;
    int32_t count = 0;
    double length = 0.0;
    StreamPoint* head = nullptr;
    StreamPoint* tail = nullptr;

private:
    friend std::istream& operator>>(std::istream& in, Hyperstreamline& line);
    void deletePoints();
    // Links a new point after the tail and makes this line its owner.
    void linkAtTail(StreamPoint* p);
    void smoothAndFinishFrames();
};

// The line as the mesh's algorithms take it (TetFastMarching's curve seeding): its points from
// the head along the next links, a closed line ending where it comes back to its head. Each
// point's index becomes its sequence number.
TetPolyline tetPolylineOf(Hyperstreamline& curve);

void deleteHyperstreamline(Hyperstreamline* line);
// Deletes every non-null line with its points and empties the list.
void deleteAllHyperstreamlines(QuonMath::GPVector<Hyperstreamline>& lines);

// Text form: the label "Hyperstreamline" (when gStreamTextLabels is on), "[", "pnts(n)={", one
// point per line, "}" and "]". Runs updateArcLength first; numbers keep full double precision.
std::ostream& operator<<(std::ostream& out, Hyperstreamline& line);
// Reads the form above. The points replace the line's points only when the whole record reads;
// otherwise the line is unchanged, the stream is left failed and one console line says why.
std::istream& operator>>(std::istream& in, Hyperstreamline& line);
