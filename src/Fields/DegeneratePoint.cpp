#include "Fields/DegeneratePoint.h"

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
    for (int32_t i = 0; i < count && p; ++i) {
        DegeneratePoint* following = p->next;
        delete p;
        p = following;
    }
}
