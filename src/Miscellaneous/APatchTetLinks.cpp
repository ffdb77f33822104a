// APatchTet: joining the records of one mesh tetrahedron across subdivision levels and, through
// the curve edges handed over on mesh faces, with its neighbours; and cutting loops into triangles.

#include "Miscellaneous/APatchTet.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <array>
#include <iterator>

using QuonMath::Vector3;

namespace {

// Reference centroids of a sub-face and of its image in the neighbour's subdivision agree to
// rounding; sub-faces of the finest level lie a 32nd of the edge apart.
constexpr double sameCentroid = 1e-12;

Vector3 directionOf(const APatchHalfEdge* h)
{
    Vector3 d = h->end->position - h->start->position;
    d.normalize();
    return d;
}

Vector3 centroidOf(const SubFace* f)
{
    return (f->vertices[0]->position + f->vertices[1]->position + f->vertices[2]->position) / 3.0;
}

// The point that `v` stands for now.
APatchVertex* inUse(APatchVertex* v)
{
    while (v->representative)
        v = v->representative;
    return v;
}

// Two points that stand for one zero: the one on the coarser sub-edge (on a tie the earlier
// tetrahedron's) stays in use, and the other's half-edges move to it.
void join(APatchVertex* a, APatchVertex* b)
{
    a = inUse(a);
    b = inUse(b);
    if (a == b)
        return;
    const int la = a->subEdge->level, lb = b->subEdge->level;
    if (la > lb || (la == lb && a->tetIndex > b->tetIndex))
        std::swap(a, b);
    b->merged = true;
    b->representative = a;
    for (APatchHalfEdge* h : b->halfEdges) {
        if (h->start == b)
            h->start = a;
        if (h->end == b)
            h->end = a;
        a->halfEdges.push_back(h);
    }
    b->halfEdges.clear();
}

// The record on the coarsest proper ancestor of `sub` that has one, or null. `uses` counts the
// records on an element and inside it, so the walk down from the top ends where the record of
// `sub` is the only one left below.
template <class Sub, class Uses, class RecordOf>
auto coarsestAncestorRecord(const Sub* sub, Uses uses, RecordOf recordOf) -> decltype(recordOf(sub))
{
    std::array<const Sub*, 32> above{};
    size_t n = 0;
    for (const Sub* s = sub->parent; s && n < above.size(); s = s->parent)
        above[n++] = s;
    while (n > 0) {
        const Sub* s = above[--n];
        if (uses(s) < 2)
            break;
        if (auto record = recordOf(s))
            return record;
    }
    return nullptr;
}

APatchHalfEdge* cellHalf(APatchEdge* e)
{
    for (APatchHalfEdge& h : e->halves)
        if (h.cell)
            return &h;
    return nullptr;
}

} // namespace

void APatchTet::linkTet()
{
    handOver();
    for (const std::unique_ptr<APatchVertex>& v : currentPoints)
        v->position = toWorld(v->position);
    joinAcrossFaces();
    attachToAncestors();
    rethreadTopEdges();
    std::move(currentPoints.begin(), currentPoints.end(), std::back_inserter(points));
    std::move(currentEdges.begin(), currentEdges.end(), std::back_inserter(edges));
    std::move(currentCells.begin(), currentCells.end(), std::back_inserter(cells));
    currentPoints.clear();
    currentEdges.clear();
    currentCells.clear();
}

// The curve edges on each face go to that mesh face's list unless the tetrahedron on its other
// side filled it first; on an interior face each is entered with its sub-face as the neighbour
// numbers it.
void APatchTet::handOver()
{
    if (currentTet->faces.size() != 4)
        return;
    for (int k = 0; k < 4; ++k) {
        const TetFace* face = currentTet->faces[k];
        std::vector<HandedEdge>& list = meshFaceEdges[face->index];
        if (tetFaceEdges[k].empty() || !list.empty())
            continue;
        const Tet* neighbour = face->otherTet(currentTet);
        if (neighbour && handOverStop)
            return;
        for (APatchEdge* e : tetFaceEdges[k])
            if (const SubFace* F = neighbour ? neighbourFace(e->subFace, k, neighbour) : e->subFace)
                list.push_back({e, F});
    }
}

