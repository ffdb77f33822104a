/*
 * Builds, for each mesh tetrahedron, a tree of the sub-cells of a shared tetrahedron/octahedron
 * subdivision of the reference tetrahedron that a Bernstein sign test cannot clear. findAllCurves
 * runs processTet for every tetrahedron in parallel, and each thread keeps its own
 * DegenTreeScratch. processTet descends from the root sub-tetrahedron through subdivideSubTet,
 * subdivideSubOct and makeLeafNode. The scratch lookup tables join the face records of adjacent
 * leaves, and they are reset to null after each tetrahedron. A stop request or too many records
 * puts back the trees of the last run. Otherwise the mesh edges and the cells at recordingDepth go
 * into the debug recorder.
 */
#include "Fields/DegenCurveTreeFinder.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneracyEquations.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/DebugDrawRecorder.h"
#include "math/ParallelPass.h"
#include "math/Stopwatch.h"
#include "math/TensorForms.h"
#include "math/WorkStatus.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// One value and one Bernstein coefficient per domain point of the cubic basis over a tetrahedron,
// which has (3+3)!/(3!·3!) = 20.
constexpr int tetDomainPoints = 20;
// Bernstein coefficients below this do not serve as the sign reference.
constexpr double coefficientFloor = 1e-11;
// Debug recorder: triangle list, mesh edges in colour 2, tree cells in 3 then 1.
constexpr int recorderTriangles = 2;
constexpr int meshEdgeColor = 2;
constexpr int treeColor = 3;
constexpr int cellEdgeColor = 1;
// A tetrahedron's six edges as vertex pairs.
constexpr size_t edgeVerticesPerTet = 12;

// One null slot per element of every level.
template <class Slot, class Record>
std::vector<std::vector<Slot*>> tablesFor(const std::vector<std::vector<Record*>>& levels)
{
    std::vector<std::vector<Slot*>> tables(levels.size());
    for (size_t level = 0; level < levels.size(); ++level)
        tables[level].assign(levels[level].size(), nullptr);
    return tables;
}

// Maps reference coordinates to the mesh tetrahedron. The reference vertices (1,0,0), (0,1,0),
// (0,0,1) and (0,0,0) go to P[0] to P[3], so r = (0,0,0) gives P[3].
Vector3 toWorld(const Vector3& r, const Vector3 (&P)[4])
{
    return P[0] * r.x + P[1] * r.y + P[2] * r.z + P[3] * (1.0 - r.x - r.y - r.z);
}
} // namespace

// Every slot starts null, and processTet returns the slots it filled to null. A face lookup
// therefore never finds a record from another tetrahedron handled on the same thread.
DegenTreeScratch::DegenTreeScratch(const TetOctSubdivision& subdivision)
    : subTetNodes(tablesFor<DegenTetTreeNode>(subdivision.tetrahedra)),
      subOctNodes(tablesFor<DegenTetTreeNode>(subdivision.octahedra)),
      subFaceRecords(tablesFor<DegenTreeFace>(subdivision.faces))
{
}

DegenCurveTreeFinder::DegenCurveTreeFinder(const TetFieldView& field)
    : field(field), mesh(field.mesh), maxLevel(degenSubdivisionLevels),
      basis(std::make_unique<QuonMath::BernsteinBasis>(bernsteinDegree, 3))
{
}

const TetOctSubdivision& DegenCurveTreeFinder::subdivision() const
{
    return *sharedDegenSubdivision();
}

