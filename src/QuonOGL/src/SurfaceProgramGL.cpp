// The shared program, light block and draw state of the extracted surfaces.
#include "QuonOGL/src/SurfaceProgramGL.h"

#include "QuonOGL/src/GLSLFileHelpers.h"

#include <cstring>

namespace {

// 16 floats × 4 bytes = 64 bytes, the light block's size.
constexpr GLsizeiptr lightBlockBytes = 16 * sizeof(float);
constexpr int clipPlanes = 4;

} // namespace

void copy_through_map(GLenum target, GLuint buffer, const void* data, size_t bytes)
{
    glBindBuffer(target, buffer);
    // When the map fails, nothing is copied and no error is raised. The buffer keeps its old
    // contents.
    if (void* mapped = glMapBuffer(target, GL_WRITE_ONLY)) {
        std::memcpy(mapped, data, bytes);
        glUnmapBuffer(target);
    }
    glBindBuffer(target, 0);
}

SurfaceProgramGL::SurfaceProgramGL(const char* vertex_path, const char* fragment_path)
{
    // The buffer is made before the program and independently of it, so the destructor can always
    // delete it, even when the shaders failed.
    glGenBuffers(1, &light_buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, light_buffer);
    glBufferData(GL_UNIFORM_BUFFER, lightBlockBytes, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    program = createShaderProgram(vertex_path, fragment_path);
    if (program) {
        mvp_location = glGetUniformLocation(program, "MVP");
        light_block_index = glGetUniformBlockIndex(program, "lightBuf");
        // The binding is set only when the shader declares lightBuf. begin_draw binds the buffer
        // to point 0 either way.
        if (light_block_index != GL_INVALID_INDEX)
            glUniformBlockBinding(program, light_block_index, 0);
    }
}

SurfaceProgramGL::~SurfaceProgramGL()
{
    glDeleteBuffers(1, &light_buffer);
    if (program)
        glDeleteProgram(program);
}

void SurfaceProgramGL::set_light_buffer(const std::array<float, 16>& words)
{
    copy_through_map(GL_UNIFORM_BUFFER, light_buffer, words.data(), lightBlockBytes);
}

bool SurfaceProgramGL::begin_draw(const float* mvp, GLenum polygon_mode, float line_width) const
{
    if (!program)
        return false;
    glUseProgram(program);
    glUniformMatrix4fv(mvp_location, 1, GL_FALSE, mvp);
    // All four clip distances are switched on, so the vertex shader must write every one of them.
    for (int plane = 0; plane < clipPlanes; ++plane)
        glEnable(GL_CLIP_DISTANCE0 + plane);
    glPolygonMode(GL_FRONT_AND_BACK, polygon_mode);
    glLineWidth(line_width);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, light_buffer);
    return true;
}

void SurfaceProgramGL::end_draw() const
{
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    for (int plane = 0; plane < clipPlanes; ++plane)
        glDisable(GL_CLIP_DISTANCE0 + plane);
    // Fill mode is restored rather than the mode before begin_draw. The line width is left as
    // begin_draw set it.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glUseProgram(0);
}
