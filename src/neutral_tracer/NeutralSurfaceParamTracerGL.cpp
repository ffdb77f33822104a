// The parameterised neutral surface's GL part: the passes compute vertices and triangles without
// GL; these upload and draw them through the neutral surfaces' shared GL objects.
#include "neutral_tracer/NeutralSurfaceGL.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"

// Defined here, where NeutralSurfaceGL.h is included, so that destroying the gl member sees
// NeutralSurfaceGL as a complete type.
NeutralSurfaceParamTracer::~NeutralSurfaceParamTracer() = default;

std::vector<NeutralSurfaceVertex> NeutralSurfaceParamTracer::vertex_records() const
{
    // One record per neutral vertex, in the same order, so triangle indices into neutral_verts
    // stay valid on the GPU. Position and direction are narrowed to float with a fourth component
    // of 1; the normal keeps three components.
    std::vector<NeutralSurfaceVertex> records;
    records.reserve(neutral_verts.size());
    for (const NeutralParamVertex& v : neutral_verts)
        records.push_back({{float(v.pos.x), float(v.pos.y), float(v.pos.z), 1.0f},
                           {float(v.dir.x), float(v.dir.y), float(v.dir.z), 1.0f},
                           {float(v.normal.x), float(v.normal.y), float(v.normal.z)}});
    return records;
}

void NeutralSurfaceParamTracer::init_gl()
{
    // The GL objects are made on the first call only; later calls upload again into the same
    // objects.
    if (!gl)
        gl = std::make_unique<NeutralSurfaceGL>();
    gl->upload(vertex_records());
    gl->upload_indices(neutral_triangles);
}

void NeutralSurfaceParamTracer::set_light_buffer(const std::array<float, 16>& words)
{
    // Until init_gl has run, this call and draw do nothing.
    if (gl)
        gl->set_light_buffer(words);
}

void NeutralSurfaceParamTracer::draw(const float* mvp, bool use_normal_color, bool use_uniform_color, double r,
                                     double g, double b) const
{
    if (gl)
        gl->draw(mvp, use_normal_color, use_uniform_color, {float(r), float(g), float(b)});
}

void NeutralSurfaceParamTracer::release()
{
    // The GL objects go first; the traced data is then emptied, so drawing stays off until init_gl
    // runs again.
    gl.reset();
    face_infos.clear();
    edges.clear();
    tet_infos.clear();
    problematic_tets.clear();
    neutral_triangles.clear();
    neutral_verts.clear();
}
