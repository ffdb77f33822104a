// The parameterised neutral surface's results as the painter uploads them, and their release.
#include "neutral_tracer/NeutralSurfaceParamTracer.h"

std::vector<NeutralSurfaceVertex> NeutralSurfaceParamTracer::vertex_records() const
{
    std::vector<NeutralSurfaceVertex> records;
    records.reserve(neutral_verts.size());
    for (const NeutralParamVertex& v : neutral_verts)
        records.push_back({{float(v.pos.x), float(v.pos.y), float(v.pos.z), 1.0f},
                           {float(v.dir.x), float(v.dir.y), float(v.dir.z), 1.0f},
                           {float(v.normal.x), float(v.normal.y), float(v.normal.z)}});
    return records;
}

void NeutralSurfaceParamTracer::release()
{
    face_infos.clear();
    edges.clear();
    tet_infos.clear();
    problematic_tets.clear();
    neutral_triangles.clear();
    neutral_verts.clear();
    generation.bump();
}
