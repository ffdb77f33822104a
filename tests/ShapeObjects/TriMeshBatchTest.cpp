/*
 * Checks, under a GL context, that createVertexBatch uploads one record per triangle corner, so
 * the tetrahedron with 4 triangles gives 12. The buffer is read back whole, and each slot is
 * located through its byte offset. Every corner's position, normal and texture coordinate must
 * then equal its vertex's values, taken in triangle-then-corner order.
 */
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/TriMesh.h"
#include "TriMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The fixture supplies the current GL context needed for buffer calls.
class TriMeshBatch : public GLTest {};

TEST_F(TriMeshBatch, EveryCornerIsUploadedWithItsVertexNormalAndTextureCoordinate)
{
    ConsoleCapture console;
    auto mesh = trimesh_fixtures::makeTetrahedron(true);
    mesh->build(false);
    for (Vertex* v : mesh->vertices)
        v->texCoord = {0.25 * v->index, 1.0 - 0.25 * v->index};
    const std::unique_ptr<OGLVertexBuffer> batch(mesh->createVertexBatch());
    ASSERT_EQ(batch->vertexCount(), 12);

    // Room for 12 corners of 3, 3, 4 and 3 floats across the batch's slots.
    std::vector<float> data(12 * (3 + 3 + 4 + 3));
    glBindBuffer(GL_ARRAY_BUFFER, batch->bufferObject());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, data.size() * sizeof(float), data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Slot offsets are in bytes and are converted to float indices.
    const float* positions = data.data() + batch->slotOffset(0) / sizeof(float);
    const float* normals = data.data() + batch->slotOffset(1) / sizeof(float);
    const float* texCoords = data.data() + batch->slotOffset(3) / sizeof(float);
    // k counts corners in triangle-then-corner order, the order the upload is expected to follow.
    int k = 0;
    for (const Triangle* t : mesh->triangles) {
        for (const Corner* c : t->corners) {
            const Vertex* v = c->vertex;
            for (int j = 0; j < 3; ++j) {
                EXPECT_EQ(positions[3 * k + j], static_cast<float>(v->position[j]));
                EXPECT_EQ(normals[3 * k + j], static_cast<float>(v->normal[j]));
            }
            EXPECT_EQ(texCoords[3 * k], static_cast<float>(v->texCoord.x));
            EXPECT_EQ(texCoords[3 * k + 1], static_cast<float>(v->texCoord.y));
            // Texture coordinates are stored with three components, and the unused third must be
            // zero.
            EXPECT_EQ(texCoords[3 * k + 2], 0.0f);
            ++k;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
