/*
 * Extracts, one mesh tetrahedron at a time, the zero set of the evaluator's function as A-patch
 * cells with closed loops of curve edges, or as template surfaces in template mode. rebuild clears
 * every record and calls processTet for each tetrahedron. processTet fixes the orientation,
 * receives the curve edges a neighbour handed over, and descends the tetrahedron/octahedron
 * subdivision with the polynomial tests until cells are accepted. It then calls linkTet and clears
 * the per-level caches. Those caches give one curve edge per sub-face and one point per sub-edge,
 * so adjacent sub-cells share them. After every tetrahedron, cell loops are cut into triangles and
 * holes are reported.
 */
#include "Miscellaneous/APatchTet.h"

#include "Miscellaneous/APatchSigns.h"
#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetVert.h"
#include "gui/console/ConsoleLog.h"
#include "math/DebugDrawRecorder.h"

#include <algorithm>
#include <string>

using QuonMath::Vector3;

namespace {

Vector3 unit(Vector3 v)
{
    v.normalize();
    return v;
}

// Positive above 1e-9, negative below −1e-9, zero between.
int valueClass(double value)
{
    return apatchClass(value, 1e-9);
}

} // namespace

// Builds one LevelTable per subdivision level, 0 through finestLevel inclusive, sized to that
// level's face and edge counts so entries can be indexed by element index; four tests serve the
// four tetrahedra of an octahedron split.
APatchTet::APatchTet(TetMesh* mesh, int degree, int levels)
    : mesh(mesh), degree(degree), threeSidedTemplate(threeSidedAPatchTemplate()),
      fourSidedTemplate(fourSidedAPatchTemplate())
{
    for (int i = 0; i < levels; ++i)
        subdivision.refine();
    for (int i = 0; i < 4; ++i)
        tests.emplace_back(degree);
    for (int L = 0; L <= subdivision.finestLevel; ++L) {
        LevelTable table;
        table.faceEdges.assign(subdivision.faces[L].size(), nullptr);
        table.faceUses.assign(subdivision.faces[L].size(), 0);
        table.edgePoints.assign(subdivision.edges[L].size(), nullptr);
        table.sampled.assign(subdivision.edges[L].size(), 0);
        table.edgeUses.assign(subdivision.edges[L].size(), 0);
        levelTables.push_back(std::move(table));
    }
}

APatchTet::~APatchTet() = default;

// Precondition: the caller must attach evaluator before any evaluation; positions passed here are
// reference coordinates of the current tetrahedron.
double APatchTet::evaluate(const Vector3& reference) const
{
    return evaluator->evaluate(reference);
}

int APatchTet::classAt(const Vector3& reference) const
{
    return valueClass(evaluate(reference));
}

// Reference (1,0,0), (0,1,0), (0,0,1), (0,0,0) are the tetrahedron's vertices 0 to 3.
Vector3 APatchTet::toWorld(const Vector3& r) const
{
    // Barycentric weights, e.g. r = (0.25, 0.25, 0.25) gives w = (0.25, 0.25, 0.25, 0.25), the
    // tetrahedron's centroid.
    const double w[4] = {r.x, r.y, r.z, 1.0 - r.x - r.y - r.z};
    Vector3 p;
    for (int k = 0; k < 4; ++k)
        p = p + currentTet->vertices[k]->position * w[k];
    return p;
}

void APatchTet::writeValues(SubVertex* const corners[4], APatchPolyTest& test) const
{
    // Each domain point holds four weights, one per corner in corner order, so the sample point is
    // in the same reference coordinates as the corners.
    for (int c = 0; c < test.count; ++c) {
        const std::vector<double>& w = test.tetBasis.domainPoints[c];
        Vector3 p;
        for (int k = 0; k < 4; ++k)
            p = p + corners[k]->position * w[k];
        test.values[c] = evaluate(p);
    }
}

