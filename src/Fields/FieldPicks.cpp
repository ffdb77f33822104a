// The inspection tools of the linear field: the picked degenerate point, the report of the picked
// point, and the cut planes through the picked points and the picked degenerate point with the
// field's in-plane principal direction on the slice disk.
#include "Fields/FieldPicks.h"

#include "Fields/DegenCurveTracer.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

double modeOf(const Matrix33& T)
{
    const double norm = T.frobeniusNorm();
    return 3.0 * std::sqrt(6.0) * T.determinant() / (norm * norm * norm);
}

void reportTensor(const Matrix33& T, const char* who)
{
    double l0, l1, l2;
    Vector3 v0, v1, v2;
    T.getEigenSystem(l0, l1, l2, v0, v1, v2);
    consolePrintLine("%s eigenvalues: %f, %f, %f", who, l0, l1, l2);
    consolePrintLine("%s eigenvector_1: %f, %f, %f", who, v0.x, v0.y, v0.z);
    consolePrintLine("%s eigenvector_2: %f, %f, %f", who, v1.x, v1.y, v1.z);
    consolePrintLine("%s eigenvector_3: %f, %f, %f", who, v2.x, v2.y, v2.z);
    // A zero tensor prints the 0/0 of its mode, as the report has always done.
    consolePrintLine("%s mode value: %f", who, modeOf(T));
}

// Where one plane's results go.
struct PlaneTarget {
    std::array<float, 16>& matrix;
    QuonMath::GPAttribute<Vertex, Vector2>& directions;
};

} // namespace

void FieldPicks::setPickedDegeneratePoint(const QuonMath::LinearCoefficients& field, DegeneratePoint* point,
                                          std::unique_ptr<DegeneratePoint> made)
{
    pickedDegeneratePoint = point;
    madeDegeneratePoint = std::move(made);
    if (!madeDegeneratePoint)
        return;
    // A point made on a sampled line has only a place and a tangent: its type and distinct
    // eigenvector come from the linear field there, as a traced point's do, so that its plane
    // has a normal.
    const QuonMath::Matrix33 T = field.at(madeDegeneratePoint->position);
    double l1, l2, l3;
    QuonMath::Vector3 e1, e2, e3;
    T.getEigenSystem(l1, l2, l3, e1, e2, e3);
    madeDegeneratePoint->type = isLinearTypeTensor(T);
    madeDegeneratePoint->uniqueEigenvector = (madeDegeneratePoint->type == 1 ? e1 : e3).normalized();
}

void FieldPicks::reportPickedPoint(const QuonMath::LinearCoefficients& field) const
{
    reportTensor(field.at(pickedPoint), "picked Point");
    if (showOppositePicked)
        reportTensor(field.at(pickedOppositePoint), "picked Oppo Point");
}

namespace {

// Below this fraction of |n|·|h| the cross product n × h has lost its direction to rounding.
constexpr double parallelAxisTolerance = 1e-8;

// The auxiliary axis h of the plane frame u = n × h: n with its smallest signed component replaced
// by 1 (a tie keeps the lower index). That h is parallel to n for n = −e_x, −e_y, −e_z, which would
// leave a zero frame; there the coordinate axis of n's smallest magnitude serves instead. A zero n
// keeps its zero frame.
Vector3 planeAuxiliaryAxis(const Vector3& n)
{
    int k = 0;
    if (n.x > n.y)
        k = 1;
    if (n[k] > n.z)
        k = 2;
    Vector3 h = n;
    h[k] = 1.0;
    if (Vector3::cross(n, h).length() > parallelAxisTolerance * n.length() * h.length())
        return h;
    int least = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(n[i]) < std::fabs(n[least]))
            least = i;
    Vector3 axis;
    axis[least] = 1.0;
    return axis;
}

// The plane through A + offset·n normal to R·n, with the disk's directions: the major eigenvector
// of the field restricted to the plane at each disk vertex, in the vertex's tangent frame, turned
// a quarter (to the minor one) when negate is set. Prints the normal after normalLabel when given;
// returns it.
Vector3 buildCutPlane(const FieldPicks& picks, const QuonMath::LinearCoefficients& field, const Vector3& A,
                      const Vector3& n, const Matrix33& R, bool negate, PlaneTarget target, const char* normalLabel)
{
    Vector3 u = Vector3::cross(n, planeAuxiliaryAxis(n));
    if (u.length() != 0.0)
        u.normalize();
    const Vector3 w = Vector3::cross(n, u);
    const Vector3 a1 = R * u, a2 = R * w, a3 = R * n;
    const Vector3 O = A + n * picks.planeOffset;
    if (normalLabel)
        consolePrintLine("%s:%f, %f, %f", normalLabel, a3.x, a3.y, a3.z);

    const Vector3 columns[4] = {a1, a2, a3, O};
    for (int c = 0; c < 4; ++c) {
        target.matrix[4 * c] = static_cast<float>(columns[c].x);
        target.matrix[4 * c + 1] = static_cast<float>(columns[c].y);
        target.matrix[4 * c + 2] = static_cast<float>(columns[c].z);
        target.matrix[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
    }

    const TriMesh& disk = *picks.slicePlaneMesh;
    target.directions.init(disk.vertices, Vector2(0.0, 0.0));
    const double flip = (negate ? -1.0 : 1.0) * (picks.ibfvOppositeDir ? -1.0 : 1.0);
    const Matrix33 F(a1.x, a2.x, a3.x, a1.y, a2.y, a3.y, a1.z, a2.z, a3.z);
    for (const Vertex* v : disk.vertices) {
        const Vector3 X = O + a1 * v->position.x + a2 * v->position.y;
        const Vector3 c0 = F * v->tangentU, c1 = F * v->tangentV, c2 = F * v->normal;
        const Matrix33 E(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
        const Matrix33 M = E.transpose() * field.at(X) * E;
        const double x = flip * (M.m00 - M.m11) / 2.0, y = flip * M.m10;
        const double theta = std::atan2(y, x) / 2.0;
        target.directions.values[v->index] = Vector2(std::cos(theta), std::sin(theta));
    }
    return a3;
}

} // namespace

void FieldPicks::updateSlicePlanes(const QuonMath::LinearCoefficients& field, bool opposite, bool compress)
{
    Vector3 P = opposite ? pickedOppositePoint : pickedPoint;
    // The main view's ball mapping, where the picked point is drawn.
    if (compress)
        P = P * (1.0 / (1.0 + std::sqrt(1.0 + P.lengthSquared())));
    const Vector3& n = opposite ? pickedMidOpposite : pickedMid;
    const Matrix33& R = opposite ? oppositePlaneRotation : planeRotation;
    const bool negate = opposite ? !oppositeMidInRealRegion : !midInRealRegion;
    PlaneTarget target = opposite ? PlaneTarget{oppositePlaneMatrix, oppositePlaneDirections}
                                  : PlaneTarget{planeMatrix, planeDirections};
    planeNormal = buildCutPlane(*this, field, P, n, R, negate, target, opposite ? "oppo plane Normal" : "plane Normal");
}

void FieldPicks::updatePickedCurvePlane(const QuonMath::LinearCoefficients& field)
{
    if (!pickedDegeneratePoint)
        return;
    const DegeneratePoint& p = *pickedDegeneratePoint;
    planeNormal = buildCutPlane(*this, field, p.position, p.uniqueEigenvector, curvePlaneRotation, p.type == 0,
                                {curvePlaneMatrix, curvePlaneDirections}, nullptr);
}

bool pickedCurvePlaneShown(const FieldPicks& picks)
{
    return picks.pickedDegeneratePoint && picks.slicePlaneEnabled;
}
