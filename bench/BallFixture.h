#pragma once
// The benchmarks' tetrahedralised ball of more than a million tetrahedra, built once per program,
// with a smooth scalar at its vertices and the same mesh packed into index arrays.

#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench_ball {

using QuonMath::GPAttribute;
using QuonMath::GPVector;
using QuonMath::Vector3;

// Concentric latitude–longitude spheres, each closed, with a resolution proportional to its
// radius, so that TetGen fills the ball with layers of well-shaped tetrahedra.
inline TriMesh* concentricSpheres(int shells, int outerRings)
{
    GPVector<Vertex> vertices;
    GPVector<Triangle> triangles;
    vertices.trackIndex = true;
    triangles.trackIndex = true;
    for (int s = 1; s <= shells; ++s) {
        const double r = double(s) / shells;
        const int rings = std::max(3, int(outerRings * r));
        const int around = 2 * rings;
        Vertex* north = new Vertex(0, 0, r);
        vertices.add(north);
        std::vector<std::vector<Vertex*>> ring(rings - 1);
        for (int i = 1; i < rings; ++i)
            for (int j = 0; j < around; ++j) {
                const double theta = M_PI * i / rings, phi = 2.0 * M_PI * j / around;
                ring[i - 1].push_back(new Vertex(r * std::sin(theta) * std::cos(phi),
                                                 r * std::sin(theta) * std::sin(phi), r * std::cos(theta)));
                vertices.add(ring[i - 1].back());
            }
        Vertex* south = new Vertex(0, 0, -r);
        vertices.add(south);
        for (int j = 0; j < around; ++j) {
            const int k = (j + 1) % around;
            triangles.add(new Triangle(north, ring.front()[j], ring.front()[k]));
            triangles.add(new Triangle(south, ring.back()[k], ring.back()[j]));
            for (size_t i = 0; i + 1 < ring.size(); ++i) {
                triangles.add(new Triangle(ring[i][j], ring[i + 1][j], ring[i + 1][k]));
                triangles.add(new Triangle(ring[i][j], ring[i + 1][k], ring[i][k]));
            }
        }
    }
    return new TriMesh(vertices, triangles, false, true);
}

// The smooth scalar whose level set is extracted: a wavy ellipsoid.
inline double smoothScalar(const Vector3& p)
{
    return p.x * p.x + 0.5 * p.y * p.y + 0.8 * p.z * p.z + 0.05 * std::sin(6.0 * p.x) * std::cos(5.0 * p.y);
}

struct BallFixture {
    std::unique_ptr<TetMesh> mesh;
    GPAttribute<TetVert, double> values;
    // The same mesh packed: four vertex indices per tetrahedron, positions and values by index.
    std::vector<std::array<int, 4>> corners;
    std::vector<Vector3> positions;

    BallFixture()
    {
        // The builds log their counts; keep them out of the report.
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        std::unique_ptr<TriMesh> surface(concentricSpheres(24, 110));
        mesh = std::make_unique<TetMesh>(0.01, surface.get());
        setConsoleSink(previous);
        values.init(mesh->vertices, 0.0);
        for (TetVert* v : mesh->vertices) {
            values[v] = smoothScalar(v->position);
            positions.push_back(v->position);
        }
        for (Tet* t : mesh->tets)
            corners.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index,
                               t->vertices[3]->index});
        std::printf("ball: %u vertices, %u tetrahedra\n", mesh->vertices.size(), mesh->tets.size());
    }
};

inline BallFixture& ball()
{
    static BallFixture fixture;
    return fixture;
}

} // namespace bench_ball
