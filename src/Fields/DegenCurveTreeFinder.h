#pragma once
// The subdivision finder of degenerate curves: per mesh tetrahedron, a tree of the sub-cells of
// the refined reference tetrahedron that a Bernstein convex-hull test cannot clear. This holds
// the finder's tables, trees and lifetime; the field owns one for its mesh.

#include "ShapeObjects/TetOctSubdivision.h"
#include "math/BernsteinBasis.h"
#include "math/Matrix33.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TetMesh;
class TensorField3D;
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

class DegenCurveTreeFinder {
public:
    // Bound to the field's mesh as it is now: one empty tree per tetrahedron.
    explicit DegenCurveTreeFinder(TensorField3D* field);
    DegenCurveTreeFinder(const DegenCurveTreeFinder&) = delete;
    DegenCurveTreeFinder& operator=(const DegenCurveTreeFinder&) = delete;

    TensorField3D* field;
    TetMesh* mesh;
    // Shared with the degenerate-curve tracer (sharedDegenSubdivision).
    std::shared_ptr<TetOctSubdivision> subdivision;
    int32_t maxLevel;
    // The tree depth that is recorded for display.
    int32_t recordingDepth = 0;
    // The mode of the last run: 0 untested, 1 tested.
    uint8_t tested = 0;
    // Cubic Bernstein basis over a tetrahedron.
    std::unique_ptr<QuonMath::BernsteinBasis> basis;
    // The tetrahedron being processed, divided by its scale: reference vertices (1,0,0),
    // (0,1,0), (0,0,1), (0,0,0).
    std::array<QuonMath::Matrix33, 4> vertexTensors;
    // Per mesh tetrahedron, by index.
    std::vector<DegenTetTree> tetTrees;
    // Per subdivision level, by index within the level: the node or face record made for the
    // element in the tetrahedron being processed.
    std::vector<std::vector<DegenTetTreeNode*>> subTetNodes;
    std::vector<std::vector<DegenTetTreeNode*>> subOctNodes;
    std::vector<std::vector<DegenTreeFace*>> subFaceRecords;
    // What was entered in the tables for the current tetrahedron, to reset them afterwards.
    std::vector<DegenTetTreeNode*> madeNodes;
    std::vector<DegenTreeFace*> madeFaces;
};
