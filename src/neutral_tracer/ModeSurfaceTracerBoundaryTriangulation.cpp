// The boundary triangulation of the complex-boundary path: a tetrahedron's directions projected
// from its mode-zero direction n+, triangulated in the plane, and the plane triangles turned into
// surface triangles, clipped at infinity where only some corners map to points.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/StereographicProjection.h"
#include "neutral_tracer/Triangulate.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace {

// Directions this close to the pole (1 − cos of the angle) project to no plane point: exactly at
// the pole the projection is 0/0, and rounding would otherwise throw it to infinity.
constexpr double poleNeighbourhood = 1e-12;

} // namespace

std::vector<QuonMath::Vector2> ModeSurfaceTracer::boundary_plane_points(int tet) const
{
    // The frame (f1, f2, n+) with f1 = e × n+ and f2 = n+ × f1: plane_frame's (u, w) negated.
    const Eigen::Vector3d pole = tet_infos[tet].section_dirs[0];
    const PlaneFrame frame = plane_frame(pole);
    std::vector<QuonMath::Vector2> points;
    points.reserve(complexBoundary_verts.size() + levelsets_verts.size());
    for (const std::vector<ModeSurfaceVertex>* list : {&complexBoundary_verts, &levelsets_verts})
        for (const ModeSurfaceVertex& vertex : *list) {
            const Eigen::Vector3d d = toEigen(vertex.direction);
            const QuonMath::Vector3 q(-frame.u.dot(d), -frame.w.dot(d), pole.dot(d));
            const double nan = std::numeric_limits<double>::quiet_NaN();
            points.push_back(1.0 - q.z > poleNeighbourhood ? stereographic_project(q) : QuonMath::Vector2(nan, nan));
        }
    return points;
}

void ModeSurfaceTracer::triangulate_boundary_region(int tet, std::vector<ModeSurfaceTriangle>& triangles)
{
    const std::vector<QuonMath::Vector2> points = boundary_plane_points(tet);
    // The triangulation numbers this tetrahedron's points from 0; they are the last of region_verts.
    const int offset = static_cast<int>(region_verts.size() - points.size());
    std::vector<triangulate::Triangle> plane;
    try {
        plane = triangulate::triangulate_boundary(points.data(), static_cast<int>(points.size()));
    } catch (const std::exception& error) {
        problematic_tets.push_back(tet);
        std::printf("Error while triangulating tetrahedron %u: %s\n", static_cast<unsigned>(tet), error.what());
        return;
    }
    for (const triangulate::Triangle& t : plane) {
        std::array<int, 3> c{};
        int boundary = 0, valid = 0;
        bool complexCorner = false;
        for (int j = 0; j < 3; ++j) {
            c[j] = offset + static_cast<int>(t[j]);
            if (region_verts[c[j]].kind == ModeSurfaceVertex::ComplexBoundary) {
                ++boundary;
                // An antipodal copy stands for its partner, whose point it shares.
                if (region_verts[c[j]].partner != -1)
                    c[j] = offset + region_verts[c[j]].partner;
            }
            valid += region_verts[c[j]].valid == 1;
            // A direction of the complex region has no weights to clip with.
            complexCorner |= region_verts[c[j]].kind == ModeSurfaceVertex::LevelSetDirection;
        }
        if (boundary == 3 || valid == 0 || complexCorner)
            continue;
        if (valid == 3)
            triangles.push_back({-1, -1, c});
        else
            clip_triangle_at_infinity(tet, c[0], c[1], c[2]);
    }
}

void ModeSurfaceTracer::clip_triangle_at_infinity(int tet, int c1, int c2, int c3)
{
    const Eigen::Matrix<double, 3, 4> P = get_tet_points(tets[tet]).transpose();
    std::array<Eigen::Vector3d, 3> U, X;
    std::array<double, 3> s{};
    std::array<int, 3> positive{};
    int count = 0;
    const std::array<int, 3> c{c1, c2, c3};
    for (int i = 0; i < 3; ++i) {
        const ModeSurfaceVertex& vertex = region_verts[c[i]];
        Eigen::Vector4d w;
        if (vertex.kind == ModeSurfaceVertex::ComplexBoundary)
            w = boundary_weights_of_direction(tet, vertex.direction);
        else
            weights_of_direction(tet, vertex.direction, mode_value, w);
        U[i] = toEigen(vertex.direction);
        s[i] = w.sum();
        X[i] = P * w;
        if (s[i] > 0.0)
            positive[count++] = i;
    }
    auto made = [this, tet](const Eigen::Vector3d& position, const Eigen::Vector3d& direction) {
        ModeSurfaceVertex vertex;
        vertex.position = fromEigen(position);
        vertex.direction = fromEigen(unit_or_zero(direction));
        if (direction.squaredNorm() > 0.0)
            vertex.normal = surface_normal(tet, vertex.direction);
        return vertex;
    };
    auto corner = [&](int i) { return made(X[i] / s[i], U[i]); };
    // The vertex at infinity on the edge from the positive corner i to the corner j.
    auto far = [&](int i, int j) {
        return made(FAR_DISTANCE * unit_or_zero(s[i] * X[j] - s[j] * X[i]), s[i] * U[j] - s[j] * U[i]);
    };
    if (count == 1) {
        const int i = positive[0], j = (i + 1) % 3, k = (i + 2) % 3;
        const ModeSurfaceVertex V1 = far(i, j), V2 = far(i, k);
        clipped_triangles.push_back({corner(i), V1, V2});
        far_verts.push_back(V1);
        far_verts.push_back(V2);
    } else if (count == 2) {
        const int r1 = positive[0], r2 = positive[1], z = 3 - r1 - r2;
        const ModeSurfaceVertex first = corner(r1), farOfSecond = far(r2, z);
        clipped_triangles.push_back({first, corner(r2), farOfSecond});
        clipped_triangles.push_back({first, far(r1, z), farOfSecond});
        far_verts.push_back(farOfSecond);
    }
}
