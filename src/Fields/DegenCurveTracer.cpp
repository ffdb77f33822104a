// The tracer's run: seeds on faces, sections per tetrahedron, their connection into open curves
// and loops, and the finishing of the final curves. The passes over faces, tetrahedra and curves
// run on all threads; whatever they print comes out in element order.
#include "Fields/DegenCurveTracer.h"

#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "gui/console/ConsoleLog.h"
#include "math/DebugDrawRecorder.h"
#include "math/ParallelPass.h"
#include "math/Stopwatch.h"

#include <algorithm>
#include <string>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Face search: a face is searched only when a vertex tensor reaches this share of the
// tetrahedron's scale, and none is (nearly) zero.
constexpr double searchableShare = 0.2;
constexpr double zeroShare = 1e-13;
// Re-sampling of a traced section.
constexpr double resampleStep = 0.02;
constexpr double resampleCorner = 0.5;
// Starting value for the minimum searches (smallest share, nearest section end); it is larger than
// any share or distance met.
constexpr double farAway = 1e14;

// Exact coordinate equality, with no tolerance.
bool isVertexAt(const SubVertex* v, const Vector3& p)
{
    return v->position == p;
}

// The level-0 face whose three vertices are exactly the given points, in any order.
SubFace* findRootFace(const TetOctSubdivision& subdivision, const Vector3 (&corners)[3])
{
    // Counts the corner–vertex pairs at equal positions among the level-0 faces; a count of three
    // means each corner met a vertex. If no face matches, the result is null.
    for (SubFace* f : subdivision.faces.front()) {
        int matched = 0;
        for (const Vector3& c : corners)
            for (const SubVertex* v : f->vertices)
                matched += isVertexAt(v, c);
        if (matched == 3)
            return f;
    }
    return nullptr;
}

// Marks up to count points of the section done, stopping early at the end of its list, then marks
// the section itself. connectFrom skips done points.
void flagSection(DegenerateCurve* s)
{
    DegeneratePoint* p = s->head;
    for (int32_t i = 0; i < s->count && p; ++i, p = p->next)
        p->done = 1;
    s->done = 1;
}

void printPhaseEnd(const char* text, const QuonMath::Stopwatch& phase)
{
    consolePrintLine("%s", text);
    phase.printElapsed();
}
} // namespace

// The lambda runs only on the first call, since a function-local static is initialised once even
// across threads. Later calls copy the pointer. The subdivision is refined degenSubdivisionLevels
// (5) times.
std::shared_ptr<TetOctSubdivision> sharedDegenSubdivision()
{
    static const std::shared_ptr<TetOctSubdivision> shared = [] {
        auto subdivision = std::make_shared<TetOctSubdivision>();
        for (int i = 0; i < degenSubdivisionLevels; ++i)
            subdivision->refine();
        return subdivision;
    }();
    return shared;
}

DegenCurveTracer::DegenCurveTracer(const TetFieldView& field)
    : mesh(field.mesh), field(field),
      streamlineTracer(std::make_unique<HyperstreamlineTracer>(field)), stepper(std::make_unique<RKNewtonRhap>(this)),
      edgeBasis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 1)),
      triangleBasis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 2)), work(this, false)
{
    points.trackIndex = true;
    streamlines.trackIndex = true;
}

const TetOctSubdivision& DegenCurveTracer::subdivision() const
{
    return *sharedDegenSubdivision();
}

// Looked up once. The pointer stays valid because a static holds the shared subdivision for the
// rest of the process.
SubFace* DegenCurveTracer::rootTriangle() const
{
    static SubFace* const root =
        findRootFace(*sharedDegenSubdivision(), {Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0)});
    return root;
}

DegenCurveTracer::~DegenCurveTracer()
{
    // deleteRunLists goes first: it deletes the sections and the points on no curve before the
    // curves themselves are deleted.
    deleteRunLists();
    points.deleteAll();
    curves.deleteAll();
    deleteAllHyperstreamlines(streamlines);
}

// --- Matching --------------------------------------------------------------------------------

