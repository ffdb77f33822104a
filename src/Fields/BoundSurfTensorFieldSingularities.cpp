// Singularities of the boundary-surface field: winding sums over the corner and central
// sub-triangles of every triangle, located points, and the separatrix directions of each.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "ShapeObjects/Edge.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "math/RootFinders.h"
#include "math/SortComparators.h"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstdlib>

using QuonMath::GPVector;
using QuonMath::Vector2;

namespace {

// A midpoint value that differs from its carried end values by more than this is reported.
constexpr double midpointTolerance = 1e-12;
constexpr int cornerRaySteps = 20;
constexpr double bisectionTolerance = 1e-14;
constexpr int maximumBisections = 100;
// The central sub-triangle has index ±1 only when its winding sum is ±2π to within this.
constexpr double centralWindingTolerance = 1e-15;
// Linearisation samples a copy of the triangle this much smaller around the point, halving the
// size until the copy lies inside the triangle (to within the slack).
constexpr double linearizeScale = 0.05;
constexpr int linearizeHalvings = 10;
constexpr double insideSlack = 1e-13;
// Laguerre's method places a double root only to about the square root of its accuracy (1e-13),
// so a double real root of the separatrix cubic may come back as a pair with imaginary parts near
// 1e-7 of its magnitude: such a root is taken as real.
constexpr double separatrixRealRootTolerance = 1e-6;
// Triangles per chunk of the parallel search (the parallel pass's chunk); each chunk collects
// its records in order.
constexpr int searchChunk = static_cast<int>(QuonMath::parallelPassChunk);

std::string formatLine(const char* format, double value)
{
    char text[consoleMaxMessage];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool insideTriangle(const Triangle* t, const Vector2& p)
{
    const double beta = (p.x * t->localV2y - t->localV2x * p.y) / (t->localV1x * t->localV2y);
    const double gamma = p.y / t->localV2y;
    const double alpha = 1.0 - beta - gamma;
    for (const double w : {alpha, beta, gamma}) {
        if (w < -insideSlack || w > 1.0 + insideSlack)
            return false;
    }
    return true;
}

} // namespace

int BoundSurfTensorField::centralIndex(double windingSum)
{
    if (std::fabs(windingSum - boundsurf::twoPi) < centralWindingTolerance)
        return 1;
    if (std::fabs(windingSum + boundsurf::twoPi) < centralWindingTolerance)
        return -1;
    return 0;
}

void BoundSurfTensorField::findSingularities()
{
    deleteSingularityList(singularities);
    const GPVector<Triangle>& triangles = mesh->triangles;
    const int count = static_cast<int>(triangles.size());
    const int chunks = (count + searchChunk - 1) / searchChunk;
    struct ChunkFindings {
        GPVector<BoundSurfSingularity> records;
        std::vector<std::string> messages;
    };
    std::vector<ChunkFindings> findings(static_cast<size_t>(chunks));
    // Chunks are taken dynamically, so a busy core does not hold up the others; each is
    // searched in triangle order and the chunks are joined in order, whatever the thread count.
    const long minimumChunks = (QuonMath::parallelPassMinimum + searchChunk - 1) / searchChunk;
    QuonMath::parallelChunks(chunks, 1, minimumChunks, [&](long first, long last) {
        for (long chunk = first; chunk < last; ++chunk) {
            const int end = std::min(count, static_cast<int>(chunk + 1) * searchChunk);
            for (int i = static_cast<int>(chunk) * searchChunk; i < end; ++i)
                testTriangle(triangles[i], findings[chunk].records, findings[chunk].messages);
        }
    });
    for (ChunkFindings& f : findings) {
        for (const std::string& line : f.messages)
            consoleAppendLine(line.c_str());
        for (BoundSurfSingularity* s : f.records) {
            s->GPElement::index = static_cast<int32_t>(singularities.size());
            singularities.add(s);
        }
    }
    for (BoundSurfSingularity* s : singularities)
        computeSeparatrixDirections(s);
    reportIndexSum();
    if (showSeparatrices)
        traceSeparatrices();
}

void BoundSurfTensorField::reportIndexSum() const
{
    // Only a closed surface fixes the sum: every edge between two triangles.
    for (const Edge* e : mesh->edges) {
        if (e->triangles.size() != 2)
            return;
    }
    int windingSum = 0;
    for (const BoundSurfSingularity* s : singularities)
        windingSum += s->index;
    if (windingSum != symmetryOrder * mesh->eulerCharacteristic)
        consolePrintLine("Singularity indices sum to %g, not to the Euler characteristic %d: some were not found",
                         static_cast<double>(windingSum) / symmetryOrder, mesh->eulerCharacteristic);
}

void BoundSurfTensorField::testTriangle(Triangle* t, GPVector<BoundSurfSingularity>& out) const
{
    std::vector<std::string> messages;
    testTriangle(t, out, messages);
    for (const std::string& line : messages)
        consoleAppendLine(line.c_str());
}

void BoundSurfTensorField::testTriangle(Triangle* t, GPVector<BoundSurfSingularity>& out,
                                        std::vector<std::string>& messages) const
{
    const EdgeMidpoints m = edgeMidpoints(t);
    for (int i = 0; i < 3; ++i) {
        Vector2 carried;
        for (const Corner* end : {t->corners[(i + 1) % 3], t->corners[(i + 2) % 3]})
            carried = carried + vertexValueAlong(end, boundsurf::angleOf(m.position[i] - end->localPos));
        const double mismatch = (carried * 0.5 - m.value[i]).length();
        if (mismatch > midpointTolerance)
            messages.push_back(formatLine("ERROR in midpoint calc: %e", mismatch));
    }
    for (int g = 0; g < 3; ++g) {
        // The wedge starts on the edge to the next corner, whose midpoint is M_(g+2).
        const int first = (g + 2) % 3;
        const int second = (g + 1) % 3;
        const CornerSubTriangle sub{this,           t->corners[g],   m.position[first], m.position[second],
                                    m.value[first], m.value[second], &messages};
        findCornerSingularities(sub, out);
    }
    findCentralSingularity(t, m.position, m.value, out);
}

int BoundSurfTensorField::countSingularities(const GPVector<Triangle>& triangleList) const
{
    GPVector<BoundSurfSingularity> found;
    for (Triangle* t : triangleList)
        testTriangle(t, found);
    const int count = static_cast<int>(found.size());
    deleteSingularityList(found);
    return count;
}

int BoundSurfTensorField::windingNumber4(const Vector2& q0, const Vector2& q1, const Vector2& q2, const Vector2& q3)
{
    const Vector2* q[4] = {&q0, &q1, &q2, &q3};
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += QuonMath::angleDifference(boundsurf::angleOf(*q[(i + 1) % 4]), boundsurf::angleOf(*q[i]));
    return boundsurf::windingOf(sum);
}

double BoundSurfTensorField::CornerSubTriangle::cornerRayPhase(double t) const
{
    const Vector2 p = segmentPoint(t);
    const double a =
        QuonMath::reduceAngle(boundsurf::angleOf(field->vertexValueAlong(c, boundsurf::angleOf(p - c->localPos))));
    const double b = QuonMath::reduceAngle(boundsurf::angleOf(z1 * (1.0 - t) + z2 * t));
    const double d = QuonMath::angleDifference(a, b);
    return d > 0.0 ? d - boundsurf::pi : d + boundsurf::pi;
}

double BoundSurfTensorField::CornerSubTriangle::bisectCornerRay(double a, double b, double tolerance) const
{
    const double fa = cornerRayPhase(a);
    if (fa * cornerRayPhase(b) >= 0.0)
        messages->push_back("Error: Root must be bracketed for bisection");
    double x = fa < 0.0 ? a : b;
    double h = fa < 0.0 ? b - a : a - b;
    for (int i = 0; i < maximumBisections; ++i) {
        h *= 0.5;
        const double mid = x + h;
        const double fm = cornerRayPhase(mid);
        if (fm <= 0.0)
            x = mid;
        if (std::fabs(h) < tolerance || fm == 0.0)
            return x;
    }
    messages->push_back("Error: Too many bisections");
    // The estimate so far, which is far better than the corner itself.
    return x;
}

int BoundSurfTensorField::findCornerSingularities(const CornerSubTriangle& sub,
                                                  GPVector<BoundSurfSingularity>& out) const
{
    const Corner* c = sub.c;
    const Vector2& value = vertexValue[c->vertex];
    if (cornerEndValue[c].length() + cornerStartValue[c].length() + sub.z1.length() + sub.z2.length() < zeroValue)
        return 0;
    const double excess = value.length() > zeroValue ? symmetryOrder * cornerAngleExcess[c] : 0.0;
    const double a1 = boundsurf::angleOf(sub.z1);
    const double a2 = boundsurf::angleOf(sub.z2);
    const double sum = QuonMath::angleDifference(a1, cornerStartAngle[c]) + excess + QuonMath::angleDifference(a2, a1) +
                       QuonMath::angleDifference(cornerEndAngle[c], a2);
    const int k = boundsurf::windingOf(sum);
    if (k == 0)
        return 0;

    // Rays from the vertex, counter-clockwise from the wedge's first edge, meet the far edge
    // (0 at the next corner's vertex, 1 at the previous one's) and the midpoint segment at the
    // same parameter.
    const Vector2& w = c->localPos;
    const Vector2& from = c->next->localPos;
    const Vector2 along = c->prev->localPos - from;
    const double step = c->angle / cornerRaySteps;
    double t[cornerRaySteps + 1];
    t[0] = 0.0;
    t[cornerRaySteps] = 1.0;
    for (int i = 1; i < cornerRaySteps; ++i) {
        const Vector2 d = boundsurf::unitComplex(cornerNextEdgeAngle[c] + i * step);
        const double across = along.x * d.y - along.y * d.x;
        const Vector2 q = w - from;
        t[i] = across == 0.0 ? t[i - 1] : (q.x * d.y - q.y * d.x) / across;
    }
    Vector2 onSegment[cornerRaySteps + 1];
    Vector2 atVertex[cornerRaySteps + 1];
    for (int i = 0; i <= cornerRaySteps; ++i) {
        onSegment[i] = sub.z1 * (1.0 - t[i]) + sub.z2 * t[i];
        atVertex[i] = vertexValueAlong(c, boundsurf::angleOf(sub.segmentPoint(t[i]) - w));
    }
    for (int j = 0; j < cornerRaySteps; ++j) {
        const int winding = windingNumber4(atVertex[j], boundsurf::unit(onSegment[j]),
                                           boundsurf::unit(onSegment[j + 1]), atVertex[j + 1]);
        if (winding == 0)
            continue;
        const double root = sub.bisectCornerRay(t[j], t[j + 1], bisectionTolerance);
        const Vector2 p = sub.segmentPoint(root);
        const Vector2 e = sub.z1 * (1.0 - root) + sub.z2 * root;
        const Vector2 g = vertexValueAlong(c, boundsurf::angleOf(p - w));
        // Where the value, linear from the vertex to the segment, vanishes.
        const double r = g.length() / e.length();
        const double rho = r / (r + 1.0);
        const Vector2 at = p * rho + w * (1.0 - rho);
        auto* s = new BoundSurfSingularity(c->triangle, at.x, at.y);
        s->index = winding;
        out.add(s);
    }
    return k;
}

void BoundSurfTensorField::findCentralSingularity(Triangle* t, const std::array<Vector2, 3>& p,
                                                  const std::array<Vector2, 3>& z, GPVector<BoundSurfSingularity>& out)
{
    const Vector2 e = boundsurf::unit(p[1] - p[0]);
    const Vector2 f = e.perp();
    double a[3], b[3], x[3], y[3], theta[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = boundsurf::dot(e, z[i]);
        b[i] = boundsurf::dot(f, z[i]);
        x[i] = boundsurf::dot(e, p[i] - p[0]);
        y[i] = boundsurf::dot(f, p[i] - p[0]);
        theta[i] = QuonMath::reduceAngle(std::atan2(b[i], a[i]));
    }
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        sum += QuonMath::angleDifference(theta[(i + 1) % 3], theta[i]);
    const int index = centralIndex(sum);
    if (index == 0)
        return;
    const double ax = (a[1] - a[0]) / x[1];
    const double ay = (a[2] - a[0] - x[2] * ax) / y[2];
    const double bx = (b[1] - b[0]) / x[1];
    const double by = (b[2] - b[0] - x[2] * bx) / y[2];
    const double det = ax * by - ay * bx;
    Vector2 local(-a[0], -b[0]);
    if (det != 0.0)
        local = {-(by * a[0] - ay * b[0]) / det, -(-bx * a[0] + ax * b[0]) / det};
    const Vector2 at = p[0] + e * local.x + f * local.y;
    auto* s = new BoundSurfSingularity(t, at.x, at.y);
    s->index = index;
    out.add(s);
}

void BoundSurfTensorField::linearize(const Triangle* t, Linearization& out, double u, double v) const
{
    Vector2 q[3];
    double scale = linearizeScale;
    for (int halvings = 0;; ++halvings) {
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            q[k] = Vector2(u, v) + (t->corners[k]->localPos - t->localCentroid) * scale;
            inside = inside && insideTriangle(t, q[k]);
        }
        if (inside)
            break;
        if (halvings == linearizeHalvings) {
            consoleError("Couldn't find isolating region in tri!");
            break;
        }
        scale *= 0.5;
    }
    Vector2 z[3];
    for (int k = 0; k < 3; ++k)
        z[k] = evaluate(t, q[k]);
    const Vector2 du = (z[1] - z[0]) * (1.0 / (q[1].x - q[0].x));
    const Vector2 dv = (z[2] - z[0] - du * (q[2].x - q[0].x)) * (1.0 / (q[2].y - q[0].y));
    out.jacobian[0][0] = du.x;
    out.jacobian[0][1] = dv.x;
    out.jacobian[1][0] = du.y;
    out.jacobian[1][1] = dv.y;
    out.value = z[0];
}

