// The neutral-surface tracer's GL part: the passes compute the vertices without GL; these upload
// and draw them.
#include "neutral_tracer/NeutralSurfaceGL.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"

NeutralSurfaceTracer::~NeutralSurfaceTracer() = default;

void NeutralSurfaceTracer::init_gl()
{
    if (!gl)
        gl = std::make_unique<NeutralSurfaceGL>();
    gl->upload(vertex_data);
}

void NeutralSurfaceTracer::set_light_buffer(const std::array<float, 16>& words)
{
    if (gl)
        gl->set_light_buffer(words);
}

void NeutralSurfaceTracer::draw(const float* mvp) const
{
    if (gl)
        gl->draw(mvp);
}
