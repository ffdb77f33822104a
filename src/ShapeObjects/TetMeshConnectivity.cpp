// TetMesh::connect and its passes: edges and faces shared between tetrahedra are found
// through the vertices' tetrahedron lists, so no global map is needed.

#include "ShapeObjects/TetMesh.h"

#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <array>
#include <vector>

using QuonMath::Vector3;

namespace {
// The vertex pairs of a tetrahedron's six edges, in edge order.
constexpr int tetEdgePairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
// The vertex orders of the faces opposite v0, v1, v2 and v3.
constexpr int tetFaceCorners[4][3] = {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}};

template <class T>
bool listHas(const QuonMath::GPVector<T>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// How many elements of the list touch each vertex, by vertex index.
template <class Elem, class Corners>
std::vector<unsigned> incidenceCounts(size_t vertexCount, const QuonMath::GPVector<Elem>& elements, Corners corners)
{
    std::vector<unsigned> counts(vertexCount, 0);
    for (const Elem* e : elements) {
        for (const TetVert* v : corners(e))
            ++counts[v->index];
    }
    return counts;
}

bool joins(const TetEdge* e, const TetVert* a, const TetVert* b)
{
    return (e->v0 == a && e->v1 == b) || (e->v0 == b && e->v1 == a);
}

// A face made by an already visited tetrahedron around a, with the vertices a, b, c.
TetFace* findVisitedFace(const TetVert* a, const TetVert* b, const TetVert* c)
{
    for (const Tet* s : a->tets) {
        if (s->mark != 1 || !listHas(s->vertices, b) || !listHas(s->vertices, c))
            continue;
        for (int k = 0; k < 4; ++k) {
            const TetVert* v = s->vertices[k];
            if (v != a && v != b && v != c)
                return s->faces[k];
        }
    }
    return nullptr;
}
} // namespace

// Every incidence list is sized before it is filled: millions of small lists grown an item at
// a time would spend most of the build in the allocator.
void TetMesh::connect()
{
    const auto tetCounts = incidenceCounts(vertices.size(), tets, [](const Tet* t) { return t->vertices; });
    for (TetVert* v : vertices)
        v->tets.items.reserve(tetCounts[v->index]);
    for (Tet* t : tets) {
        for (TetVert* v : t->vertices)
            v->tets.add(t);
    }
    buildEdges();
    buildFaces();
    const auto faceCounts = incidenceCounts(vertices.size(), faces, [](const TetFace* f) { return f->vertices; });
    const auto edgeCounts = incidenceCounts(vertices.size(), edges, [](const TetEdge* e) {
        return std::array<const TetVert*, 2>{e->v0, e->v1};
    });
    for (TetVert* v : vertices) {
        v->faces.items.reserve(faceCounts[v->index]);
        v->edges.items.reserve(edgeCounts[v->index]);
        v->neighbors.items.reserve(edgeCounts[v->index]);
    }
    for (TetFace* f : faces) {
        for (TetVert* v : f->vertices)
            v->faces.add(f);
    }
    for (TetEdge* e : edges) {
        e->v0->edges.add(e);
        e->v1->edges.add(e);
        e->v0->neighbors.add(e->v1);
        e->v1->neighbors.add(e->v0);
    }
    std::vector<unsigned> tetsAtEdge(edges.size(), 0);
    for (const Tet* t : tets) {
        for (const TetEdge* e : t->edges)
            ++tetsAtEdge[e->index];
    }
    for (TetEdge* e : edges) {
        e->tets.items.reserve(tetsAtEdge[e->index]);
        // A boundary edge has one face more than tetrahedra.
        e->faces.items.reserve(tetsAtEdge[e->index] + 1);
    }
    for (TetFace* f : faces) {
        for (int i = 0; i < 3; ++i) {
            const TetVert* a = f->vertices[i];
            const TetVert* b = f->vertices[(i + 1) % 3];
            const auto found = std::find_if(a->edges.begin(), a->edges.end(),
                                            [b](const TetEdge* e) { return e->v0 == b || e->v1 == b; });
            if (found == a->edges.end()) {
                consolePrintLine("ERROR::TetMesh: face edge not found.");
                continue;
            }
            f->edges.add(*found);
            (*found)->faces.add(f);
        }
    }
    for (Tet* t : tets) {
        for (TetEdge* e : t->edges)
            e->tets.add(t);
    }
    for (TetFace* f : faces) {
        for (const Tet* t : f->tets) {
            const auto opposite = std::find_if(t->vertices.begin(), t->vertices.end(),
                                               [f](const TetVert* v) { return !f->contains(v); });
            if (opposite == t->vertices.end()) {
                consolePrintLine("ERROR::TetMesh: opposite vertex not found.");
                continue;
            }
            f->oppositeVertices.add(*opposite);
        }
    }
    for (TetFace* f : faces) {
        if (f->tets.size() != 1)
            continue;
        f->tets[0]->boundary = 1;
        for (TetVert* v : f->vertices)
            v->boundary = 1;
    }
}

