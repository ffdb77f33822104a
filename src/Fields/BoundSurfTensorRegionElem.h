#pragma once
// A painted region element of the boundary-surface field (the surface paint tool): a stroke of
// picked surface points. The field finds the vertices within a geodesic width of the stroke,
// carries the stroke direction to each, and writes one 3D tensor per covered vertex into the
// tensor field, oriented by the stroke frame and fading with the distance from the stroke.

#include "ShapeObjects/GPElement.h"
#include "math/GPVector.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

#include <vector>

class Triangle;
class Vertex;

class BoundSurfTensorRegionElem : public GPElement {
public:
    // Empty, every parameter 0; the file reader fills it.
    BoundSurfTensorRegionElem() = default;
    // The first sample of a stroke, with direction (0, 0); sets lastStrokePoint.
    BoundSurfTensorRegionElem(Triangle* t, const QuonMath::Vector2& localPoint, double width, double normalPart,
                              double decay);
    BoundSurfTensorRegionElem(const BoundSurfTensorRegionElem&) = delete;
    BoundSurfTensorRegionElem& operator=(const BoundSurfTensorRegionElem&) = delete;

    // Appends a sample to this stroke: its direction runs from lastStrokePoint, and the previous
    // sample's direction turns halfway toward it.
    void addSample(Triangle* t, const QuonMath::Vector2& localPoint);

    // One entry per sample.
    QuonMath::GPVector<Triangle> strokeTriangles;
    std::vector<QuonMath::Vector2> strokeLocal;
    std::vector<QuonMath::Vector3> strokePoints;
    // Unit, in the sample's triangle frame.
    std::vector<QuonMath::Vector2> strokeDirections;
    std::vector<QuonMath::Vector3> strokeDirections3D;
    std::vector<QuonMath::Vector3> strokePerps3D;
    // One entry per covered vertex, in the order of coveredVertices; 2D in the vertex frames.
    std::vector<QuonMath::Vector2> coveredDirections;
    std::vector<QuonMath::Vector2> coveredPerps;
    std::vector<QuonMath::Vector3> coveredDirections3D;
    std::vector<QuonMath::Vector3> coveredPerps3D;
    std::vector<float> coveredDistances;
    QuonMath::GPVector<Vertex> coveredVertices;
    // Geodesic width of the coverage.
    double width = 0.0;
    // In-plane orientation of the tensor and its rotation about the stroke, in full turns.
    double turn = 0.0;
    // The tensor's normal component.
    double normalPart = 0.0;
    double tilt = 0.0;
    // Gaussian decay over the distance from the stroke.
    double decay = 0.0;

    // Appends a sample as recorded: its point, its direction in t's frame and both 3D directions.
    void appendSample(Triangle* t, const QuonMath::Vector2& localPoint, const QuonMath::Vector3& point,
                      const QuonMath::Vector2& direction);
};

// Deletes every element of the list and empties it.
void deleteRegionElemList(QuonMath::GPVector<BoundSurfTensorRegionElem>& list);
