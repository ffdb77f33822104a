#pragma once
// Piecewise A-patches of the zero set of a function given per mesh tetrahedron: the function is
// interpolated by a Bernstein polynomial on the cells of a tetrahedron/octahedron subdivision,
// cells are classified and refined until each holds a three- or four-sided patch, and every
// accepted cell gets a closed loop of curve edges on its faces, finally cut into triangles.
// Besides the loops each mesh tetrahedron records its faces, layer planes and control points
// for display.

#include "Miscellaneous/APatchPolyTest.h"
#include "Miscellaneous/APatchRecords.h"
#include "ShapeObjects/TetOctSubdivision.h"

#include <memory>
#include <unordered_map>
#include <vector>

class Tet;
class TetMesh;
class TetPiecewisePolyEvaluator;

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

    // Every record of the last rebuild.
    std::vector<std::unique_ptr<APatchVertex>> points;
    std::vector<std::unique_ptr<APatchEdge>> edges;
    std::vector<std::unique_ptr<APatchCell>> cells;
    // Mesh tetrahedra (indices) whose root cell stayed unresolved.
    std::vector<int> unresolvedTets;
    // Display records of every mesh tetrahedron's root cell.
    std::vector<APatchControlPoint> controlPoints;
    std::vector<APatchPolygon> polygons;

private:
    void processTet(const Tet* tet);
    bool processSubTet(const SubTet* S);
    void processSubOct(const SubOctahedron* O);
    APatchCell* buildCell(const SubTet* S, APatchPolyTest& test);
    bool closeLoop(APatchCell* cell, const std::vector<APatchEdge*>& cellEdges, const SubTet* S);
    APatchEdge* faceEdge(const SubFace* F, const int classes[4]);
    APatchVertex* edgeVertex(const SubEdge* E);
    void recordRootGeometry(const SubTet* S);
    void linkTet();
    void rethread(APatchEdge* top);
    void splitLoops(APatchCell* cell);

    double evaluate(const QuonMath::Vector3& reference) const;
    int classAt(const QuonMath::Vector3& reference) const;
    QuonMath::Vector3 toWorld(const QuonMath::Vector3& reference) const;
    // The values of the function at the domain points of the cell with corners `corners`.
    void writeValues(SubVertex* const corners[4], APatchPolyTest& test) const;

    const Tet* currentTet = nullptr;
    // Set when the tetrahedron's first vertex lies below the plane of the other three.
    bool flipped = false;
    // Lookups of the current mesh tetrahedron: a sub-face's curve edge, a sub-edge's point
    // (null when it has none).
    std::unordered_map<const SubFace*, APatchEdge*> faceEdges;
    std::unordered_map<const SubEdge*, APatchVertex*> edgeVertices;
    std::vector<std::unique_ptr<APatchVertex>> currentPoints;
    std::vector<std::unique_ptr<APatchEdge>> currentEdges;
    std::vector<std::unique_ptr<APatchCell>> currentCells;
};