void TetMesh::buildEdges()
{
    for (Tet* t : tets)
        t->mark = 0;
    for (Tet* t : tets) {
        t->edges.items.reserve(6);
        for (const auto& pair : tetEdgePairs) {
            TetVert* a = t->vertices[pair[0]];
            TetVert* b = t->vertices[pair[1]];
            TetEdge* found = nullptr;
            // s holds b exactly when it is in b's list; its four vertices are the cheaper test.
            for (const Tet* s : a->tets) {
                if (s->mark != 1 || !listHas(s->vertices, b))
                    continue;
                const auto e = std::find_if(s->edges.begin(), s->edges.end(),
                                            [a, b](const TetEdge* x) { return joins(x, a, b); });
                if (e != s->edges.end()) {
                    found = *e;
                    break;
                }
                consolePrintLine("ERROR: neighbor visited, but edge not found");
            }
            if (!found) {
                found = new TetEdge(a, b);
                edges.add(found);
            }
            t->edges.add(found);
        }
        t->mark = 1;
    }
    for (const Tet* t : tets) {
        if (t->edges.size() != 6)
            consolePrintLine("ERROR::TetMesh: wrong number of edges in tet.");
    }
}

// Needs the vertices' tetrahedron lists (connect fills them first). A face shared by two
// tetrahedra keeps the vertex order of the first one.
void TetMesh::buildFaces()
{
    faces.deleteAll();
    for (Tet* t : tets)
        t->mark = 0;
    for (Tet* t : tets) {
        t->faces.clear();
        t->faces.items.reserve(4);
        for (const auto& corners : tetFaceCorners) {
            TetVert* a = t->vertices[corners[0]];
            TetVert* b = t->vertices[corners[1]];
            TetVert* c = t->vertices[corners[2]];
            TetFace* f = findVisitedFace(a, b, c);
            if (!f) {
                f = new TetFace(a, b, c);
                f->tets.items.reserve(2);
                f->oppositeVertices.items.reserve(2);
                f->edges.items.reserve(3);
                faces.add(f);
            }
            f->tets.add(t);
            t->faces.add(f);
        }
        t->mark = 1;
    }
}

void TetMesh::computeFaceNormals()
{
    for (TetFace* f : faces) {
        const Vector3& v0 = f->vertices[0]->position;
        const Vector3& v1 = f->vertices[1]->position;
        const Vector3& v2 = f->vertices[2]->position;
        f->normal = Vector3::cross(v1 - v0, v0 - v2).normalized();
        if (f->tets.size() != 1)
            continue;
        f->boundary = 1;
        if (f->oppositeVertices.size() == 1 && Vector3::dot(f->normal, f->oppositeVertices[0]->position - v0) > 0.0) {
            std::swap(f->vertices[0], f->vertices[2]);
            f->normal = -f->normal;
        }
    }
}
