// Derived meshes of a TetMesh: its boundary surface and the sub-mesh of a visible region.

#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <deque>

using QuonMath::GPVector;
using QuonMath::Vector3;
using QuonMath::appendElements;
using QuonMath::collectWhere;
using QuonMath::parallelFor;

namespace {
// Breadth-first over visible tetrahedra through shared faces, from seed, among those that
// pass accept; returns them in visiting order. taken (one flag per mesh tetrahedron, all 0)
// is handed back all 0, so repeated searches cost only what they visit.
template <class Accept>
std::vector<Tet*> visibleRegion(Tet* seed, std::vector<char>& taken, Accept accept)
{
    std::vector<Tet*> region;
    std::deque<Tet*> queue{seed};
    taken[seed->index] = 1;
    while (!queue.empty()) {
        Tet* t = queue.front();
        queue.pop_front();
        region.push_back(t);
        for (const TetFace* f : t->faces) {
            Tet* n = f->otherTet(t);
            if (n && !taken[n->index] && n->visible && accept(n)) {
                taken[n->index] = 1;
                queue.push_back(n);
            }
        }
    }
    for (const Tet* t : region)
        taken[t->index] = 0;
    return region;
}

// True when the visible tetrahedra around u are not all connected through faces.
bool isPinch(const TetVert* u, std::vector<char>& taken)
{
    Tet* last = nullptr;
    size_t visibleCount = 0;
    for (Tet* t : u->tets) {
        if (t->visible) {
            last = t;
            ++visibleCount;
        }
    }
    if (!last)
        return false;
    const auto aroundU = visibleRegion(last, taken, [u](const Tet* t) {
        return std::find(t->vertices.begin(), t->vertices.end(), u) != t->vertices.end();
    });
    return aroundU.size() != visibleCount;
}
} // namespace

TriMesh* TetMesh::extractBoundarySurface()
{
    markBoundary();
    auto* surface = new TriMesh(false, true);
    // Surface vertices are made one by one in vertex order: the surface's fast marching breaks
    // ties between equal keys by vertex address.
    for (TetVert* v : vertices) {
        if (!v->boundary)
            continue;
        auto* s = new Vertex(v->position.x, v->position.y, v->position.z);
        v->surfaceVertex = s;
        s->link = v;
        surface->vertices.add(s);
    }
    GPVector<TetFace> boundaryFaces;
    collectWhere(boundaryFaces, faces, [](const TetFace* f) { return f->boundary != 0; });
    const bool unlinked = std::any_of(boundaryFaces.begin(), boundaryFaces.end(), [](const TetFace* f) {
        return !f->vertices[0]->surfaceVertex || !f->vertices[1]->surfaceVertex || !f->vertices[2]->surfaceVertex ||
               f->tets.empty();
    });
    if (unlinked) {
        consoleError("Verts for surface tri not on surface!");
        delete surface;
        for (TetVert* v : vertices)
            v->surfaceVertex = nullptr;
        return nullptr;
    }
    std::vector<Triangle*> triangleOfFace(boundaryFaces.size());
    appendElements(surface->triangles, boundaryFaces.size(), [&](int i) {
        TetFace* f = boundaryFaces[i];
        Vertex* s[3] = {f->vertices[0]->surfaceVertex, f->vertices[1]->surfaceVertex, f->vertices[2]->surfaceVertex};
        const Vector3 c = (s[0]->position + s[1]->position + s[2]->position) * (1.0 / 3.0);
        const Vector3 n = Vector3::cross(s[0]->position - s[1]->position, s[2]->position - s[1]->position).normalized();
        if (Vector3::dot(n, f->tets[0]->centroid() - c) < 0.0)
            std::swap(s[0], s[2]);
        auto* triangle = new Triangle(s);
        triangleOfFace[i] = triangle;
        triangle->link = f;
        return triangle;
    });
    surface->deferLineField = 1;
    surface->build(true);

    faceOfTriangle.init(surface->triangles, nullptr);
    // A surface edge lies on two triangles: the mesh edge of each triangle side is found in
    // parallel and stored in face order afterwards.
    std::vector<TetEdge*> sideEdges(3 * size_t(boundaryFaces.size()), nullptr);
    parallelFor(boundaryFaces.size(), [&](int i) {
        TetFace* f = boundaryFaces[i];
        faceOfTriangle[triangleOfFace[i]] = f;
        const auto& sides = triangleOfFace[i]->edges;
        for (int k = 0; k < static_cast<int>(sides.size()) && k < 3; ++k) {
            const Edge* se = sides[k];
            for (TetEdge* e : f->edges()) {
                const Vertex* a = e->v0->surfaceVertex;
                const Vertex* b = e->v1->surfaceVertex;
                if ((a == se->end0 && b == se->end1) || (a == se->end1 && b == se->end0)) {
                    sideEdges[3 * size_t(i) + k] = e;
                    break;
                }
            }
        }
    });
    for (size_t i = 0; i < boundaryFaces.size(); ++i) {
        const auto& sides = triangleOfFace[i]->edges;
        for (int k = 0; k < static_cast<int>(sides.size()) && k < 3; ++k) {
            if (sideEdges[3 * i + k])
                sides[k]->tag = sideEdges[3 * i + k];
        }
    }
    vertOfSurfaceVertex.init(surface->vertices, nullptr);
    parallelFor(vertices.size(), [this](int i) {
        if (vertices[i]->surfaceVertex)
            vertOfSurfaceVertex[vertices[i]->surfaceVertex] = vertices[i];
    });
    return surface;
}

