#pragma once
// The mesh a surface tracer reads: three record arrays owned by the caller, and the accessors that
// gather a tetrahedron's, triangle's or edge's positions and coefficients from them. The mode-surface
// tracer and the neutral-surface parameterisation share it as their first base.

#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <vector>

struct MeshVertexRecord {
    QuonMath::Vector3 position;
    // The traceless tensor as (T11, T12, T13, T22, T23).
    QuonMath::Vector5d coeffs = QuonMath::Vector5d::Zero();
};

struct MeshFaceRecord {
    std::array<int, 3> vertices{};
};

struct MeshTetRecord {
    int id = 0; // printed in error lines
    std::array<int, 4> vertices{};
    std::array<int, 4> faces{};
};

struct TracerMeshInput {
    // Referenced, not copied: the arrays must outlive the tracer.
    const std::vector<MeshVertexRecord>& vertices;
    const std::vector<MeshFaceRecord>& faces;
    const std::vector<MeshTetRecord>& tets;

    TracerMeshInput(const std::vector<MeshVertexRecord>& vertices_, const std::vector<MeshFaceRecord>& faces_,
                    const std::vector<MeshTetRecord>& tets_)
        : vertices(vertices_), faces(faces_), tets(tets_)
    {
    }

    // Row k: the position (or the five coefficients) of the k-th vertex given. No checks.
    Eigen::Matrix<double, 4, 3> get_tet_points(const MeshTetRecord& tet) const;
    Eigen::Matrix<double, 4, 5> get_tet_coeffs(const MeshTetRecord& tet) const;
    Eigen::Matrix3d get_tri_points(int v0, int v1, int v2) const;
    Eigen::Matrix<double, 3, 5> get_tri_coeffs(int v0, int v1, int v2) const;
    Eigen::Matrix<double, 2, 3> get_edge_points(int v0, int v1) const;
    Eigen::Matrix<double, 2, 5> get_edge_coeffs(int v0, int v1) const;

private:
    template <int Rows>
    Eigen::Matrix<double, Rows, 3> pointRows(const std::array<int, Rows>& indices) const;
    template <int Rows>
    Eigen::Matrix<double, Rows, 5> coeffRows(const std::array<int, Rows>& indices) const;
};
