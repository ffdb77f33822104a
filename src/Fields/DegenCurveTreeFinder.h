#pragma once
// The subdivision finder of degenerate curves: per mesh tetrahedron, a tree of the sub-cells of
// the refined reference tetrahedron that a Bernstein convex-hull test cannot clear. This holds
// the finder's tables, trees and lifetime; the field owns one for its mesh.

#include "Fields/TetFieldView.h"
#include "ShapeObjects/TetOctSubdivision.h"
#include "math/BernsteinBasis.h"
#include "math/Matrix33.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class Tet;
class TetMesh;
namespace QuonMath {
class WorkStatus;
}
struct DegenTreeFace;

// One node of a tree: a sub-tetrahedron or an octahedron of the subdivision, never both.
struct DegenTetTreeNode {
    SubTet* subTet = nullptr;
    SubOctahedron* subOct = nullptr;
    // Owned, in the order they were made.
    std::vector<std::unique_ptr<DegenTetTreeNode>> children;
    // For a leaf of a sub-tetrahedron, one record per face in the sub-tetrahedron's face order.
    std::array<DegenTreeFace*, 4> faces = {};
};

// A sub-face shared by the leaves on its two sides.
struct DegenTreeFace {
    SubFace* subFace = nullptr;
    // The leaf of the face's first adjacent sub-tetrahedron, then of the second; either may be null.
    std::array<DegenTetTreeNode*, 2> leaves = {};
};

// The tree of one mesh tetrahedron with the face records its leaves share.
struct DegenTetTree {
    std::unique_ptr<DegenTetTreeNode> root;
    std::vector<std::unique_ptr<DegenTreeFace>> faces;
};

// What processing one mesh tetrahedron needs besides the shared subdivision: its vertex tensors
// and the lookup tables of the elements made for it. Each thread of a run has its own.
struct DegenTreeScratch {
    explicit DegenTreeScratch(const TetOctSubdivision& subdivision);

    // The tetrahedron being processed, divided by its scale: reference vertices (1,0,0),
    // (0,1,0), (0,0,1), (0,0,0).
    std::array<QuonMath::Matrix33, 4> vertexTensors;
    // Per subdivision level, by index within the level: the node or face record made for the
    // element in the tetrahedron being processed.
    std::vector<std::vector<DegenTetTreeNode*>> subTetNodes;
    std::vector<std::vector<DegenTetTreeNode*>> subOctNodes;
    std::vector<std::vector<DegenTreeFace*>> subFaceRecords;
    // What was entered in the tables for the current tetrahedron, to reset them afterwards.
    std::vector<DegenTetTreeNode*> madeNodes;
    std::vector<DegenTreeFace*> madeFaces;
    // Where the face records of the current tree go.
    DegenTetTree* tree = nullptr;
    // Nodes and face records made since the run last took the count (what a run holds).
    size_t recordsMade = 0;
};

class DegenCurveTreeFinder {
public:
    // Bound to the field's mesh as it is now: one empty tree per tetrahedron.
    explicit DegenCurveTreeFinder(const TetFieldView& field);
    DegenCurveTreeFinder(const DegenCurveTreeFinder&) = delete;
    DegenCurveTreeFinder& operator=(const DegenCurveTreeFinder&) = delete;

    // Rebuilds the tree of every tetrahedron (on all threads) and records the finest cells for
    // display; untested, every tree is one leaf for the whole tetrahedron. What it found is the
    // status line (the recorder is drawn nowhere). With a status, each tetrahedron done is a step
    // there, and a stop request ends the run with the trees and cells of the last run kept: false.
    // So does a run whose trees pass maxRecords nodes and faces, saying why.
    bool findAllCurves(bool testedMode, QuonMath::WorkStatus* status = nullptr);

    // A field degenerate everywhere (the zero field) keeps every cell down to the finest level:
    // some 10^5 records of 80 bytes a tetrahedron, 16 GB over three thousand. A run stops past
    // this many (about 700 MB).
    size_t maxRecords = size_t(1) << 23;

    // --- Steps of a run (public for the tests) ---
    void processTet(const Tet* tet, DegenTreeScratch& scratch);
    void loadTet(const Tet* tet, DegenTreeScratch& scratch) const;
    // The Bernstein convex-hull test: false when one of the seven degeneracy polynomials cannot
    // vanish on the sub-tetrahedron.
    bool mayContainDegeneracy(const SubTet* S, const DegenTreeScratch& scratch) const;
    // Returns the number of cells recorded.
    size_t recordTrees();

    TetFieldView field;
    TetMesh* mesh;
    // Shared with the degenerate-curve tracer and built at its first use (sharedDegenSubdivision).
    const TetOctSubdivision& subdivision() const;
    int32_t maxLevel;
    // The tree depth that is recorded for display.
    int32_t recordingDepth = 0;
    // The mode of the last run: 0 untested, 1 tested.
    uint8_t tested = 0;
    // Cubic Bernstein basis over a tetrahedron.
    std::unique_ptr<QuonMath::BernsteinBasis> basis;
    // Per mesh tetrahedron, by index; empty until the first search (the field is made with the
    // finder, and most fields are never searched this way).
    std::vector<DegenTetTree> tetTrees;

private:
    bool isLeafElement(const SubRecord* element) const;
    std::unique_ptr<DegenTetTreeNode> processSubTet(SubTet* S, DegenTreeScratch& scratch) const;
    std::unique_ptr<DegenTetTreeNode> processSubOct(SubOctahedron* O, DegenTreeScratch& scratch) const;
    std::unique_ptr<DegenTetTreeNode> subdivideSubTet(SubTet* S, DegenTreeScratch& scratch) const;
    std::unique_ptr<DegenTetTreeNode> subdivideSubOct(SubOctahedron* O, DegenTreeScratch& scratch) const;
    std::unique_ptr<DegenTetTreeNode> makeLeafNode(SubTet* S, DegenTreeScratch& scratch) const;
    DegenTreeFace* makeTreeFace(SubFace* F, DegenTreeScratch& scratch) const;
    // Returns the number of cells recorded.
    size_t recordTreeNode(const DegenTetTreeNode* node, int depth, const QuonMath::Vector3 (&positions)[4]) const;
};
