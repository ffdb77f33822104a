/*
 * Tests OGLVertexBuffer, which gathers vertices between begin and end into per-slot client arrays
 * and uploads them as one buffer object, each slot's block after the previous one. The current
 * colour, normal, texture coordinate and generic attributes are copied into every following
 * vertex. end uploads the arrays as they are; endShared merges equal vertices and keeps an index
 * list; draw and drawInstanced render what was uploaded. The layout is inspected through
 * slotOffset, bufferSize and readSlot, and the drawing tests read pixels back.
 */
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "GLReadback.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

GLint bufferSize(const OGLVertexBuffer& batch)
{
    GLint size = -1;
    glBindBuffer(GL_ARRAY_BUFFER, batch.bufferObject());
    // GL_BUFFER_SIZE is in bytes.
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Unbinds so the query leaves GL_ARRAY_BUFFER at 0.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return size;
}

// The square of two triangles over the whole viewport, the shared corners emitted twice.
const float viewportSquare[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};

void expectViewportGreen(const std::vector<unsigned char>& pixels)
{
    ASSERT_FALSE(pixels.empty());
    // Samples the first pixel, the middle index rounded down to a pixel start by & ~3 (e.g. 4096
    // bytes → 2048), and the last pixel.
    for (size_t i : {size_t(0), pixels.size() / 2 & ~size_t(3), pixels.size() - 4}) {
        // Only RGB is checked; alpha is left out.
        EXPECT_EQ(pixels[i + 0], 0);
        EXPECT_EQ(pixels[i + 1], 255);
        EXPECT_EQ(pixels[i + 2], 0);
    }
}

} // namespace

class OGLVertexBufferTest : public GLTest {};

