/*
 * Builds a level-by-level subdivision of a unit tetrahedron into tetrahedra and octahedra, keeping
 * the vertices, edges, faces, tetrahedra and octahedra of each level in separate lists in which
 * every record knows its level and index. The constructor creates level 0 as one root tetrahedron,
 * and each refine call splits the records of the finest level into children at the next level. An
 * edge is halved, a face is cut into four, a tetrahedron becomes four corner tetrahedra around a
 * middle octahedron, and an octahedron becomes six octahedra and eight tetrahedra. Every new
 * octahedron also gets an inactive split into four tetrahedra around one diagonal. Consistency
 * checks print a console line when a record breaks the vertex, edge and face ordering rules
 * instead of stopping.
 */
#include "ShapeObjects/TetOctSubdivision.h"

#include "gui/console/ConsoleLog.h"

using QuonMath::Vector3;

namespace {

// Keeps levels[level][index] == record; the level list must already exist.
template <class Record>
void appendToLevel(std::vector<std::vector<Record*>>& levels, int level, Record* record)
{
    record->level = level;
    record->index = static_cast<int32_t>(levels[level].size());
    levels[level].push_back(record);
}

// All records of all levels are owned here and freed; the outer list is cleared too.
template <class Record>
void deleteLevels(std::vector<std::vector<Record*>>& levels)
{
    for (auto& level : levels)
        for (Record* record : level)
            delete record;
    levels.clear();
}

// The split flag makes each active record refine once, however many neighbours ask; inactive
// records, such as diagonal splits, never refine.
template <class Record>
bool needsRefinement(Record* record)
{
    if (record->split || !record->active)
        return false;
    record->split = 1;
    return true;
}

// Linear search; −1 means v is not in the list, which callers use as a membership test.
template <class Vertices>
int positionOf(const Vertices& vertices, const SubVertex* v)
{
    int position = 0;
    for (const SubVertex* candidate : vertices) {
        if (candidate == v)
            return position;
        ++position;
    }
    return -1;
}

// The two other corners of a triangle, in increasing order.
constexpr int otherTwo[3][2] = {{1, 2}, {0, 2}, {0, 1}};

// children[0] is the end0 half and children[1] the end1 half, so any v that is not end0 gets the
// end1 half.
SubEdge* halfAt(const SubEdge* e, const SubVertex* v) { return e->end0 == v ? e->children[0] : e->children[1]; }

// innerEdges[i] joins the midpoints of the two edges meeting at vertex i, cutting off that corner.
SubEdge* innerEdgeAt(const SubFace* f, const SubVertex* v) { return f->innerEdges[positionOf(f->vertices, v)]; }

SubFace* childAt(const SubFace* f, const SubVertex* v) { return f->children[positionOf(f->vertices, v)]; }

bool faceHas(const SubFace* f, const SubVertex* a, const SubVertex* b)
{
    return positionOf(f->vertices, a) >= 0 && positionOf(f->vertices, b) >= 0;
}

// Rule: edge i of a face is opposite vertex i, and both its ends are face vertices.
void checkFace(const SubFace* f)
{
    for (int i = 0; i < 3; ++i) {
        const SubEdge* e = f->edges[i];
        if (e->end0 == f->vertices[i] || e->end1 == f->vertices[i])
            consolePrintLine("Face edge-vert opposite property messed up!");
        for (const SubVertex* end : {e->end0, e->end1})
            if (positionOf(f->vertices, end) < 0)
                consolePrintLine("Edge contains vert not in face!");
    }
}

// Rules: face i leaves out vertex i, and edge i joins vertices p and q with tetEdgeTable[p][q] =
// tetEdgeTable[q][p] = i.
void checkTet(const SubTet* t)
{
    for (int i = 0; i < 4; ++i) {
        const SubFace* f = t->faces[i];
        if (positionOf(f->vertices, t->vertices[i]) >= 0)
            consolePrintLine("Tet face-vert opposite property messed up!");
        for (const SubVertex* v : f->vertices)
            if (positionOf(t->vertices, v) < 0)
                consolePrintLine("Face contains vert not in tet!");
    }
    for (int i = 0; i < 6; ++i) {
        const int p = positionOf(t->vertices, t->edges[i]->end0);
        const int q = positionOf(t->vertices, t->edges[i]->end1);
        if (p < 0 || q < 0) {
            consolePrintLine("Edge contains vert not in tet!");
            continue;
        }
        if (tetEdgeTable[p][q] != i)
            consolePrintLine("Edge lookup error 0!");
        if (tetEdgeTable[q][p] != i)
            consolePrintLine("Edge lookup error 1!");
    }
}

// Writes each vertex's position in the octahedron into its octaSlot.
void markOctahedronVertices(const SubOctahedron* o)
{
    // octaSlot lives on shared vertices, so the next octahedron that marks a vertex overwrites it;
    // slots only hold right after marking.
    for (int k = 0; k < 6; ++k)
        o->vertices[k]->octaSlot = static_cast<uint8_t>(k);
}

SubEdge* octahedronEdge(const SubOctahedron* o, int a, int b) { return o->edges[octahedronEdgeTable[a][b]]; }

} // namespace