bool DegenCurveTreeFinder::findAllCurves(bool testedMode, QuonMath::WorkStatus* status)
{
    // Restored when the run stops, together with the trees of that last run.
    const uint8_t lastMode = tested;
    tested = testedMode ? 1 : 0;
    consolePrint("Find all curves...");
    const QuonMath::Stopwatch watch;
    // The new trees are made beside those of the last run, which a stop keeps.
    std::vector<DegenTetTree> lastTrees = std::exchange(tetTrees, std::vector<DegenTetTree>(mesh->tets.size()));
    std::atomic<int> done{0};
    std::atomic<size_t> records{0};
    // The record count is added only after each tetrahedron finishes. A run can therefore pass
    // maxRecords by up to one tetrahedron per thread before it stops.
    const auto stopped = [&] { return (status && status->stopRequested()) || records > maxRecords; };
    QuonMath::parallelForWithScratch<std::optional<DegenTreeScratch>>(
        mesh->tets.size(), [&](int i, std::optional<DegenTreeScratch>& scratch) {
            if (stopped())
                return;
            // The scratch is built only on a thread that actually processes a tetrahedron, because
            // its tables hold one slot per element of every level.
            if (!scratch)
                scratch.emplace(subdivision());
            processTet(mesh->tets[i], *scratch);
            records += std::exchange(scratch->recordsMade, 0);
            if (status)
                status->step(++done);
        });
    // A stop request that arrives after the last tetrahedron also counts. In that case the new
    // trees are dropped.
    if (stopped()) {
        tetTrees = std::move(lastTrees);
        tested = lastMode;
        consolePrintLine("stopped");
        if (records > maxRecords)
            consoleStatus("Subdivision finder stopped: over %zu cells and faces, the field is degenerate nearly "
                          "everywhere; the cells of its last run are kept",
                          maxRecords);
        return false;
    }
    // The old trees are freed only after the new ones are known to be complete.
    lastTrees.clear();
    recordingDepth = 0;
    debugDrawClear();
    // The recorder is one program-wide list: the mesh edges go in afterwards, in mesh order, on
    // all threads (one by one they cost more than the search).
    debugDrawSetMode(recorderTriangles);
    debugDrawSetColor(meshEdgeColor);
    // Vertex i belongs to tetrahedron i/12 and edge (i%12)/2, taking v0 when i is even and v1 when
    // it is odd. For example, i = 13 gives tetrahedron 1, edge 0, v1.
    debugDrawRecorder().addVertices(mesh->tets.size() * edgeVerticesPerTet, [this](size_t i) {
        const TetEdge* e = mesh->tets[i / edgeVerticesPerTet]->edge(static_cast<int>(i % edgeVerticesPerTet) / 2);
        return (i % 2 == 0 ? e->v0 : e->v1)->position;
    });
    consolePrint("Done. ");
    watch.printElapsed();
    const size_t cells = recordTrees();
    const size_t tetrahedra = mesh->tets.size();
    // Untested, every tree has a root, so there is nothing to count.
    if (!testedMode) {
        consoleStatus("Subdivision finder without the test: all %zu tetrahedra kept whole (key 2 runs the test)",
                      tetrahedra);
        return true;
    }
    const auto kept = static_cast<size_t>(
        std::count_if(tetTrees.begin(), tetTrees.end(), [](const DegenTetTree& tree) { return tree.root != nullptr; }));
    consoleStatus("Subdivision finder: %zu of %zu tetrahedra may hold a degenerate curve, in %zu cells of level %d",
                  kept, tetrahedra, cells, maxLevel);
    return true;
}

void DegenCurveTreeFinder::loadTet(const Tet* tet, DegenTreeScratch& scratch) const
{
    field.scaledTetTensors(tet, scratch.vertexTensors);
}

void DegenCurveTreeFinder::processTet(const Tet* tet, DegenTreeScratch& scratch)
{
    loadTet(tet, scratch);
    // The assignment drops whatever tree this slot held before.
    DegenTetTree& tree = tetTrees[static_cast<size_t>(tet->index)];
    tree = DegenTetTree();
    scratch.tree = &tree;
    // Level 0 holds a single sub-tetrahedron: the whole reference tetrahedron.
    SubTet* R = subdivision().tetrahedra[0][0];
    if (!tested)
        tree.root = makeLeafNode(R, scratch);
    else if (mayContainDegeneracy(R, scratch))
        tree.root = isLeafElement(R) ? makeLeafNode(R, scratch) : subdivideSubTet(R, scratch);
    // Each node has either a sub-tetrahedron or an octahedron, and that decides which table gets
    // reset. Stale entries would let the next tetrahedron on this thread attach its leaves to this
    // tree's face records.
    for (DegenTetTreeNode* node : scratch.madeNodes) {
        const SubRecord* element = node->subTet ? static_cast<const SubRecord*>(node->subTet) : node->subOct;
        auto& table = node->subTet ? scratch.subTetNodes : scratch.subOctNodes;
        table[element->level][element->index] = nullptr;
    }
    for (DegenTreeFace* face : scratch.madeFaces)
        scratch.subFaceRecords[face->subFace->level][face->subFace->index] = nullptr;
    scratch.recordsMade += scratch.madeNodes.size() + scratch.madeFaces.size();
    scratch.madeNodes.clear();
    scratch.madeFaces.clear();
    scratch.tree = nullptr;
}

bool DegenCurveTreeFinder::isLeafElement(const SubRecord* element) const
{
    // An element with no split children, or one at the deepest allowed level, becomes a leaf.
    return !element->split || element->level >= maxLevel;
}

