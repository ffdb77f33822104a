// The reference tetrahedron's transform and surface from its corners, and the view box.
#include "Fields/ReferenceTet.h"

#include "gui/console/ConsoleLog.h"
#include "math/DenseSolvers.h"

using QuonMath::Vector3;

ReferenceTet::ReferenceTet()
{
    // Four vertices, placed by updateTetSurface, and the four faces.
    constexpr int faces[4][3] = {{2, 1, 3}, {2, 3, 0}, {0, 3, 1}, {0, 1, 2}};
    for (int k = 0; k < 4; ++k)
        tetSurface.vertices.add(new Vertex(0, 0, 0));
    for (const auto& f : faces)
        tetSurface.triangles.add(
            new Triangle(tetSurface.vertices[f[0]], tetSurface.vertices[f[1]], tetSurface.vertices[f[2]]));
    tetSurface.build(false);
    // One corner per column.
    tetCornerPoints << -1, 1, 1, -1, -1, 1, -1, 1, -1, -1, 1, 1;
    updateTetTransform();
    updateTetSurface();
}

void ReferenceTet::updateTetSurface()
{
    for (int k = 0; k < 4; ++k)
        tetSurface.vertices[k]->position = Vector3(tetCornerPoints(0, k), tetCornerPoints(1, k), tetCornerPoints(2, k));
    tetSurface.computeNormals();
}

void ReferenceTet::updateTetTransform()
{
    Eigen::Matrix4d H;
    H.topRows<3>() = tetCornerPoints;
    H.row(3).setOnes();
    // Coplanar or coincident corners have no barycentric map: the last valid one stays.
    if (!QuonMath::fullPivLuInverse(H, tetCornerTransform))
        consolePrintLine("Degenerate intersection tetrahedron: its barycentric matrix is kept.");
}

std::array<Vector3, 8> ReferenceTet::defaultBoxCorners()
{
    return {Vector3(-1, 1, -1),  Vector3(1, 1, -1),  Vector3(1, 1, 1),  Vector3(-1, 1, 1),
            Vector3(-1, -1, -1), Vector3(1, -1, -1), Vector3(1, -1, 1), Vector3(-1, -1, 1)};
}

void ReferenceTet::resetBoxCorners()
{
    boxCorners = defaultBoxCorners();
}

void ReferenceTet::scaleBoxCorners(double sx, double sy, double sz)
{
    for (Vector3& c : boxCorners)
        c = Vector3(c.x * sx, c.y * sy, c.z * sz);
}
