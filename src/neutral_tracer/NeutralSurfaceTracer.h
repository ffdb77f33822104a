#pragma once
// The neutral surface of a field that is linear inside each tetrahedron, built from the sphere of
// directions tetrahedron by tetrahedron: for a unit direction d, T(x)·d = 0 is linear in x, so each
// direction gives at most one surface point per tetrahedron. The construction prepares the
// icosphere and one record per tetrahedron; one of the two passes then fills the results.

#include "math/DataGeneration.h"
#include "math/Vector3.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/SubdividedTetSurface.h"

#include <array>
#include <cmath>
#include <vector>

class NeutralSurfaceTracer {
public:
    NeutralSurfaceTracer(unsigned subdivision_level, unsigned theta_resolution, unsigned phi_resolution,
                         const NeutralTetInput* first, const NeutralTetInput* last);

    std::vector<NeutralTetInfo> tet_infos;
    // Triangles in vertex_data.
    int tri_count = 0;
    std::vector<QuonMath::Vector3> sphere_verts;
    std::vector<SphereTriangle> sphere_tris;
    unsigned theta_resolution = 0;
    unsigned phi_resolution = 0;
    std::vector<NeutralSampleTriangle> triangles;
    // The result triangles whose points all lie inside their tetrahedron.
    std::vector<NeutralClipTriangle> clip_triangles;
    // Three vertices per triangle of `triangles`, then three per triangle of the subdivided
    // tetrahedra: what the painter uploads and draws.
    std::vector<NeutralSurfaceVertex> vertex_data;
    // Bumped whenever vertex_data is filled anew, so the painter's copy follows it.
    QuonMath::DataGeneration generation;
    // The tetrahedra with linearly dependent vertex tensors or crossing sheets whose part of the
    // surface the last pass made by marching tetrahedra on a subdivision of them, in index order.
    std::vector<int> subdivided_tets;
    // The tetrahedra whose part inside them the last pass left with a crack, in index order: done on
    // a subdivision too.
    std::vector<int> unjoined_tets;
    // The tetrahedra whose part the last pass left farther from the surface than patchSag, or short
    // of its curves on the faces by as much, even on its densest sampling of directions (chain B's
    // densest grid, chain A's finest icosphere), in index order: done on a subdivision too.
    std::vector<int> bent_tets;
    // The subdivided tetrahedra whose part is off the surface by as much even on the finest
    // subdivision, in index order: drawn so, and named.
    std::vector<int> off_surface_tets;

    void setup(unsigned subdivision_level);

    // The icosphere through chain A (every point twice, for d and −d, outside the tetrahedron too);
    // the clip triangles are each tetrahedron's part inside it, cut at its faces as chain B cuts,
    // from the icosphere subdivided once or twice more where the part does not follow the surface.
    void fill_vertex_buffer_a();
    // The angle grid through chain B (each point once, cut to its tetrahedron).
    void fill_vertex_buffer_b();
    // The grid quads of every tetrahedron as points; a quad with a corner at infinity, behind the
    // sphere's half of positive weights, or at a singular direction only when all is set.
    std::vector<NeutralSurfaceQuad> sample_quads(bool all) const;

    // Sources: feed the chain headed by `chain` with tetrahedron t's primitives, then flush it; the
    // icosphere's triangles subdivided `refinement` more times.
    template <class Chain>
    void trace_tet_icosphere(Chain& chain, int t, unsigned refinement = 0) const;
    template <class QuadStage>
    void sample_tet_quads(QuadStage& stage, int t) const;

    // From `triangles`: tri_count, vertex_data and clip_triangles. A sample whose weights sum to 0
    // is a point at infinity (w = 0) and never part of a clip triangle. The triangles of `patches`
    // (per tetrahedron, its part made on a subdivision; mostly empty, or none at all) follow, and
    // their tetrahedra are named in one console line. The clip triangles come from `inside` instead
    // of `triangles` where it is given (the parts of chain A's triangles inside their tetrahedra).
    void fill_vertices(const std::vector<SubdividedPatch>& patches = {},
                       const std::vector<NeutralSampleTriangle>* inside = nullptr);

    // The parts inside the tetrahedron of record R of the triangles [first, last) of its chain A, cut
    // at its faces as chain B cuts its own, appended to out.
    static void inside_part(const NeutralTetInfo& R, const NeutralSampleTriangle* first,
                            const NeutralSampleTriangle* last, std::vector<NeutralSampleTriangle>& out);
    // Chain B on one tetrahedron's record t: the triangles of its surface inside it, appended to out.
    static void trace_tet_grid(const NeutralTetInfo& R, int t, unsigned theta_resolution, unsigned phi_resolution,
                               std::vector<NeutralSampleTriangle>& out);

