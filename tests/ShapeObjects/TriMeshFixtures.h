#pragma once
// Small surface meshes for the TriMesh tests and benchmarks: a tetrahedron, an icosphere and a
// flat patch of equilateral triangles. Each returns an unbuilt mesh; the caller runs build.

#include "ShapeObjects/TriMesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace trimesh_fixtures {

using Triple = std::array<int, 3>;

inline std::unique_ptr<TriMesh> makeMesh(const std::vector<QuonMath::Vector3>& points,
                                         const std::vector<Triple>& faces, bool normalize = false,
                                         bool normals = true)
{
    auto mesh = std::make_unique<TriMesh>(normalize, normals);
    for (const QuonMath::Vector3& p : points)
        mesh->vertices.add(new Vertex(p.x, p.y, p.z));
    for (const Triple& f : faces)
        mesh->triangles.add(new Triangle(mesh->vertices[f[0]], mesh->vertices[f[1]], mesh->vertices[f[2]]));
    return mesh;
}

// The regular tetrahedron's corners; counterClockwise orders every face counter-clockwise seen
// from outside, otherwise every face runs clockwise.
inline std::unique_ptr<TriMesh> makeTetrahedron(bool counterClockwise)
{
    const std::vector<QuonMath::Vector3> points = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    std::vector<Triple> faces = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    if (!counterClockwise) {
        for (Triple& f : faces)
            std::swap(f[1], f[2]);
    }
    return makeMesh(points, faces);
}

// The unit icosahedron subdivided `levels` times, 20·4^levels triangles, counter-clockwise
// seen from outside.
inline std::unique_ptr<TriMesh> makeIcosphere(int levels)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<QuonMath::Vector3> points = {{-1, t, 0}, {1, t, 0},  {-1, -t, 0}, {1, -t, 0},
                                             {0, -1, t}, {0, 1, t},  {0, -1, -t}, {0, 1, -t},
                                             {t, 0, -1}, {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<Triple> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (QuonMath::Vector3& p : points)
        p.normalize();
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<int, int>, int> midpoints;
        auto midpoint = [&](int a, int b) {
            const std::pair<int, int> key = std::minmax(a, b);
            const auto found = midpoints.find(key);
            if (found != midpoints.end())
                return found->second;
            points.push_back(((points[a] + points[b]) * 0.5).normalized());
            const int created = static_cast<int>(points.size()) - 1;
            midpoints.emplace(key, created);
            return created;
        };
        std::vector<Triple> finer;
        finer.reserve(faces.size() * 4);
        for (const Triple& f : faces) {
            const int ab = midpoint(f[0], f[1]);
            const int bc = midpoint(f[1], f[2]);
            const int ca = midpoint(f[2], f[0]);
            finer.push_back({f[0], ab, ca});
            finer.push_back({f[1], bc, ab});
            finer.push_back({f[2], ca, bc});
            finer.push_back({ab, bc, ca});
        }
        faces.swap(finer);
    }
    return makeMesh(points, faces);
}

// A flat patch in the plane z = 0 of (n+1)×(n+1) lattice points: rows `rowHeight` apart, each
// shifted by h/2 against the one below, points h apart in a row. Every triangle is isosceles with
// base h; rowHeight = h·√3/2 makes them equilateral, a smaller one makes the apex obtuse.
// Vertex (i, j) has index j·(n+1) + i.
inline std::unique_ptr<TriMesh> makeLatticePatch(int n, double h, double rowHeight)
{
    std::vector<QuonMath::Vector3> points;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i)
            points.push_back({h * (i + 0.5 * j), rowHeight * j, 0.0});
    }
    std::vector<Triple> faces;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i;
            const int b = a + 1;
            const int c = a + n + 1;
            const int d = c + 1;
            faces.push_back({a, b, c});
            faces.push_back({b, d, c});
        }
    }
    return makeMesh(points, faces);
}

inline std::unique_ptr<TriMesh> makeEquilateralPatch(int n, double h)
{
    return makeLatticePatch(n, h, h * std::sqrt(3.0) / 2.0);
}

} // namespace trimesh_fixtures
