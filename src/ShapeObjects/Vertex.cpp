// Differential geometry of a vertex over its one-ring: mixed area, curvature, the fitted shape
// form with its principal directions, Laplacian weight sums and the tangent frame.

#include "ShapeObjects/Corner.h"
#include "ShapeObjects/Edge.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/Matrix33.h"

#include <algorithm>
#include <cmath>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

using QuonMath::halfPi;
using QuonMath::pi;
// Off-diagonal entries of the shape form at most this large count as zero: the eigenvectors
// are then the frame axes.
constexpr double shapeFormZero = 1e-13;
// Start value of the search for the neighbour direction closest to the tangent plane.
constexpr double noTangentCandidate = 200.0;

bool triangleHasObtuseCorner(const Corner* c)
{
    return c->angle > halfPi || c->next->angle > halfPi || c->prev->angle > halfPi;
}

// Steps around a vertex's fan, never taking more steps than the vertex has corners and never
// leaving the vertex (an inconsistently oriented neighbour would lead elsewhere). Calls visit on
// the corners met from start, and returns whether the walk came back to start (a closed fan).
// No list of its own: a build walks every vertex's fan three times.
template <class Step, class Visit>
bool walkFan(const Vertex* v, Corner* start, Step step, Visit&& visit)
{
    size_t visited = 0;
    Corner* c = start;
    while (c && c->vertex == v && visited < v->corners.size()) {
        visit(c);
        ++visited;
        c = step(c);
        if (c == start)
            return true;
    }
    return false;
}

// The vertex's corner in the triangle across the edge from the vertex to c.next's vertex.
Corner* acrossEdgeToNext(Corner* c)
{
    return c->prev->opposite ? c->prev->opposite->prev : nullptr;
}

// The vertex's corner in the triangle across the edge from the vertex to c.prev's vertex.
Corner* acrossEdgeToPrev(Corner* c)
{
    return c->next->opposite ? c->next->opposite->next : nullptr;
}

} // namespace

void Vertex::computeCurvature()
{
    const Vector3& x = position;
    mixedArea = 0.0;
    double angleSum = 0.0;
    for (const Corner* c : corners) {
        const Vector3 a = c->next->vertex->position - x;
        const Vector3 b = c->prev->vertex->position - x;
        if (!triangleHasObtuseCorner(c)) {
            mixedArea += (b.lengthSquared() / std::tan(c->next->angle) +
                          a.lengthSquared() / std::tan(c->prev->angle)) *
                         0.125;
        } else {
            const double area = Vector3::cross(a, b).length() * 0.5;
            mixedArea += area * (c->angle > halfPi ? 0.5 : 0.25);
        }
        angleSum += c->angle;
    }
    gaussianCurvature = (2.0 * pi - angleSum) / mixedArea;

    if (isBoundary()) {
        meanCurvature = 0.0;
    } else {
        double sum = 0.0;
        for (unsigned i = 0; i < neighbors.size(); ++i) {
            const Edge* e = edges[i];
            const double alpha = e->corners.empty() ? 0.0 : e->corners[0]->angle;
            const double beta = e->triangles.size() == 2 && e->corners.size() == 2 ? e->corners[1]->angle : 0.0;
            const Vector3 d = x - neighbors[i]->position;
            const double d2 = d.lengthSquared();
            sum += d2 * (1.0 / std::tan(alpha) + 1.0 / std::tan(beta)) * (2.0 * Vector3::dot(normal, d) / d2) * 0.125;
        }
        meanCurvature = sum / mixedArea;
    }

    // Least-squares fit of the normal curvature along each neighbour direction.
    Matrix33 normalMatrix(0.0);
    Vector3 rightSide;
    for (const Vertex* q : neighbors) {
        const Vector3 d = q->position - x;
        const Vector3 p = d - normal * Vector3::dot(normal, d);
        const double t = Vector3::dot(tangentU, p);
        const double s = Vector3::dot(tangentV, p);
        const double row[3] = {t * t, 2.0 * t * s, s * s};
        const double r = Vector3::dot(q->normal, x - q->position) / d.lengthSquared();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                normalMatrix.at(i, j) += row[i] * row[j];
            rightSide[i] += row[i] * r;
        }
    }
    const Vector3 form = normalMatrix.inverse() * rightSide;
    shapeForm[0] = form.x;
    shapeForm[1] = form.y;
    shapeForm[2] = form.z;
    computePrincipalDirections();

    const double root = std::sqrt(std::max(0.0, meanCurvature * meanCurvature - gaussianCurvature));
    k1 = meanCurvature + root;
    k2 = meanCurvature - root;
}

