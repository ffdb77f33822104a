#pragma once
// A structured tetrahedral mesh for tests: the cube [−1, 1]³ cut into n³ cells of six
// tetrahedra around each cell's main diagonal, so neighbouring cells meet face to face. Only the
// element lists are filled; call build for connectivity.

#include "ShapeObjects/TetMesh.h"

#include <array>
#include <memory>

inline std::unique_ptr<TetMesh> cubeTetMesh(int n)
{
    auto mesh = std::make_unique<TetMesh>();
    const auto at = [n](int i, int j, int k) { return (i * (n + 1) + j) * (n + 1) + k; };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k)
                mesh->vertices.add(new TetVert(QuonMath::Vector3(i, j, k) * (2.0 / n) - QuonMath::Vector3(1, 1, 1)));
    constexpr int axisOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                for (const auto& order : axisOrders) {
                    std::array<int, 3> c = {i, j, k};
                    TetVert* v[4];
                    v[0] = mesh->vertices[at(c[0], c[1], c[2])];
                    for (int s = 0; s < 3; ++s) {
                        ++c[order[s]];
                        v[s + 1] = mesh->vertices[at(c[0], c[1], c[2])];
                    }
                    mesh->tets.add(new Tet(v[0], v[1], v[2], v[3]));
                }
    return mesh;
}
