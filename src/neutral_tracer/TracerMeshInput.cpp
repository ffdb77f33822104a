// The gathering accessors of the tracers' input arrays.
#include "neutral_tracer/TracerMeshInput.h"

// Row k holds the position of vertex indices[k], so rows follow the order of the indices given;
// each index must lie within the vertices array, since it is not checked.
template <int Rows>
Eigen::Matrix<double, Rows, 3> TracerMeshInput::pointRows(const std::array<int, Rows>& indices) const
{
    Eigen::Matrix<double, Rows, 3> m;
    for (int k = 0; k < Rows; ++k) {
        const QuonMath::Vector3& p = vertices[indices[k]].position;
        // The comma initializer fills the row's three entries in x, y, z order.
        m.row(k) << p.x, p.y, p.z;
    }
    return m;
}

template <int Rows>
Eigen::Matrix<double, Rows, 5> TracerMeshInput::coeffRows(const std::array<int, Rows>& indices) const
{
    Eigen::Matrix<double, Rows, 5> m;
    for (int k = 0; k < Rows; ++k)
        m.row(k) = vertices[indices[k]].coeffs.transpose();
    return m;
}

Eigen::Matrix<double, 4, 3> TracerMeshInput::get_tet_points(const MeshTetRecord& tet) const
{
    // Row k is the tetrahedron's k-th corner, in the order of its record.
    return pointRows<4>(tet.vertices);
}

Eigen::Matrix<double, 4, 5> TracerMeshInput::get_tet_coeffs(const MeshTetRecord& tet) const
{
    return coeffRows<4>(tet.vertices);
}

Eigen::Matrix3d TracerMeshInput::get_tri_points(int v0, int v1, int v2) const
{
    // The three ids form the index array, so row 0 is v0.
    return pointRows<3>({v0, v1, v2});
}

Eigen::Matrix<double, 3, 5> TracerMeshInput::get_tri_coeffs(int v0, int v1, int v2) const
{
    return coeffRows<3>({v0, v1, v2});
}

Eigen::Matrix<double, 2, 3> TracerMeshInput::get_edge_points(int v0, int v1) const
{
    return pointRows<2>({v0, v1});
}

Eigen::Matrix<double, 2, 5> TracerMeshInput::get_edge_coeffs(int v0, int v1) const
{
    return coeffRows<2>({v0, v1});
}
