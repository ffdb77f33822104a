#pragma once
// Small tetrahedral meshes for the TetMesh tests: any list of points and corner quadruples,
// the unit tetrahedron and two tetrahedra sharing a face. Each returns an unbuilt mesh.

#include "ShapeObjects/TetMesh.h"

#include <array>
#include <memory>
#include <vector>

namespace tetmesh_fixtures {

using Quad = std::array<int, 4>;

inline std::unique_ptr<TetMesh> makeTetMesh(const std::vector<QuonMath::Vector3>& points, const std::vector<Quad>& tets)
{
    auto mesh = std::make_unique<TetMesh>();
    for (const QuonMath::Vector3& p : points)
        mesh->vertices.add(new TetVert(p));
    for (const Quad& t : tets)
        mesh->tets.add(new Tet(mesh->vertices[t[0]], mesh->vertices[t[1]], mesh->vertices[t[2]], mesh->vertices[t[3]]));
    return mesh;
}

inline const std::vector<QuonMath::Vector3> unitTetPoints = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

inline std::unique_ptr<TetMesh> makeUnitTet()
{
    return makeTetMesh(unitTetPoints, {{0, 1, 2, 3}});
}

// The unit tetrahedron and its mirror image across the face (1, 2, 3).
inline std::unique_ptr<TetMesh> makeTwoTets()
{
    std::vector<QuonMath::Vector3> points = unitTetPoints;
    points.push_back({2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0});
    return makeTetMesh(points, {{0, 1, 2, 3}, {4, 3, 2, 1}});
}

} // namespace tetmesh_fixtures
