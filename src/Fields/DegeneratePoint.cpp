/*
 * Construction and destruction of degenerate points and curves: a point deletes its tensor record
 * and its hyperstreamlines, a curve deletes the points linked from its head, and tangentSlot
 * chooses a point's side-tangent entry.
 */
#include "Fields/DegeneratePoint.h"

#include "ShapeObjects/TetFace.h"

DegeneratePoint::DegeneratePoint() = default;

DegeneratePoint::DegeneratePoint(const DegeneratePoint& q)
    : GPElement(), face(q.face), tet(q.tet), position(q.position), sideTangents{q.sideTangents[0], q.sideTangents[1]},
      boundaryCode(q.boundaryCode), wedgeSign(q.wedgeSign)
{
}

DegeneratePoint::~DegeneratePoint()
{
    delete tensorInfo;
    deleteAllHyperstreamlines(streamlines);
}

DegenerateCurve::DegenerateCurve(DegeneratePoint* p, DegenCurveTracer* owner) : owner(owner), head(p), tail(p)
{
    p->next = nullptr;
    p->prev = nullptr;
    p->curve = this;
}

DegenerateCurve::~DegenerateCurve()
{
    DegeneratePoint* p = head;
    // The walk stops after count points even when the links go on, so count decides which points
    // are deleted.
    for (int32_t i = 0; i < count && p; ++i) {
        DegeneratePoint* following = p->next;
        delete p;
        p = following;
    }
}

int tangentSlot(const TetFace* face, const Tet* tet)
{
    // Slot 1 needs at least two tetrahedra on the face, with tet as the second and not also the
    // first.
    return face && face->tets.size() >= 2 && face->tets[0] != tet && face->tets[1] == tet ? 1 : 0;
}
