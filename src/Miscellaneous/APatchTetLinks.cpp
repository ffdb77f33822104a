// APatchTet: joining the loops of one mesh tetrahedron across subdivision levels, and cutting
// loops into triangles.

#include "Miscellaneous/APatchTet.h"

#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <iterator>

using QuonMath::Vector3;

namespace {

Vector3 directionOf(const APatchHalfEdge* h)
{
    Vector3 d = h->end->position - h->start->position;
    d.normalize();
    return d;
}

} // namespace

void APatchTet::linkTet()
{
    for (const std::unique_ptr<APatchVertex>& v : currentPoints)
        v->position = toWorld(v->position);

    // Each record hangs under the coarsest ancestor that has one of its own.
    for (const std::unique_ptr<APatchEdge>& e : currentEdges)
        for (const SubFace* f = e->subFace->parent; f; f = f->parent) {
            const auto found = faceEdges.find(f);
            if (found != faceEdges.end() && found->second)
                e->ancestor = found->second;
        }
    for (const std::unique_ptr<APatchEdge>& e : currentEdges)
        if (e->ancestor)
            e->ancestor->finer.push_back(e.get());
    for (const std::unique_ptr<APatchVertex>& v : currentPoints)
        for (const SubEdge* s = v->subEdge->parent; s; s = s->parent) {
            const auto found = edgeVertices.find(s);
            if (found != edgeVertices.end() && found->second)
                v->representative = found->second;
        }

    // Finer points become their top-level point.
    for (const std::unique_ptr<APatchVertex>& v : currentPoints) {
        APatchVertex* top = v->representative;
        if (!top)
            continue;
        v->merged = true;
        for (APatchHalfEdge* h : v->halfEdges) {
            if (h->start == v.get())
                h->start = top;
            if (h->end == v.get())
                h->end = top;
            top->halfEdges.push_back(h);
        }
    }

    for (const std::unique_ptr<APatchEdge>& e : currentEdges)
        if (!e->ancestor && !e->finer.empty())
            rethread(e.get());

    std::move(currentPoints.begin(), currentPoints.end(), std::back_inserter(points));
    std::move(currentEdges.begin(), currentEdges.end(), std::back_inserter(edges));
    std::move(currentCells.begin(), currentCells.end(), std::back_inserter(cells));
    currentPoints.clear();
    currentEdges.clear();
    currentCells.clear();
}

// A coarse cell's edge whose face is cut finer on the other side: the chain of finer edges,
// oriented along the coarse cell's half-edge, takes that half-edge's place in the loop.
void APatchTet::rethread(APatchEdge* top)
{
    APatchHalfEdge* h = top->halves[0].cell ? &top->halves[0] : top->halves[1].cell ? &top->halves[1] : nullptr;
    if (!h)
        return;
    const Vector3 along = directionOf(h);
    std::vector<APatchHalfEdge*> chain;
    for (APatchEdge* f : top->finer) {
        APatchHalfEdge* g = &f->halves[0];
        if (Vector3::dot(directionOf(g), along) < 0.0)
            g = &f->halves[1];
        chain.push_back(g);
    }
    const auto offset = [&](const APatchHalfEdge* g) {
        return Vector3::dot(g->start->position - h->start->position, along);
    };
    std::sort(chain.begin(), chain.end(),
              [&](const APatchHalfEdge* a, const APatchHalfEdge* b) { return offset(a) < offset(b); });
    bool joined = chain.front()->start == h->start && chain.back()->end == h->end;
    for (size_t i = 0; i < chain.size() && joined; ++i)
        joined = !chain[i]->cell && (i + 1 == chain.size() || chain[i]->end == chain[i + 1]->start);
    APatchCell* cell = h->cell;
    if (!joined) {
        cell->valid = false;
        return;
    }
    APatchHalfEdge* previous = h;
    while (previous->next != h)
        previous = previous->next;
    previous->next = chain.front();
    for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->cell = cell;
        chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : h->next;
    }
    if (cell->first == h)
        cell->first = chain.front();
    h->cell = nullptr;
    h->next = nullptr;
}

void APatchTet::splitLoops(APatchCell* cell)
{
    for (;;) {
        std::vector<APatchHalfEdge*> loop;
        for (APatchHalfEdge* h = cell->first; loop.empty() || h != cell->first; h = h->next)
            loop.push_back(h);
        const size_t n = loop.size();
        if (n < 4)
            return;
        // Cut off the corner whose two edges turn least against their neighbours.
        size_t best = 0;
        double bestScore = 3.0;
        for (size_t i = 0; i < n; ++i) {
            const Vector3 d0 = directionOf(loop[(i + n - 1) % n]), d1 = directionOf(loop[i]);
            const Vector3 d2 = directionOf(loop[(i + 1) % n]), d3 = directionOf(loop[(i + 2) % n]);
            const double score = (1.0 - Vector3::dot(d0, d1)) + Vector3::dot(d1, d2) + (1.0 - Vector3::dot(d2, d3));
            if (score < bestScore) {
                bestScore = score;
                best = i;
            }
        }
        APatchHalfEdge* h0 = loop[(best + n - 1) % n];
        APatchHalfEdge* h1 = loop[best];
        APatchHalfEdge* h2 = loop[(best + 1) % n];
        APatchHalfEdge* h3 = loop[(best + 2) % n];

        edges.push_back(std::make_unique<APatchEdge>());
        APatchEdge* cut = edges.back().get();
        cut->tetIndex = cell->tetIndex;
        // halves[0] runs C → A and closes the triangle, halves[1] A → C continues the old loop.
        cut->halves[0] = {h2->end, h1->start, cut, &cut->halves[1], h1, nullptr};
        cut->halves[1] = {h1->start, h2->end, cut, &cut->halves[0], h3, cell};
        cells.push_back(std::make_unique<APatchCell>(*cell));
        APatchCell* triangle = cells.back().get();
        triangle->first = h1;
        h1->cell = h2->cell = cut->halves[0].cell = triangle;
        h2->next = &cut->halves[0];
        h0->next = &cut->halves[1];
        cell->first = &cut->halves[1];
    }
}
