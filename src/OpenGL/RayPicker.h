#pragma once
// Turns a pixel of a view into a ray in world space and intersects it with what the user can
// grab. A view hands the picker its GL matrices after every camera change; the picks are pure
// queries. Only hits in front of the eye (ray parameter t > 0) count.

#include "math/Vector3.h"

#include <Eigen/Core>

#include <memory>

class BoundSurfSingularity;
class BoundSurfTensorField;
class DegenCurveTracer;
class DegeneratePoint;
struct DesignState;
struct LinearFieldBasis;
struct LinearFieldResults;
class ModeSlider;
class OConst;
class StreamPoint;
class TensorCurveElem;
class TensorElem2D;
class TensorElem3D;
class TetFace;
class TetMesh;
class Triangle;
class TriMesh;

class RayPicker {
public:
    // Miss distances of the picks.
    static constexpr double noTriangleHit = 1e15;
    static constexpr double noHit = 1e14;

    // A picker for the triangles of mesh (not owned; the owner deletes the picker first).
    explicit RayPicker(TriMesh* mesh) : mesh(mesh) {}

    // GL column-major model-view M and projection P; stores (P·M)⁻¹.
    void setMatrices(const double modelView[16], const double projection[16]);
    // Pixel (x, y) from the viewport's lower-left corner: the ray's origin on the near plane and
    // its direction (not normalised).
    void pixelToRay(double x, double y, QuonMath::Vector3& origin, QuonMath::Vector3& direction) const;

    // The nearest triangle of mesh hit in front of the eye, or null with t = noTriangleHit; of
    // equal distances the first in list order. barycentric gets (1 − u − v, u, v) of the hit.
    Triangle* pickTriangle(double x, double y, double& t, QuonMath::Vector3* barycentric = nullptr) const;
    // Whether the ray hits the triangle in front of the eye; t and barycentric are written on a hit.
    bool hitTriangle(double x, double y, const QuonMath::Vector3& p0, const QuonMath::Vector3& p1,
                     const QuonMath::Vector3& p2, double& t, QuonMath::Vector3* barycentric = nullptr) const;
    // The same for a ray of unitRay, for a test of many triangles under one pixel.
    static bool hitTriangle(const QuonMath::Vector3& origin, const QuonMath::Vector3& direction,
                            const QuonMath::Vector3& p0, const QuonMath::Vector3& p1, const QuonMath::Vector3& p2,
                            double& t, QuonMath::Vector3* barycentric = nullptr);
    // The ray with a unit direction (a zero direction stays zero).
    void unitRay(double x, double y, QuonMath::Vector3& origin, QuonMath::Vector3& direction) const;
    // The nearest visible boundary face of a tetrahedral mesh, as pickTriangle.
    TetFace* pickTetFace(double x, double y, const TetMesh& tetMesh, double& t,
                         QuonMath::Vector3* barycentric = nullptr) const;
    // The nearest point of the sphere in front of the eye; on a miss t = +infinity.
    bool pickSphere(double x, double y, double& t, QuonMath::Vector3& point, double cx, double cy, double cz,
                    double radius) const;

    // The handle of an element under the pixel: 0 the element itself (a sphere of 0.15·scale), 5, 9,
    // 4 the ring knobs at 30°, 150°, 270° on the screen circle of 0.18·scale (flag 1 for the
    // first), 6, 7, 8 its axes when shown, −1 none. The element's sphere wins only without axes.
    int pickElementHandle(double x, double y, const TensorElem3D& element, int& flag, double scale) const;
    // The nearest of the four basis elements (spheres of 0.05·scale); t = noHit on a miss.
    const TensorElem3D* pickCornerElement(double x, double y, const LinearFieldBasis& basis, double& t,
                                          double scale) const;
    // The nearest mode slider in normalised device coordinates: part 0 the bar, 1 the mode knob,
    // 2 the magnitude knob, −1 with t = noHit on a miss.
    ModeSlider* pickModeSlider(double x, double y, const LinearFieldBasis& basis, int& part, double& t) const;
    // The curve element whose polyline (capsules of 0.02·scale) the ray enters first, with the
    // nearer end of the segment hit; t = noHit and point null on a miss.
    TensorCurveElem* pickCurveElement(double x, double y, const DesignState& design, double& t, StreamPoint*& point,
                                      double scale) const;
    // The element's constraint whose point (3) or ring piece (0, 1, 2) is hit first; the handle
    // goes to gGrabbedHandle. t = noHit on a miss.
    OConst* pickOConstHandle(double x, double y, const TensorCurveElem& element, double& t, double scale) const;
    // The boundary-surface element whose handle is hit first: 0 position, 1 axis tip, 2 first
    // corner, 3 rotation (singular elements only); handle is written on a hit only.
    TensorElem2D* pickSurfaceElementHandle(double x, double y, double& t, int& handle,
                                           const BoundSurfTensorField& field) const;
    // The nearest singularity of the boundary-surface field within radius; t = noTriangleHit on a miss.
    BoundSurfSingularity* pickSurfaceSingularity(double x, double y, double& t, const BoundSurfTensorField& field,
                                                 double radius) const;
    // The nearest point of the traced degenerate curves (spheres of 0.025·scale); without traced
    // curves a new point on the linear field's degenerate line passing within
    // degeneratePickDistance of the ray, which made then owns, and t the distance. t = noHit and
    // null on a miss.
    DegeneratePoint* pickDegeneratePoint(double x, double y, const DegenCurveTracer& traced,
                                         const LinearFieldResults& lines, double& t, double scale,
                                         std::unique_ptr<DegeneratePoint>& made) const;
    static constexpr double degeneratePickDistance = 0.05;

    TriMesh* mesh;
    // Viewport size in pixels.
    int width = 1;
    int height = 1;
    // (P·M)⁻¹ of the last matrices handed in.
    Eigen::Matrix<double, 4, 4, Eigen::RowMajor> unproject = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>::Identity();
};

// The nearest parameter t > 0 at which the ray O + t·d (d a unit vector) meets the sphere, or
// false when it misses it or the sphere lies behind.
bool nearestSphereHit(const QuonMath::Vector3& O, const QuonMath::Vector3& d, const QuonMath::Vector3& centre,
                      double radius, double& t);

// Entry and exit parameters of the ray O + t·d through a capsule: the cylinder of radius r
// from C − (L/2)·a to C + (L/2)·a (a a unit axis) closed by half-spheres; false on a miss.
bool rayCapsuleIntersect(const QuonMath::Vector3& C, const QuonMath::Vector3& a, double L, double r,
                         const QuonMath::Vector3& O, const QuonMath::Vector3& d, double& entry, double& exit);

// Closest approach of the half-line O + s·u (s ≥ 0) and the segment P0 + t·(P1 − P0), t in [0, 1]:
// returns the distance and writes s and t.
double raySegmentDistance(const QuonMath::Vector3& O, const QuonMath::Vector3& u, const QuonMath::Vector3& P0,
                          const QuonMath::Vector3& P1, double& s, double& t);