void APatchTet::rebuild()
{
    debugDrawClear();
    debugDrawSetMode(2);
    debugDrawSetColor(7);
    points.clear();
    edges.clear();
    cells.clear();
    // One hand-over list per mesh face, emptied so edges from a previous rebuild are not matched
    // again.
    meshFaceEdges.assign(mesh->faces.size(), {});
    unresolvedTets.clear();
    controlPoints.clear();
    polygons.clear();
    templateVertices.clear();
    templateTriangles.clear();
    recordedCells.clear();
    incompleteTemplateTets.clear();
    // Tetrahedra are processed in index order, so on each shared face the earlier one hands edges
    // over and the later one receives them.
    for (int t = 0; t < static_cast<int>(mesh->tets.size()); ++t)
        processTet(mesh->tets[t]);
    // Splitting appends triangles, which need no split.
    const size_t loops = cells.size();
    // Invalid cells may lack a closed loop from first, so only valid ones are cut.
    for (size_t i = 0; i < loops; ++i)
        if (cells[i]->valid)
            splitLoops(cells[i].get());
    reportHoles();
}

// One line names the tetrahedra where part of the zero set got no surface: cells left without a
// loop, or template points without a root.
void APatchTet::reportHoles() const
{
    // Template failures and invalid cells are merged, then sorted and deduplicated, e.g. {5, 3, 5}
    // prints "3, 5".
    std::vector<int> tets = incompleteTemplateTets;
    for (const std::unique_ptr<APatchCell>& cell : cells)
        if (!cell->valid)
            tets.push_back(cell->tetIndex);
    if (tets.empty())
        return;
    std::sort(tets.begin(), tets.end());
    tets.erase(std::unique(tets.begin(), tets.end()), tets.end());
    // With 20 tetrahedra the first 16 are named, followed by ", and 4 more".
    constexpr size_t named = 16;
    std::string list;
    for (size_t i = 0; i < tets.size() && i < named; ++i)
        list += (i ? ", " : "") + std::to_string(tets[i]);
    if (tets.size() > named)
        list += ", and " + std::to_string(tets.size() - named) + " more";
    consolePrintLine("A-patch: cells left without a surface in tetrahedra %s", list.c_str());
}

void APatchTet::processTet(const Tet* tet)
{
    currentTet = tet;
    const Vector3 V0 = tet->vertices[0]->position, V1 = tet->vertices[1]->position;
    const Vector3 V2 = tet->vertices[2]->position, V3 = tet->vertices[3]->position;
    // flipped is set when V0 lies on the negative side of the plane through V1, V2, V3 with normal
    // (V2−V1)×(V3−V2); closeLoop then reverses its orientation vector.
    const Vector3 C = (V1 + V2 + V3) * (1.0 / 3.0);
    const Vector3 N = unit(Vector3::cross(V2 - V1, V3 - V2));
    flipped = Vector3::dot(V0 - C, N) < 0.0;
    evaluator->setTet(tet);
    // These lists collect only this tetrahedron's boundary edges for handOver.
    for (std::vector<APatchEdge*>& list : tetFaceEdges)
        list.clear();
    // Runs before the descent so the received edges sit in the face cache and are reused by the
    // cells that meet those sub-faces.
    if (crossFaceHandOver)
        receiveHandedEdges();
    // Only the root's own result counts, so a tetrahedron is listed only when its root was
    // accepted without refinement and failed.
    if (!processSubTet(subdivision.tetrahedra[0][0]))
        unresolvedTets.push_back(tet->index);
    // linkTet still reads the use counts and cached edges, so the tables are cleared only after
    // it.
    linkTet();
    clearTables();
}

