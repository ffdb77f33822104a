// Construction, corner frames, value setters, evaluation and the design operations of the
// boundary-surface field.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "Fields/SelectedElement.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"

#include <cmath>

using QuonMath::GPVector;
using QuonMath::Vector2;

// Every per-vertex and per-corner attribute is sized to the mesh before computeCornerFrames writes
// the angle ones. The tracer and fast marching come after the frames, and reset runs last to set
// the switches and clear the still empty lists.
BoundSurfTensorField::BoundSurfTensorField(TriMesh* boundarySurface) : mesh(boundarySurface)
{
    const GPVector<Vertex>& vertices = mesh->vertices;
    const GPVector<Corner>& corners = mesh->corners;
    vertexAngleSum.init(vertices, 0.0);
    vertexAngleScale.init(vertices, 1.0);
    for (auto* angles : {&cornerStartAngle, &cornerEndAngle, &cornerNextEdgeAngle, &cornerPrevEdgeAngle,
                         &cornerPolarStart, &cornerPolarEnd, &cornerScaledAngle, &cornerAngleExcess,
                         &cornerStartOffset, &cornerEndOffset})
        angles->init(corners, 0.0);
    cornerStartValue.init(corners, Vector2());
    cornerEndValue.init(corners, Vector2());
    for (auto* values : {&vertexValue, &vertexDirection, &vertexPerpDirection, &regionDirection})
        values->init(vertices, Vector2());
    vertexMean.init(vertices, 0.0);
    vertexConstrained.init(vertices, 0);
    vertexRegionElem.init(vertices, nullptr);
    separatrixLines.trackIndex = true;
    elements.trackIndex = true;
    regionElems.trackIndex = true;
    computeCornerFrames();
    tracer = std::make_unique<TensorLineTracer2D>(this);
    fastMarching = std::make_unique<SurfaceFastMarching>(mesh);
    reset();
}

BoundSurfTensorField::~BoundSurfTensorField()
{
    deleteSingularityList(singularities);
    deleteTensorLineList(separatrixLines);
    elements.deleteAll();
    // The selection must not outlive the element it names.
    for (const BoundSurfTensorRegionElem* e : regionElems)
        if (e == gSelectedElement)
            gSelectedElement = nullptr;
    deleteRegionElemList(regionElems);
}

void BoundSurfTensorField::computeCornerFrames()
{
    // Each vertex writes only its own corners.
    QuonMath::forEachElement(mesh->vertices, [this](const Vertex* v) {
        // An interior vertex's scale is its angle sum over 2π: a sum of 5.0 gives about 0.796, so
        // dividing each corner angle by it makes the wedges fill 2π. A boundary vertex keeps scale
        // 1 and its true angles.
        double sum = 0.0;
        for (const Corner* c : v->corners)
            sum += c->angle;
        const double scale = v->isBoundary() ? 1.0 : sum / boundsurf::twoPi;
        vertexAngleSum[v] = sum;
        vertexAngleScale[v] = scale;
        // Wedges are laid in Vertex::corners order from polar 0. Three corners of 2.0 at an
        // interior vertex (scale 6/2π) each span 2π/3 and start one after another from 0.
        double polar = 0.0;
        for (const Corner* c : v->corners) {
            cornerPolarStart[c] = QuonMath::reduceAngle(polar);
            polar = QuonMath::reduceAngle(polar + c->angle / scale);
            cornerPolarEnd[c] = polar;
        }
        // The offsets are the turn between the triangle's edge angle and the polar angle at the
        // wedge's first and last edge; setVertexValue turns values by N times them.
        for (const Corner* c : v->corners) {
            cornerNextEdgeAngle[c] = QuonMath::reduceAngle(boundsurf::angleOf(c->next->localPos - c->localPos));
            cornerPrevEdgeAngle[c] = QuonMath::reduceAngle(boundsurf::angleOf(c->prev->localPos - c->localPos));
            cornerScaledAngle[c] = c->angle / scale;
            cornerAngleExcess[c] = c->angle / scale - c->angle;
            cornerStartOffset[c] = QuonMath::angleDifference(cornerNextEdgeAngle[c], cornerPolarStart[c]);
            cornerEndOffset[c] = QuonMath::angleDifference(cornerPrevEdgeAngle[c], cornerPolarEnd[c]);
        }
    });
}