bool DegenCurveTreeFinder::mayContainDegeneracy(const SubTet* S, const DegenTreeScratch& scratch) const
{
    // The five components of the deviators of the four loaded tensors, blended at each domain point.
    const auto& A = scratch.vertexTensors;
    // The deviator is linear, so blending the corner deviators gives the deviator of the blended
    // tensor.
    double corner[4][5];
    for (int k = 0; k < 4; ++k) {
        const std::array<double, 5> c = QuonMath::fiveComponents(deviator(A[k]));
        std::copy(c.begin(), c.end(), corner[k]);
    }
    Matrix33 tensors[tetDomainPoints];
    for (int j = 0; j < tetDomainPoints; ++j) {
        const std::vector<double>& w = basis->domainPoints[j];
        Vector3 r;
        for (int k = 0; k < 4; ++k)
            r += S->vertices[k]->position * w[k];
        // Sub-cell vertex positions are in reference coordinates, so these weights follow the
        // order of vertexTensors.
        const double weight[4] = {r.x, r.y, r.z, 1.0 - r.x - r.y - r.z};
        double c[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 5; ++i)
                c[i] += weight[k] * corner[k][i];
        tensors[j] = QuonMath::tracelessFromFive(c);
    }
    double values[tetDomainPoints], c[tetDomainPoints];
    // The cell is dropped as soon as one polynomial shows no sign change. Later polynomials are
    // not evaluated for it.
    for (int g = degeneracyFunctionCount - 1; g >= 0; --g) {
        for (int j = 0; j < tetDomainPoints; ++j)
            values[j] = degeneracyPolynomial(g, tensors[j]);
        basis->applySparse(values, c);
        int reference = 0;
        // The first coefficient of at least coefficientFloor in magnitude sets the sign to compare
        // against. Smaller coefficients are still compared in the loop below.
        while (reference < tetDomainPoints && std::fabs(c[reference]) < coefficientFloor)
            ++reference;
        // A polynomial that vanishes on the whole cell excludes nothing: the others decide (a
        // block-diagonal field has several such), and a cell where all vanish is kept.
        if (reference == tetDomainPoints)
            continue;
        bool changes = false;
        for (int k = 1; k < tetDomainPoints && !changes; ++k)
            changes = c[k] * c[reference] < 0.0;
        // All coefficients have the reference's sign or are zero. By the convex hull property the
        // polynomial cannot vanish inside the cell, so no degenerate point lies there.
        if (!changes)
            return false;
    }
    return true;
}

std::unique_ptr<DegenTetTreeNode> DegenCurveTreeFinder::processSubTet(SubTet* S, DegenTreeScratch& scratch) const
{
    if (!mayContainDegeneracy(S, scratch))
        return nullptr;
    return isLeafElement(S) ? makeLeafNode(S, scratch) : subdivideSubTet(S, scratch);
}

std::unique_ptr<DegenTetTreeNode> DegenCurveTreeFinder::processSubOct(SubOctahedron* O, DegenTreeScratch& scratch) const
{
    // An octahedron is tested through the four sub-tetrahedra of its diagonal split, and it
    // survives if any of them passes.
    bool passed[4] = {false, false, false, false};
    bool any = false;
    for (int k = 0; k < 4; ++k)
        any |= passed[k] = mayContainDegeneracy(O->diagonalSplit->tets[k], scratch);
    if (!any)
        return nullptr;
    // When the octahedron is subdivided, its children are tested afresh and the four flags are not
    // used.
    if (!isLeafElement(O))
        return subdivideSubOct(O, scratch);
    // This leaf-level node is not entered in the tables. collectOctahedron may discard it after
    // lifting its children.
    auto node = std::make_unique<DegenTetTreeNode>();
    node->subOct = O;
    for (int k = 0; k < 4; ++k)
        if (passed[k])
            node->children.push_back(makeLeafNode(O->diagonalSplit->tets[k], scratch));
    return node;
}

namespace {
// Adds an octahedron's node to the collection; one without subdivision children gives its
// children instead (the octahedron level is flattened away).
void collectOctahedron(std::unique_ptr<DegenTetTreeNode> node, const SubOctahedron* O,
                       std::vector<std::unique_ptr<DegenTetTreeNode>>& collection)
{
    if (!node)
        return;
    // The node came from the leaf branch of processSubOct, so its children are leaves for the
    // diagonal-split sub-tetrahedra. They move to the parent, and the emptied node is destroyed
    // here.
    if (!O->split) {
        for (auto& child : node->children)
            collection.push_back(std::move(child));
    } else {
        collection.push_back(std::move(node));
    }
}
} // namespace

std::unique_ptr<DegenTetTreeNode> DegenCurveTreeFinder::subdivideSubTet(SubTet* S, DegenTreeScratch& scratch) const
{
    std::vector<std::unique_ptr<DegenTetTreeNode>> collection;
    for (SubTet* child : S->children)
        if (auto node = processSubTet(child, scratch))
            collection.push_back(std::move(node));
    // The central octahedron is handled after the corner sub-tetrahedra, so its nodes come last
    // among the children.
    collectOctahedron(processSubOct(S->octahedron, scratch), S->octahedron, collection);
    // A sub-tetrahedron whose parts all fail the test gets no node, even though the
    // sub-tetrahedron itself passed.
    if (collection.empty())
        return nullptr;
    auto node = std::make_unique<DegenTetTreeNode>();
    node->subTet = S;
    node->children = std::move(collection);
    // Entered in madeNodes so that processTet can reset the table slot afterwards.
    scratch.subTetNodes[S->level][S->index] = node.get();
    scratch.madeNodes.push_back(node.get());
    return node;
}

