// The GL objects of a neutral surface and its drawing.
#include "OpenGL/NeutralSurfaceGL.h"

#include <cstddef>

// The buffer and vertex array are made even when the base class built no program; the uniform
// locations then stay −1.
NeutralSurfaceGL::NeutralSurfaceGL() : SurfaceProgramGL(vertexShaderPath, fragmentShaderPath)
{
    glGenBuffers(1, &vertex_buffer);
    if (program) {
        use_normal_color_location = glGetUniformLocation(program, "useNormalColor");
        use_uniform_color_location = glGetUniformLocation(program, "useUniformColor");
        uniform_color_location = glGetUniformLocation(program, "uniformColor");
    }

    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    const GLsizei stride = sizeof(NeutralSurfaceVertex);
    const struct {
        GLint components;
        size_t offset;
    } attributes[] = {{4, offsetof(NeutralSurfaceVertex, pos)},
                      {4, offsetof(NeutralSurfaceVertex, dir)},
                      {3, offsetof(NeutralSurfaceVertex, normal)}};
    // Locations 0, 1 and 2 take pos (4 floats), dir (4) and normal (3) at the record's stride, 44
    // bytes. The vertex array records the buffer bound when each pointer is set, so the
    // array-buffer binding above must come first.
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, attributes[a].components, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(attributes[a].offset));
    }
    // Unbinding the array buffer leaves the vertex array's attribute sources as they are.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

NeutralSurfaceGL::~NeutralSurfaceGL()
{
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vertex_buffer);
    if (index_buffer)
        glDeleteBuffers(1, &index_buffer);
}

void NeutralSurfaceGL::upload(const std::vector<NeutralSurfaceVertex>& vertices)
{
    const size_t bytes = vertices.size() * sizeof(NeutralSurfaceVertex);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    // glBufferData with no data replaces the storage at the new size. An empty list leaves a
    // zero-size buffer and a count of 0.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A zero-sized buffer cannot be mapped.
    if (bytes > 0)
        copy_through_map(GL_ARRAY_BUFFER, vertex_buffer, vertices.data(), bytes);
    vertex_count = static_cast<GLsizei>(vertices.size());
}

void NeutralSurfaceGL::upload_indices(const std::vector<std::array<int, 3>>& triangles)
{
    if (!index_buffer) {
        glGenBuffers(1, &index_buffer);
        // The vertex array keeps its element buffer.
        glBindVertexArray(vao);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // The ints are handed over as they are and read as unsigned 32-bit indices, so each triangle
    // must be three packed 4-byte ints.
    static_assert(sizeof(std::array<int, 3>) == 3 * sizeof(GLuint), "three 32-bit indices per triangle");
    const size_t bytes = triangles.size() * sizeof(std::array<int, 3>);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (bytes > 0)
        copy_through_map(GL_ELEMENT_ARRAY_BUFFER, index_buffer, triangles.data(), bytes);
    // Counts indices, not triangles: 10 triangles give 30.
    index_count = static_cast<GLsizei>(3 * triangles.size());
}

void NeutralSurfaceGL::draw(const float* mvp, bool use_normal_color, bool use_uniform_color,
                            const std::array<float, 3>& uniform_color) const
{
    // When begin_draw reports false, nothing is set or drawn and end_draw is skipped.
    if (!begin_draw(mvp, GL_FILL, 2.0f))
        return;
    glUniform1i(use_normal_color_location, use_normal_color);
    glUniform1i(use_uniform_color_location, use_uniform_color);
    glUniform3fv(uniform_color_location, 1, uniform_color.data());
    glBindVertexArray(vao);
    // Once indices have been uploaded, every draw goes through them, using the element buffer kept
    // in the vertex array.
    if (index_buffer)
        glDrawElements(GL_TRIANGLES, index_count, GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(GL_TRIANGLES, 0, vertex_count);
    glBindVertexArray(0);
    end_draw();
}
