/*
 * Converts between the element lists and the MeshArrays record. The append functions build every
 * element straight from the record. Vertices, tetrahedra and polygons go into an arena when one is
 * passed; all other elements are allocated one by one. Corners are looked up in the vertex list
 * after the new positions have been appended, so they index the whole list. The list functions go
 * the other way, reading each element's vertices' index fields.
 */
#include "ShapeObjects/MeshArraysElements.h"

#include "ShapeObjects/TriMesh.h"
#include "math/ParallelPass.h"

#include <new>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector3;
using QuonMath::appendElements;
using QuonMath::ElementArena;

namespace {
// The corner lists of elements, by vertex index.
template <size_t corners, class T>
std::vector<std::array<int, corners>> cornerIndices(const GPVector<T>& elements)
{
    // One entry per element, read from each corner vertex's index field, so those fields must hold
    // the vertices' list positions.
    std::vector<std::array<int, corners>> indices(elements.size());
    for (size_t e = 0; e < indices.size(); ++e) {
        for (size_t k = 0; k < corners; ++k)
            indices[e][k] = elements[static_cast<int>(e)]->vertices[static_cast<int>(k)]->index;
    }
    return indices;
}
} // namespace

void appendTetElements(const MeshArrays& arrays, GPVector<TetVert>& vertices, GPVector<TetFace>& faces,
                       GPVector<Tet>& tets, ElementArena<TetVert>* vertexArena, ElementArena<Tet>* tetArena)
{
    appendElements(vertices, arrays.positions.size(), vertexArena,
                   [&](int i, void* place) { return new (place) TetVert(arrays.positions[i]); });
    // Faces take no arena, so each is allocated by itself.
    appendElements(faces, arrays.triangles.size(), [&](int i) {
        const std::array<int, 3>& f = arrays.triangles[i];
        // Indices count over the whole list: with 10 vertices already there and 4 positions
        // appended, corner 12 names the third appended vertex.
        return new TetFace(vertices[f[0]], vertices[f[1]], vertices[f[2]]);
    });
    appendElements(tets, arrays.tets.size(), tetArena, [&](int i, void* place) {
        const std::array<int, 4>& t = arrays.tets[i];
        return new (place) Tet(vertices[t[0]], vertices[t[1]], vertices[t[2]], vertices[t[3]]);
    });
}

MeshArrays tetElementArrays(const GPVector<TetVert>& vertices, const GPVector<TetFace>& faces,
                            const GPVector<Tet>& tets)
{
    MeshArrays arrays;
    arrays.positions.reserve(vertices.size());
    for (const TetVert* v : vertices)
        arrays.positions.push_back(v->position);
    arrays.triangles = cornerIndices<3>(faces);
    arrays.tets = cornerIndices<4>(tets);
    return arrays;
}

void appendSoupElements(const MeshArrays& arrays, GPVector<Vertex>& vertices, GPVector<SoupPolygon>& polygons,
                        ElementArena<Vertex>* vertexArena, ElementArena<SoupPolygon>* polygonArena)
{
    appendElements(vertices, arrays.positions.size(), vertexArena, [&](int i, void* place) {
        const Vector3& p = arrays.positions[i];
        return new (place) Vertex(p.x, p.y, p.z);
    });
    // The plain item list, read by the polygon builders after every vertex is in place.
    const auto& all = vertices.items;
    appendElements(polygons, arrays.polygonEnds.size(), polygonArena, [&](int p, void* place) {
        // Polygons of a few corners gather them on the stack.
        constexpr size_t fewCorners = 16;
        // Corners of polygon p run from polygonStart(p) up to polygonEnds[p]; a polygon of 5
        // corners uses the stack array, one of 20 the vector.
        const size_t first = arrays.polygonStart(p), count = arrays.polygonEnds[p] - first;
        Vertex* few[fewCorners] = {};
        std::vector<Vertex*> many(count > fewCorners ? count : 0);
        Vertex** corners = count > fewCorners ? many.data() : few;
        for (size_t c = 0; c < count; ++c)
            corners[c] = all[arrays.polygonCorners[first + c]];
        return new (place) SoupPolygon(static_cast<int>(count), corners);
    });
}

void appendTriangleElements(const MeshArrays& arrays, GPVector<Vertex>& vertices, GPVector<Triangle>& triangles)
{
    appendElements(vertices, arrays.positions.size(), [&](int i) {
        const Vector3& p = arrays.positions[i];
        return new Vertex(p.x, p.y, p.z);
    });
    appendElements(triangles, arrays.triangles.size(), [&](int i) {
        const std::array<int, 3>& t = arrays.triangles[i];
        return new Triangle(vertices[t[0]], vertices[t[1]], vertices[t[2]]);
    });
}

// Only positions and triangles are filled.
MeshArrays triMeshArrays(const TriMesh& surface)
{
    MeshArrays arrays;
    arrays.positions.reserve(surface.vertices.size());
    for (const Vertex* v : surface.vertices)
        arrays.positions.push_back(v->position);
    arrays.triangles = cornerIndices<3>(surface.triangles);
    return arrays;
}
