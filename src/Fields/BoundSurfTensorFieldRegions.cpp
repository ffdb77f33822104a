// Painted region elements of the boundary-surface field: coverage and stroke directions from a
// fast march around the stroke, and the 3D tensors they give the tensor field's boundary vertices.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "Fields/SelectedElement.h"
#include "ShapeObjects/TangentCoupling.h"
#include "ShapeObjects/TetMesh.h"
#include "math/GeometryHelpers.h"
#include "math/Matrix33.h"

#include <cmath>
#include <utility>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// The march runs to this fraction of the width; the coverage takes what it reached within the width.
constexpr double marchFraction = 0.25;
// Two smoothing passes run over the covered directions after tracing.
constexpr int smoothingPasses = 2;
constexpr double smoothingBlend = 0.2;
// A neighbour agrees when the dot product of its carried direction and the current one exceeds
// this; between unit vectors that is an angle under 60°.
constexpr double agreement = 0.5;
constexpr double edgeSlack = 1e-13;
// Caps the triangles a trace may cross before it gives up with a zero direction.
constexpr int maxCrossings = 100;

// Parameters (along the ray, along the edge a→b) where the line p + s·d meets the line a + t·(b − a);
// false when they are parallel.
bool intersectLines(const Vector2& p, const Vector2& d, const Vector2& a, const Vector2& b, double& s, double& t)
{
    const Vector2 e = b - a;
    // Determinant of the matrix with columns d and −e, found by Cramer's rule; e.g. p=(0,0),
    // d=(1,0), a=(2,−1), b=(2,1) give det=−2, s=2, t=0.5, the edge's midpoint (2,0).
    const double det = d.x * -e.y - d.y * -e.x;
    if (det == 0.0)
        return false;
    const Vector2 r = a - p;
    s = (r.x * -e.y - r.y * -e.x) / det;
    t = (d.x * r.y - d.y * r.x) / det;
    return true;
}

// Accepts edge parameters a hair outside [0,1], so a hit that lands exactly on a vertex is not
// lost to rounding.
bool withinSlack(double t)
{
    return t >= -edgeSlack && t <= 1.0 + edgeSlack;
}

} // namespace