void BoundSurfTensorField::reset()
{
    // Values stay, but symmetryOrder returns to 2 and every constraint flag is cleared.
    gSelectedElement = nullptr;
    symmetryOrder = lineSymmetry;
    showSeparatrices = false;
    showElements = true;
    editMode = 0;
    newElementType = TensorElem2D::wedge;
    rotationAngle = 0.0;
    activeElement = nullptr;
    activeHandle = -1;
    pickedSingularity = nullptr;
    vertexConstrained.init(mesh->vertices, 0);
    deleteSingularityList(singularities);
    deleteTensorLineList(separatrixLines);
    elements.deleteAll();
}

void BoundSurfTensorField::setVertexValue(Vertex* v, double x, double y)
{
    const Vector2 value(x, y);
    vertexValue[v] = value;
    const double r = std::sqrt(x * x + y * y);
    // A value of length up to 1e-13 zeroes the directions and every corner value and angle of the
    // vertex, so no stale corner data survives.
    if (r <= zeroValue) {
        vertexDirection[v] = Vector2();
        vertexPerpDirection[v] = Vector2();
        for (const Corner* c : v->corners) {
            cornerStartValue[c] = Vector2();
            cornerEndValue[c] = Vector2();
            cornerStartAngle[c] = 0.0;
            cornerEndAngle[c] = 0.0;
        }
        return;
    }
    const double N = symmetryOrder;
    const double b = QuonMath::reduceAngle(std::atan2(y, x));
    // The direction takes 1/N of the stored angle and the value's length; the perpendicular is a
    // quarter turn further at unit length. For value (0, 1) and N = 2, b is π/2 and the direction
    // is (0.707, 0.707).
    vertexDirection[v] = boundsurf::unitComplex(b / N) * r;
    vertexPerpDirection[v] = boundsurf::unitComplex(b / N + boundsurf::halfPi);
    for (const Corner* c : v->corners) {
        // An angle offset turns the encoded value N times as far, so the start and end values are
        // the vertex value seen from the wedge's two edges.
        const double start = N * cornerStartOffset[c];
        const double end = N * cornerEndOffset[c];
        cornerStartValue[c] = boundsurf::complexProduct(value, boundsurf::unitComplex(start));
        cornerEndValue[c] = boundsurf::complexProduct(value, boundsurf::unitComplex(end));
        cornerStartAngle[c] = QuonMath::reduceAngle(start + b);
        cornerEndAngle[c] = QuonMath::reduceAngle(end + b);
    }
}

void setBoundSurfVertexValue(BoundSurfTensorField* field, double x, double y, Vertex* v)
{
    field->setVertexValue(v, x, y);
}

void setBoundSurfVertexDirections(Vertex* v, const Vector2& direction, BoundSurfTensorField* field,
                                  const Vector2& perpendicular)
{
    auto keepNonZero = [](const Vector2& d) {
        return d.length() > BoundSurfTensorField::zeroValue ? d : Vector2();
    };
    field->vertexDirection[v] = keepNonZero(direction);
    field->vertexPerpDirection[v] = keepNonZero(perpendicular);
}

double BoundSurfTensorField::polarToTriangleRotation(const Corner* c, double alpha) const
{
    const double first = cornerNextEdgeAngle[c];
    // beta is alpha measured from the wedge's first edge. In the triangle that direction lies at
    // first + beta, and in the polar frame at beta shrunk by the angle scale plus the wedge start;
    // the result is the turn between the two.
    const double beta = QuonMath::angleDifference(alpha, first);
    const double inTriangle = beta + first;
    const double polar = beta / vertexAngleScale[c->vertex] + cornerPolarStart[c];
    return QuonMath::angleDifference(inTriangle, polar);
}