// The curve edges the neighbours recorded on this tetrahedron's faces are made here for the same
// sub-faces, so both sides of a face end with the same edges whatever level each refines to.
void APatchTet::receiveHandedEdges()
{
    // An unconnected mesh has no faces and so no neighbours.
    if (currentTet->faces.size() != 4)
        return;
    int unmatched = 0;
    for (const TetFace* face : currentTet->faces)
        for (const HandedEdge& handed : meshFaceEdges[face->index]) {
            // A sub-face on the tetrahedron's boundary belongs to one sub-tetrahedron of its level.
            const SubTet* S = handed.face->cells[0];
            int classes[4];
            for (int k = 0; k < 4; ++k) {
                // tetSlot lets faceEdge map a sub-face's vertices back to their index in classes.
                S->vertices[k]->tetSlot = static_cast<uint8_t>(k);
                classes[k] = classAt(S->vertices[k]->position);
            }
            // Null when the sub-face has no single sign change or a sub-edge root is missing; such
            // edges are counted as unmatched.
            APatchEdge* e = faceEdge(handed.face, classes);
            if (!e) {
                ++unmatched;
                continue;
            }
            // The link runs both ways; joinAcrossFaces later uses it to merge the two edges' end
            // points.
            e->neighbour = handed.edge;
            handed.edge->neighbour = e;
        }
    if (unmatched > 0)
        consolePrintLine("A-patch: %d curve edges handed over to tetrahedron %d have no match there", unmatched,
                         currentTet->index);
}

bool APatchTet::processSubTet(const SubTet* S)
{
    // tests[0] is overwritten by every nested call, so a cell is accepted before any recursion,
    // never after it.
    APatchPolyTest& test = tests[0];
    writeValues(S->vertices, test);
    const int a = test.classify();
    // Display geometry is recorded once per mesh tetrahedron, at its root cell.
    if (S->level == 0) {
        recordRootGeometry(S);
        if (a == 2)
            consolePrintLine("No subdivided Tet Apatch Tri");
        else if (a == 3)
            consolePrintLine("No subdivided Tet Apatch Quad");
    }
    // Result 0 means no patch in the cell, 2 three-sided, 3 four-sided; anything else is refined
    // if possible.
    if (a == 0)
        return true;
    if (a == 2 || a == 3) {
        acceptCell(S, test);
        return true;
    }
    if (S->split && S->children[0]) {
        for (const SubTet* child : S->children)
            processSubTet(child);
        processSubOct(S->octahedron);
        return true;
    }
    // An unresolved cell that cannot be refined is still accepted, so its faces with simple arcs
    // still get curve edges.
    return acceptCell(S, test);
}

bool APatchTet::acceptCell(const SubTet* S, APatchPolyTest& test)
{
    if (!templateMode)
        return buildCell(S, test)->valid;
    const bool complete = templateSurface(S, test);
    // Tetrahedra arrive in order, so comparing with the last entry keeps each index once.
    if (!complete && (incompleteTemplateTets.empty() || incompleteTemplateTets.back() != currentTet->index))
        incompleteTemplateTets.push_back(currentTet->index);
    return complete;
}

void APatchTet::processSubOct(const SubOctahedron* O)
{
    // Each of the four split tetrahedra uses its own test slot, so all four results stay available
    // while deciding.
    const OctaSplit* split = O->diagonalSplit;
    int results[4];
    bool anyPatch = false, anyUnresolved = false;
    for (int i = 0; i < 4; ++i) {
        writeValues(split->tets[i]->vertices, tests[i]);
        results[i] = tests[i].classify();
        anyPatch = anyPatch || results[i] != 0;
        anyUnresolved = anyUnresolved || results[i] == 1;
    }
    if (!anyPatch)
        return;
    // Refinement happens only when some part is unresolved and children exist; otherwise every
    // part with a patch is accepted, unresolved ones included.
    if (anyUnresolved && O->split && O->octaChildren[0]) {
        for (const SubOctahedron* child : O->octaChildren)
            processSubOct(child);
        for (const SubTet* child : O->tetChildren)
            processSubTet(child);
        return;
    }
    for (int i = 0; i < 4; ++i)
        if (results[i] != 0)
            acceptCell(split->tets[i], tests[i]);
}