// Rebuilds the element's coverage from scratch. It releases the old coverage, seeds a march from
// the stroke's triangle corners and fills in each covered vertex's direction. Stroke vertices take
// their direction from the stroke and the others trace one; the directions are then smoothed and
// stored as 2D and 3D frames. The field's values and symmetry order are changed while it runs and
// are restored before it returns 0.
int BoundSurfTensorField::updateRegionElem(BoundSurfTensorRegionElem* e)
{
    if (!e)
        return 0;
    // A vertex whose entry has passed to another element keeps it.
    for (const Vertex* v : e->coveredVertices)
        if (vertexRegionElem[v] == e)
            vertexRegionElem[v] = nullptr;
    e->coveredVertices.clear();
    // Zeroed first because the loop below adds each stroke sample's share into these entries.
    for (const Triangle* t : e->strokeTriangles)
        for (const Vertex* q : t->vertices)
            regionDirection[q] = Vector2();

    SurfaceFastMarching& fm = *fastMarching;
    fm.reset();
    for (size_t j = 0; j < e->strokeLocal.size(); ++j) {
        const Triangle* t = e->strokeTriangles[static_cast<int>(j)];
        const Vector2& p = e->strokeLocal[j];
        const Vector2& d = e->strokeDirections[j];
        // Barycentric weights in the triangle's local frame; e.g. V1=(2,0), V2=(0,2), p=(1,1) give
        // w1=0.5, w2=0.5 and a first weight of 0.
        const double w1 = (p.x * t->localV2y - t->localV2x * p.y) / (t->localV1x * t->localV2y);
        const double w2 = p.y / t->localV2y;
        const double weights[3] = {1.0 - w1 - w2, w1, w2};
        for (int k = 0; k < 3; ++k) {
            const Corner* c = t->corners[k];
            Vertex* q = c->vertex;
            fm.addSource(q, (q->position - e->strokePoints[j]).length());
            // Carried from the triangle frame into q's frame along both wedge edges, summed.
            regionDirection[q] =
                regionDirection[q] +
                (boundsurf::rotated(d, -cornerStartOffset[c]) + boundsurf::rotated(d, -cornerEndOffset[c])) * weights[k];
        }
    }
    fm.march(marchFraction * e->width);

    // The field points back toward the stroke while the directions are traced.
    std::vector<std::pair<Vertex*, Vector2>> saved;
    saved.reserve(fm.touchedVertices.size());
    for (Vertex* v : fm.touchedVertices)
        saved.emplace_back(v, vertexValue[v]);
    symmetryOrder = 1;
    for (Vertex* v : fm.touchedVertices) {
        const Vector2 g = fm.vertexGradient[v];
        setVertexValue(v, -g.x, -g.y);
        // Only vertices within the full width are covered. A covered non-stroke vertex has its
        // direction cleared, so nothing from the stroke sum stays on it.
        if (fm.distance[v] < e->width) {
            e->coveredVertices.add(v);
            if (!fm.sourceMark[v])
                regionDirection[v] = Vector2();
        }
    }
    const GPVector<Vertex>& covered = e->coveredVertices;
    e->coveredDirections.assign(covered.size(), Vector2());
    for (unsigned i = 0; i < covered.size(); ++i) {
        const Vertex* v = covered[i];
        // Stroke vertices keep the summed stroke direction. Every other vertex traces one back
        // through the temporary gradient field.
        const Vector2 d = boundsurf::unit(fm.sourceMark[v] ? regionDirection[v] : traceRegionDirection(v));
        e->coveredDirections[i] = d;
        regionDirection[v] = d;
    }

    // A neighbour counts when the march reached it within the width.
    auto inCoverage = [&](const Vertex* j) { return fm.state[j] != SurfaceFastMarching::far && fm.distance[j] < e->width; };
    // Neighbours read regionDirection, which changes only after a whole pass, so the result of a
    // pass does not depend on vertex order.
    std::vector<Vector2> copy = e->coveredDirections;
    for (int pass = 0; pass < smoothingPasses; ++pass) {
        for (unsigned i = 0; i < covered.size(); ++i) {
            const Vertex* v = covered[i];
            // Stroke vertices stay fixed and anchor the smoothing.
            if (fm.sourceMark[v])
                continue;
            Vector2 m;
            int agree = 0;
            for (const Vertex* j : v->neighbors) {
                if (!inCoverage(j))
                    continue;
                // Directions are plain vectors: half the doubled-angle coupling.
                const Vector2 t = boundsurf::rotated(regionDirection[j], 0.5 * coupleNeighbors(v, j).rotation);
                if (boundsurf::dot(t, copy[i]) > agreement)
                    ++agree;
                m = m + t * smoothingBlend;
            }
            if (agree > 0.5 * static_cast<double>(v->neighbors.size()))
                copy[i] = m;
            else
                copy[i] = copy[i] + m * smoothingBlend;
        }
        for (unsigned i = 0; i < covered.size(); ++i) {
            copy[i] = boundsurf::unit(copy[i]);
            regionDirection[covered[i]] = copy[i];
            e->coveredDirections[i] = copy[i];
        }
    }

    e->coveredPerps.clear();
    e->coveredDirections3D.clear();
    e->coveredPerps3D.clear();
    e->coveredDistances.clear();
    // The per-vertex arrays are rebuilt parallel to coveredVertices, index for index, which
    // applyRegionElems relies on. The element updated last claims each vertex.
    for (unsigned i = 0; i < covered.size(); ++i) {
        Vertex* v = covered[i];
        const Vector2& d = e->coveredDirections[i];
        const Vector2 perp = d.perp();
        e->coveredPerps.push_back(perp);
        e->coveredDirections3D.push_back(v->tangentToWorld(d.x, d.y));
        e->coveredPerps3D.push_back(v->tangentToWorld(perp.x, perp.y));
        e->coveredDistances.push_back(static_cast<float>(fm.distance[v]));
        vertexRegionElem[v] = e;
    }

    symmetryOrder = lineSymmetry;
    for (const auto& [v, value] : saved)
        setVertexValue(v, value.x, value.y);
    return 0;
}

