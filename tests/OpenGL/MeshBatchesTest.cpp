// The meshes' GPU batches read back: the tetrahedral mesh's face batch and the triangle mesh's
// corner batch.

#include "OpenGL/MeshBatches.h"

#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using QuonMath::Vector3;

// Shares GLTest's live context, so buffers can be uploaded and read back.
class MeshBatches : public GLTest {};

TEST_F(MeshBatches, EveryFaceCarriesItsCornersAndOppositeVertices)
{
    ConsoleCapture console;
    auto mesh = tetmesh_fixtures::makeTwoTets();
    mesh->build();
    const std::unique_ptr<OGLVertexBuffer> batch = buildFaceBatch(*mesh);
    // The face batch is not indexed: each face gives three vertices, one per corner.
    ASSERT_EQ(batch->vertexCount(), 3 * static_cast<int>(mesh->faces.size()));

    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batch->bufferObject());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    // Reads the whole buffer back as floats, whatever the slot layout.
    std::vector<float> data(bytes / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Slot offsets are in bytes. Each slot is a block of three floats per vertex, so vertex k of
    // slot s starts at 3 * k.
    const auto slot = [&](int s) { return data.data() + batch->slotOffset(s) / sizeof(float); };
    const int generic = OGLVertexBuffer::firstGenericSlot;
    const float* positions = slot(0);
    const float* normals = slot(1);
    // Generic slots 12 and 13 hold the face's other two corners in cyclic order, and 14 and 15
    // hold the vertices opposite the face in its tetrahedra.
    const float* next = slot(generic + 12);
    const float* after = slot(generic + 13);
    const float* opposite0 = slot(generic + 14);
    const float* opposite1 = slot(generic + 15);

    const auto expectPoint = [](const float* at, const Vector3& p) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at[j], static_cast<float>(p[j]));
    };
    int k = 0;
    for (const TetFace* f : mesh->faces) {
        // A boundary face has one tetrahedron, so its second opposite vertex is the sentinel (1e7,
        // 1e7, 1e7).
        const Vector3 missing(1e7, 1e7, 1e7);
        for (int c = 0; c < 3; ++c, ++k) {
            expectPoint(positions + 3 * k, f->vertices[c]->position);
            expectPoint(normals + 3 * k, f->normal);
            // For corner c = 2, the next corner is 0 and the one after is 1.
            expectPoint(next + 3 * k, f->vertices[(c + 1) % 3]->position);
            expectPoint(after + 3 * k, f->vertices[(c + 2) % 3]->position);
            expectPoint(opposite0 + 3 * k, f->oppositeVertices()[0]->position);
            expectPoint(opposite1 + 3 * k, f->tets.size() == 2 ? f->oppositeVertices()[1]->position : missing);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MeshBatches, EveryCornerIsUploadedWithItsVertexNormalAndTextureCoordinate)
{
    ConsoleCapture console;
    auto mesh = trimesh_fixtures::makeTetrahedron(true);
    mesh->build(false);
    for (Vertex* v : mesh->vertices)
        v->texCoord = {0.25 * v->index, 1.0 - 0.25 * v->index};
    const std::unique_ptr<OGLVertexBuffer> batch = createVertexBatch(*mesh);
    // Four triangles with three corners each give 12 vertices.
    ASSERT_EQ(batch->vertexCount(), 12);

    // Reads back 13 floats per vertex, laid out as blocks of 3, 3, 4 and 3.
    std::vector<float> data(12 * (3 + 3 + 4 + 3));
    glBindBuffer(GL_ARRAY_BUFFER, batch->bufferObject());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, data.size() * sizeof(float), data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const float* positions = data.data() + batch->slotOffset(0) / sizeof(float);
    const float* normals = data.data() + batch->slotOffset(1) / sizeof(float);
    const float* texCoords = data.data() + batch->slotOffset(3) / sizeof(float);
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
            // Texture coordinates are stored as three floats, the third always 0.
            EXPECT_EQ(texCoords[3 * k + 2], 0.0f);
            ++k;
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