TetOctSubdivision::TetOctSubdivision()
{
    addLevel();
    buildRoot();
}

TetOctSubdivision::~TetOctSubdivision()
{
    // Diagonal splits are held by their octahedra and deleted first; the records they point to sit
    // in the level lists and are freed below.
    for (auto& level : octahedra)
        for (SubOctahedron* o : level)
            delete o->diagonalSplit;
    deleteLevels(vertices);
    deleteLevels(edges);
    deleteLevels(faces);
    deleteLevels(tetrahedra);
    deleteLevels(octahedra);
}

// All five kinds grow together, so a level index is valid in every list.
void TetOctSubdivision::addLevel()
{
    vertices.emplace_back();
    edges.emplace_back();
    faces.emplace_back();
    tetrahedra.emplace_back();
    octahedra.emplace_back();
}

SubVertex* TetOctSubdivision::newVertex(int level, const Vector3& position)
{
    auto* v = new SubVertex;
    v->position = position;
    appendToLevel(vertices, level, v);
    return v;
}

SubEdge* TetOctSubdivision::newEdge(int level, SubVertex* a, SubVertex* b)
{
    auto* e = new SubEdge;
    e->end0 = a;
    e->end1 = b;
    appendToLevel(edges, level, e);
    return e;
}

SubFace* TetOctSubdivision::newFace(int level, SubVertex* a, SubVertex* b, SubVertex* c, SubEdge* e0, SubEdge* e1,
                                    SubEdge* e2)
{
    auto* f = new SubFace;
    f->vertices[0] = a;
    f->vertices[1] = b;
    f->vertices[2] = c;
    f->edges[0] = e0;
    f->edges[1] = e1;
    f->edges[2] = e2;
    appendToLevel(faces, level, f);
    return f;
}

SubTet* TetOctSubdivision::newTet(int level, SubVertex* const (&v)[4], SubFace* const (&f)[4],
                                  SubEdge* const (&e)[6])
{
    auto* t = new SubTet;
    Vector3 sum;
    for (int i = 0; i < 4; ++i) {
        t->vertices[i] = v[i];
        t->faces[i] = f[i];
        sum += v[i]->position;
    }
    for (int i = 0; i < 6; ++i)
        t->edges[i] = e[i];
    t->centroid = sum * 0.25;
    appendToLevel(tetrahedra, level, t);
    return t;
}

SubOctahedron* TetOctSubdivision::newOctahedron(int level, SubVertex* const (&v)[6], SubFace* const (&f)[8])
{
    auto* o = new SubOctahedron;
    for (int k = 0; k < 6; ++k)
        o->vertices[k] = v[k];
    markOctahedronVertices(o);
    for (int k = 0; k < 8; ++k) {
        o->faces[k] = f[k];
        // Every face edge joins two neighbouring octahedron vertices; the check keeps a wrong
        // face from writing outside the table.
        for (SubEdge* e : f[k]->edges) {
            // Reads the slots written by markOctahedronVertices just above.
            const int slot = octahedronEdgeTable[e->end0->octaSlot][e->end1->octaSlot];
            if (slot >= 0)
                o->edges[slot] = e;
        }
    }
    appendToLevel(octahedra, level, o);
    return o;
}

