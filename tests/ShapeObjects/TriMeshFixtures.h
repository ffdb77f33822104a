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

// The unit icosahedron with every face cut into frequency² triangles, all points pushed onto the
// sphere: 10·frequency² + 2 vertices, counter-clockwise seen from outside. Frequency 2^k gives
// the same vertex and triangle counts as makeIcosphere(k).
inline std::unique_ptr<TriMesh> makeGeodesicSphere(int frequency)
{
    const std::unique_ptr<TriMesh> base = makeIcosphere(0);
    std::vector<QuonMath::Vector3> corners;
    for (const Vertex* v : base->vertices)
        corners.push_back(v->position);
    std::vector<Triple> faces;
    for (const Triangle* t : base->triangles)
        faces.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index});

    std::vector<QuonMath::Vector3> points = corners;
    // Points inside an edge are made once, by the first face that meets the edge, counted from
    // its lower corner.
    std::map<std::pair<int, int>, int> edgeStart;
    auto pointOnEdge = [&](int a, int b, int stepsFromA) {
        const auto key = std::minmax(a, b);
        const int fromLower = a == key.first ? stepsFromA : frequency - stepsFromA;
        auto found = edgeStart.find(key);
        if (found == edgeStart.end()) {
            found = edgeStart.emplace(key, static_cast<int>(points.size())).first;
            for (int k = 1; k < frequency; ++k) {
                const double s = static_cast<double>(k) / frequency;
                points.push_back((corners[key.first] * (1.0 - s) + corners[key.second] * s).normalized());
            }
        }
        return found->second + fromLower - 1;
    };
    std::vector<Triple> triangles;
    triangles.reserve(faces.size() * frequency * frequency);
    std::vector<int> grid((frequency + 1) * (frequency + 1));
    for (const Triple& f : faces) {
        // grid[i·(frequency+1) + j] is the point a + i/frequency·(b − a) + j/frequency·(c − a).
        for (int i = 0; i <= frequency; ++i) {
            for (int j = 0; i + j <= frequency; ++j) {
                const int k = frequency - i - j;
                int& id = grid[i * (frequency + 1) + j];
                if (i == 0 && j == 0)
                    id = f[0];
                else if (i == frequency)
                    id = f[1];
                else if (j == frequency)
                    id = f[2];
                else if (j == 0)
                    id = pointOnEdge(f[0], f[1], i);
                else if (i == 0)
                    id = pointOnEdge(f[0], f[2], j);
                else if (k == 0)
                    id = pointOnEdge(f[1], f[2], j);
                else {
                    id = static_cast<int>(points.size());
                    points.push_back((corners[f[0]] * (static_cast<double>(k) / frequency) +
                                      corners[f[1]] * (static_cast<double>(i) / frequency) +
                                      corners[f[2]] * (static_cast<double>(j) / frequency))
                                         .normalized());
                }
            }
        }
        auto at = [&](int i, int j) { return grid[i * (frequency + 1) + j]; };
        for (int i = 0; i < frequency; ++i) {
            for (int j = 0; i + j < frequency; ++j) {
                triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                if (i + j + 1 < frequency)
                    triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    }
    return makeMesh(points, triangles);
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
