// The GL objects of a neutral surface and its drawing.
#include "neutral_tracer/NeutralSurfaceGL.h"

#include "QuonOGL/src/GLSLFileHelpers.h"

#include <cstddef>
#include <cstring>

namespace {

// Sixteen floats: the constructor allocates the light uniform block at this size and
// set_light_buffer overwrites all of it on each call.
constexpr GLsizeiptr lightBlockBytes = 16 * sizeof(float);

// Binds the buffer, maps it write-only, copies `bytes` into it and unbinds; when glMapBuffer
// returns null, nothing is copied and the call returns quietly.
void copyThroughMap(GLenum target, GLuint buffer, const void* data, size_t bytes)
{
    glBindBuffer(target, buffer);
    if (void* mapped = glMapBuffer(target, GL_WRITE_ONLY)) {
        std::memcpy(mapped, data, bytes);
        glUnmapBuffer(target);
    }
    glBindBuffer(target, 0);
}

} // namespace

NeutralSurfaceGL::NeutralSurfaceGL()
{
    glGenBuffers(1, &vertex_buffer);
    glGenBuffers(1, &light_buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, light_buffer);
    // Storage only, with no data, so that set_light_buffer has something to map before it is first
    // called.
    glBufferData(GL_UNIFORM_BUFFER, lightBlockBytes, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    program = createShaderProgram(vertexShaderPath, fragmentShaderPath);
    if (program) {
        mvp_location = glGetUniformLocation(program, "MVP");
        light_block_index = glGetUniformBlockIndex(program, "lightBuf");
        // The block is tied to binding point 0, the same point draw binds light_buffer to.
        if (light_block_index != GL_INVALID_INDEX)
            glUniformBlockBinding(program, light_block_index, 0);
    }

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    // Three interleaved float attributes at locations 0, 1 and 2: pos (4), dir (4) and normal (3).
    // The offsets go in as pointers because GL_ARRAY_BUFFER is bound while the VAO records them.
    const GLsizei stride = sizeof(NeutralSurfaceVertex);
    const struct {
        GLint components;
        size_t offset;
    } attributes[] = {{4, offsetof(NeutralSurfaceVertex, pos)},
                      {4, offsetof(NeutralSurfaceVertex, dir)},
                      {3, offsetof(NeutralSurfaceVertex, normal)}};
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, attributes[a].components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(attributes[a].offset));
    }
    // The VAO has already recorded vertex_buffer for each attribute, so unbinding the array buffer
    // leaves them in place.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

NeutralSurfaceGL::~NeutralSurfaceGL()
{
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vertex_buffer);
    glDeleteBuffers(1, &light_buffer);
    if (program)
        glDeleteProgram(program);
}

void NeutralSurfaceGL::upload(const std::vector<NeutralSurfaceVertex>& vertices)
{
    const size_t bytes = vertices.size() * sizeof(NeutralSurfaceVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    // Reallocating with nullptr resizes the buffer before it is filled through a mapping.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A zero-sized buffer cannot be mapped.
    if (bytes > 0)
        copyThroughMap(GL_ARRAY_BUFFER, vertex_buffer, vertices.data(), bytes);
    vertex_count = static_cast<GLsizei>(vertices.size());
}

void NeutralSurfaceGL::set_light_buffer(const std::array<float, 16>& words)
{
    copyThroughMap(GL_UNIFORM_BUFFER, light_buffer, words.data(), lightBlockBytes);
}

void NeutralSurfaceGL::draw(const float* mvp) const
{
    // When shader creation failed, program is 0 and nothing is drawn.
    if (!program)
        return;
    glUseProgram(program);
    glUniformMatrix4fv(mvp_location, 1, GL_FALSE, mvp);
    // Four clip distances are enabled for this draw only and disabled afterwards, so later drawing
    // is not clipped.
    for (int plane = 0; plane < 4; ++plane)
        glEnable(GL_CLIP_DISTANCE0 + plane);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glLineWidth(2.0f);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, light_buffer);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, vertex_count);
    glBindVertexArray(0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    for (int plane = 0; plane < 4; ++plane)
        glDisable(GL_CLIP_DISTANCE0 + plane);
    glUseProgram(0);
}
