// The static GPU triangle batch of a TriMesh, one vertex per corner.

#include "ShapeObjects/TriMesh.h"

#include "QuonOGL/src/OGLVertexBuffer.h"

#include <GL/glew.h>

OGLVertexBuffer* TriMesh::createVertexBatch() const
{
    auto* batch = new OGLVertexBuffer(GL_TRIANGLES, GL_STATIC_DRAW);
    batch->begin();
    for (const Triangle* t : triangles) {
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
