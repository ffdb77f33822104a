#include "ShapeObjects/TriangleFrame.h"

#include "math/Constants.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

using QuonMath::oneThird;
// Largest distance from the plane at which a point still counts as on it.
constexpr double planeTolerance = 1e-11;
// Slack on the barycentric range, so points on an edge count as inside.
constexpr double insideTolerance = 1e-14;

bool inUnitRange(double l)
{
    return l >= -insideTolerance && l <= 1.0 + insideTolerance;
}

} // namespace

void TriangleFrame::precompute()
{
    normal = Vector3::cross(p0 - p1, p2 - p1).normalized();
    centroid = (p0 + p1 + p2) * oneThird;
    origin = p0;
    axisU = (p1 - p0).normalized();
    axisV = Vector3::cross(normal, axisU);
    local0 = {0.0, 0.0};
    s1 = Vector3::dot(axisU, p1 - origin);
    t1 = Vector3::dot(axisV, p1 - origin);
    s2 = Vector3::dot(axisU, p2 - origin);
    t2 = Vector3::dot(axisV, p2 - origin);
    localCentroid = {(0.0 + s1 + s2) * oneThird, (0.0 + t1 + t2) * oneThird};
}

bool TriangleFrame::barycentric(const Vector3& P, double& l0, double& l1, double& l2) const
{
    // The distance is unsigned: a point behind the plane is as far off as one in front.
    if (std::fabs(Vector3::dot(normal, P - centroid)) > planeTolerance)
        return false;
    const Vector3 d = P - origin;
    const double s = Vector3::dot(axisU, d);
    const double t = Vector3::dot(axisV, d);
    l2 = t / t2;
    l1 = (s * t2 - s2 * t) / (s1 * t2);
    l0 = 1.0 - l1 - l2;
    return inUnitRange(l0) && inUnitRange(l1) && inUnitRange(l2);
}
