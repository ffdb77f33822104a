#pragma once
// The GL side of a neutral surface: its program (the shader pair "neutral_tracer/neutral.vert" and
// ".frag", read from the working directory), a vertex buffer of 44-byte NeutralSurfaceVertex
// records, the 64-byte light block "lightBuf" at binding point 0 and the vertex array. Made, used
// and destroyed with the owner's GL context current. A shader that cannot be read, compiled or
// linked is reported through the GL library's error output, and the surface then draws nothing.

#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <GL/glew.h>

#include <array>
#include <vector>

class NeutralSurfaceGL {
public:
    static constexpr const char* vertexShaderPath = "neutral_tracer/neutral.vert";
    static constexpr const char* fragmentShaderPath = "neutral_tracer/neutral.frag";

    NeutralSurfaceGL();
    ~NeutralSurfaceGL();
    NeutralSurfaceGL(const NeutralSurfaceGL&) = delete;
    NeutralSurfaceGL& operator=(const NeutralSurfaceGL&) = delete;

    // Replaces the vertex buffer's storage with the vertices (static draw, written through a map).
    void upload(const std::vector<NeutralSurfaceVertex>& vertices);
    // The sixteen words of the light block, as the caller passes them.
    void set_light_buffer(const std::array<float, 16>& words);
    // The uploaded vertices as triangles with the column-major MVP, clipped by the clip distances
    // 0 to 3; ends with program 0, no vertex array, binding point 0 empty, the clip distances off,
    // fill mode and line width 2.
    void draw(const float* mvp) const;

    GLuint vertex_buffer = 0;
    GLuint light_buffer = 0;
    // 0 when the shaders did not build.
    GLuint program = 0;
    GLint mvp_location = -1;
    GLuint light_block_index = GL_INVALID_INDEX;
    GLuint vao = 0;
    // Vertices in vertex_buffer.
    GLsizei vertex_count = 0;
};
