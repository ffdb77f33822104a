#pragma once
// Piecewise A-patches of the zero set of a function given per mesh tetrahedron: the function is
// interpolated by a Bernstein polynomial on the cells of a tetrahedron/octahedron subdivision,
// cells are classified and refined until each holds a three- or four-sided patch, and every
// accepted cell gets a closed loop of curve edges on its faces, finally cut into triangles (or,
// in template mode, a triangulated template placed on the zero set). Curve edges on a mesh face
// are handed to the tetrahedron on its other side, so neighbours that refine to different levels
// share their points and edges. Besides the loops each mesh tetrahedron records its faces, layer
// planes and control points for display.

#include "Miscellaneous/APatchPolyTest.h"
#include "Miscellaneous/APatchRecords.h"
#include "ShapeObjects/TetOctSubdivision.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Tet;
class TetMesh;
class TetPiecewisePolyEvaluator;

// A triangulated patch in a cell, in the cell's patch order (three-sided: the apex last;
// four-sided: the two positive vertices first). Each template point is a segment through the cell
// between two parameter points, on which the zero set is placed.
struct APatchTemplate {
    // Weights of the first three vertices in patch order; the fourth gets the rest.
    std::vector<QuonMath::Vector3> parameterPoints;
    // Two parameter points each.
    std::vector<std::array<int, 2>> points;
    // Three template points each.
    std::vector<std::array<int, 3>> triangles;
};

// Segments from the apex to a triangular grid on the opposite face.
APatchTemplate threeSidedAPatchTemplate();
// Segments from a row of points on the positive edge to a row on the negative edge.
APatchTemplate fourSidedAPatchTemplate();

class APatchTet {
public:
    // The subdivision is refined `levels` times; degree 1 to 3.
    APatchTet(TetMesh* mesh, int degree, int levels);
    ~APatchTet();
    APatchTet(const APatchTet&) = delete;
    APatchTet& operator=(const APatchTet&) = delete;

    // Discards every record and extracts the patches of `evaluator`'s function over every
    // tetrahedron of the mesh. The evaluator is attached by the caller for this call only.
    void rebuild();

    TetMesh* mesh;
    TetOctSubdivision subdivision;
    TetPiecewisePolyEvaluator* evaluator = nullptr;
    int degree;
    // The first tests sub-tetrahedra; all four test the four tetrahedra of an octahedron's split.
    std::vector<APatchPolyTest> tests;

    // Accepted cells get a template surface instead of a loop.
    bool templateMode = false;
    // Curve edges that the neighbour recorded on a mesh face are made here too and linked as twins.
    bool crossFaceHandOver = true;
    // The field's hand-over stop switch: while set, a tetrahedron hands no curve edges over from
    // its first interior face with curve edges on, and neighbours at different levels leave cracks.
    bool handOverStop = false;
    // The world corners of every cell given a template surface are kept in recordedCells.
    bool recordCells = false;

    // Every record of the last rebuild.
    std::vector<std::unique_ptr<APatchVertex>> points;
    std::vector<std::unique_ptr<APatchEdge>> edges;
    std::vector<std::unique_ptr<APatchCell>> cells;
    // Mesh tetrahedra (indices) whose root cell stayed unresolved.
    std::vector<int> unresolvedTets;
    // Display records of every mesh tetrahedron's root cell.
    std::vector<APatchControlPoint> controlPoints;
    std::vector<APatchPolygon> polygons;

    // The three-sided and four-sided templates, and the surface made from them (world positions).
    APatchTemplate threeSidedTemplate;
    APatchTemplate fourSidedTemplate;
    std::vector<QuonMath::Vector3> templateVertices;
    std::vector<std::array<int, 3>> templateTriangles;
    std::vector<std::array<QuonMath::Vector3, 4>> recordedCells;

private:
    // A curve edge recorded on a mesh face, with its sub-face in the subdivision of the
    // tetrahedron on the face's other side.
    struct HandedEdge {
        APatchEdge* edge;
        const SubFace* face;
    };
    // The records made for one subdivision level in the current mesh tetrahedron, by element index.
    struct LevelTable {
        std::vector<APatchEdge*> faceEdges;
        std::vector<APatchVertex*> edgePoints;
        // The sub-edge's root was searched (its point may be null).
        std::vector<uint8_t> sampled;
        // Records on the element and on the finer elements inside it.
        std::vector<int32_t> faceUses;
        std::vector<int32_t> edgeUses;
    };

