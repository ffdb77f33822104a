#pragma once
// The meshes' GPU batches, made by the views that draw the meshes, in their own GL context (the
// current one): the meshes hold CPU data only.

#include <memory>

class OGLVertexBuffer;
class TetMesh;
class TriMesh;

// The face batch of a tetrahedral mesh: every face as a triangle whose vertices also carry the
// other two corners and the opposite vertices (generic attributes 12 … 15; 1e7 stands for the
// missing second opposite vertex of a boundary face), for the tetrahedron shaders.
std::unique_ptr<OGLVertexBuffer> buildFaceBatch(const TetMesh& mesh);
// A static triangle batch of a triangle mesh, one vertex per corner: the vertex's normal, its
// texture coordinate (third component 0) and its position.
std::unique_ptr<OGLVertexBuffer> createVertexBatch(const TriMesh& mesh);
