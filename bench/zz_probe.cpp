/*
 * Measures how far the clip triangles a NeutralSurfaceTracer builds on the default field's
 * reference tetrahedron lie from the determinant's zero set. For each triangle that the
 * determinant level function rejects, it prints the determinant at the centroid and at the three
 * edge midpoints, and the shortest radius at which a random ray from that point meets a sign
 * change.
 */
#include "DefaultFieldFixture.h"
#include "Fields/ReferenceTetRecords.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "math/TensorForms.h"
#include <Eigen/Geometry>
#include <Eigen/LU>
#include <cstdio>
int main()
{
    TensorField3D* field = defaultField().field.get();
    const NeutralTetInput tet = referenceNeutralTet(*field, *field);
    const NeutralTetInfo R = make_neutral_tet_info(tet);
    auto detAt = [&](const Eigen::Vector3d& x) {
        // The first point's barycentric weights of x; the four coefficient vectors blend linearly,
        // so at tet.points[0] w is zero and t is coeffs[0].
        const Eigen::Vector3d w = R.inv_edges * (x - toEigen(tet.points[0]));
        QuonMath::Vector5d t = (1.0 - w.sum()) * tet.coeffs[0] + w(0) * tet.coeffs[1] + w(1) * tet.coeffs[2] + w(2) * tet.coeffs[3];
        return QuonMath::tensor5_to_matrix(t).determinant();
    };
    NeutralSurfaceTracer tracer(4, 36, 36, &tet, &tet + 1);
    tracer.fill_vertex_buffer_b();
    const TetLevelFunction det(SubdivisionTet{tet.points, tet.coeffs}, TensorLevel{TensorLevel::Determinant, 0.0});
    std::mt19937 rng(1);
    std::normal_distribution<double> g;
    for (const auto& tr : tracer.clip_triangles) {
        if (det.follows({tr.p[0].pos, tr.p[1].pos, tr.p[2].pos})) continue;
        const auto a = toEigen(tr.p[0].pos), b = toEigen(tr.p[1].pos), c = toEigen(tr.p[2].pos);
        for (const Eigen::Vector3d& x : {Eigen::Vector3d((a + b + c) / 3), Eigen::Vector3d((a + b) / 2), Eigen::Vector3d((b + c) / 2), Eigen::Vector3d((c + a) / 2)}) {
            double best = 1e9;
            const double f0 = detAt(x);
            for (int k = 0; k < 4000; ++k) {
                Eigen::Vector3d d(g(rng), g(rng), g(rng)); d.normalize();
                double prev = f0;
                for (int s = 1; s <= 200; ++s) {
                    const double r = s * 0.0005; const double f = detAt(x + r * d);
                    // Steps of 0.0005 reach at most radius 0.1; if none of the 4000 rays meets a
                    // sign change, best stays 1e9.
                    if ((f < 0) != (prev < 0)) { best = std::min(best, r); break; }
                    prev = f;
                }
            }
            std::printf("  point det %.3g nearest root ~%.4f\n", f0, best);
        }
        std::printf("--\n");
    }
}