std::unique_ptr<DegenTetTreeNode> DegenCurveTreeFinder::subdivideSubOct(SubOctahedron* O,
                                                                        DegenTreeScratch& scratch) const
{
    std::vector<std::unique_ptr<DegenTetTreeNode>> collection;
    for (SubTet* child : O->tetChildren)
        if (auto node = processSubTet(child, scratch))
            collection.push_back(std::move(node));
    for (SubOctahedron* child : O->octaChildren)
        collectOctahedron(processSubOct(child, scratch), child, collection);
    if (collection.empty())
        return nullptr;
    auto node = std::make_unique<DegenTetTreeNode>();
    node->subOct = O;
    node->children = std::move(collection);
    scratch.subOctNodes[O->level][O->index] = node.get();
    scratch.madeNodes.push_back(node.get());
    return node;
}

std::unique_ptr<DegenTetTreeNode> DegenCurveTreeFinder::makeLeafNode(SubTet* S, DegenTreeScratch& scratch) const
{
    auto node = std::make_unique<DegenTetTreeNode>();
    node->subTet = S;
    scratch.subTetNodes[S->level][S->index] = node.get();
    scratch.madeNodes.push_back(node.get());
    for (int i = 0; i < 4; ++i) {
        SubFace* F = S->faces[i];
        // A face shared by two leaves of this tetrahedron gets one record, made by whichever leaf
        // comes first. The slot of a neighbour that was cleared stays null.
        DegenTreeFace* record = scratch.subFaceRecords[F->level][F->index];
        if (!record)
            record = makeTreeFace(F, scratch);
        // Slot 0 belongs to the face's first adjacent cell, matching DegenTreeFace::leaves.
        record->leaves[F->cells[0] == S ? 0 : 1] = node.get();
        node->faces[i] = record;
    }
    return node;
}

DegenTreeFace* DegenCurveTreeFinder::makeTreeFace(SubFace* F, DegenTreeScratch& scratch) const
{
    // The tree owns the record, and the table holds only a lookup pointer that is reset after the
    // tetrahedron.
    scratch.tree->faces.push_back(std::make_unique<DegenTreeFace>());
    DegenTreeFace* record = scratch.tree->faces.back().get();
    record->subFace = F;
    scratch.subFaceRecords[F->level][F->index] = record;
    scratch.madeFaces.push_back(record);
    return record;
}

size_t DegenCurveTreeFinder::recordTrees()
{
    // Depth counts tree levels from the root. A leaf that ends above this depth has no children
    // and so adds no cells.
    recordingDepth = maxLevel;
    debugDrawSetMode(recorderTriangles);
    debugDrawSetColor(treeColor);
    debugDrawSetValue(0);
    size_t cells = 0;
    for (const Tet* tet : mesh->tets) {
        const DegenTetTree& tree = tetTrees[static_cast<size_t>(tet->index)];
        if (!tree.root)
            continue;
        const Vector3 P[4] = {tet->vertices[0]->position, tet->vertices[1]->position, tet->vertices[2]->position,
                              tet->vertices[3]->position};
        // Cell vertices are stored in reference coordinates, so the mesh corners are passed down
        // to map them into world space.
        cells += recordTreeNode(tree.root.get(), 0, P);
    }
    return cells;
}

size_t DegenCurveTreeFinder::recordTreeNode(const DegenTetTreeNode* node, int depth,
                                            const Vector3 (&positions)[4]) const
{
    if (depth != recordingDepth) {
        size_t cells = 0;
        for (const auto& child : node->children)
            cells += recordTreeNode(child.get(), depth + 1, positions);
        return cells;
    }
    // Only leaves made by makeLeafNode have face records. A node at this depth without them draws
    // nothing but still counts as one cell.
    for (const DegenTreeFace* face : node->faces) {
        if (!face)
            continue;
        debugDrawSetColor(cellEdgeColor);
        const SubFace* F = face->subFace;
        // Each edge of the triangle is one line, given by two vertices. A face shared by two
        // recorded leaves is drawn once from each of them.
        for (int e = 0; e < 3; ++e) {
            debugDrawAddVertex(toWorld(F->vertices[e]->position, positions));
            debugDrawAddVertex(toWorld(F->vertices[(e + 1) % 3]->position, positions));
        }
    }
    return 1;
}
