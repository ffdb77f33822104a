#pragma once
// A structured tetrahedral mesh for tests: the cube [−1, 1]³ cut into n³ cells (or nx × ny × nz
// cells) of six tetrahedra around each cell's main diagonal, so neighbouring cells meet face to
// face. Only the element lists are filled; call build for connectivity.

#include "ShapeObjects/TetMesh.h"

#include <array>
#include <memory>

inline std::unique_ptr<TetMesh> boxTetMesh(int nx, int ny, int nz)
{
    auto mesh = std::make_unique<TetMesh>();
    const auto at = [ny, nz](int i, int j, int k) { return (i * (ny + 1) + j) * (nz + 1) + k; };
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j)
            for (int k = 0; k <= nz; ++k)
                mesh->vertices.add(new TetVert(QuonMath::Vector3(2.0 * i / nx, 2.0 * j / ny, 2.0 * k / nz) -
                                               QuonMath::Vector3(1, 1, 1)));
    constexpr int axisOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k)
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

inline std::unique_ptr<TetMesh> cubeTetMesh(int n)
{
    return boxTetMesh(n, n, n);
}