// Finds the wedge of v that the field points into and casts a ray to its far edge. It then crosses
// triangles along the field until it stands on an edge whose two ends are stroke vertices, or on a
// boundary. There it blends their stroke directions, turns the blend by the path's bend and brings
// it into v's frame. It returns a zero vector when no wedge, hit or exit is found.
Vector2 BoundSurfTensorField::traceRegionDirection(const Vertex* v) const
{
    const SurfaceFastMarching& fm = *fastMarching;
    // The wedge the field points into.
    const Corner* s = nullptr;
    double a = 0.0;
    for (const Corner* c : v->corners) {
        const double mid = QuonMath::reduceAngle(
            cornerStartAngle[c] + 0.5 * QuonMath::angleDifference(cornerEndAngle[c], cornerStartAngle[c]));
        if (QuonMath::angleDifference(mid, cornerNextEdgeAngle[c]) >= 0.0 &&
            QuonMath::angleDifference(mid, cornerPrevEdgeAngle[c]) <= 0.0) {
            s = c;
            a = mid;
            break;
        }
    }
    if (!s)
        return {};
    double along, onEdge;
    if (!intersectLines(s->localPos, boundsurf::unitComplex(a), s->next->localPos, s->prev->localPos, along, onEdge))
        return {};
    Vector2 point = s->localPos + boundsurf::unitComplex(a) * along;
    const Vector2 firstSegment = point - s->localPos;
    Vector2 lastSegment = firstSegment;
    // The corner opposite the edge the trace stands on.
    const Corner* k = s;
    auto isSource = [&fm](const Corner* c) { return fm.sourceMark[c->vertex] != 0; };
    int crossings = 0;
    while (!(isSource(k->next) && isSource(k->prev)) && k->opposite) {
        if (++crossings > maxCrossings)
            return {};
        const Triangle* from = k->triangle;
        const Corner* o = k->opposite;
        const Triangle* t = o->triangle;
        // The point passes through world space into the next triangle's local frame.
        const Vector3 world = from->localToWorld(point.x, point.y) - t->origin;
        const Vector2 entry(Vector3::dot(world, t->axisU), Vector3::dot(world, t->axisV));
        const Vector2 flow = evaluate(t, entry);
        const Corner* next = nullptr;
        // The two edges other than the one just entered; each candidate corner faces one of them.
        for (const Corner* candidate : {o->next, o->prev}) {
            double sAlong, tEdge;
            if (intersectLines(entry, flow, candidate->next->localPos, candidate->prev->localPos, sAlong, tEdge) &&
                withinSlack(tEdge)) {
                next = candidate;
                point = entry + flow * sAlong;
                break;
            }
        }
        if (!next)
            return {};
        const std::array<double, 3> l =
            boundsurf::barycentric(point, t->corners[0]->localPos, t->corners[1]->localPos, t->corners[2]->localPos);
        for (const double w : l)
            if (!withinSlack(w))
                return {};
        // A step that ends where it started (through a vertex) has no direction of its own.
        if ((point - entry).length() > 0.0)
            lastSegment = point - entry;
        k = next;
    }
    const Corner* n = k->next;
    const Corner* p = k->prev;
    // Fraction along the edge from p; e.g. p=(0,0), n=(4,0), point=(1,0) gives f=0.25, so p's
    // direction weighs 0.75.
    const double f = (point - p->localPos).length() / (n->localPos - p->localPos).length();
    const Vector2 q = boundsurf::rotated(regionDirection[n->vertex], cornerStartOffset[n]) * f +
                      boundsurf::rotated(regionDirection[p->vertex], cornerEndOffset[p]) * (1.0 - f);
    const Vector2 turned =
        boundsurf::rotated(q, QuonMath::angleDifference(boundsurf::angleOf(firstSegment), boundsurf::angleOf(lastSegment)));
    // Both wedge edge offsets are summed, as when the stroke directions were gathered.
    return boundsurf::rotated(turned, -cornerStartOffset[s]) + boundsurf::rotated(turned, -cornerEndOffset[s]);
}