// The sub-face of the neighbour's subdivision over the same triangle as F on face `face` of the
// current tetrahedron: reference weights follow the shared mesh vertices into the neighbour's
// vertex order, and the search descends from the neighbour's root face child by child.
const SubFace* APatchTet::neighbourFace(const SubFace* F, int face, const Tet* neighbour) const
{
    int slot[4] = {-1, -1, -1, -1};
    int offFace = -1;
    for (int m = 0; m < 4; ++m) {
        int j = 0;
        while (j < 4 && currentTet->vertices[j] != neighbour->vertices[m])
            ++j;
        if (j == 4 || j == face)
            offFace = m;
        else
            slot[j] = m;
    }
    if (offFace < 0)
        return nullptr;
    const auto mapped = [&](const Vector3& r) {
        const double w[4] = {r.x, r.y, r.z, 1.0 - r.x - r.y - r.z};
        double v[4] = {0.0, 0.0, 0.0, 0.0};
        for (int j = 0; j < 4; ++j)
            if (j != face)
                v[slot[j]] = w[j];
        return Vector3(v[0], v[1], v[2]);
    };
    std::vector<const SubFace*> chain;
    for (const SubFace* f = F; f; f = f->parent)
        chain.push_back(f);
    const SubFace* g = subdivision.faces[0][offFace];
    for (size_t i = chain.size() - 1; i-- > 0;) {
        const Vector3 c = mapped(centroidOf(chain[i]));
        const SubFace* next = nullptr;
        for (const SubFace* child : g->children)
            if (child && (centroidOf(child) - c).length() < sameCentroid)
                next = child;
        if (!next)
            return nullptr;
        g = next;
    }
    return g;
}

// An edge made for one that the neighbour handed over ends at the same zeros: each of its points
// joins the nearer of the neighbour edge's two.
void APatchTet::joinAcrossFaces()
{
    for (const std::unique_ptr<APatchEdge>& e : currentEdges) {
        if (!e->neighbour)
            continue;
        APatchVertex* mine[2] = {e->halves[0].start, e->halves[0].end};
        APatchVertex* theirs[2] = {inUse(e->neighbour->halves[0].start), inUse(e->neighbour->halves[0].end)};
        const auto gap = [](const APatchVertex* a, const APatchVertex* b) {
            return (a->position - b->position).lengthSquared();
        };
        if (gap(mine[0], theirs[0]) + gap(mine[1], theirs[1]) > gap(mine[0], theirs[1]) + gap(mine[1], theirs[0]))
            std::swap(theirs[0], theirs[1]);
        join(mine[0], theirs[0]);
        join(mine[1], theirs[1]);
    }
}

// Each edge hangs under the coarsest ancestor that has one, and each point joins the point of the
// coarsest ancestor sub-edge that has one.
void APatchTet::attachToAncestors()
{
    const auto usesOfFace = [this](const SubFace* f) { return faceUses(f); };
    const auto edgeOf = [this](const SubFace* f) { return faceEdgeAt(f); };
    for (const std::unique_ptr<APatchEdge>& e : currentEdges) {
        e->ancestor = coarsestAncestorRecord(e->subFace, usesOfFace, edgeOf);
        if (e->ancestor)
            e->ancestor->finer.push_back(e.get());
    }
    const auto usesOfEdge = [this](const SubEdge* s) { return edgeUses(s); };
    const auto pointOf = [this](const SubEdge* s) { return levelTables[s->level].edgePoints[s->index]; };
    for (const std::unique_ptr<APatchVertex>& v : currentPoints)
        if (APatchVertex* top = coarsestAncestorRecord(v->subEdge, usesOfEdge, pointOf))
            join(v.get(), top);
}

// A cell's edge whose sub-face is cut finer on the other side takes the chain of finer edges in
// its place. Where the tetrahedron has no cell on such an edge, the cell across the mesh face
// takes the chain through the twin of the edge instead.
void APatchTet::rethreadTopEdges()
{
    for (const std::unique_ptr<APatchEdge>& e : currentEdges) {
        if (e->ancestor)
            continue;
        if (APatchHalfEdge* h = cellHalf(e.get())) {
            if (!e->finer.empty())
                rethread(e.get(), h);
            continue;
        }
        if (!e->neighbour)
            continue;
        APatchHalfEdge* across = cellHalf(e->neighbour);
        if (e->finer.empty() || !across || !rethread(e.get(), across))
            consolePrintLine("Edge with adjacent tet twin not on root tet face!!!");
    }
}

// The finer edges of `top`, oriented along h, replace h in its cell's loop when they chain from
// h's start to its end through half-edges of no cell; otherwise the cell loses its valid flag.
bool APatchTet::rethread(APatchEdge* top, APatchHalfEdge* h)
{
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
        return false;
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
    return true;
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