void BoundSurfTensorField::computeSeparatrixDirections(BoundSurfSingularity* s) const
{
    s->directions2D.clear();
    s->directions3D.clear();
    s->lines.clear();
    Linearization lin;
    linearize(s->triangle, lin, s->u, s->v);
    const double a = lin.jacobian[0][0];
    const double b = lin.jacobian[0][1];
    const double c = lin.jacobian[1][0];
    const double d = lin.jacobian[1][1];
    // Slopes u = tan θ of the rays along which the value is parallel to e^(2iθ):
    // d·u³ + (2b + c)·u² + (2a − d)·u − c = 0, or the same in w = 1/u when c dominates.
    const bool inSlope = std::fabs(d) > std::fabs(c);
    if (!inSlope && c == 0.0)
        return;
    using Complex = std::complex<double>;
    const Complex slope[4] = {-c, 2.0 * a - d, 2.0 * b + c, d};
    const Complex inverse[4] = {d, 2.0 * b + c, 2.0 * a - d, -c};
    Complex roots[3];
    QuonMath::zroots(inSlope ? slope : inverse, 3, roots);
    std::vector<double> angles;
    for (const Complex& root : roots) {
        if (std::fabs(root.imag()) > separatrixRealRootTolerance * std::abs(root))
            continue;
        double theta = inSlope ? std::atan(root.real()) : std::atan(1.0 / root.real());
        // Of the two rays along the line, the one the field points out of the singularity along.
        const Vector2 doubled = boundsurf::unitComplex(2.0 * theta);
        auto outward = [&](double phi) {
            const Vector2 r = boundsurf::unitComplex(phi);
            return boundsurf::dot(boundsurf::unit({a * r.x + b * r.y, c * r.x + d * r.y}), doubled);
        };
        if (!(outward(theta) > outward(theta + boundsurf::pi)))
            theta += boundsurf::pi;
        angles.push_back(QuonMath::reduceAngle(theta));
    }
    if (!angles.empty())
        std::qsort(angles.data(), angles.size(), sizeof(double), QuonMath::compareDoubles);
    const Triangle* t = s->triangle;
    for (const double theta : angles) {
        s->directions2D.push_back(boundsurf::unitComplex(theta));
        s->directions3D.push_back(t->axisU * std::cos(theta) + t->axisV * std::sin(theta));
    }
}