void TetOctSubdivision::buildRoot()
{
    SubVertex* v[4];
    const Vector3 corner[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        v[i] = newVertex(0, corner[i]);

    SubEdge* e[6];
    // Slots come from tetEdgeTable, so edge tetEdgeTable[i][j] joins v[i] and v[j], as checkTet
    // then verifies.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            e[tetEdgeTable[i][j]] = newEdge(0, v[i], v[j]);

    // Face i leaves out vertex i; its edge k is opposite its vertex k.
    constexpr int faceVertices[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    SubFace* f[4];
    for (int i = 0; i < 4; ++i) {
        const int a = faceVertices[i][0], b = faceVertices[i][1], c = faceVertices[i][2];
        // Edge k of the face is opposite its vertex k, e.g. edge 0 joins b and c.
        f[i] = newFace(0, v[a], v[b], v[c], e[tetEdgeTable[b][c]], e[tetEdgeTable[a][c]], e[tetEdgeTable[a][b]]);
    }
    SubTet* root = newTet(0, v, f, e);
    for (SubFace* face : f)
        face->cells[0] = root;

    checkTet(root);
    for (const SubFace* face : f)
        checkFace(face);
}

void TetOctSubdivision::refine()
{
    // Only the finest level is refined; the next level's lists are added only when they do not
    // already exist.
    const int level = finestLevel;
    if (static_cast<int>(vertices.size()) <= level + 1)
        addLevel();
    for (SubVertex* v : vertices[level])
        copyVertex(v);
    for (SubEdge* e : edges[level])
        refineEdge(e);
    for (SubFace* f : faces[level])
        refineFace(f);
    for (SubTet* t : tetrahedra[level])
        refineTet(t);
    for (SubOctahedron* o : octahedra[level])
        refineOctahedron(o);
    // Faces get their cells after every new tetrahedron exists, including the inactive split
    // tetrahedra in the same level list.
    linkCells(level + 1);
    finestLevel = level + 1;
}

void TetOctSubdivision::linkCells(int level)
{
    for (SubTet* t : tetrahedra[level])
        for (SubFace* f : t->faces) {
            // A face holds at most two tetrahedra; a third prints a message and is not linked.
            if (!f->cells[0])
                f->cells[0] = t;
            else if (!f->cells[1])
                f->cells[1] = t;
            else
                consolePrintLine("FUCCCKKKK!");
        }
    // A face shared by two octahedra keeps the one visited last.
    for (SubOctahedron* o : octahedra[level])
        for (SubFace* f : o->faces)
            f->octahedron = o;
}

SubVertex* TetOctSubdivision::copyVertex(SubVertex* v)
{
    // The child is made once; later calls from edges and faces reuse it, so neighbours share
    // vertices.
    if (!v->child) {
        v->child = newVertex(v->level + 1, v->position);
        v->child->parent = v;
    }
    return v->child;
}

void TetOctSubdivision::refineEdge(SubEdge* e)
{
    if (!needsRefinement(e))
        return;
    const int level = e->level + 1;
    e->midpoint = newVertex(level, e->end1->position * 0.5 + e->end0->position * 0.5);
    // The end0 half comes first, which halfAt relies on.
    e->children[0] = newEdge(level, copyVertex(e->end0), e->midpoint);
    e->children[1] = newEdge(level, e->midpoint, copyVertex(e->end1));
    e->children[0]->parent = e;
    e->children[1]->parent = e;
}

void TetOctSubdivision::refineFace(SubFace* f)
{
    if (!needsRefinement(f))
        return;
    const int level = f->level + 1;
    SubVertex* m[3];
    for (int i = 0; i < 3; ++i) {
        // A shared edge is refined only once, so neighbouring faces get the same midpoint.
        refineEdge(f->edges[i]);
        m[i] = f->edges[i]->midpoint;
    }
    for (int i = 0; i < 3; ++i)
        f->innerEdges[i] = newEdge(level, m[otherTwo[i][0]], m[otherTwo[i][1]]);
    // Corner child i keeps vertex i and the midpoints of the two edges there.
    for (int i = 0; i < 3; ++i) {
        const int j = otherTwo[i][0], k = otherTwo[i][1];
        SubVertex* corner = copyVertex(f->vertices[i]);
        // Child i has corner i, then m[j] and m[k]; its edge 0 (opposite the corner) is
        // innerEdges[i], and its edges 1 and 2 are the halves of edges k and j at the corner.
        f->children[i] = newFace(level, corner, m[j], m[k], f->innerEdges[i], halfAt(f->edges[k], f->vertices[i]),
                                 halfAt(f->edges[j], f->vertices[i]));
    }
    // Centre child: edge i is innerEdges[i], which joins the two midpoints other than m[i].
    f->children[3] = newFace(level, m[0], m[1], m[2], f->innerEdges[0], f->innerEdges[1], f->innerEdges[2]);
    for (SubFace* child : f->children) {
        child->parent = f;
        checkFace(child);
    }
}

void TetOctSubdivision::refineTet(SubTet* t)
{
    if (!needsRefinement(t))
        return;
    const int level = t->level + 1;
    // Refining the four faces also refines all six edges, whose midpoints are read below.
    for (SubFace* f : t->faces)
        refineFace(f);

    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4, k = (i + 2) % 4, l = (i + 3) % 4;
        SubVertex* vi = t->vertices[i];
        SubEdge* ej = t->edges[tetEdgeTable[i][j]];
        SubEdge* ek = t->edges[tetEdgeTable[i][k]];
        SubEdge* el = t->edges[tetEdgeTable[i][l]];
        // Cuts off corner i through the midpoints of its three edges; its edges are the inner
        // edges that the three faces through vi cut at that corner.
        SubFace* cut = newFace(level, ej->midpoint, ek->midpoint, el->midpoint, innerEdgeAt(t->faces[j], vi),
                               innerEdgeAt(t->faces[k], vi), innerEdgeAt(t->faces[l], vi));
        SubVertex* const cornerVertices[4] = {copyVertex(vi), ej->midpoint, ek->midpoint, el->midpoint};
        SubFace* const cornerFaces[4] = {cut, childAt(t->faces[j], vi), childAt(t->faces[k], vi),
                                         childAt(t->faces[l], vi)};
        // The cut's edges are taken in reverse so that edge slots match tetEdgeTable for the
        // vertex order above; checkTet confirms it.
        SubEdge* const cornerEdges[6] = {halfAt(ej, vi), halfAt(ek, vi), halfAt(el, vi),
                                         cut->edges[2],  cut->edges[1],  cut->edges[0]};
        SubTet* corner = newTet(level, cornerVertices, cornerFaces, cornerEdges);
        corner->parent = t;
        checkFace(cut);
        checkTet(corner);
        t->cutFaces[i] = cut;
        t->children[i] = corner;
    }

    // Opposite octahedron vertices are the midpoints of opposite tetrahedron edges; the 4–5
    // diagonal joins the midpoints of (V0,V2) and (V1,V3).
    SubVertex* const octaVertices[6] = {t->edges[0]->midpoint, t->edges[5]->midpoint, t->edges[3]->midpoint,
                                        t->edges[2]->midpoint, t->edges[1]->midpoint, t->edges[4]->midpoint};
    // The eight faces alternate between centre children of the tetrahedron faces and the four
    // corner cuts.
    SubFace* const octaFaces[8] = {t->faces[0]->children[3], t->cutFaces[0], t->faces[1]->children[3],
                                   t->cutFaces[1],           t->faces[2]->children[3], t->cutFaces[2],
                                   t->faces[3]->children[3], t->cutFaces[3]};
    SubOctahedron* o = newOctahedron(level, octaVertices, octaFaces);
    o->parentTet = t;
    t->octahedron = o;
    o->diagonalSplit = splitOctahedron(o);
}

OctaSplit* TetOctSubdivision::splitOctahedron(SubOctahedron* o)
{
    const int level = o->level;
    // Marked again because another octahedron may have overwritten the shared slots.
    markOctahedronVertices(o);
    SubVertex* const* v = o->vertices;

    auto* split = new OctaSplit;
    split->octahedron = o;
    split->diagonal = newEdge(level, v[4], v[5]);
    // The diagonal, its inner faces and its tetrahedra are inactive, so needsRefinement never
    // refines them.
    split->diagonal->active = 0;
    for (int k = 0; k < 4; ++k) {
        split->innerFaces[k] = newFace(level, v[k], v[4], v[5], split->diagonal, octahedronEdge(o, k, 5),
                                       octahedronEdge(o, k, 4));
        split->innerFaces[k]->active = 0;
    }

    // Every octahedron face holds exactly one of the two diagonal ends.
    auto faceThrough = [&](int b, int c, int end) -> SubFace* {
        for (SubFace* f : o->faces)
            if (positionOf(f->vertices, v[end]) >= 0 && faceHas(f, v[b], v[c]))
                return f;
        consolePrintLine("WHAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA?!");
        return nullptr;
    };
    // Each pair joins one of slots 0/1 with one of 2/3, i.e. neighbours around the diagonal,
    // giving four tetrahedra that fill the octahedron.
    constexpr int pairs[4][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    for (int s = 0; s < 4; ++s) {
        const int b = pairs[s][0], c = pairs[s][1];
        SubVertex* const tetVertices[4] = {v[b], v[c], v[4], v[5]};
        // Face i is opposite vertex i: the inner face through v[c] is opposite v[b], and the outer
        // face through v5 is opposite v4.
        SubFace* const tetFaces[4] = {split->innerFaces[c], split->innerFaces[b], faceThrough(b, c, 5),
                                      faceThrough(b, c, 4)};
        SubEdge* const tetEdges[6] = {octahedronEdge(o, b, c), octahedronEdge(o, b, 4), octahedronEdge(o, b, 5),
                                      octahedronEdge(o, c, 4), octahedronEdge(o, c, 5), split->diagonal};
        split->tets[s] = newTet(level, tetVertices, tetFaces, tetEdges);
        split->tets[s]->ownerOctahedron = o;
        split->tets[s]->active = 0;
    }
    return split;
}

void TetOctSubdivision::refineOctahedron(SubOctahedron* o)
{
    if (!needsRefinement(o))
        return;
    const int level = o->level + 1;
    for (SubFace* f : o->faces)
        refineFace(f);

    Vector3 sum;
    for (const SubVertex* v : o->vertices)
        sum += v->position;
    SubVertex* centre = newVertex(level, sum / 6.0);

    SubEdge* spokes[12];
    for (int k = 0; k < 12; ++k) {
        // The edges' octaSlot is reused as an edge number, so spokeTo finds the spoke from that
        // edge's midpoint to the centre.
        o->edges[k]->octaSlot = k;
        spokes[k] = newEdge(level, o->edges[k]->midpoint, centre);
    }
    auto spokeTo = [&](const SubEdge* e) { return spokes[e->octaSlot]; };

    // nearCorner[f][i]: the new face of face tetrahedron f through the centre and the two
    // midpoints next to the face's vertex i.
    SubFace* nearCorner[8][3];
    // Each face F gives one tetrahedron from the centre to its three midpoints; its three side
    // faces are kept for the corner octahedra below.
    for (int f = 0; f < 8; ++f) {
        SubFace* F = o->faces[f];
        SubVertex* m[3] = {F->edges[0]->midpoint, F->edges[1]->midpoint, F->edges[2]->midpoint};
        SubFace* sides[3];
        for (int i = 0; i < 3; ++i) {
            const int j = otherTwo[i][0], k = otherTwo[i][1];
            sides[i] = newFace(level, centre, m[j], m[k], F->innerEdges[i], spokeTo(F->edges[k]),
                               spokeTo(F->edges[j]));
            nearCorner[f][i] = sides[i];
        }
        SubVertex* const tetVertices[4] = {centre, m[0], m[1], m[2]};
        SubFace* const tetFaces[4] = {F->children[3], sides[0], sides[1], sides[2]};
        SubEdge* const tetEdges[6] = {spokeTo(F->edges[0]), spokeTo(F->edges[1]), spokeTo(F->edges[2]),
                                      F->innerEdges[2],     F->innerEdges[1],     F->innerEdges[0]};
        SubTet* faceTet = newTet(level, tetVertices, tetFaces, tetEdges);
        faceTet->ownerOctahedron = o;
        for (const SubFace* side : sides)
            checkFace(side);
        checkTet(faceTet);
        o->tetChildren[f] = faceTet;
    }

    // The other two opposite pairs for each vertex position.
    constexpr int otherPairs[6][4] = {{2, 3, 4, 5}, {2, 3, 4, 5}, {4, 5, 0, 1},
                                      {4, 5, 0, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}};
    // The child at vertex p has p's copy and the centre as its first opposite pair, then the
    // midpoints of p's four edges, where each listed pair of slots is opposite.
    for (int p = 0; p < 6; ++p) {
        SubVertex* V = o->vertices[p];
        SubVertex* octaVertices[6] = {copyVertex(V), centre};
        for (int q = 0; q < 4; ++q)
            octaVertices[2 + q] = octahedronEdge(o, p, otherPairs[p][q])->midpoint;
        SubFace* octaFaces[8];
        int n = 0;
        // Exactly four faces hold V; each gives its corner child at V and the matching side face,
        // filling slots n and n + 4.
        for (int f = 0; f < 8; ++f) {
            const int at = positionOf(o->faces[f]->vertices, V);
            if (at < 0)
                continue;
            octaFaces[n] = o->faces[f]->children[at];
            octaFaces[n + 4] = nearCorner[f][at];
            ++n;
        }
        SubOctahedron* child = newOctahedron(level, octaVertices, octaFaces);
        child->parentOctahedron = o;
        o->octaChildren[p] = child;
    }
    // Splits run after all six children exist, and each marks its own vertex slots again.
    for (SubOctahedron* child : o->octaChildren)
        child->diagonalSplit = splitOctahedron(child);
}
