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
class Tet;
class TetFace;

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
    // 1 linear (two smaller eigenvalues equal), 0 planar.
    int32_t type = 0;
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
};

class DegenerateCurve : public GPElement {
public:
    // A one-point curve; p becomes its head and tail.
    DegenerateCurve(DegeneratePoint* p, DegenCurveTracer* owner);
    DegenerateCurve(const DegenerateCurve&) = delete;
    DegenerateCurve& operator=(const DegenerateCurve&) = delete;
    // Deletes its points, at most count of them from the head.
    ~DegenerateCurve();

    DegenCurveTracer* owner;
    DegeneratePoint* head;
    DegeneratePoint* tail;
    int32_t count = 1;
    uint8_t closed = 0;
    double length = 0.0;
    // Not owned, index tracking off: the tetrahedron a section was traced in.
    QuonMath::GPVector<Tet> tets;
};
