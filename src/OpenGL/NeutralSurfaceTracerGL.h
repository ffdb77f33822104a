#pragma once
// The painter's GL side of a neutral surface tracer (the classified one or the parameterised one):
// its NeutralSurfaceGL, made at the first draw in the painter's context, and the generation of the
// tracer's data it holds, so the buffers are uploaded again whenever the tracer's data changes
// (a new tracer, a refill, a release).

#include <array>
#include <cstdint>
#include <memory>

class NeutralSurfaceGL;
class NeutralSurfaceParamTracer;
class NeutralSurfaceTracer;

class NeutralSurfaceTracerGL {
public:
    NeutralSurfaceTracerGL();
    ~NeutralSurfaceTracerGL();
    NeutralSurfaceTracerGL(const NeutralSurfaceTracerGL&) = delete;
    NeutralSurfaceTracerGL& operator=(const NeutralSurfaceTracerGL&) = delete;

    // With a GL context current: makes the GL objects unless made, and uploads the tracer's
    // vertex_data (three vertices per triangle) unless this generation of it is uploaded already.
    void init_gl(const NeutralSurfaceTracer& tracer);
    // The same for the parameterised surface: its vertex_records() and neutral_triangles.
    void init_gl(const NeutralSurfaceParamTracer& tracer);
    // Both draw nothing before init_gl; see NeutralSurfaceGL.
    void set_light_buffer(const std::array<float, 16>& words);
    void draw(const float* mvp, bool use_normal_color = false, bool use_uniform_color = false,
              const std::array<float, 3>& uniform_color = {}) const;

    // Null before init_gl.
    std::unique_ptr<NeutralSurfaceGL> gl;

private:
    // Makes gl unless made; true when the generation is not the one uploaded, which it then becomes.
    bool needsUpload(uint64_t generation);
    // 0: nothing uploaded.
    uint64_t uploaded = 0;
};