APatchCell* APatchTet::buildCell(const SubTet* S, APatchPolyTest& test)
{
    // Cells stay in currentCells until linkTet moves them to cells.
    currentCells.push_back(std::make_unique<APatchCell>());
    APatchCell* cell = currentCells.back().get();
    cell->kind = test.result;
    cell->subTet = S;
    cell->tetIndex = currentTet->index;

    int classes[4];
    for (int k = 0; k < 4; ++k) {
        S->vertices[k]->tetSlot = static_cast<uint8_t>(k);
        classes[k] = classAt(S->vertices[k]->position);
    }
    for (int k = 0; k < 4; ++k)
        S->faces[k]->tetSlot = static_cast<uint8_t>(k);

    std::vector<int> faces;
    // Three-sided: every face but the one numbered by the apex carries an edge of the loop.
    if (cell->kind == 2) {
        cell->apex = test.apex;
        cell->apexClass = classes[test.apex];
        for (int k = 0; k < 4; ++k)
            if (k != test.apex)
                faces.push_back(k);
    } else if (cell->kind == 3) {
        // Four-sided: records the tetrahedron edge with two positive ends and the one with two
        // negative ends.
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                if (classes[i] == apPositive && classes[j] == apPositive)
                    cell->positiveEdge = tetEdgeTable[i][j];
                if (classes[i] == apNegative && classes[j] == apNegative)
                    cell->negativeEdge = tetEdgeTable[i][j];
            }
        faces = {0, 1, 2, 3};
    } else {
        // Unresolved at the finest level: the faces whose arc is simple still get their edges.
        cell->valid = false;
        for (int k = 0; k < 4; ++k) {
            test.faceTest.load(test.coefficients, test.tetBasis, k);
            if (test.faceTest.test())
                faceEdge(S->faces[k], classes);
        }
        return cell;
    }
    std::vector<APatchEdge*> cellEdges;
    // One face without an edge invalidates the cell; edges already made stay cached for
    // neighbouring cells.
    for (int k : faces) {
        APatchEdge* e = faceEdge(S->faces[k], classes);
        if (!e) {
            cell->valid = false;
            return cell;
        }
        cellEdges.push_back(e);
    }
    cell->valid = closeLoop(cell, cellEdges, S);
    return cell;
}

bool APatchTet::closeLoop(APatchCell* cell, const std::vector<APatchEdge*>& cellEdges, const SubTet* S)
{
    // Orientation: the loop runs so that (direction × g) points out of the cell through the
    // first edge's face, g pointing from that face's centroid to its positive side.
    APatchEdge* e = cellEdges.front();
    const SubFace* F = e->subFace;
    const Vector3 faceCentroid =
        (F->vertices[0]->position + F->vertices[1]->position + F->vertices[2]->position) * (1.0 / 3.0);
    // g points toward the face's positive side: toward the odd vertex when it is positive, away
    // when it is not, reversed again for flipped tetrahedra.
    Vector3 g = unit(e->oddVertex->position - faceCentroid);
    if (!e->oddPositive)
        g = g * -1.0;
    if (flipped)
        g = g * -1.0;
    const Vector3 outward = unit(faceCentroid - S->centroid);
    APatchHalfEdge* h = &e->halves[0];
    const Vector3 along = unit(h->end->position - h->start->position);
    // Of the two halves, the one meeting the orientation rule opens this loop; the twin is left
    // for the cell across the sub-face.
    APatchHalfEdge* first = Vector3::dot(Vector3::cross(along, g), outward) > 0.0 ? h : h->twin;

    std::vector<APatchHalfEdge*> loop = {first};
    // Greedy chaining: each step takes a half-edge of another cell edge that starts where the last
    // one ends; a three-sided cell yields three half-edges.
    while (loop.size() < cellEdges.size()) {
        APatchHalfEdge* current = loop.back();
        APatchHalfEdge* next = nullptr;
        for (APatchEdge* candidate : cellEdges) {
            if (candidate == current->edge)
                continue;
            for (APatchHalfEdge& half : candidate->halves)
                if (!next && half.start == current->end)
                    next = &half;
        }
        if (!next) {
            consoleError("No valid half-edge loop for face found!");
            return false;
        }
        // A half-edge already owned by a cell means both cells across a sub-face chose the same
        // direction.
        if (next->cell) {
            consoleError("Two faces tried to use the same half edge!");
            return false;
        }
        loop.push_back(next);
    }
    if (loop.back()->end != first->start) {
        consoleError("Failed to close half edge loop for face!");
        return false;
    }
    // Links the loop cyclically, e.g. with three half-edges loop[2]->next is loop[0].
    for (size_t i = 0; i < loop.size(); ++i) {
        loop[i]->cell = cell;
        loop[i]->next = loop[(i + 1) % loop.size()];
    }
    cell->first = first;
    return true;
}

