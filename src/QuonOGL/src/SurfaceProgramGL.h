#pragma once
// The GL program both extracted surfaces draw with: a shader pair read relative to the working
// directory, its "MVP" location, and a 64-byte uniform buffer for the painter's sixteen light words,
// bound to the std140 block "lightBuf" at binding point 0. Made, used and destroyed with the
// owner's GL context current. A shader that cannot be read, compiled or linked is reported in one
// line through the GL library's error output; the program is then 0 and begin_draw refuses.

#include <GL/glew.h>

#include <array>
#include <cstddef>

// Writes bytes into the buffer through a write-only map, leaving the target unbound.
void copy_through_map(GLenum target, GLuint buffer, const void* data, size_t bytes);

class SurfaceProgramGL {
public:
    SurfaceProgramGL(const char* vertex_path, const char* fragment_path);
    ~SurfaceProgramGL();
    SurfaceProgramGL(const SurfaceProgramGL&) = delete;
    SurfaceProgramGL& operator=(const SurfaceProgramGL&) = delete;

    // The sixteen words of the light block, as the caller passes them.
    void set_light_buffer(const std::array<float, 16>& words);
    // Uses the program with the column-major MVP, the clip distances 0 to 3 on, the given polygon
    // mode and line width, and the light block at binding point 0. False, with nothing changed,
    // when the program did not build.
    bool begin_draw(const float* mvp, GLenum polygon_mode, float line_width) const;
    // Undoes begin_draw: binding point 0 empty, clip distances off, fill mode, program 0.
    void end_draw() const;

    GLuint light_buffer = 0;
    // 0 when the shaders did not build.
    GLuint program = 0;
    GLint mvp_location = -1;
    GLuint light_block_index = GL_INVALID_INDEX;
};
