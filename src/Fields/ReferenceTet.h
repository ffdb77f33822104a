#pragma once
// The field's reference tetrahedron, inside which the linear field's surfaces are extracted and
// shown (its corners, their barycentric transform and its surface, the picked corner and faces),
// and the view box with the cut-plane marker. Bodies in ReferenceTet.cpp.

#include "ShapeObjects/TriMesh.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>

// The square marking a plane in the view: centre, normal, half its diagonal, and whether the
// user has it selected.
struct CutPlaneMarker {
    QuonMath::Vector3 centre;
    QuonMath::Vector3 normal{0.0, 0.0, 1.0};
    double halfSize = 1.0;
    bool selected = false;
};

struct ReferenceTet {
    // A regular tetrahedron inscribed in the cube [−1, 1]³, with its transform and surface.
    ReferenceTet();
    // The corners (one per column), the inverse of the 4×4 matrix of homogeneous corners
    // (barycentric coordinates of a point), and the surface.
    Eigen::Matrix<double, 3, 4> tetCornerPoints;
    Eigen::Matrix4d tetCornerTransform;
    int pickedCorner = -1;
    // Four vertices following tetCornerPoints and four triangles.
    TriMesh tetSurface{false, false};
    // Copies tetCornerPoints into tetSurface and recomputes its normals.
    void updateTetSurface();
    // tetCornerTransform from the corners; coplanar corners keep the last one, with a console line.
    void updateTetTransform();
    // Faces of tetSurface in the main view: the face picked there and drawn highlighted (−1
    // none), and the face the mode and neutral panels select (1 … 4).
    int pickedIntersectionFace = -1;
    int selectedTetFace = 1;

    // The view box: the y = 1 face, then the y = −1 face; the cube [−1, 1]³ at creation.
    static std::array<QuonMath::Vector3, 8> defaultBoxCorners();
    std::array<QuonMath::Vector3, 8> boxCorners = defaultBoxCorners();
    void resetBoxCorners();
    void scaleBoxCorners(double sx, double sy, double sz);
    CutPlaneMarker cutPlaneMarker;
    // Load ".tetfield" files centred on their corners' centroid ("LOAD TetField with Offset").
    bool tetFieldOffset = false;
};
