#pragma once
// Regular multilevel refinement of the reference tetrahedron with corners (1, 0, 0), (0, 1, 0),
// (0, 0, 1) and (0, 0, 0). Each tetrahedron splits into four corner tetrahedra and a central
// octahedron, each octahedron into eight face tetrahedra and six vertex octahedra; every
// octahedron is also cut along its 4–5 diagonal into four tetrahedra, so each level is a
// conforming tetrahedral mesh. Every record of every level is kept with its parent, child and
// neighbour links; the degenerate-curve finders and the A-patch code walk them downward.

#include "math/Vector3.h"

#include <cstdint>
#include <vector>

struct SubVertex;
struct SubEdge;
struct SubFace;
struct SubTet;
struct SubOctahedron;
struct OctaSplit;

// The header every record starts with.
struct SubRecord {
    uint8_t valid = 1;
    int32_t level = 0;
    int32_t index = -1;
    // 1 once the record has been refined: it then has children on the next level.
    uint8_t split = 0;
    // 0 for the records of a diagonal split, which are never refined.
    uint8_t active = 1;
};

struct SubVertex : SubRecord {
    QuonMath::Vector3 position;
    // Per-vertex values kept by the users of the subdivision; never set here.
    double userData[4] = {0.0, 0.0, 0.0, 0.0};
    SubVertex* child = nullptr;
    SubVertex* parent = nullptr;
    // Scratch positions while a tetrahedron or octahedron is checked or split.
    uint8_t tetSlot = 0;
    uint8_t octaSlot = 0;
    void* spare = nullptr;
};

struct SubEdge : SubRecord {
    SubVertex* end0 = nullptr;
    SubVertex* end1 = nullptr;
    SubVertex* midpoint = nullptr;
    // The half at end0, then the half at end1.
    SubEdge* children[2] = {nullptr, nullptr};
    SubEdge* parent = nullptr;
    // Scratch: the edge's position in the octahedron being refined.
    int32_t octaSlot = 0;
};

struct SubFace : SubRecord {
    SubVertex* vertices[3] = {nullptr, nullptr, nullptr};
    // Edge i is opposite vertex i.
    SubEdge* edges[3] = {nullptr, nullptr, nullptr};
    SubTet* cells[2] = {nullptr, nullptr};
    SubOctahedron* octahedron = nullptr;
    // innerEdges[i] joins the midpoints of the two edges at vertex i.
    SubEdge* innerEdges[3] = {nullptr, nullptr, nullptr};
    // Corner faces at vertices 0, 1, 2, then the central face.
    SubFace* children[4] = {nullptr, nullptr, nullptr, nullptr};
    SubFace* parent = nullptr;
    // Scratch: the face's local number while a user processes a cell.
    uint8_t tetSlot = 0;
};

struct SubTet : SubRecord {
    SubVertex* vertices[4] = {nullptr, nullptr, nullptr, nullptr};
    // For the vertex pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3).
    SubEdge* edges[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // Face i is opposite vertex i.
    SubFace* faces[4] = {nullptr, nullptr, nullptr, nullptr};
    QuonMath::Vector3 centroid;
    // cutFaces[i] cuts off vertex i.
    SubFace* cutFaces[4] = {nullptr, nullptr, nullptr, nullptr};
    // Corner i at vertex i.
    SubTet* children[4] = {nullptr, nullptr, nullptr, nullptr};
    SubOctahedron* octahedron = nullptr;
    SubTet* parent = nullptr;
    // For diagonal-split tetrahedra and the face tetrahedra of an octahedron split.
    SubOctahedron* ownerOctahedron = nullptr;
    double params[3] = {0.5, 0.5, 0.5};
};

struct SubOctahedron : SubRecord {
    // Three opposite pairs (0,1), (2,3), (4,5).
    SubVertex* vertices[6] = {};
    SubFace* faces[8] = {};
    // Addressed by octahedronEdgeTable.
    SubEdge* edges[12] = {};
    SubTet* parentTet = nullptr;
    SubOctahedron* parentOctahedron = nullptr;
    OctaSplit* diagonalSplit = nullptr;
    // Made by refining this octahedron: one face tetrahedron per face, in face order, and one
    // vertex octahedron per vertex, in vertex order.
    SubTet* tetChildren[8] = {};
    SubOctahedron* octaChildren[6] = {};
};

// The cut of an octahedron along the diagonal from its vertex 4 to its vertex 5.
struct OctaSplit {
    SubEdge* diagonal = nullptr;
    // innerFaces[k] is (vertex k, vertex 4, vertex 5) for k = 0..3.
    SubFace* innerFaces[4] = {nullptr, nullptr, nullptr, nullptr};
    // For the vertex pairs (0, 2), (0, 3), (1, 2), (1, 3).
    SubTet* tets[4] = {nullptr, nullptr, nullptr, nullptr};
    SubOctahedron* octahedron = nullptr;
};

// Edge position for a vertex pair of a tetrahedron; −1 on the diagonal.
inline constexpr int tetEdgeTable[4][4] = {{-1, 0, 1, 2}, {0, -1, 3, 4}, {1, 3, -1, 5}, {2, 4, 5, -1}};
// Edge position for a vertex pair of an octahedron; −1 for the same and for opposite vertices.
inline constexpr int octahedronEdgeTable[6][6] = {{-1, -1, 0, 1, 2, 3},  {-1, -1, 4, 5, 6, 7},
                                                  {0, 4, -1, -1, 8, 9},  {1, 5, -1, -1, 10, 11},
                                                  {2, 6, 8, 10, -1, -1}, {3, 7, 9, 11, -1, -1}};

class TetOctSubdivision {
public:
    // Level 0: the reference tetrahedron with its vertices, edges and faces.
    TetOctSubdivision();
    ~TetOctSubdivision();
    TetOctSubdivision(const TetOctSubdivision&) = delete;
    TetOctSubdivision& operator=(const TetOctSubdivision&) = delete;

    // Adds one level below the finest one.
    void refine();

    int32_t finestLevel = 0;
    // One list of records per level; the subdivision owns every record.
    std::vector<std::vector<SubVertex*>> vertices;
    std::vector<std::vector<SubEdge*>> edges;
    std::vector<std::vector<SubFace*>> faces;
    std::vector<std::vector<SubTet*>> tetrahedra;
    std::vector<std::vector<SubOctahedron*>> octahedra;
    // Not used by the refinement.
    QuonMath::Vector3 corners[4];

private:
    void buildRoot();
    void addLevel();
    SubVertex* copyVertex(SubVertex* v);
    void refineEdge(SubEdge* e);
    void refineFace(SubFace* f);
    void refineTet(SubTet* t);
    void refineOctahedron(SubOctahedron* o);
    OctaSplit* splitOctahedron(SubOctahedron* o);
    void linkCells(int level);

    SubVertex* newVertex(int level, const QuonMath::Vector3& position);
    SubEdge* newEdge(int level, SubVertex* a, SubVertex* b);
    SubFace* newFace(int level, SubVertex* a, SubVertex* b, SubVertex* c, SubEdge* e0, SubEdge* e1,
                     SubEdge* e2);
    SubTet* newTet(int level, SubVertex* const (&v)[4], SubFace* const (&f)[4], SubEdge* const (&e)[6]);
    SubOctahedron* newOctahedron(int level, SubVertex* const (&v)[6], SubFace* const (&f)[8]);
};