bool pointsCoincide(const DegeneratePoint* p, const DegeneratePoint* q)
{
    // The test is inclusive: points exactly 0.005 apart coincide, points 0.0051 apart do not.
    return (p->position - q->position).length() <= endPointTolerance;
}

// Only the end points are compared, in the same or the reversed direction; the shapes between them
// are not.
bool curvesCoincide(const DegenerateCurve* a, const DegenerateCurve* b)
{
    return (pointsCoincide(a->head, b->head) && pointsCoincide(a->tail, b->tail)) ||
           (pointsCoincide(a->head, b->tail) && pointsCoincide(a->tail, b->head));
}

// The first curve with a matching end sets position and end, with the head tested before the tail.
// A null end never matches. When nothing matches, position and end are left untouched.
bool findCurveEndAt(const DegeneratePoint* p, const std::vector<DegenerateCurve*>& list, int& position, int& end)
{
    for (size_t i = 0; i < list.size(); ++i) {
        const DegenerateCurve* c = list[i];
        if (c->head && pointsCoincide(c->head, p))
            end = 1;
        else if (c->tail && pointsCoincide(c->tail, p))
            end = 2;
        else
            continue;
        position = static_cast<int>(i);
        return true;
    }
    return false;
}

// --- The run ---------------------------------------------------------------------------------

void DegenCurveTracer::traceAllCurves()
{
    QuonMath::Stopwatch whole, phase;
    consolePrintLine("traceAllCurves -- BEGIN");

    consolePrint("find initial face intersections...");
    phase.start();
    // Each run starts from nothing: the previous run's lists and final curves are deleted before
    // the seeds are searched.
    deleteRunLists();
    curves.deleteAll();
    findFacePoints();
    printPhaseEnd(".Done. ", phase);

    consolePrint("trace curves in tets...");
    phase.start();
    traceSections();
    flagDuplicateSections();
    printPhaseEnd(".Done. ", phase);

    consolePrint("connect tet curve sections (Boundary)...");
    phase.start();
    // Every mark is cleared before connecting, because connectFrom and walkSections skip marked
    // points and sections.
    for (DegeneratePoint* p : points)
        p->mark = 0;
    for (Tet* t : mesh->tets)
        for (DegenerateCurve* s : tetLists[t])
            s->mark = 0;
    std::vector<DegeneratePoint*> boundaryStarts;
    // Boundary starts are the points on the faces of the boundary triangles. They are connected
    // first so that open curves run from the boundary.
    if (mesh->boundarySurface)
        for (Triangle* triangle : mesh->boundarySurface->triangles)
            if (TetFace* f = mesh->faceOfTriangle[triangle])
                boundaryStarts.insert(boundaryStarts.end(), faceLists[f].begin(), faceLists[f].end());
    // Deleted after the run's lists, which still point at their points.
    std::vector<std::unique_ptr<DegenerateCurve>> dropped;
    const int openCurves = connectFrom(boundaryStarts, dropped);
    consolePrintLine(".Done [%d open curves found]. ", openCurves);
    phase.printElapsed();

    consolePrint("connect tet curve sections (loops)...");
    phase.start();
    // Pieces that start and end inside (a curve cut by a section that stopped) are made here too,
    // but only closed curves are loops.
    const size_t beforeLoops = curves.size();
    // Every point is offered as a start here. Those already used by the boundary pass are skipped
    // by their marks and done flags, so what remains are loops and inner pieces.
    connectFrom({points.begin(), points.end()}, dropped);
    // Counts only the closed curves appended by this pass.
    const auto loops = std::count_if(curves.items.begin() + static_cast<std::ptrdiff_t>(beforeLoops),
                                     curves.items.end(), [](const DegenerateCurve* c) { return c->closed != 0; });
    consolePrintLine(".Done [%d loops found]. ", static_cast<int>(loops));
    phase.printElapsed();

    deleteRunLists();
    dropped.clear();
    finishCurves();
    printPhaseEnd(".Done. ", phase);

    consolePrint("traceAllCurves -- END -- [%d open curves/loops found] ", static_cast<int>(curves.size()));
    whole.printElapsed();
}