void APatchTet::countFaceUse(const SubFace* F)
{
    // Counts the record on F and on every ancestor; entries touched for the first time are listed
    // for clearTables. A count of two or more means another record lies inside.
    for (const SubFace* f = F; f; f = f->parent)
        if (faceUses(f)++ == 0)
            touchedFaces.push_back(f);
}

void APatchTet::countEdgeUse(const SubEdge* E)
{
    for (const SubEdge* e = E; e; e = e->parent)
        if (edgeUses(e)++ == 0)
            touchedEdges.push_back(e);
}

APatchEdge* APatchTet::faceEdge(const SubFace* F, const int classes[4])
{
    // Cached per sub-face, so both sub-tetrahedra sharing it get the same edge.
    if (APatchEdge* cached = faceEdgeAt(F))
        return cached;
    int positive = 0, lastPositive = -1, lastOther = -1;
    int faceClasses[3];
    for (int i = 0; i < 3; ++i) {
        faceClasses[i] = classes[F->vertices[i]->tetSlot];
        if (faceClasses[i] == apPositive) {
            ++positive;
            lastPositive = i;
        } else {
            lastOther = i;
        }
    }
    // The odd vertex is the one whose class differs: classes (+, −, +) give positive = 2 and odd =
    // 1; zero or three positives give no edge. Zero counts with the non-positive side.
    const int odd = positive == 1 ? lastPositive : positive == 2 ? lastOther : -1;
    if (odd < 0)
        return nullptr;
    // Edge i of a face is opposite its vertex i: the two others meet at the odd vertex.
    APatchVertex* a = edgeVertex(F->edges[(odd + 1) % 3]);
    APatchVertex* b = edgeVertex(F->edges[(odd + 2) % 3]);
    if (!a || !b)
        return nullptr;
    currentEdges.push_back(std::make_unique<APatchEdge>());
    APatchEdge* e = currentEdges.back().get();
    // Both halves are registered on both points so join can redirect them when points merge.
    e->halves[0] = {a, b, e, &e->halves[1], nullptr, nullptr};
    e->halves[1] = {b, a, e, &e->halves[0], nullptr, nullptr};
    for (APatchHalfEdge& half : e->halves) {
        a->halfEdges.push_back(&half);
        b->halfEdges.push_back(&half);
    }
    e->subFace = F;
    e->tetIndex = currentTet->index;
    e->oddVertex = F->vertices[odd];
    e->oddPositive = faceClasses[odd] == apPositive;
    const SubFace* top = F;
    while (top->parent)
        top = top->parent;
    // Only sub-faces lying within one of the root's four faces reach a level-0 ancestor; their
    // edges are listed for hand-over.
    if (top->level == 0) {
        e->meshFace = top->index;
        tetFaceEdges[top->index].push_back(e);
    }
    faceEdgeAt(F) = e;
    countFaceUse(F);
    return e;
}

std::vector<double> APatchTet::segmentCoefficients(const Vector3& a, const Vector3& b) const
{
    // Samples degree + 1 evenly spaced values; degree 2 samples s = 0, 0.5 and 1 before conversion
    // to Bernstein form.
    std::vector<double> values(static_cast<size_t>(degree + 1)), bernstein(values.size());
    for (int i = 0; i <= degree; ++i) {
        const double s = static_cast<double>(i) / degree;
        values[i] = evaluate(a * (1.0 - s) + b * s);
    }
    tests[0].segmentBasis.applySparse(values.data(), bernstein.data());
    return bernstein;
}