Vector2 BoundSurfTensorField::vertexValueAlong(const Corner* c, double alpha) const
{
    const double gamma = polarToTriangleRotation(c, alpha);
    // The rotation is multiplied by N because the value encodes N times the direction's angle.
    return boundsurf::complexProduct(vertexValue[c->vertex], boundsurf::unitComplex(symmetryOrder * gamma));
}

BoundSurfTensorField::EdgeMidpoints BoundSurfTensorField::edgeMidpoints(const Triangle* t) const
{
    EdgeMidpoints m;
    for (int i = 0; i < 3; ++i) {
        const Corner* next = t->corners[(i + 1) % 3];
        const Corner* prev = t->corners[(i + 2) % 3];
        m.position[i] = (next->localPos + prev->localPos) * 0.5;
        // The edge starts the wedge of the next corner and ends the wedge of the previous one.
        m.value[i] = (cornerStartValue[next] + cornerEndValue[prev]) * 0.5;
    }
    return m;
}

Vector2 BoundSurfTensorField::evaluate(const Triangle* t, const Vector2& localPoint) const
{
    const EdgeMidpoints m = edgeMidpoints(t);
    // The midpoints split the triangle into a central triangle and three corner sub-triangles. A
    // point exactly on a dividing segment counts as central, and if several tests pass, the last k
    // wins.
    int sub = -1;
    for (int k = 0; k < 3; ++k) {
        // The segment M_a M_b cuts off corner k, which lies on its left.
        const Vector2& a = m.position[(k + 1) % 3];
        const Vector2& b = m.position[(k + 2) % 3];
        if (boundsurf::dot(localPoint - a, (a - b).perp()) > 0.0)
            sub = k;
    }
    if (sub < 0) {
        const std::array<double, 3> l = boundsurf::barycentric(localPoint, m.position[0], m.position[1], m.position[2]);
        return m.value[0] * l[0] + m.value[1] * l[1] + m.value[2] * l[2];
    }
    const Corner* c = t->corners[sub];
    // In a corner part, the vertex value carried along the ray from the vertex to the point is
    // blended with the sub-triangle's two midpoint values by barycentric weights, the vertex
    // first.
    const Vector2 atVertex = vertexValueAlong(c, boundsurf::angleOf(localPoint - c->localPos));
    const int far = (sub + 2) % 3;
    const int near = (sub + 1) % 3;
    const std::array<double, 3> l = boundsurf::barycentric(localPoint, c->localPos, m.position[far], m.position[near]);
    return atVertex * l[0] + m.value[far] * l[1] + m.value[near] * l[2];
}

void BoundSurfTensorField::applyElements()
{
    // Every value is zeroed first. Each element then writes every vertex of its triangle, in list
    // order, so a vertex shared by two elements' triangles keeps the later element's value.
    vertexConstrained = 0;
    QuonMath::forEachElement(mesh->vertices, [this](Vertex* v) { setVertexValue(v, 0.0, 0.0); });
    const double N = symmetryOrder;
    for (const TensorElem2D* e : elements) {
        const Vector2 at(e->u, e->v);
        for (const Corner* c : e->triangle->corners) {
            Vertex* w = c->vertex;
            const Vector2 d = c->localPos - at;
            vertexConstrained[w] = 1;
            Vector2 s;
            // A regular element gives every vertex the same direction; any other type uses its
            // type as the multiplier of the angle to the vertex. A vertex exactly at the element
            // keeps s zero but is still constrained.
            if (e->type == TensorElem2D::regular) {
                s = boundsurf::unitComplex(N * e->angle);
            } else if (d.length() != 0.0) {
                const double m = e->type;
                s = boundsurf::unitComplex(m * boundsurf::angleOf(d) + (N - m) * e->angle + e->phase);
            }
            // Into w's polar frame along the direction from w to the element, with the factor 2
            // whatever N.
            const double a = QuonMath::reduceAngle(boundsurf::angleOf(-d));
            const double rho = -boundsurf::elementTransportFactor * polarToTriangleRotation(c, a);
            const Vector2 value = boundsurf::complexProduct(s, boundsurf::unitComplex(rho));
            setVertexValue(w, value.x, value.y);
        }
    }
    // solve runs only when there are elements; without any, the zeroed field is searched for
    // singularities as it is.
    if (!elements.empty())
        solve();
    findSingularities();
}