void DegenCurveTracer::deleteRunLists()
{
    // Points on a curve are left to that curve. The others are deleted and their slots nulled
    // before the vector is cleared.
    for (DegeneratePoint*& p : points.items)
        if (!p->curve) {
            delete p;
            p = nullptr;
        }
    points.clear();
    // Every traced section is deleted, including the done ones.
    for (auto& list : tetLists.values)
        for (DegenerateCurve* s : list)
            delete s;
    // Released, not emptied: between runs the tracer holds no per-face or per-tetrahedron list.
    faceLists.values = {};
    tetLists.values = {};
}

// --- Seeds -----------------------------------------------------------------------------------

bool DegenCurveTracer::isFaceSearchable(const TetFace* face) const
{
    const double K = field.tetMaxNorm[face->tets[0]];
    // A scale that is not positive (zero, negative or NaN) means the face is never searched.
    if (!(K > 0.0))
        return false;
    // Example with scale 10: vertex norms 0.5, 3 and 1 give shares 0.05, 0.3 and 0.1, so the face
    // is searched. Norms 1, 1, 1 give at most 0.1, so it is not.
    double smallest = farAway, largest = 0.0;
    for (const TetVert* v : face->vertices) {
        const double N = field.vertexTensors[v].frobeniusNorm() / K;
        smallest = std::min(smallest, N);
        largest = std::max(largest, N);
    }
    return smallest >= zeroShare && largest >= searchableShare;
}

void DegenCurveTracer::findFacePoints()
{
    // Every face gets an empty list, so faces without seeds still have one.
    QuonMath::assignInParallel(faceLists.values, mesh->faces.size(), {});
    debugDrawClear();
    // Each face is searched on its own; the seeds are made afterwards in face order.
    const auto found = parallelTracerPass<Vector3>(this, mesh->faces.size(),
                                                   [&](int i, DegenTetWork& state, std::vector<Vector3>& out) {
                                                       TetFace* face = mesh->faces[i];
                                                       if (isFaceSearchable(face))
                                                           out = state.findPointsOnFace(face);
                                                   });
    // Seeds are made on one thread in the order found. Each is owned by points, listed on its
    // face, and given the first tetrahedron beside that face.
    for (const auto& [i, Y] : found) {
        TetFace* face = mesh->faces[i];
        auto* p = new DegeneratePoint();
        p->face = face;
        p->tet = face->tets[0];
        p->position = Y;
        faceLists[face].push_back(p);
        points.add(p);
    }
    // Leaves the tracer's own work set up on the tetrahedron of the last seed's face.
    if (!found.empty())
        work.setupTet(mesh->faces[found.back().first]->tets[0]);
}

// --- Sections --------------------------------------------------------------------------------

Vector3 DegenCurveTracer::seedTangent(const DegeneratePoint* seed, const Tet* tet) const
{
    const TetFace* face = seed->face;
    // Cf is the face centroid. The face normal is flipped when needed so that it points toward the
    // tetrahedron's centroid.
    const Vector3 Cf =
        (face->vertices[0]->position + face->vertices[1]->position + face->vertices[2]->position) * 0.3333333333333333;
    Vector3 inward = face->normal;
    if (Vector3::dot(inward, tet->centroid() - Cf) < 0.0)
        inward = -inward;
    const Vector3 t = curveTangent(tet, seed->position);
    // The curve tangent is then turned to point into the tetrahedron; a zero tangent stays zero.
    return Vector3::dot(t, inward) < 0.0 ? -t : t;
}

void DegenCurveTracer::orientSeedTangents()
{
    QuonMath::forEachElement(points, [this](DegeneratePoint* seed) {
        // A seed on an inner face gets one tangent for each tetrahedron beside it, each in the
        // slot tangentSlot gives that face and tetrahedron.
        for (Tet* tet : seed->face->tets)
            seed->sideTangents[tangentSlot(seed->face, tet)] = seedTangent(seed, tet);
    });
}

