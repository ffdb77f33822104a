#pragma once
// The results of the degenerate-curve tracer: points where two eigenvalues of the field are
// equal, linked into polylines (DegenerateCurve). A curve owns its points; a point owns its
// eigen-analysis record and its hyperstreamlines.

#include "Fields/Hyperstreamline.h"
#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Tensor3DInfo.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

class DegenCurveTracer;
class DegenerateCurve;
class DegenTetWork;
class Tet;
class TetFace;

// The type of a point not (yet) classified; it gets its own colour.
constexpr int32_t unclassifiedType = -1;

class DegeneratePoint : public GPElement {
public:
    DegeneratePoint();
    // The default state with q's position, side tangents, face, tetrahedron, boundary code and
    // wedge sign; links, curve, classification and frames are not copied.
    explicit DegeneratePoint(const DegeneratePoint& q);
    DegeneratePoint& operator=(const DegeneratePoint&) = delete;
    ~DegeneratePoint();

    // Null for a point inside a tetrahedron.
    TetFace* face = nullptr;
    Tet* tet = nullptr;
    QuonMath::Vector3 position;
    // The curve tangent with the field of the face's first and second tetrahedron.
    QuonMath::Vector3 sideTangents[2];
    DegeneratePoint* next = nullptr;
    DegeneratePoint* prev = nullptr;
    // Null for a seed that is on no curve.
    DegenerateCurve* curve = nullptr;
    // 1 linear (two smaller eigenvalues equal), 0 planar, unclassifiedType until classified.
    int32_t type = unclassifiedType;
    // 2 on a boundary face of the mesh.
    int32_t boundaryCode = 0;
    QuonMath::Vector3 uniqueEigenvector;
    // Owned; null until the point is classified.
    QuonMath::Tensor3DInfo* tensorInfo = nullptr;
    QuonMath::Vector3 frameNormal;
    QuonMath::Vector3 frameBinormal;
    QuonMath::Vector3 frameTangent;
    std::vector<QuonMath::Vector3> separatrices;
    // Owned, index tracking off.
    QuonMath::GPVector<Hyperstreamline> streamlines;
    // +1 wedge, −1 trisector.
    int32_t wedgeSign = 0;
    // The point paired with this one, not owned; null where there is none (no trace pairs
    // points yet). The cut-plane view marks a point whose partner has the other sign.
    DegeneratePoint* partner = nullptr;
};

class DegenerateCurve : public GPElement {
public:
    // A one-point curve; p becomes its head and tail.
    DegenerateCurve(DegeneratePoint* p, DegenCurveTracer* owner);
    DegenerateCurve(const DegenerateCurve&) = delete;
    DegenerateCurve& operator=(const DegenerateCurve&) = delete;
    // Deletes its points, at most count of them from the head.
    ~DegenerateCurve();

    // Links p behind the tail and adds the new segment to length; p's index follows its predecessor's.
    void append(DegeneratePoint* p);
    // Swaps the direction of the list; length and indices stay.
    void reverse();
    // Moves other's points behind the tail (the link between the two is not added to length) and
    // leaves other empty.
    void join(DegenerateCurve* other);
    // Deletes every point whose successor lies on the same face within the end-point tolerance.
    void removeNearDuplicates();
    // Rebuilds the list at arc-length steps, keeping face points and corners sharper than the
    // threshold, and pulls the new inner points back onto the degenerate set with the
    // tetrahedron field loaded in work; then computes the frames.
    void resample(double step, double cornerThreshold, DegenTetWork& work);
    // Tube frames transported along the list and smoothed; a loop gets one frame at both ends.
    void computeFrames();
    // Colour of every point by its type and wedge sign.
    void setColors();

    DegenCurveTracer* owner;
    DegeneratePoint* head;
    DegeneratePoint* tail;
    int32_t count = 1;
    uint8_t closed = 0;
    // A hidden curve keeps its glyphs and end caps in the view but loses its tubes and lines.
    bool hidden = false;
    double length = 0.0;
    // Not owned, index tracking off: the tetrahedron a section was traced in.
    QuonMath::GPVector<Tet> tets;

private:
    void transportFrames(const QuonMath::Vector3& start);
    void smoothFrames(bool restricted);
    void orientFrames();
};

// The entry of sideTangents that holds the tangent seen from tet for a point on face: 1 for a
// face's second tetrahedron, 0 otherwise (also for points on no face).
int tangentSlot(const TetFace* face, const Tet* tet);

// A unit vector normal to the unit vector n (the curve code's fixed choice, not the most stable one).
QuonMath::Vector3 perpendicularOf(const QuonMath::Vector3& n);

// The frame objective of one point: how far cos θ·F1 + sin θ·W is from being parallel to the
// neighbours' frame normals, F1 the point's frame normal and W = F1 × its tangent.
class FrameObjective {
public:
    double operator()(double theta) const;

    QuonMath::Vector3 F1, W;
    // The neighbours' frame normals in the (F1, W) plane, unit or zero.
    double previous[2] = {0.0, 0.0};
    double following[2] = {0.0, 0.0};
};
FrameObjective setFrameObjective(const DegeneratePoint& point);