TetMesh* TetMesh::extractSubMesh(Tet* seed)
{
    if (!seed || !seed->visible)
        return nullptr;
    std::vector<char> taken(tets.size(), 0);
    std::vector<Tet*> region = visibleRegion(seed, taken, [](const Tet*) { return true; });

    std::vector<TetVert*> regionVertices;
    std::vector<char> listed(vertices.size(), 0);
    for (const Tet* t : region) {
        for (TetVert* v : t->vertices) {
            if (!listed[v->index]) {
                listed[v->index] = 1;
                regionVertices.push_back(v);
            }
        }
    }

    // Pinch pruning: a vertex whose visible tetrahedra fall apart into face-connected groups
    // is dropped with all its tetrahedra, until a pass drops nothing.
    std::vector<char> droppedTet(tets.size(), 0);
    for (bool dropped = true; dropped;) {
        dropped = false;
        std::vector<TetVert*> kept;
        for (TetVert* u : regionVertices) {
            if (!isPinch(u, taken)) {
                kept.push_back(u);
                continue;
            }
            dropped = true;
            for (const Tet* t : u->tets)
                droppedTet[t->index] = 1;
        }
        regionVertices.swap(kept);
    }
    region.erase(std::remove_if(region.begin(), region.end(), [&](const Tet* t) { return droppedTet[t->index]; }),
                 region.end());
    if (region.empty())
        return nullptr;

    // Only vertices that a remaining tetrahedron uses go into the sub-mesh.
    std::vector<char> used(vertices.size(), 0);
    for (const Tet* t : region) {
        for (const TetVert* v : t->vertices)
            used[v->index] = 1;
    }
    regionVertices.erase(
        std::remove_if(regionVertices.begin(), regionVertices.end(), [&](const TetVert* v) { return !used[v->index]; }),
        regionVertices.end());

    denormalize();
    auto* sub = new TetMesh();
    sub->parentIndices.init(static_cast<int>(regionVertices.size()), -1);
    const bool inheritParents = !isRoot && parentIndices.size() == vertices.size();
    std::vector<TetVert*> copyOf(vertices.size(), nullptr);
    for (size_t k = 0; k < regionVertices.size(); ++k) {
        const TetVert* u = regionVertices[k];
        auto* v = new TetVert(u->position);
        sub->vertices.add(v);
        copyOf[u->index] = v;
        if (isRoot)
            sub->parentIndices.values[k] = u->index;
        else if (inheritParents)
            sub->parentIndices.values[k] = parentIndices[u];
        else
            consoleError("Non-root mesh has no parent indices!");
    }
    for (const Tet* t : region) {
        auto* copy = new Tet(copyOf[t->vertices[0]->index], copyOf[t->vertices[1]->index],
                             copyOf[t->vertices[2]->index], copyOf[t->vertices[3]->index]);
        copy->setSlot(3, t->index);
        sub->tets.add(copy);
    }
    sub->build();
    return sub;
}
