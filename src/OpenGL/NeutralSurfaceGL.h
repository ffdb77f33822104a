#pragma once
// The GL side of a neutral surface: the surface program of the shader pair
// "neutral_tracer/neutral.vert" and ".frag" (see SurfaceProgramGL), a vertex buffer of 44-byte
// NeutralSurfaceVertex records and the vertex array. Without its program the surface draws nothing.

#include "QuonOGL/src/SurfaceProgramGL.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <GL/glew.h>

#include <array>
#include <vector>

class NeutralSurfaceGL : public SurfaceProgramGL {
public:
    static constexpr const char* vertexShaderPath = "neutral_tracer/neutral.vert";
    static constexpr const char* fragmentShaderPath = "neutral_tracer/neutral.frag";

    NeutralSurfaceGL();
    ~NeutralSurfaceGL();
    NeutralSurfaceGL(const NeutralSurfaceGL&) = delete;
    NeutralSurfaceGL& operator=(const NeutralSurfaceGL&) = delete;

    // Replaces the vertex buffer's storage with the vertices (static draw, written through a map).
    void upload(const std::vector<NeutralSurfaceVertex>& vertices);
    // Three vertex indices per triangle; draw then goes through them instead of taking the
    // vertices three by three.
    void upload_indices(const std::vector<std::array<int, 3>>& triangles);
    // The uploaded triangles with the column-major MVP, clipped by the clip distances 0 to 3,
    // coloured by the normal, in one colour, or else by the direction; ends with program 0, no
    // vertex array, binding point 0 empty, the clip distances off, fill mode and line width 2.
    void draw(const float* mvp, bool use_normal_color = false, bool use_uniform_color = false,
              const std::array<float, 3>& uniform_color = {}) const;

    GLuint vertex_buffer = 0;
    // 0 until indices are uploaded.
    GLuint index_buffer = 0;
    GLint use_normal_color_location = -1;
    GLint use_uniform_color_location = -1;
    GLint uniform_color_location = -1;
    GLuint vao = 0;
    // Vertices in vertex_buffer, indices in index_buffer.
    GLsizei vertex_count = 0;
    GLsizei index_count = 0;
};
