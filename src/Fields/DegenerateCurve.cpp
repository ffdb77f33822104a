// The list operations of a degenerate curve: append, reverse, join, near-duplicate removal,
// re-sampling onto the degenerate set and the colours by type.
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenTetWork.h"
#include "Fields/DegeneratePoint.h"
#include "ShapeObjects/TetWalks.h"

#include <array>
#include <cmath>

using QuonMath::Vector3;

namespace {
// Successive points on one face closer than this are one point.
constexpr double nearDuplicateDistance = 0.005;
// A re-sampled first point this close to the origin is reported.
constexpr double originTolerance = 1e-13;
// The re-sampled points are corrected with these, like the traced ones.
constexpr double resampleTolerance = 1.0;
constexpr double resampleMaxStep = 0.1;

// A new point at a position with the placement and type given.
DegeneratePoint* placedPoint(const Vector3& position, TetFace* face, Tet* tet, int32_t type)
{
    auto* p = new DegeneratePoint();
    p->position = position;
    p->face = face;
    p->tet = tet;
    p->type = type;
    return p;
}

DegeneratePoint* copyForResample(const DegeneratePoint* p)
{
    return placedPoint(p->position, p->face, p->tet, p->type);
}
} // namespace

void DegenerateCurve::append(DegeneratePoint* p)
{
    tail->next = p;
    p->prev = tail;
    p->next = nullptr;
    ++count;
    tail = p;
    p->curve = this;
    length += (p->position - p->prev->position).length();
    p->index = p->prev->index + 1;
}

void DegenerateCurve::reverse()
{
    DegeneratePoint* p = head;
    for (int32_t i = 0; i < count && p; ++i) {
        DegeneratePoint* following = p->next;
        std::swap(p->next, p->prev);
        p = following;
    }
    std::swap(head, tail);
}

void DegenerateCurve::join(DegenerateCurve* other)
{
    if (!other->head)
        return;
    tail->next = other->head;
    other->head->prev = tail;
    count += other->count;
    tail = other->tail;
    DegeneratePoint* p = other->head;
    for (int32_t i = 0; i < other->count && p; ++i, p = p->next)
        p->curve = this;
    length += other->length;
    other->head = nullptr;
    other->tail = nullptr;
    other->count = 0;
}

void DegenerateCurve::removeNearDuplicates()
{
    DegeneratePoint* p = head;
    const int32_t before = count;
    for (int32_t visited = 0; p && p->next && visited < before; ++visited) {
        DegeneratePoint* s = p->next;
        if (s->face && s->face == p->face && (s->position - p->position).length() < nearDuplicateDistance) {
            s->prev = p->prev;
            if (p->prev)
                p->prev->next = s;
            if (p == head)
                head = s;
            delete p;
            --count;
        }
        p = s;
    }
}

void DegenerateCurve::resample(double step, double cornerThreshold, DegenTetWork& work)
{
    if (!head)
        return;
    const TetMesh& mesh = *work.tracer->mesh;
    DegeneratePoint* first = copyForResample(head);
    first->curve = this;
    first->index = 0;
    if (first->position.length() < originTolerance)
        work.printLine("POO0");
    // The new list is built on a scratch curve so that append keeps links and counts.
    DegenerateCurve rebuilt(first, owner);
    double r = step;
    DegeneratePoint* a = head;
    for (int32_t i = 1; i < count && a->next; ++i, a = a->next) {
        const DegeneratePoint* b = a->next;
        const Vector3 ab = b->position - a->position;
        const double L = ab.length();
        int placed = 0;
        for (double s = r; s < L; s = r + (++placed) * step) {
            const Vector3 sample = a->position + ab * (s / L);
            Tet* tet = nullptr;
            TetFace* face = nullptr;
            if (a->tet)
                walkToContainingTet(mesh, a->position, a->tet, sample, tet, face);
            rebuilt.append(placedPoint(sample, face, tet, a->type));
        }
        r = r + placed * step - L;
        if (b->next) {
            const Vector3 u = ab.normalized();
            const Vector3 v = (b->next->position - b->position).normalized();
            if (b->face || (1.0 - Vector3::dot(u, v)) / 2.0 > cornerThreshold)
                rebuilt.append(placedPoint(b->position, nullptr, b->tet, b->type));
        }
    }
    rebuilt.append(copyForResample(tail));

    // Swap the lists: this curve takes the new points, the scratch curve deletes the old ones.
    std::swap(head, rebuilt.head);
    std::swap(tail, rebuilt.tail);
    std::swap(count, rebuilt.count);

    int32_t k = 0;
    for (DegeneratePoint* p = head; p && k < count; p = p->next, ++k) {
        p->curve = this;
        if (p == head || p == tail || p->face)
            continue;
        const Vector3 t = p->tet ? work.tracer->curveTangent(p->tet, p->position) : Vector3();
        Vector3 Q = p->position;
        const Vector3 a2 = perpendicularOf(t);
        // The loaded field is that of the traced tetrahedron, so its frame is the one to use.
        if (t.lengthSquared() > 0.0 &&
            work.correctInPlane(work.currentTet, Q, p->position, Vector3::cross(a2, t), a2, resampleTolerance,
                                resampleMaxStep) == 0)
            p->position = Q;
        else
            work.errorLine("couldn't correct re-sampled point in tet!");
    }
    computeFrames();
}

void DegenerateCurve::setColors()
{
    struct TypeColor {
        int32_t type;
        bool wedge;
        std::array<double, 4> rgba;
    };
    static constexpr TypeColor colors[] = {{0, true, {1.0, 0.7, 0.0, 1.0}},
                                           {0, false, {1.0, 0.15, 0.15, 1.0}},
                                           {1, true, {0.0, 0.7, 0.3, 1.0}},
                                           {1, false, {0.0, 0.0, 1.0, 1.0}}};
    // A point whose classification failed is neither type: grey.
    static constexpr std::array<double, 4> unclassifiedColor = {0.5, 0.5, 0.5, 1.0};
    int32_t k = 0;
    for (DegeneratePoint* p = head; p && k < count; p = p->next, ++k) {
        if (p->type == unclassifiedType)
            p->setColor(unclassifiedColor.data());
        for (const TypeColor& c : colors)
            if (c.type == p->type && c.wedge == (p->wedgeSign > 0))
                p->setColor(c.rgba.data());
    }
}
