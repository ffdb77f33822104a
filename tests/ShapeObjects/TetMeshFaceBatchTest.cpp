/*
 * Builds the face batch of a connected two-tetrahedron mesh, reads its vertex buffer back from the
 * GL context and checks every face's three emitted corners. Each corner carries its own position,
 * the face normal, the positions of the face's next and following corners, and the face's opposite
 * vertices, so each face is drawn as its own triangle of three vertices.
 */
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/TetMesh.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <vector>

using QuonMath::Vector3;

class TetMeshFaceBatch : public GLTest {};

TEST_F(TetMeshFaceBatch, EveryFaceCarriesItsCornersAndOppositeVertices)
{
    ConsoleCapture console;
    auto mesh = tetmesh_fixtures::makeTwoTets();
    mesh->build();
    OGLVertexBuffer* batch = mesh->buildFaceBatch();
    ASSERT_EQ(batch, mesh->faceBatch.get());
    ASSERT_EQ(batch->vertexCount(), 3 * static_cast<int>(mesh->faces.size()));

    GLint bytes = 0;
    glBindBuffer(GL_ARRAY_BUFFER, batch->bufferObject());
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    std::vector<float> data(bytes / sizeof(float));
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // slotOffset gives a byte offset into the read-back buffer; dividing by sizeof(float) turns it
    // into an index into data.
    const auto slot = [&](int s) { return data.data() + batch->slotOffset(s) / sizeof(float); };
    const int generic = OGLVertexBuffer::firstGenericSlot;
    const float* positions = slot(0);
    const float* normals = slot(1);
    const float* next = slot(generic + 12);
    const float* after = slot(generic + 13);
    const float* opposite0 = slot(generic + 14);
    const float* opposite1 = slot(generic + 15);

    const auto expectPoint = [](const float* at, const Vector3& p) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(at[j], static_cast<float>(p[j]));
    };
    // k counts emitted vertices across all faces, so face i's corner c sits at k = 3 * i + c and
    // its attributes start at float 3 * k.
    int k = 0;
    for (const TetFace* f : mesh->faces) {
        // A face with a single tetrahedron has no second opposite vertex; the batch must then hold
        // this far-away point in the fourth generic slot.
        const Vector3 missing(1e7, 1e7, 1e7);
        for (int c = 0; c < 3; ++c, ++k) {
            expectPoint(positions + 3 * k, f->vertices[c]->position);
            expectPoint(normals + 3 * k, f->normal);
            expectPoint(next + 3 * k, f->vertices[(c + 1) % 3]->position);
            expectPoint(after + 3 * k, f->vertices[(c + 2) % 3]->position);
            expectPoint(opposite0 + 3 * k, f->oppositeVertices()[0]->position);
            expectPoint(opposite1 + 3 * k, f->tets.size() == 2 ? f->oppositeVertices()[1]->position : missing);
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    mesh->faceBatch.reset();
}
