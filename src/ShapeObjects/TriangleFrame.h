#pragma once
// A planar frame over three points, for point-in-triangle tests.

#include "math/Vector2.h"
#include "math/Vector3.h"

class TriangleFrame {
public:
    QuonMath::Vector3 p0, p1, p2;
    QuonMath::Vector3 centroid;
    QuonMath::Vector2 local0;
    double s1 = 0.0, t1 = 0.0;
    double s2 = 0.0, t2 = 0.0;
    QuonMath::Vector2 localCentroid;
    QuonMath::Vector3 origin;
    QuonMath::Vector3 axisU;
    QuonMath::Vector3 axisV;
    QuonMath::Vector3 normal;

    // The frame from p0, p1, p2, oriented like Triangle::computePlane.
    void precompute();
    // Barycentric coordinates of P when it lies on the plane (within a small distance on either
    // side); true when P lies inside the triangle. Nothing is written for a point off the plane.
    bool barycentric(const QuonMath::Vector3& P, double& l0, double& l1, double& l2) const;
};
