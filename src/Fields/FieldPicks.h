#pragma once
// What the user picked in the main view and what hangs on it: the degenerate point, the point of
// the mode surface with its direction and opposite, and the cut planes (the slice disk placed
// through them) with their in-plane directions.

#include "Fields/DegeneratePoint.h"
#include "ShapeObjects/TriMesh.h"
#include "math/GPVector.h"
#include "math/LinearCoefficients.h"
#include "math/Matrix33.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <array>
#include <memory>

struct LinearFieldBasis;
class Vertex;

struct FieldPicks {
    // The degenerate point picked in the main view, or null; null after every new trace and clear.
    DegeneratePoint* pickedDegeneratePoint = nullptr;
    // Owns pickedDegeneratePoint when the pick made it on a sampled degenerate line.
    std::unique_ptr<DegeneratePoint> madeDegeneratePoint;
    // The hexagonal slice disk (owned), placed on each cut plane, and whether the plane through
    // the picked degenerate point is drawn.
    std::unique_ptr<TriMesh> slicePlaneMesh;
    int slicePlaneEnabled = 0;
    // The cut planes through the picked point, its opposite and the picked degenerate point:
    // placements of the disk (column-major) and one in-plane direction per disk vertex, in the
    // vertex's tangent frame.
    std::array<float, 16> planeMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> oppositePlaneMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> curvePlaneMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> planeDirections;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> oppositePlaneDirections;
    QuonMath::GPAttribute<Vertex, QuonMath::Vector2> curvePlaneDirections;
    // Turns of the three planes (the scene's rotation drag), the offset of every plane from its
    // anchor along the unturned normal, and the world normal of the plane built last.
    QuonMath::Matrix33 planeRotation = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 oppositePlaneRotation = QuonMath::Matrix33::identity();
    QuonMath::Matrix33 curvePlaneRotation = QuonMath::Matrix33::identity();
    double planeOffset = 0.0;
    QuonMath::Vector3 planeNormal;
    // The picked point of the mode surface and the space point of the opposite direction.
    QuonMath::Vector3 pickedPoint;
    QuonMath::Vector3 pickedOppositePoint;
    bool showOppositePicked = false;
    // Whether pickedMid and pickedMidOpposite have a real space point (reportMidPointRegion).
    bool midInRealRegion = false;
    bool oppositeMidInRealRegion = false;
    // The plane directions turned by a quarter ("IBFV Opposite Dir").
    bool ibfvOppositeDir = false;
    // The direction picked on the sphere of directions and its opposite.
    QuonMath::Vector3 pickedMid;
    QuonMath::Vector3 pickedMidOpposite;
    // Which surface the picked mid point lies on (1 mode, 0 opposite mode); −1 none.
    int midPointState = -1;

    // point becomes the picked degenerate point; made, when given, is that point made by the pick,
    // whose type and distinct eigenvector are then those of field at its position.
    void setPickedDegeneratePoint(const QuonMath::LinearCoefficients& field, DegeneratePoint* point,
                                  std::unique_ptr<DegeneratePoint> made);
    // The eigen-analysis of the linear field at pickedPoint (and pickedOppositePoint) as console
    // lines.
    void reportPickedPoint(const QuonMath::LinearCoefficients& field) const;
    // midInRealRegion and oppositeMidInRealRegion from the weights of pickedMid and its opposite
    // on the mode surface of mode.
    void reportMidPointRegion(const LinearFieldBasis& basis, double mode);
    // The cut plane through the picked point (or its opposite) normal to its direction, with the
    // in-plane directions of field; compress maps the point into the unit ball as the main view's
    // ball view draws it.
    void updateSlicePlanes(const QuonMath::LinearCoefficients& field, bool opposite, bool compress);
    // The cut plane through pickedDegeneratePoint normal to its distinct eigenvector; nothing
    // without a picked point.
    void updatePickedCurvePlane(const QuonMath::LinearCoefficients& field);
};

// A degenerate point is picked and its plane is shown ("Show Picked Curve Plane"; "Show Picked Curve
// Plane LIC" draws the plane's convolution in place of its plain disk): the main view draws that
// plane, the Veronese view marks planeNormal, and the main view's rotation drag turns the cut
// planes instead of the view.
bool pickedCurvePlaneShown(const FieldPicks& picks);