    // Calls emit(quad) for every quad of the angle grid of tetrahedron t with record R, row by row;
    // with `evaluated` the weights of every sample but the singular corners are set once, as
    // evaluate_sample would set them in each triangle the sample is part of.
    template <class Emit>
    static void for_each_grid_quad(const NeutralTetInfo& R, int t, unsigned theta_resolution, unsigned phi_resolution,
                                   bool evaluated, Emit&& emit);

private:
    // Chain A on tetrahedron t, fed the icosphere subdivided `refinement` more times: the triangles
    // of its whole surface, appended to out.
    void trace_chain_a(int t, unsigned refinement, std::vector<NeutralSampleTriangle>& out) const;
    // The part inside tetrahedron t by marching tetrahedra on the finest subdivision of it it needs:
    // where its tensors are dependent or its sheets cross, or a chain left it cracked or off the
    // surface.
    SubdividedPatch subdivided_patch(int t) const;
};

template <class Chain>
void NeutralSurfaceTracer::trace_tet_icosphere(Chain& chain, int t, unsigned refinement) const
{
    const auto feed = [&chain, t](const QuonMath::Vector3& a, const QuonMath::Vector3& b, const QuonMath::Vector3& c) {
        NeutralSampleTriangle samples;
        samples.s[0].dir = a;
        samples.s[1].dir = b;
        samples.s[2].dir = c;
        for (NeutralSample& s : samples.s)
            s.tet = t;
        chain.process(samples);
    };
    for (const SphereTriangle& tri : sphere_tris)
        subdivide_icosphere_triangle(sphere_verts[tri[0]], sphere_verts[tri[1]], sphere_verts[tri[2]], refinement,
                                     feed);
    chain.flush();
}

template <class QuadStage>
void NeutralSurfaceTracer::sample_tet_quads(QuadStage& stage, int t) const
{
    for_each_grid_quad(tet_infos[t], t, theta_resolution, phi_resolution, false,
                       [&stage](const NeutralSampleQuad& quad) { stage.process(quad); });
}

template <class Emit>
void NeutralSurfaceTracer::for_each_grid_quad(const NeutralTetInfo& info, int t, unsigned theta_resolution,
                                              unsigned phi_resolution, bool evaluated, Emit&& emit)
{
    const Eigen::Vector3d& mu = info.eigenvalues;
    const double kappa = (mu(1) - mu(0)) / (mu(2) - mu(1)) - 1.0;
    const int Theta = static_cast<int>(theta_resolution);
    const int Phi = static_cast<int>(phi_resolution);
    const double dTheta = M_PI / Theta;
    const double dPhi = M_PI / Phi;
    const int columns = 2 * Theta;
    std::vector<NeutralSample> previous(columns);
    std::vector<NeutralSample> current(columns);
    double phi = 0.0;
    for (int i = 0; i <= Phi; ++i, phi += dPhi) {
        const double m = std::sqrt(kappa * std::cos(phi) * std::cos(phi) + 1.0);
        double theta = 0.0;
        for (int j = 0; j < columns; ++j, theta += dTheta) {
            QuonMath::Vector3 local(m * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
            if (local.lengthSquared() > 0.0)
                local.normalize();
            const Eigen::Vector3d d = info.frame * Eigen::Vector3d(local.x, local.y, local.z);
            NeutralSample& s = current[j];
            s = NeutralSample{};
            s.dir = QuonMath::Vector3(d.x(), d.y(), d.z());
            s.tet = t;
            const bool edgeRow = i == 0 || i == Phi;
            if (edgeRow && (j == 0 || j == Theta)) {
                s.kind = NeutralSample::Singular;
                s.ref = (i == 0) == (j == 0) ? 0 : 1;
            } else if (evaluated) {
                s.bary = direction_weights(tensor_dir_products(info, s.dir));
            }
        }
        if (i > 0) {
            for (int k = 0; k < columns; ++k) {
                const int before = (k + columns - 1) % columns;
                if (kappa == -1.0 && i == 1)
                    emit(NeutralSampleQuad{{previous[0], previous[0], current[before], current[k]}});
                else if (kappa == -1.0 && i == Phi)
                    emit(NeutralSampleQuad{{previous[k], previous[before], current[Theta], current[Theta]}});
                else
                    emit(NeutralSampleQuad{{previous[k], previous[before], current[before], current[k]}});
            }
        }
        previous.swap(current);
    }
}
