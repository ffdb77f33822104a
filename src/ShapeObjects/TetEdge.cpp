#include "ShapeObjects/TetEdge.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"


QuonMath::InlineGPVector<TetFace, 12> TetEdge::faces() const
{
    QuonMath::InlineGPVector<TetFace, 12> found;
    if (!v0 || !v1)
        return found;
    // A face lists an edge of a repeated vertex that need not join two of its vertices, so
    // the faces of both ends are searched: each list ascends by index and names a face once per
    // corner it has at that vertex.
    const auto& a = v0->faces;
    const auto& b = v1->faces;
    unsigned i = 0, j = 0;
    const TetFace* previous = nullptr;
    while (i < a.size() || j < b.size()) {
        const bool fromA = j == b.size() || (i < a.size() && a[i]->index <= b[j]->index);
        TetFace* f = fromA ? a[i++] : b[j++];
        if (f == previous)
            continue;
        previous = f;
        const auto listed = f->edges();
        for (const TetEdge* e : listed) {
            if (e == this)
                found.add(f);
        }
    }
    return found;
}

QuonMath::InlineGPVector<Tet, 12> TetEdge::tets() const
{
    QuonMath::InlineGPVector<Tet, 12> found;
    if (!v0)
        return found;
    // v0's list names a tetrahedron once per corner it has there, so repeats follow each other.
    const Tet* previous = nullptr;
    for (Tet* t : v0->tets) {
        if (t == previous || t->vertices.size() != 4)
            continue;
        previous = t;
        for (const auto& ends : Tet::edgeEnds) {
            const TetVert* a = t->vertices[ends[0]];
            const TetVert* b = t->vertices[ends[1]];
            if ((a == v0 && b == v1) || (a == v1 && b == v0))
                found.add(t);
        }
    }
    return found;
}