void BoundSurfTensorField::setFromTensorField3D(const std::vector<QuonMath::Matrix33>& tensors)
{
    if (tensors.size() != mesh->vertices.size()) {
        consoleError("%zu boundary tensors given to a surface field of %u vertices", tensors.size(),
                     mesh->vertices.size());
        return;
    }
    vertexMean = 0.0;
    vertexValue = Vector2();
    for (Vertex* s : mesh->vertices) {
        // Tensors are looked up by vertex index, so the mesh's vertex indices must run from 0 to
        // the vertex count minus one.
        const QuonMath::Matrix33& T = tensors[s->index];
        const QuonMath::Vector3 Ta = T * s->tangentU;
        const QuonMath::Vector3 Tb = T * s->tangentV;
        const double taa = QuonMath::Vector3::dot(s->tangentU, Ta);
        const double tbb = QuonMath::Vector3::dot(s->tangentV, Tb);
        const double tab = QuonMath::Vector3::dot(s->tangentU, Tb);
        // For T = diag(3, 1) with tangentU along x and tangentV along y: taa is 3, tbb is 1 and
        // tab is 0. The value is then (1, 0), a line along tangentU whose magnitude is half the
        // eigenvalue gap.
        setVertexValue(s, (taa - tbb) * 0.5, tab);
    }
}

void BoundSurfTensorField::setFromCurvature()
{
    // finishLineField runs before the curvatures and principal directions are read.
    mesh->finishLineField();
    QuonMath::forEachElement(mesh->vertices, [this](Vertex* v) {
        vertexMean[v] = (v->k1 + v->k2) * 0.5;
        const double a = boundsurf::angleOf(v->principalDir1Tangent);
        // The angle is doubled whatever symmetryOrder holds; k1 = 3 and k2 = 1 give magnitude 1
        // along the first principal direction and a mean of 2.
        const Vector2 value = boundsurf::unitComplex(2.0 * a) * ((v->k1 - v->k2) * 0.5);
        setVertexValue(v, value.x, value.y);
    });
}

void BoundSurfTensorField::normalize()
{
    QuonMath::forEachElement(mesh->vertices, [this](Vertex* v) {
        const Vector2 value = vertexValue[v];
        const double r = value.length();
        // Only an exactly zero value is skipped; any other, however short, becomes unit length.
        if (r != 0.0)
            setVertexValue(v, value.x / r, value.y / r);
    });
    consolePrintLine("2D Field normalized.");
}

void BoundSurfTensorField::rotateVertices(double angle, const GPVector<Vertex>& vertexList)
{
    const Vector2 turn = boundsurf::unitComplex(angle);
    // In list order, one vertex at a time: a vertex listed twice turns twice.
    for (Vertex* v : vertexList) {
        const Vector2 value = boundsurf::complexProduct(vertexValue[v], turn);
        setVertexValue(v, value.x, value.y);
    }
}

void BoundSurfTensorField::clearElements()
{
    // Unlike reset, this leaves the singularities, separatrices and switches as they are. Values,
    // means and constraints are zeroed, and the elements are deleted after the active element is
    // dropped.
    QuonMath::forEachElement(mesh->vertices, [this](Vertex* v) { setVertexValue(v, 0.0, 0.0); });
    vertexMean = 0.0;
    vertexConstrained = 0;
    activeElement = nullptr;
    activeHandle = -1;
    elements.deleteAll();
}
