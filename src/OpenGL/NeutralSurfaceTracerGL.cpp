// The neutral surfaces' GL objects, uploaded from the tracers' CPU data when it changed.
#include "OpenGL/NeutralSurfaceTracerGL.h"

#include "OpenGL/NeutralSurfaceGL.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"

NeutralSurfaceTracerGL::NeutralSurfaceTracerGL() = default;

NeutralSurfaceTracerGL::~NeutralSurfaceTracerGL() = default;

// Makes the GL objects at the first call, so that call must come with the painter's context
// current. A generation of 0 matches the starting value and is never uploaded.
bool NeutralSurfaceTracerGL::needsUpload(uint64_t generation)
{
    if (!gl)
        gl = std::make_unique<NeutralSurfaceGL>();
    if (generation == uploaded)
        return false;
    uploaded = generation;
    return true;
}

void NeutralSurfaceTracerGL::init_gl(const NeutralSurfaceTracer& tracer)
{
    // Only vertices are uploaded here, so until indices exist the surface is drawn three vertices
    // per triangle.
    if (needsUpload(tracer.generation.value()))
        gl->upload(tracer.vertex_data);
}

void NeutralSurfaceTracerGL::init_gl(const NeutralSurfaceParamTracer& tracer)
{
    if (!needsUpload(tracer.generation.value()))
        return;
    // The vertices and indices are replaced together for each new generation.
    gl->upload(tracer.vertex_records());
    gl->upload_indices(tracer.neutral_triangles);
}

void NeutralSurfaceTracerGL::set_light_buffer(const std::array<float, 16>& words)
{
    // Before init_gl the light block is dropped without effect.
    if (gl)
        gl->set_light_buffer(words);
}

void NeutralSurfaceTracerGL::draw(const float* mvp, bool use_normal_color, bool use_uniform_color,
                                  const std::array<float, 3>& uniform_color) const
{
    if (gl)
        gl->draw(mvp, use_normal_color, use_uniform_color, uniform_color);
}
