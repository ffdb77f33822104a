#include "ShapeObjects/IsoSurface.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetVert.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"

#include <algorithm>
#include <array>
#include <vector>

using QuonMath::Vector3;

namespace {

// Case code: bit k is set when the level is at or above the value at vertex k.
int caseCode(double iso, const double values[4])
{
    int code = 0;
    for (int k = 0; k < 4; ++k)
        if (iso >= values[k])
            code |= 1 << k;
    return code;
}

// The six tetrahedron edges in crossing-slot order.
constexpr int slotEdges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
// Bit s set: the level crosses the edge of slot s.
constexpr int edgeMask[16] = {0, 13, 19, 30, 38, 43, 53, 56, 56, 53, 43, 38, 30, 19, 13, 0};
// Up to two triangles per case as slot triples, ended by −1.
constexpr int triangleSlots[16][7] = {
    {-1, -1, -1, -1, -1, -1, -1}, {0, 3, 2, -1, -1, -1, -1}, {0, 1, 4, -1, -1, -1, -1}, {1, 4, 2, 2, 4, 3, -1},
    {1, 2, 5, -1, -1, -1, -1},    {0, 3, 5, 0, 5, 1, -1},    {0, 2, 5, 0, 5, 4, -1},    {5, 4, 3, -1, -1, -1, -1},
    {3, 4, 5, -1, -1, -1, -1},    {4, 5, 0, 5, 2, 0, -1},    {1, 5, 0, 5, 3, 0, -1},    {5, 2, 1, -1, -1, -1, -1},
    {3, 4, 2, 2, 4, 1, -1},       {4, 1, 0, -1, -1, -1, -1}, {2, 3, 0, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1}};

constexpr double noFieldGrey = 0.5;

// |medium eigenvector| of the linear field C·(x, y, z, 1) at p.
Vector3 mediumEigenvectorColor(const QuonMath::LinearCoefficients& c, const Vector3& p)
{
    const QuonMath::Matrix33 T = c.at(p);
    Eigen::Matrix3d tensor;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            tensor(i, j) = T.at(i, j);
    const Eigen::Vector3d medium = QuonMath::symmetricEigen(tensor).eigenvectors.col(1);
    return {std::abs(medium.x()), std::abs(medium.y()), std::abs(medium.z())};
}

} // namespace

namespace {

// How many triangles the level makes in a tetrahedron of each case.
int triangleCount(int code)
{
    return triangleSlots[code][0] < 0 ? 0 : triangleSlots[code][3] < 0 ? 1 : 2;
}

// The 0, 1 or 2 triangles of one tetrahedron at the level iso, with their normals, written from
// out on; returns the end of what it wrote. They face increasing value, by their winding and
// their normal: the table winds them the other way in a positively oriented tetrahedron and this
// way in a negatively oriented one, so neighbours agree whatever their vertex order.
IsoTriangle* cutTet(double iso, const Vector3 points[4], const double values[4],
                    const QuonMath::LinearCoefficients* fieldCoefficients, Tet* tet, IsoTriangle* out)
{
    const int code = caseCode(iso, values);
    const double orientation =
        Vector3::dot(Vector3::cross(points[1] - points[0], points[2] - points[0]), points[3] - points[0]);
    const int order[3] = {0, orientation < 0.0 ? 1 : 2, orientation < 0.0 ? 2 : 1};
    Vector3 crossing[6];
    for (int s = 0; s < 6; ++s) {
        if (!(edgeMask[code] & (1 << s)))
            continue;
        const int a = slotEdges[s][0], b = slotEdges[s][1];
        const double h = values[a] == values[b] ? 0.5 : (iso - values[a]) / (values[b] - values[a]);
        crossing[s] = points[a] * (1.0 - h) + points[b] * h;
    }
    for (const int* slot = triangleSlots[code]; *slot >= 0; slot += 3) {
        IsoTriangle triangle;
        triangle.tet = tet;
        for (int i = 0; i < 3; ++i) {
            triangle.points[i] = crossing[slot[order[i]]];
            triangle.colors[i] = fieldCoefficients ? mediumEigenvectorColor(*fieldCoefficients, triangle.points[i])
                                                   : Vector3(noFieldGrey, noFieldGrey, noFieldGrey);
        }
        triangle.normal =
            Vector3::cross(triangle.points[1] - triangle.points[0], triangle.points[2] - triangle.points[0])
                .normalized();
        *out++ = triangle;
    }
    return out;
}

} // namespace

int IsoSurface::extract(double iso, const QuonMath::GPAttribute<TetVert, double>& values,
                        const QuonMath::LinearCoefficients* fieldCoefficients)
{
    isoValue = iso;
    triangles.clear();
    if (!mesh)
        return 0;
    // The passes read each tetrahedron's packed vertex indices and their values, contiguous or
    // nearly so. The first keeps the few tetrahedra the level cuts, in mesh order, with their
    // triangle counts; the second cuts each straight into its place in the list, so no thread
    // gathers triangles in memory of its own and the list is in mesh order for any thread count.
    const std::vector<std::array<int, 4>>& corners = mesh->packedTetCorners();
    const double* value = values.values.data();
    const auto tetValues = [&](int i, double v[4]) {
        for (int k = 0; k < 4; ++k)
            v[k] = value[corners[i][k]];
    };
    struct Cut {
        int tet;
        int triangles;
    };
    const std::vector<Cut> cut = QuonMath::parallelCollect<Cut>(corners.size(), [&](int i, std::vector<Cut>& out) {
        double v[4];
        tetValues(i, v);
        if (const int made = triangleCount(caseCode(iso, v)))
            out.push_back({i, made});
    });
    std::vector<size_t> start(cut.size() + 1, 0);
    for (size_t k = 0; k < cut.size(); ++k)
        start[k + 1] = start[k] + static_cast<size_t>(cut[k].triangles);
    triangles.resize(start.back());
    QuonMath::parallelFor(cut.size(), [&](int k) {
        const int i = cut[k].tet;
        double v[4];
        tetValues(i, v);
        const std::array<int, 4>& q = corners[i];
        const Vector3 p[4] = {mesh->vertices[q[0]]->position, mesh->vertices[q[1]]->position,
                              mesh->vertices[q[2]]->position, mesh->vertices[q[3]]->position};
        cutTet(iso, p, v, fieldCoefficients, mesh->tets[i], triangles.data() + start[k]);
    });
    return static_cast<int>(triangles.size());
}

void IsoSurface::polygonizeTet(const Vector3 points[4], const double values[4],
                               const QuonMath::LinearCoefficients* fieldCoefficients, Tet* tet)
{
    IsoTriangle made[2];
    triangles.insert(triangles.end(), made, cutTet(isoValue, points, values, fieldCoefficients, tet, made));
}

void IsoSurface::clear()
{
    std::vector<IsoTriangle>().swap(triangles);
}