void DegenCurveTracer::traceTet(Tet* tet, DegenTetWork& state)
{
    // Most tetrahedra have no seed on any face: nothing to load for them.
    const bool seeded = std::any_of(tet->faces.begin(), tet->faces.end(), [this](const TetFace* f) {
        return std::any_of(faceLists[f].begin(), faceLists[f].end(),
                           [](const DegeneratePoint* p) { return !p->curve; });
    });
    if (!seeded)
        return;
    state.setupTet(tet);
    std::vector<DegenerateCurve*>& sections = tetLists[tet];
    for (TetFace* face : tet->faces) {
        const std::vector<DegeneratePoint*>& seeds = faceLists[face];
        for (size_t k = 0; k < seeds.size(); ++k) {
            DegeneratePoint* p = seeds[k];
            int position = 0, end = 0;
            // A seed is skipped when a section already traced in this tetrahedron has an end
            // within endPointTolerance of it (for example, the far end of an earlier section), or
            // when the seed is already on a curve.
            if (findCurveEndAt(p, sections, position, end) || p->curve)
                continue;
            DegenerateCurve* s = state.traceSection(p, tet);
            if (!s)
                continue;
            if (!s->tail->face) {
                // Left out of the curves; the walks from both sides stop at its ends.
                state.errorLine("degenerate curve section from face " + std::to_string(p->face->index) +
                                " stops inside tet " + std::to_string(tet->index));
                flagSection(s);
            } else {
                // Finished sections are resampled and record this tetrahedron, which walkSections
                // compares against the tetrahedron it enters.
                s->resample(resampleStep, resampleCorner, state);
                s->tets.add(tet);
            }
            // Both kinds stay in the list: the stopped ones still block seeds at their ends and
            // are deleted with the list.
            sections.push_back(s);
        }
    }
}

void DegenCurveTracer::traceSections()
{
    // Every tetrahedron gets an empty list before the threads write into their own.
    QuonMath::assignInParallel(tetLists.values, mesh->tets.size(), {});
    // Tangents are set before tracing, while points still holds only seeds.
    orientSeedTangents();
    // Each tetrahedron reads only the seeds of its faces and writes only its own list, so the
    // tetrahedra are traced on all threads; their section ends join the face lists afterwards,
    // in the order a single pass in mesh order appends them.
    parallelTracerPass<char>(this, mesh->tets.size(),
                             [&](int i, DegenTetWork& state, std::vector<char>&) { traceTet(mesh->tets[i], state); });
    for (Tet* tet : mesh->tets)
        for (DegenerateCurve* s : tetLists[tet]) {
            // Done sections add no ends, so no walk can reach them.
            if (s->done)
                continue;
            for (DegeneratePoint* end : {s->head, s->tail}) {
                faceLists[end->face].push_back(end);
                points.add(end);
            }
        }
}

void DegenCurveTracer::flagDuplicateSections()
{
    // Within one tetrahedron, the later of two coinciding sections is flagged done, so each pair
    // keeps its first. A section already done can still be the first of a pair.
    parallelTracerPass<char>(this, mesh->tets.size(), [&](int t, DegenTetWork& state, std::vector<char>&) {
        const std::vector<DegenerateCurve*>& sections = tetLists[mesh->tets[t]];
        for (size_t i = 0; i < sections.size(); ++i)
            for (size_t j = i + 1; j < sections.size(); ++j)
                if (!sections[j]->done && curvesCoincide(sections[i], sections[j])) {
                    state.printLine("DUPLICATE CURVE!! Tet" + std::to_string(t));
                    flagSection(sections[j]);
                }
    });
}

// --- Connection ------------------------------------------------------------------------------

int DegenCurveTracer::connectFrom(const std::vector<DegeneratePoint*>& starts,
                                  std::vector<std::unique_ptr<DegenerateCurve>>& dropped)
{
    int made = 0;
    for (DegeneratePoint* p : starts) {
        // Only section ends qualify: seeds (no curve), ends of marked sections, done points and
        // marked points are all skipped.
        if (!p->curve || p->curve->mark != 0 || p->done || p->mark != 0)
            continue;
        if (DegenerateCurve* c = connectCurve(p)) {
            // Pieces no longer than the end-point tolerance are one point: a curve grazing a
            // face or passing through an edge leaves such pieces between the seeds there.
            if (c->length <= endPointTolerance) {
                // dropped takes ownership, so the piece lives until after the run's lists are
                // gone.
                dropped.emplace_back(c);
            } else {
                curves.add(c);
                ++made;
            }
        }
        // The point is marked even when no curve came back, so the loop pass does not try it
        // again.
        p->mark = 1;
    }
    return made;
}

