// The GPU batches of the tetrahedral and triangle meshes.

#include "OpenGL/MeshBatches.h"

#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"

#include <GL/glew.h>

using QuonMath::Vector3;

namespace {
// Generic attributes: the next corner, the corner after it, and the opposite vertices.
constexpr int nextCornerAttrib = 12;
// Slots 12 to 15 are declared below with three components each, before the first vertex is added.
constexpr int secondCornerAttrib = 13;
constexpr int firstOppositeAttrib = 14;
constexpr int secondOppositeAttrib = 15;
// Stands for the missing second opposite vertex of a boundary face.
constexpr float noOpposite = 1e7f;

void setPointAttrib(OGLVertexBuffer& batch, int attrib, const Vector3& p)
{
    // Each point is sent with a fourth component of 1.
    batch.setAttrib(attrib, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z), 1.0f);
}
} // namespace

std::unique_ptr<OGLVertexBuffer> buildFaceBatch(const TetMesh& mesh)
{
    auto faceBatch = std::make_unique<OGLVertexBuffer>(GL_TRIANGLES, GL_STATIC_DRAW);
    OGLVertexBuffer& batch = *faceBatch;
    batch.begin();
    for (const int attrib : {nextCornerAttrib, secondCornerAttrib, firstOppositeAttrib, secondOppositeAttrib})
        batch.addAttrib(attrib, 3);
    for (const TetFace* f : mesh.faces) {
        batch.normal3v(f->normal);
        // The normal and opposite vertices are set once per face, before its three corners are
        // emitted.
        const auto opposite = f->oppositeVertices();
        setPointAttrib(batch, firstOppositeAttrib, opposite[0]->position);
        // Only an interior face, with two tetrahedra and two opposite vertices, gets a real second
        // point. Otherwise it gets the 1e7 marker, which lies far from ordinary coordinates.
        if (f->tets.size() == 2 && opposite.size() == 2)
            setPointAttrib(batch, secondOppositeAttrib, opposite[1]->position);
        else
            batch.setAttrib(secondOppositeAttrib, noOpposite, noOpposite, noOpposite, 1.0f);
        for (int k = 0; k < 3; ++k) {
            // Corner k carries corners k + 1 and k + 2 modulo 3. For example, k = 2 carries
            // corners 0 and 1.
            setPointAttrib(batch, nextCornerAttrib, f->vertices[(k + 1) % 3]->position);
            setPointAttrib(batch, secondCornerAttrib, f->vertices[(k + 2) % 3]->position);
            batch.vertex3v(f->vertices[k]->position);
        }
    }
    batch.end();
    return faceBatch;
}

std::unique_ptr<OGLVertexBuffer> createVertexBatch(const TriMesh& mesh)
{
    auto batch = std::make_unique<OGLVertexBuffer>(GL_TRIANGLES, GL_STATIC_DRAW);
    batch->begin();
    // There is no index sharing: a vertex used by n triangles is emitted n times, each time with
    // its own normal and texture coordinate.
    for (const Triangle* t : mesh.triangles) {
        for (const Corner* c : t->corners) {
            const Vertex* v = c->vertex;
            batch->normal3v(v->normal);
            batch->texCoord(static_cast<float>(v->texCoord.x), static_cast<float>(v->texCoord.y), 0.0f);
            batch->vertex3v(v->position);
        }
    }
    batch->end();
    return batch;
}