APatchVertex* APatchTet::edgeVertex(const SubEdge* E)
{
    LevelTable& table = levelTables[E->level];
    // The sampled flag also caches a failed search, so a null point is returned without sampling
    // again.
    if (table.sampled[E->index])
        return table.edgePoints[E->index];
    table.sampled[E->index] = 1;
    touchedEdges.push_back(E);
    const Vector3 p0 = E->end0->position, p1 = E->end1->position;
    const std::vector<double> bernstein = segmentCoefficients(p0, p1);
    double t = 0.0;
    if (!APatchPolyTest::edgeRoot(bernstein.data(), t, degree))
        return nullptr;
    currentPoints.push_back(std::make_unique<APatchVertex>());
    APatchVertex* v = currentPoints.back().get();
    // The position stays in reference coordinates until linkTet converts it to world space.
    v->position = p0 * (1.0 - t) + p1 * t;
    v->subEdge = E;
    v->tetIndex = currentTet->index;
    // The direction points toward the end where the function is positive.
    v->direction = bernstein[0] > 0.0 ? unit(p0 - p1) : unit(p1 - p0);
    table.edgePoints[E->index] = v;
    countEdgeUse(E);
    return v;
}

bool APatchTet::lineRoot(const Vector3& a, const Vector3& b, Vector3& root) const
{
    const std::vector<double> bernstein = segmentCoefficients(a, b);
    double t = 0.0;
    const bool found = APatchPolyTest::edgeRoot(bernstein.data(), t, degree);
    if (!found)
        t = 0.5;
    root = a * (1.0 - t) + b * t;
    return found;
}

void APatchTet::clearTables()
{
    // Resets only the entries this tetrahedron wrote, so clearing costs as much as the records
    // made.
    for (const SubFace* f : touchedFaces) {
        faceEdgeAt(f) = nullptr;
        faceUses(f) = 0;
    }
    for (const SubEdge* e : touchedEdges) {
        LevelTable& table = levelTables[e->level];
        table.edgePoints[e->index] = nullptr;
        table.sampled[e->index] = 0;
        table.edgeUses[e->index] = 0;
    }
    touchedFaces.clear();
    touchedEdges.clear();
}

void APatchTet::recordRootGeometry(const SubTet* S)
{
    const APatchPolyTest& test = tests[0];
    Vector3 P[4];
    for (int k = 0; k < 4; ++k)
        P[k] = toWorld(S->vertices[k]->position);
    const auto addPolygon = [this](std::vector<Vector3> corners) {
        const Vector3 normal = unit(Vector3::cross(corners[1] - corners[0], corners[2] - corners[0]));
        polygons.push_back({std::move(corners), normal});
    };
    for (int k = 0; k < 4; ++k) {
        std::vector<Vector3> face;
        for (int j = 0; j < 4; ++j)
            if (j != k)
                face.push_back(P[j]);
        addPolygon(face);
    }
    const std::vector<int>& positives = test.vertexLists[apPositive];
    const std::vector<int>& negatives = test.vertexLists[apNegative];
    // Layer planes between the positive and the negative vertices, at the steps of the degree.
    for (int step = 1; step < degree; ++step) {
        const double s = static_cast<double>(step) / degree;
        // One positive vertex gives a triangular slice parallel to the opposite face; two positive
        // and two negative give a quadrilateral; other sign patterns add no layer.
        if (positives.size() == 1) {
            const int apex = positives[0];
            std::vector<Vector3> layer;
            for (int j = 0; j < 4; ++j)
                if (j != apex)
                    layer.push_back(P[apex] * s + P[j] * (1.0 - s));
            addPolygon(layer);
        } else if (positives.size() == 2 && negatives.size() == 2) {
            const auto at = [&](int p, int n) { return P[n] * s + P[p] * (1.0 - s); };
            addPolygon({at(positives[0], negatives[0]), at(positives[0], negatives[1]), at(positives[1], negatives[1]),
                        at(positives[1], negatives[0])});
        }
    }
    for (int c = 0; c < test.count; ++c) {
        const std::vector<double>& w = test.tetBasis.domainPoints[c];
        Vector3 p;
        for (int k = 0; k < 4; ++k)
            p = p + P[k] * w[k];
        // The sign is +1 for a positive coefficient and −1 otherwise, zero included.
        controlPoints.push_back({p, test.coefficients[c] > 0.0 ? 1 : -1});
    }
}