DegenerateCurve* DegenCurveTracer::connectCurve(DegeneratePoint* p)
{
    if (!p->face)
        return nullptr;
    // The first walk goes into the face's first tetrahedron. The result is final when the start
    // lies on a boundary face, when the walk closed a loop, or when it ended on a boundary face.
    DegenerateCurve* c1 = walkSections(p, p->face->tets[0]);
    if (!c1)
        return nullptr;
    const bool boundaryStart = p->face->tets.size() < 2;
    if (boundaryStart || c1->closed || (c1->tail->face && c1->tail->face->tets.size() < 2))
        return c1;
    DegenerateCurve* c2 = walkSections(p, p->face->tets[1]);
    if (!c2)
        return c1;
    // The second walk leaves p the other way. Reversed, it ends at p, and joining c1 gives one
    // curve running from its far end through p to c1's far end. c1 is deleted once joined.
    c2->reverse();
    c2->join(c1);
    delete c1;
    return c2;
}

DegenerateCurve* DegenCurveTracer::walkSections(DegeneratePoint* start, Tet* tet)
{
    if (!start->face)
        return nullptr;
    // The walk starts from a copy of start, so start itself is never joined into the result.
    auto* q = new DegeneratePoint(*start);
    auto* result = new DegenerateCurve(q, this);
    result->mark = 1;
    // Every step consumes a section, so a walk ends after at most as many steps as there are
    // section ends.
    for (size_t steps = 0; steps <= points.size(); ++steps) {
        DegeneratePoint* chosen = nullptr;
        double nearest = farAway;
        // Candidates are the unmarked ends on the current face of sections traced in the
        // tetrahedron being entered, with both section ends on faces. The one nearest to q wins.
        for (DegeneratePoint* x : faceLists[q->face]) {
            if (!x->curve || x->mark != 0 || x->curve->tets.empty() || x->curve->tets[0] != tet || !x->curve->head ||
                !x->curve->tail || !x->curve->head->face || !x->curve->tail->face)
                continue;
            const double distance = (q->position - x->position).length();
            if (distance < nearest) {
                nearest = distance;
                chosen = x;
            }
        }
        if (!chosen)
            return result;
        DegenerateCurve* s = chosen->curve;
        // The section is reversed when needed so that the chosen end is its head and it continues
        // the walk's tail.
        if (chosen != s->head)
            s->reverse();
        result->join(s);
        s->done = 1;
        q->mark = 1;
        // Both the old tail and the new tail are marked, so later candidate searches and starts do
        // not reuse them.
        q = result->tail;
        q->mark = 1;
        const TetFace* F = q->face;
        Tet* next = F->tets.size() == 2 ? F->otherTet(tet) : nullptr;
        // Reaching a boundary face ends the walk as an open curve.
        if (F->tets.size() < 2)
            return result;
        // If the walk is back at the start face within tolerance, it is a loop, and the tail is
        // snapped onto the head so the curve closes exactly.
        if (F == start->face && pointsCoincide(q, start)) {
            consolePrintLine("LOOP");
            result->closed = 1;
            result->tail->position = result->head->position;
            return result;
        }
        tet = next;
    }
    return result;
}

// --- Finishing -------------------------------------------------------------------------------

void DegenCurveTracer::finishCurves()
{
    // Duplicates are removed and frames computed per curve; the points are classified after every
    // curve has its frames, and colours come last.
    QuonMath::forEachElement(curves, [](DegenerateCurve* c) {
        c->removeNearDuplicates();
        c->computeFrames();
    });
    classifyPoints();
    QuonMath::forEachElement(curves, [](DegenerateCurve* c) { c->setColors(); });
}
