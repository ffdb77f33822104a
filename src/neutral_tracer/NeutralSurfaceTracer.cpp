// Construction of the neutral-surface tracer: the icosphere and the per-tetrahedron records.
#include "neutral_tracer/NeutralSurfaceTracer.h"

#include "math/ParallelPass.h"

NeutralSurfaceTracer::NeutralSurfaceTracer(unsigned subdivision_level, unsigned theta_resolution_,
                                           unsigned phi_resolution_, const NeutralTetInput* first,
                                           const NeutralTetInput* last)
    : theta_resolution(theta_resolution_), phi_resolution(phi_resolution_)
{
    // The icosphere comes first; the tetrahedron records are then made from the inputs alone.
    setup(subdivision_level);
    // Sized beforehand so each parallel worker writes only its own slot, and record i matches
    // input first[i].
    tet_infos.resize(static_cast<size_t>(last - first));
    QuonMath::parallelFor(tet_infos.size(), [&](int i) { tet_infos[i] = make_neutral_tet_info(first[i]); });
}

void NeutralSurfaceTracer::setup(unsigned subdivision_level)
{
    // Fills sphere_verts and sphere_tris, which trace_tet_icosphere later feeds through chain A
    // for each tetrahedron.
    build_icosphere(subdivision_level, sphere_verts, sphere_tris);
}