// Sums over elements a tensor for every covered vertex, built from the element's turn, normal part
// and tilt. Each tensor is placed in the vertex's frame of direction, perpendicular and normal,
// then weighted by distance. The sum is scaled to unit Frobenius norm and the vertex is flagged as
// constrained. Vertices left uncovered keep a zero tensor.
int BoundSurfTensorField::applyRegionElems(BoundaryTensors& out) const
{
    out.tensors.assign(mesh->vertices.size(), Matrix33(0.0));
    out.constrained.assign(mesh->vertices.size(), 0);
    for (const BoundSurfTensorRegionElem* e : regionElems) {
        const double alpha = boundsurf::twoPi * e->turn;
        const double c = e->normalPart;
        const double tau = boundsurf::twoPi * e->tilt;
        // Trace is zero: (cos α − c/2) + (−cos α − c/2) + c. With turn 0 and c 0 it is diag(1, −1,
        // 0).
        const Matrix33 S(std::cos(alpha) - c / 2, std::sin(alpha), 0, std::sin(alpha), -std::cos(alpha) - c / 2, 0, 0, 0,
                         c);
        const Matrix33 Rx(1, 0, 0, 0, std::cos(tau), -std::sin(tau), 0, std::sin(tau), std::cos(tau));
        const Matrix33 tilted = Rx * S * Rx.transpose();
        for (unsigned j = 0; j < e->coveredVertices.size(); ++j) {
            const Vertex* v = e->coveredVertices[j];
            const Vector3& d = e->coveredDirections3D[j];
            const Vector3& p = e->coveredPerps3D[j];
            const Vector3& nrm = v->normal;
            const Matrix33 frame(d.x, p.x, nrm.x, d.y, p.y, nrm.y, d.z, p.z, nrm.z);
            const double dist = e->coveredDistances[j];
            Matrix33& T = out.tensors[v->index];
            // Falls off with squared distance; e.g. decay 2 and dist 0.5 give exp(−0.5) ≈ 0.61.
            T = T + frame * tilted * frame.transpose() * std::exp(-e->decay * dist * dist);
            out.constrained[v->index] = 1;
        }
    }
    // A vertex covered by several elements is rescaled again, which leaves a unit norm unchanged;
    // norms at or below zeroValue are left as they are.
    for (const BoundSurfTensorRegionElem* e : regionElems) {
        for (const Vertex* v : e->coveredVertices) {
            Matrix33& T = out.tensors[v->index];
            const double norm = T.frobeniusNorm();
            if (norm > zeroValue)
                T = T * (1.0 / norm);
        }
    }
    return 0;
}

void BoundSurfTensorField::deleteCurrentRegionElem()
{
    BoundSurfTensorRegionElem* e = gSelectedElement;
    if (!e)
        return;
    // Only an element of this field's list is deleted; its index is its position there.
    const int position = e->index;
    if (position < 0 || position >= static_cast<int>(regionElems.size()) || regionElems[position] != e)
        return;
    for (const Vertex* v : e->coveredVertices)
        if (vertexRegionElem[v] == e)
            vertexRegionElem[v] = nullptr;
    regionElems.removeAt(position);
    delete e;
    gSelectedElement = nullptr;
}
