// Construction of the parameterised neutral surface and its edge pass.
#include "neutral_tracer/NeutralSurfaceParamTracer.h"

#include "math/ParallelPass.h"
#include "neutral_tracer/NeutralMath.h"

#include <cstdio>
#include <exception>

using QuonMath::Vector3;

NeutralSurfaceParamTracer::NeutralSurfaceParamTracer(const std::vector<MeshVertexRecord>& vertices_,
                                                     const std::vector<MeshFaceRecord>& faces_,
                                                     const std::vector<MeshTetRecord>& tets_, int curve_resolution_,
                                                     int theta_resolution_, int phi_resolution_,
                                                     double max_sphere_edge_)
    : TracerMeshInput(vertices_, faces_, tets_), curve_resolution(curve_resolution_),
      theta_resolution(theta_resolution_), phi_resolution(phi_resolution_), max_sphere_edge(max_sphere_edge_)
{
    tet_infos.resize(tets.size());
    face_infos.resize(faces.size());
    for (size_t t = 0; t < tets.size(); ++t)
        set_up_tet(static_cast<int>(t));
    find_edge_intersections();
}

void NeutralSurfaceParamTracer::set_up_tet(int t)
{
    const MeshTetRecord& tet = tets[t];
    TetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 3> points = get_tet_points(tet);
    Eigen::Matrix3d edgeMatrix;
    for (int k = 0; k < 3; ++k)
        edgeMatrix.col(k) = (points.row(k + 1) - points.row(0)).transpose();
    info.inv_edges = edgeMatrix.inverse();
    info.coeff_qr.compute(get_tet_coeffs(tet).transpose());
    const DualTensorFrame dual = dual_tensor_frame(info.coeff_qr);
    info.frame = dual.frame;
    info.eigenvalues = dual.eigenvalues;
    for (int j = 0; j < 2; ++j) {
        const Eigen::Vector3d n = dual.frame * Eigen::Vector3d(j == 0 ? dual.alpha : -dual.alpha, 0.0, dual.beta);
        info.sing_dir[j] = Vector3(n.x(), n.y(), n.z());
    }
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            const int va = tet.vertices[a];
            const int vb = tet.vertices[b];
            edges[{std::min(va, vb), std::max(va, vb)}] = NeutralParamEdgeInfo{};
        }
    }
    for (int f : tet.faces) {
        FaceInfo& face = face_infos[f];
        face.tets[face.num_tets++] = t;
    }
}

void NeutralSurfaceParamTracer::intersect_edge(const EdgeKey& key, NeutralParamEdgeInfo& info,
                                               std::vector<NeutralParamVertex>& verts, int first) const
{
    const Eigen::Matrix<double, 2, 3> ends = get_edge_points(key.first, key.second);
    const Eigen::Matrix<double, 2, 5> coeffs = get_edge_coeffs(key.first, key.second);
    const Eigen::Matrix3d A = QuonMath::tensor5_to_matrix(coeffs.row(0).transpose());
    const Eigen::Matrix3d B = QuonMath::tensor5_to_matrix(coeffs.row(1).transpose());
    if (A.cwiseAbs().maxCoeff() <= 1e-12 && B.cwiseAbs().maxCoeff() <= 1e-12)
        return;
    const PencilRoots roots = segment_pencil_roots(A, B);
    for (int j = 0; j < roots.count; ++j) {
        const double p = roots.roots[j].p;
        const double q = roots.roots[j].q;
        // A singular pencil gives no point at all.
        if (p + q == 0.0)
            continue;
        const double w0 = p / (p + q);
        const double w1 = q / (p + q);
        NeutralParamVertex v;
        const Eigen::Vector3d pos = w0 * ends.row(0).transpose() + w1 * ends.row(1).transpose();
        const Eigen::Vector3d d = roots.roots[j].vector.normalized();
        v.pos = Vector3(pos.x(), pos.y(), pos.z());
        v.dir = Vector3(d.x(), d.y(), d.z());
        v.kind = NeutralParamVertex::EdgeCrossing;
        v.ref0 = key.first;
        v.ref1 = key.second;
        info.entries[info.count++] = {first + static_cast<int>(verts.size()), w0, w1};
        verts.push_back(v);
    }
}

void NeutralSurfaceParamTracer::find_edge_intersections()
{
    std::vector<std::pair<const EdgeKey, NeutralParamEdgeInfo>*> items;
    items.reserve(edges.size());
    for (auto& entry : edges)
        items.push_back(&entry);
    const int base = static_cast<int>(neutral_verts.size());
    // Each edge's vertices numbered from base, shifted when merged in key order.
    std::vector<std::vector<NeutralParamVertex>> found(items.size());
    QuonMath::parallelFor(items.size(), [&](int e) {
        try {
            intersect_edge(items[e]->first, items[e]->second, found[e], base);
        } catch (const std::exception& error) {
            std::printf("[Error] edge intersection finding fails%s\n", error.what());
        }
    });
    for (size_t e = 0; e < items.size(); ++e) {
        const int shift = static_cast<int>(neutral_verts.size()) - base;
        NeutralParamEdgeInfo& info = items[e]->second;
        for (int h = 0; h < info.count; ++h)
            info.entries[h].vertex += shift;
        neutral_verts.insert(neutral_verts.end(), found[e].begin(), found[e].end());
    }
}
