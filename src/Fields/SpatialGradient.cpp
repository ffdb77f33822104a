// The directions in which the linear field reaches a degenerate tensor with that direction as
// its distinct eigenvector, and the heat-ramp colourings of the field's result lists.
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldResults.h"

#include "Fields/LinearFieldMath.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

constexpr double zeroTolerance = 1e-13;
// The cone of case 1 is sampled at this angle step up to this angle, in single precision.
constexpr float coneStep = 0.001f;
constexpr float coneEnd = 6.2831853f;
// The same-frame search samples it coarser: 629 directions.
constexpr float sameFrameConeStep = 0.01f;

// (m00, m11, m01, m02, m12).
VectorN orderedEntries(const Matrix33& m)
{
    VectorN v(5);
    v.values = {m.m00, m.m11, m.m01, m.m02, m.m12};
    return v;
}

// The ordered entries of w·wᵀ − I/3 for a unit w.
VectorN dyadVector(const Vector3& w)
{
    VectorN v(5);
    v.values = {w.x * w.x - 1.0 / 3.0, w.y * w.y - 1.0 / 3.0, w.x * w.y, w.x * w.z, w.y * w.z};
    return v;
}

// The tensor E with wᵀEw = e·d(w) for unit w.
Matrix33 dualMatrix(const VectorN& e)
{
    const double e00 = (2.0 * e[0] - e[1]) / 3.0, e11 = (2.0 * e[1] - e[0]) / 3.0;
    return {e00, e[2] / 2.0, e[3] / 2.0, e[2] / 2.0, e11, e[4] / 2.0, e[3] / 2.0, e[4] / 2.0, -(e00 + e11)};
}

double quadraticForm(const Matrix33& M, const Vector3& w)
{
    return Vector3::dot(w, M * w);
}

// The heat ramp of (v − lo)/range; an empty range maps every value to 0.
Vector3 rampColor(float v, float lo, float range)
{
    return heatRampColor(range != 0.0f ? (v - lo) / range : 0.0f);
}

// The orthonormal span basis e1, e2, e3 of TX, TY, TZ with the inverse of R, (ax ay az) = (e1 e2 e3)·R.
struct SpanFrame {
    VectorN e[3];
    Matrix33 inverseR;

    SpanFrame(const VectorN& ax, const VectorN& ay, const VectorN& az)
    {
        const double l1 = ax.norm();
        e[0] = ax * (1.0 / l1);
        const double d12 = VectorN::dot(e[0], ay);
        const VectorN r2 = ay - e[0] * d12;
        const double l2 = r2.norm();
        e[1] = r2 * (1.0 / l2);
        const double d13 = VectorN::dot(e[0], az), d23 = VectorN::dot(e[1], az);
        const VectorN r3 = az - e[0] * d13 - e[1] * d23;
        const double l3 = r3.norm();
        e[2] = r3 * (1.0 / l3);
        inverseR = Matrix33(l1, d12, d13, 0, l2, d23, 0, 0, l3).inverse();
    }

    // (x, y, z) with x·ax + y·ay + z·az the projection of u onto the span.
    Vector3 coefficientPoint(const VectorN& u) const
    {
        return inverseR * Vector3(VectorN::dot(u, e[0]), VectorN::dot(u, e[1]), VectorN::dot(u, e[2]));
    }
};

// The cone wᵀNw = 0 of degenerate directions when T0 lies outside the span of TX, TY, TZ: n is the
// unit vector orthogonal to all four, N its dual matrix turned to det N ≤ 0, with eigenvalues
// l0 ≥ l1 ≥ l2 and frame u0, u1, u2; the cone is sampled by one angle in single precision.
struct DegenerateCone {
    explicit DegenerateCone(const VectorN& n)
    {
        Matrix33 N = dualMatrix(n);
        if (N.determinant() > 0.0)
            N = N * -1.0;
        double l0, l1, l2;
        N.getEigenSystem(l0, l1, l2, u0, u1, u2);
        c0 = -l0 / l2;
        c1 = -l1 / l2;
    }

    Vector3 at(float t) const
    {
        const double cs = static_cast<float>(std::cos(t)), sn = static_cast<float>(std::sin(t));
        const double r2 = c0 * sn * sn + c1 * cs * cs;
        const double h = std::sqrt(1.0 / (1.0 + r2));
        return (u0 * sn + u1 * cs + u2 * std::sqrt(r2)) * h;
    }

    Vector3 u0, u1, u2;
    double c0 = 0.0, c1 = 0.0;
};

// The isolated degenerate directions when T0 lies in the span: up to four common null directions
// of the two dual matrices outside the span, each normalised.
std::vector<Vector3> isolatedDirections(const VectorN& e4, const VectorN& e5)
{
    Vector3 found[4];
    int32_t count = 0;
    solveGeneralizedEigen33(found, count, dualMatrix(e4), dualMatrix(e5));
    std::vector<Vector3> directions;
    for (int32_t i = 0; i < count; ++i)
        directions.push_back(found[i].normalized());
    return directions;
}

} // namespace

std::vector<double> LinearFieldResults::scalarRange() const
{
    if (scalarListA.empty())
        return {};
    const auto [lo, hi] = std::minmax_element(scalarListA.begin(), scalarListA.end());
    return {*lo, *hi};
}

void LinearFieldResults::colorizeScalarLists()
{
    if (scalarListA.empty())
        return;
    const std::vector<double> range = scalarRange();
    const float lo = static_cast<float>(range[0]), hi = static_cast<float>(range[1]);
    const float d = hi - lo;
    for (double v : scalarListA)
        scalarColorsA.push_back(rampColor(static_cast<float>(v), lo, d));
    for (double v : scalarListB)
        scalarColorsB.push_back(rampColor(static_cast<float>(v), lo, d));
}

