#pragma once
// The painter's GL side of the mode-surface tracers: the program of the shader pair
// "modeSurface.vert"/".frag" and its light block, and the immediate-mode drawing of a tracer's
// boundary-path surface. The tracers hold CPU lists only; the painter makes this at its first draw,
// in its own context, and deletes it with its other GL objects.

#include "math/Vector3.h"
#include "neutral_tracer/ModeSurfaceRecords.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ModeSurfaceTracer;
class SurfaceProgramGL;

class ModeSurfaceTracerGL {
public:
    ModeSurfaceTracerGL();
    ~ModeSurfaceTracerGL();
    ModeSurfaceTracerGL(const ModeSurfaceTracerGL&) = delete;
    ModeSurfaceTracerGL& operator=(const ModeSurfaceTracerGL&) = delete;

    // With a GL context current: makes the program from the folder's shader pair unless made. A
    // shader that does not build is reported once; nothing is drawn then.
    void init_gl(const std::string& folder = "neutral_tracer/");
    void set_light_buffer(const std::array<float, 16>& words);
    // Draws the tracer's mode_triangles over vertices (the list they index; the painter passes
    // triangle_vertices()) with the column-major MVP, as black lines when wire is set, then its
    // clipped_triangles when draw_clipped is set; compress draws every position through
    // compress_to_unit_ball. Colour mode 0–2 colour by direction (x replaced by 1 in mode 1 and by
    // 0 in mode 2), 3 by normal, 4 with surface_color; any other leaves the current colour. An empty
    // vertex list, or no program, draws nothing.
    void draw_immediate(const ModeSurfaceTracer& tracer, const std::vector<ModeSurfaceVertex>& vertices,
                        const float* mvp, bool wire, bool draw_clipped, bool compress, int color_mode,
                        const QuonMath::Vector3& surface_color) const;

    // Null before init_gl.
    std::unique_ptr<SurfaceProgramGL> gl;
};