TEST_F(OGLVertexBufferTest, SlotsAreUploadedOneBlockAfterAnother)
{
    OGLVertexBuffer batch(GL_TRIANGLES, GL_STATIC_DRAW);
    batch.begin();
    // Generic attribute 2 with two components.
    batch.addAttrib(2, 2);
    batch.color(0.1f, 0.2f, 0.3f, 0.4f);
    // Four values are given, though the slot keeps two.
    batch.setAttrib(2, 5.0f, 6.0f, 7.0f, 8.0f);
    batch.normal3v({0, 0, 1});
    batch.texCoord(0.5f, 0.25f, 0.0f);
    // The first vertex takes every current value.
    batch.vertex(1, 2, 3);
    // Only the normal changes for the second vertex; colour, texture coordinate and attribute 2
    // carry over.
    batch.normal(1, 0, 0);
    batch.vertex3v({4, 5, 6});
    batch.end();
    ASSERT_EQ(batch.vertexCount(), 2);
    // Position, normal, colour, texture coordinate, then generic attribute 2 (slot 6).
    EXPECT_EQ(batch.slotOffset(0), 0);
    // Two vertices × 3 floats × 4 bytes = 24, so normals start at 24; colours at 48; 4 floats × 2
    // × 4 = 32 puts texture coordinates at 80; their 24 bytes put attribute 2 at 104, and its 16
    // bytes end at 120.
    EXPECT_EQ(batch.slotOffset(1), 24);
    EXPECT_EQ(batch.slotOffset(2), 48);
    EXPECT_EQ(batch.slotOffset(3), 80);
    // Slot 4 is not in use, so it has no offset.
    EXPECT_EQ(batch.slotOffset(4), -1);
    EXPECT_EQ(batch.slotOffset(6), 104);
    EXPECT_EQ(bufferSize(batch), 120);
    // readSlot takes the slot and its component count and returns the floats of every vertex.
    EXPECT_EQ(readSlot(batch, 0, 3), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(readSlot(batch, 1, 3), (std::vector<float>{0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(readSlot(batch, 2, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(readSlot(batch, 3, 3), (std::vector<float>{0.5f, 0.25f, 0, 0.5f, 0.25f, 0}));
    // A two-component slot keeps only the first two components of its current value.
    EXPECT_EQ(readSlot(batch, 6, 2), (std::vector<float>{5, 6, 5, 6}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLVertexBufferTest, ClientArraysDoubleAndKeepEarlierVertices)
{
    OGLVertexBuffer batch(GL_POINTS, GL_STATIC_DRAW);
    batch.begin();
    const struct {
        int vertices;
        int capacity;
    } steps[] = {{9, 10}, {10, 20}, {19, 20}, {20, 40}, {25, 40}};
    int added = 0;
    for (const auto& step : steps) {
        while (added < step.vertices) {
            batch.vertex(static_cast<float>(added), 0, 0);
            ++added;
        }
        EXPECT_EQ(batch.capacity(), step.capacity) << step.vertices << " vertices";
    }
    batch.end();
    const std::vector<float> positions = readSlot(batch, 0, 3);
    // 25 vertices × 3 components.
    ASSERT_EQ(positions.size(), 75u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(positions[3 * i], static_cast<float>(i));
}

TEST_F(OGLVertexBufferTest, EmptyBatchUploadsNothingAndLateCallsAreIgnored)
{
    OGLVertexBuffer batch(GL_TRIANGLES, GL_STATIC_DRAW);
    // Both calls come too early and have no effect.
    batch.vertex(1, 1, 1); // before begin
    batch.draw();          // before end
    EXPECT_EQ(batch.vertexCount(), 0);
    batch.begin();
    batch.end();
    // An empty batch uploads zero bytes.
    EXPECT_EQ(bufferSize(batch), 0);
    batch.vertex(1, 1, 1); // after end
    // Generic attribute 1 would be slot 5 (attribute 2 was slot 6 above); its offset staying -1
    // shows that the late addAttrib had no effect.
    batch.addAttrib(1, 3);
    EXPECT_EQ(batch.vertexCount(), 0);
    EXPECT_EQ(batch.slotOffset(5), -1);
    batch.draw();
    // Drawing an empty batch raises no GL error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLVertexBufferTest, DrawnBatchCoversTheViewportInItsColour)
{
    OGLVertexBuffer batch(GL_TRIANGLES, GL_STATIC_DRAW);
    batch.begin();
    // Set once; all six vertices take it.
    batch.color(0.0f, 1.0f, 0.0f, 1.0f);
    for (const auto& p : viewportSquare)
        batch.vertex(p[0], p[1], 0.0f);
    batch.end();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch.draw();
    expectViewportGreen(context->readPixels());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OGLVertexBufferTest, SharedBatchUploadsEachDistinctVertexOnceAndDrawsEveryEmittedOne)
{
    OGLVertexBuffer batch(GL_TRIANGLES, GL_STATIC_DRAW);
    batch.begin();
    batch.color(0.0f, 1.0f, 0.0f, 1.0f);
    for (const auto& p : viewportSquare)
        batch.vertex(p[0], p[1], -0.0f);
    batch.endShared();
    // Six vertices emitted, four distinct corners, six indices.
    ASSERT_EQ(batch.vertexCount(), 4);
    EXPECT_EQ(batch.indexCount(), 6);
    // Distinct vertices are kept in the order they first appear.
    EXPECT_EQ(readSlot(batch, 0, 3), (std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    batch.draw();
    expectViewportGreen(context->readPixels());
    GLint elementBuffer = -1;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    // draw leaves no element buffer bound.
    EXPECT_EQ(elementBuffer, 0);

    // Equal positions with another normal stay apart; a plain end afterwards draws without indices.
    OGLVertexBuffer points(GL_POINTS, GL_STATIC_DRAW);
    points.begin();
    // The first and third vertices match, the second has another normal: 2 distinct vertices, 3
    // indices.
    for (const QuonMath::Vector3& n : {QuonMath::Vector3(0, 0, 1), {1, 0, 0}, {0, 0, 1}}) {
        points.normal3v(n);
        points.vertex(0, 0, 0);
    }
    points.endShared();
    EXPECT_EQ(points.vertexCount(), 2);
    EXPECT_EQ(points.indexCount(), 3);
    points.begin();
    points.vertex(0, 0, 0);
    // A plain end after endShared drops the index list, so the index count goes back to 0.
    points.end();
    EXPECT_EQ(points.vertexCount(), 1);
    EXPECT_EQ(points.indexCount(), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// Compile status is not checked here; the program's link status is checked before use.
GLuint compiledShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Moves each copy by its instance's "shift".
GLuint shiftProgram()
{
    const GLuint program = glCreateProgram();
    const GLuint vertex = compiledShader(GL_VERTEX_SHADER, "#version 120\n"
                                                           "attribute vec3 shift;\n"
                                                           "void main() {\n"
                                                           "  gl_Position = vec4(gl_Vertex.xy + shift.xy, 0.0, 1.0);\n"
                                                           "  gl_FrontColor = gl_Color;\n"
                                                           "}\n");
    const GLuint fragment =
        compiledShader(GL_FRAGMENT_SHADER, "#version 120\nvoid main() { gl_FragColor = gl_Color; }\n");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Must come before glLinkProgram to take effect; location 1 matches addAttrib(1, 3) on the
    // instance buffer.
    glBindAttribLocation(program, 1, "shift");
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion; GL frees them once they are no longer
    // attached, e.g. when the program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

} // namespace

// Copies of a large template go in several calls: each copy must land at its own instance's values
// (a call that restarted at the first instance would leave the later columns empty).
TEST_F(OGLVertexBufferTest, ManyCopiesOfALargeTemplateEachTakeTheirOwnInstance)
{
    const GLuint program = shiftProgram();
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    // Shifts step by 0.25 in clip space, an eighth of the viewport's width of 2, so the eight
    // copies tile the viewport from left to right.
    constexpr int columns = 8;
    constexpr int templateVertices = 12000;
    OGLVertexBuffer instances(GL_POINTS, GL_STREAM_DRAW);
    instances.begin();
    instances.addAttrib(1, 3);
    for (int i = 0; i < columns; ++i) {
        // x shifts of -1, -0.75, … up to 0.75; the other components are 0.
        instances.setAttrib(1, -1.0f + 0.25f * static_cast<float>(i), 0.0f, 0.0f, 0.0f);
        // Each instance is a single point whose only role is to carry its shift.
        instances.vertex(0, 0, 0);
    }
    instances.end();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "indexed" : "plain");
        // A strip a quarter of a column wide over the viewport's height, then degenerate triangles.
        OGLVertexBuffer strip(GL_TRIANGLES, GL_STATIC_DRAW);
        strip.begin();
        strip.color(0.0f, 1.0f, 0.0f, 1.0f);
        for (const auto& p : viewportSquare)
            strip.vertex((p[0] + 1.0f) * 0.0625f, p[1], 0.0f);
        // 11994 more vertices at the origin bring the template to 12000; they form triangles of
        // zero area.
        for (int v = 6; v < templateVertices; ++v)
            strip.vertex(0.0f, 0.0f, 0.0f);
        // The same template goes through the plain upload and through the indexed one.
        shared ? strip.endShared() : strip.end();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        // One copy of the strip is drawn for each instance vertex, with that vertex's shift.
        strip.drawInstanced(instances);
        glUseProgram(0);
        const std::vector<unsigned char> pixels = context->readPixels();
        ASSERT_EQ(pixels.size(), size_t(4 * viewportSize * viewportSize));
        // Green channel of the pixel at column x on the middle row.
        const auto green = [&](int x) { return pixels[size_t(4 * (viewportSize / 2 * viewportSize + x) + 1)]; };
        for (int i = 0; i < columns; ++i) {
            // Column 8·i + 2 lies inside copy i, and 8·i + 6 lies beside it.
            EXPECT_EQ(green(8 * i + 2), 255) << "copy " << i;
            EXPECT_EQ(green(8 * i + 6), 0) << "beside copy " << i;
        }
    }
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