void LinearFieldResults::clearSpatialGradientResults()
{
    for (auto* list :
         {&degenDirections, &degenDirSignColors, &degenDirTypeColors, &degenDirKindColors, &degenOppositeDirections,
          &degenOppSignColors, &degenOppTypeColors, &degenOppKindColors, &degenPoints, &degenPointTypeColors,
          &degenPointKindColors, &degenPointSignColors, &scalarColorsA, &scalarColorsB})
        list->clear();
    degenDiscriminants.clear();
    scalarListA.clear();
    scalarListB.clear();
}

void LinearFieldResults::analyzeSpatialGradient(Matrix33 T0, Matrix33 TX, Matrix33 TY, Matrix33 TZ)
{
    clearSpatialGradientResults();
    spatialGradientCase = 0;
    linearFieldTypeCode = 0;
    const VectorN a0 = orderedEntries(T0), ax = orderedEntries(TX), ay = orderedEntries(TY), az = orderedEntries(TZ);
    if (!areTensorsIndependent(ax, ay, az)) {
        consolePrintLine("linear dependent");
        return;
    }
    const SpanFrame span(ax, ay, az);
    const std::vector<VectorN> outside = completeOrthonormalBasis5(ax, ay, az);
    const VectorN &e4 = outside[0], &e5 = outside[1];
    const double a0e4 = VectorN::dot(e4, a0), a0e5 = VectorN::dot(e5, a0);
    constantOutsideSpan = {a0e4, a0e5};
    const Matrix33 E4 = dualMatrix(e4), E5 = dualMatrix(e5);

    const auto appendDirection = [&](const Vector3& w, double g, double t) {
        degenDirections.push_back(w);
        degenDirSignColors.push_back(signColor(g));
        degenDirTypeColors.push_back(typeColor(g, t, true));
        degenDirKindColors.push_back(typeColor(g, t, false));
    };
    const auto appendPoint = [&](const Vector3& p, double g, double t) {
        degenPoints.push_back(p);
        degenPointTypeColors.push_back(typeColor(g, t, true));
        degenPointKindColors.push_back(typeColor(g, t, false));
        degenPointSignColors.push_back(signColor(g));
    };

    if (std::abs(a0e4) <= zeroTolerance && std::abs(a0e5) <= zeroTolerance) {
        // T0 in the span: isolated directions, each with both signs.
        spatialGradientCase = 2;
        constantFit = leastSquaresFit5(T0, TX, TY, TZ);
        const std::vector<Vector3> found = isolatedDirections(e4, e5);
        for (const double s : {1.0, -1.0})
            for (const Vector3& f : found) {
                const Vector3 w = f * s;
                const double g = crossSectionDiscriminant(w, TX, TY, TZ);
                appendDirection(w, g, s);
                degenDiscriminants.push_back(g);
                appendPoint(span.coefficientPoint(dyadVector(w) * s), g, s);
            }
        return;
    }

    // T0 outside the span: the directions form the cone wᵀNw = 0.
    spatialGradientCase = 1;
    const VectorN n = lastOrthonormalVector5(a0, ax, ay, az);
    constantNormalComponent = VectorN::dot(n, a0);
    const DegenerateCone cone(n);
    const bool useE4 = std::abs(a0e4) > zeroTolerance;
    for (float t = 0.0f; t <= coneEnd; t += coneStep) {
        const Vector3 w = cone.at(t);
        const double q = useE4 ? a0e4 / quadraticForm(E4, w) : a0e5 / quadraticForm(E5, w);
        const double g = crossSectionDiscriminant(w, TX, TY, TZ);
        appendDirection(w, g, q);
        appendPoint(span.coefficientPoint(dyadVector(w) * q - a0), g, q);
        const double opposite = crossSectionDiscriminant(w * -1.0, TX, TY, TZ);
        degenOppositeDirections.push_back(w * -1.0);
        degenOppSignColors.push_back(signColor(opposite));
        degenOppTypeColors.push_back(typeColor(opposite, q, true));
        degenOppKindColors.push_back(typeColor(opposite, q, false));
    }
}

void collectDegenerateDirections(std::vector<Vector3>& directions, LinearFieldResults& results, const Matrix33& T0,
                                 const Matrix33& TX, const Matrix33& TY, const Matrix33& TZ)
{
    directions.clear();
    const VectorN a0 = orderedEntries(T0), ax = orderedEntries(TX), ay = orderedEntries(TY), az = orderedEntries(TZ);
    if (!areTensorsIndependent(ax, ay, az)) {
        consolePrintLine("linear dependent");
        return;
    }
    const std::vector<VectorN> outside = completeOrthonormalBasis5(ax, ay, az);
    const double a0e4 = VectorN::dot(outside[0], a0), a0e5 = VectorN::dot(outside[1], a0);
    results.constantOutsideSpan = {a0e4, a0e5};
    if (std::abs(a0e4) > zeroTolerance || std::abs(a0e5) > zeroTolerance) {
        const VectorN n = lastOrthonormalVector5(a0, ax, ay, az);
        results.constantNormalComponent = VectorN::dot(n, a0);
        const DegenerateCone cone(n);
        for (float t = 0.0f; t <= coneEnd; t += sameFrameConeStep)
            directions.push_back(cone.at(t));
        return;
    }
    const std::vector<VectorN>& e = outside;
    const std::vector<Vector3> found = isolatedDirections(e[0], e[1]);
    for (const double s : {1.0, -1.0})
        for (const Vector3& f : found)
            directions.push_back(f * s);
}