void Vertex::computePrincipalDirections()
{
    const double a = shapeForm[0];
    const double b = shapeForm[1];
    const double c = shapeForm[2];
    Vector2 smaller;
    Vector2 larger;
    if (std::fabs(b) <= shapeFormZero) {
        // A diagonal form: its eigenvectors are the frame axes.
        smaller = a <= c ? Vector2(1.0, 0.0) : Vector2(0.0, 1.0);
        larger = smaller.perp();
    } else {
        // Of the two equivalent forms of each eigenvector, take the one without cancellation.
        const double delta = std::sqrt((c - a) * (c - a) + 4.0 * b * b);
        if (a <= c) {
            smaller = {(a - c - delta) * 0.5, b};
            larger = {b, (c - a + delta) * 0.5};
        } else {
            smaller = {b, (c - a - delta) * 0.5};
            larger = {(a - c + delta) * 0.5, b};
        }
        smaller.normalize();
        larger.normalize();
    }
    principalDir1Tangent = smaller;
    principalDir2Tangent = larger;
    principalDir1 = tangentToWorld(smaller.x, smaller.y).normalized();
    principalDir2 = tangentToWorld(larger.x, larger.y).normalized();
}

void Vertex::computeWeightSum()
{
    if (!accumulateWeightSums())
        consolePrintLine("[error!]wrong corner table, vert %d", index);
}

bool Vertex::accumulateWeightSums()
{
    weightSum = 0.0;
    cotWeightSum = 0.0;
    inverseLengthSum = 0.0;
    if (triangles.empty() || edges.empty())
        return true;
    if (isBoundary()) {
        weightSum = cotWeightSum = neighbors.size();
        return true;
    }
    for (const Corner* c : corners) {
        const Corner* o = c->prev->opposite;
        if (!o)
            return false;
        const double length = (position - c->next->vertex->position).length();
        weightSum += (std::tan(o->prev->angle * 0.5) + std::tan(c->angle * 0.5)) / length;
    }
    for (const Edge* e : edges) {
        // A non-manifold edge may miss a second corner; its term then has one cotangent.
        double cotangents = 0.0;
        for (unsigned k = 0; k < e->corners.size() && k < 2; ++k)
            cotangents += 1.0 / std::tan(e->corners[k]->angle);
        cotWeightSum += cotangents * 0.5;
        inverseLengthSum += 1.0 / e->length;
    }
    return true;
}

double Vertex::meanValueWeight(const Vertex* q) const
{
    if (isBoundary())
        return 1.0 / neighbors.size();
    double alpha = 0.0;
    double beta = 0.0;
    for (const Corner* c : corners) {
        if (c->next->vertex == q)
            beta = c->angle;
        if (c->prev->vertex == q)
            alpha = c->angle;
    }
    return (std::tan(alpha * 0.5) + std::tan(beta * 0.5)) / (position - q->position).length() / weightSum;
}

void Vertex::buildTangentFrame()
{
    framePosition = position;
    if (corners.empty()) {
        consolePrintLine("dangling vert %d", index);
        return;
    }
    Corner* backwardEnd = nullptr;
    const bool interior = walkFan(this, corners[0], acrossEdgeToNext, [&backwardEnd](Corner* c) { backwardEnd = c; });
    Corner* fanStart = interior ? corners[0] : backwardEnd;

    Corner* best = fanStart;
    double bestOffPlane = noTangentCandidate;
    Vector3 bestDirection;
    walkFan(this, fanStart, acrossEdgeToPrev, [&](Corner* c) {
        const Vector3 d = (c->next->vertex->position - position).normalized();
        const double offPlane = std::fabs(Vector3::dot(d, normal));
        if (offPlane < bestOffPlane) {
            bestOffPlane = offPlane;
            bestDirection = d;
            best = c;
        }
    });

    Corner* newStart = best;
    if (!interior) {
        for (Corner* c : corners) {
            if (!c->prev->opposite) {
                newStart = c;
                break;
            }
        }
    }
    // Each thread keeps its fan buffer: a frame pass over a large surface would otherwise
    // allocate and free one per vertex.
    thread_local decltype(corners.items) fan;
    fan.clear();
    walkFan(this, newStart, acrossEdgeToPrev, [](Corner* c) { fan.push_back(c); });
    corners.items.assign(fan.begin(), fan.end());
    triangles.clear();
    for (Corner* c : corners)
        triangles.add(c->triangle);

    tangentU = projectToTangentPlane(bestDirection).normalized();
    tangentV = Vector3::cross(normal, tangentU).normalized();
}