    void processTet(const Tet* tet);
    bool processSubTet(const SubTet* S);
    void processSubOct(const SubOctahedron* O);
    // Template surface or cell for an accepted (or finest unresolved) sub-tetrahedron.
    bool acceptCell(const SubTet* S, APatchPolyTest& test);
    APatchCell* buildCell(const SubTet* S, APatchPolyTest& test);
    bool closeLoop(APatchCell* cell, const std::vector<APatchEdge*>& cellEdges, const SubTet* S);
    APatchEdge* faceEdge(const SubFace* F, const int classes[4]);
    APatchVertex* edgeVertex(const SubEdge* E);
    bool templateSurface(const SubTet* S, const APatchPolyTest& test);
    // The point on the zero set between the reference points a and b of the current tetrahedron
    // and true when the interpolant of the degree along a → b has exactly one root in (a, b];
    // otherwise the midpoint and false.
    bool lineRoot(const QuonMath::Vector3& a, const QuonMath::Vector3& b, QuonMath::Vector3& root) const;
    void recordRootGeometry(const SubTet* S);
    void receiveHandedEdges();
    void linkTet();
    void handOver();
    const SubFace* neighbourFace(const SubFace* F, int face, const Tet* neighbour) const;
    void attachToAncestors();
    void joinAcrossFaces();
    void rethreadTopEdges();
    bool rethread(APatchEdge* top, APatchHalfEdge* h);
    void clearTables();
    void splitLoops(APatchCell* cell);
    void reportHoles() const;

    double evaluate(const QuonMath::Vector3& reference) const;
    int classAt(const QuonMath::Vector3& reference) const;
    QuonMath::Vector3 toWorld(const QuonMath::Vector3& reference) const;
    // The values of the function at the domain points of the cell with corners `corners`.
    void writeValues(SubVertex* const corners[4], APatchPolyTest& test) const;
    // The interpolant of the degree along a → b in Bernstein form.
    std::vector<double> segmentCoefficients(const QuonMath::Vector3& a, const QuonMath::Vector3& b) const;

    APatchEdge*& faceEdgeAt(const SubFace* F) { return levelTables[F->level].faceEdges[F->index]; }
    int32_t& faceUses(const SubFace* F) { return levelTables[F->level].faceUses[F->index]; }
    int32_t& edgeUses(const SubEdge* E) { return levelTables[E->level].edgeUses[E->index]; }
    void countFaceUse(const SubFace* F);
    void countEdgeUse(const SubEdge* E);

    const Tet* currentTet = nullptr;
    // Set when the tetrahedron's first vertex lies below the plane of the other three.
    bool flipped = false;
    std::vector<LevelTable> levelTables;
    // The table entries the current mesh tetrahedron wrote, cleared after it.
    std::vector<const SubFace*> touchedFaces;
    std::vector<const SubEdge*> touchedEdges;
    // Per mesh face, the curve edges the first of its tetrahedra recorded on it.
    std::vector<std::vector<HandedEdge>> meshFaceEdges;
    // The curve edges on each face of the current mesh tetrahedron.
    std::array<std::vector<APatchEdge*>, 4> tetFaceEdges;
    // Tetrahedra with a template point that found no root.
    std::vector<int> incompleteTemplateTets;
    std::vector<std::unique_ptr<APatchVertex>> currentPoints;
    std::vector<std::unique_ptr<APatchEdge>> currentEdges;
    std::vector<std::unique_ptr<APatchCell>> currentCells;
};
