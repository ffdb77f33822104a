#include "DegenerateFieldFixtures.h"
#include "Fields/DegeneracyEquations.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "math/DebugDrawRecorder.h"
#include "math/WorkStatus.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <functional>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Calls visit(node, depth) for every node of a tree.
void visitTree(const DegenTetTreeNode* node, int depth, const std::function<void(const DegenTetTreeNode*, int)>& visit)
{
    visit(node, depth);
    for (const auto& child : node->children)
        visitTree(child.get(), depth + 1, visit);
}

// LF2 turned by a fixed rotation: the same degenerate line, but no entry vanishes identically.
Matrix33 turnedLf2Tensor(const Vector3& p)
{
    const Eigen::Matrix3d R = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
    const Matrix33 T = lf2Tensor(p);
    Eigen::Matrix3d M;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M(r, c) = T.at(r, c);
    const Eigen::Matrix3d S = R * M * R.transpose();
    return {S(0, 0), S(0, 1), S(0, 2), S(1, 0), S(1, 1), S(1, 2), S(2, 0), S(2, 1), S(2, 2)};
}
} // namespace

class DegenCurveTreeFinderTest : public DegenerateFieldTest {
protected:
    void onUnitTet(const Matrix33& tensor)
    {
        field.reset();
        {
            ConsoleCapture quiet;
            mesh = tetmesh_fixtures::makeUnitTet();
            mesh->build();
            field = TensorField3D::create(mesh.get());
        }
        ASSERT_NE(field, nullptr);
        sampleField(*field, [&tensor](const Vector3&) { return tensor; });
    }
    DegenCurveTreeFinder& finder() { return *field->degenCurveTreeFinder; }
    void run(bool tested)
    {
        ConsoleCapture console;
        finder().findAllCurves(tested);
        EXPECT_TRUE(console.text().rfind("Find all curves...Done. ", 0) == 0) << console.text();
    }
};

TEST_F(DegenCurveTreeFinderTest, UntestedModeGivesEveryTetOneLeafAndRecordsOnlyTheMesh)
{
    sample(2, lf2Tensor);
    run(false);
    for (const DegenTetTree& tree : finder().tetTrees) {
        ASSERT_NE(tree.root, nullptr);
        EXPECT_TRUE(tree.root->children.empty());
        EXPECT_EQ(tree.root->subTet, finder().subdivision().tetrahedra[0][0]);
        EXPECT_EQ(tree.faces.size(), 4u);
        for (const DegenTreeFace* f : tree.root->faces) {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->leaves[0], tree.root.get());
        }
    }
    const auto& triangles = debugDrawRecorder().vertices(DebugDrawRecorder::Triangles);
    const auto& colors = debugDrawRecorder().colors(DebugDrawRecorder::Triangles);
    ASSERT_EQ(triangles.size(), 12 * mesh->tets.size());
    ASSERT_EQ(colors.size(), triangles.size());
    // Each tetrahedron's six edges as vertex pairs, in mesh and edge order, all grey.
    size_t k = 0;
    for (const Tet* tet : mesh->tets)
        for (const TetEdge* e : tet->edges())
            for (const TetVert* v : {e->v0, e->v1}) {
                EXPECT_EQ(triangles[k], v->position) << k;
                EXPECT_EQ(colors[k], (DebugDrawRecorder::Color{0.5, 0.5, 0.5, 1.0})) << k;
                ++k;
            }
}

TEST_F(DegenCurveTreeFinderTest, EachTetrahedronIsAStepAndAStopKeepsTheLastRun)
{
    sample(2, lf2Tensor);
    QuonMath::WorkStatus status;
    {
        ConsoleCapture console;
        EXPECT_TRUE(finder().findAllCurves(true, &status));
    }
    EXPECT_EQ(status.stepsDone(), static_cast<int>(mesh->tets.size()));
    std::vector<const DegenTetTreeNode*> roots;
    for (const DegenTetTree& tree : finder().tetTrees)
        roots.push_back(tree.root.get());
    const size_t recorded = debugDrawRecorder().vertices(DebugDrawRecorder::Triangles).size();
    ASSERT_GT(recorded, 12 * mesh->tets.size());

    // A stop requested before the untested run: nothing of the tested run is lost.
    QuonMath::WorkStatus stopped;
    stopped.requestStop();
    ConsoleCapture console;
    EXPECT_FALSE(finder().findAllCurves(false, &stopped));
    EXPECT_EQ(finder().tested, 1);
    ASSERT_EQ(finder().tetTrees.size(), roots.size());
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(finder().tetTrees[i].root.get(), roots[i]) << i;
    EXPECT_EQ(debugDrawRecorder().vertices(DebugDrawRecorder::Triangles).size(), recorded);
}

TEST_F(DegenCurveTreeFinderTest, AFieldDegenerateEverywhereStopsPastTheRecordBudget)
{
    sample(2, lf2Tensor);
    run(false);
    std::vector<const DegenTetTreeNode*> roots;
    for (const DegenTetTree& tree : finder().tetTrees)
        roots.push_back(tree.root.get());
    // The zero field ("Clear All"): every cell of every tetrahedron is kept, gigabytes over a mesh
    // of thousands.
    sampleField(*field, [](const Vector3&) { return Matrix33(); });
    finder().maxRecords = 100000;
    ConsoleCapture console;
    EXPECT_FALSE(finder().findAllCurves(true));
    EXPECT_TRUE(console.contains("Subdivision finder stopped: over 100000 cells and faces")) << console.text();
    EXPECT_EQ(finder().tested, 0);
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(finder().tetTrees[i].root.get(), roots[i]) << i;
}

TEST_F(DegenCurveTreeFinderTest, ConstantNonDegenerateDiagonalTensorGivesNoCell)
{
    // Six of the seven polynomials vanish for every diagonal tensor; the seventh decides.
    for (const Matrix33& T : {Matrix33::diagonal(1.0, 0.5, -1.5), Matrix33::diagonal(1.0, 2.0, -3.0)}) {
        onUnitTet(T);
        run(true);
        EXPECT_EQ(finder().tetTrees[0].root, nullptr);
        EXPECT_TRUE(finder().tetTrees[0].faces.empty());
    }
}

TEST_F(DegenCurveTreeFinderTest, ConstantDegenerateTensorIsExpandedToTheFinestLevel)
{
    // Degenerate everywhere: every polynomial vanishes and every cell is kept.
    onUnitTet(Matrix33::diagonal(1.0, 1.0, -2.0));
    run(true);
    const DegenTetTree& tree = finder().tetTrees[0];
    ASSERT_NE(tree.root, nullptr);
    int leaves = 0;
    visitTree(tree.root.get(), 0, [&leaves](const DegenTetTreeNode* node, int depth) {
        if (!node->children.empty())
            return;
        ++leaves;
        EXPECT_EQ(depth, 5);
        ASSERT_NE(node->subTet, nullptr);
        EXPECT_EQ(node->subTet->level, 5);
        for (const DegenTreeFace* f : node->faces)
            EXPECT_NE(f, nullptr);
    });
    // Volume: 8⁵ cells of 1/8⁵ of the tetrahedron (an octahedron splits into four of them).
    EXPECT_EQ(leaves, 32768);
    // Every finest leaf's four faces are recorded as three edges each.
    const auto& triangles = debugDrawRecorder().vertices(DebugDrawRecorder::Triangles);
    EXPECT_EQ(triangles.size(), 12u + 32768u * 4u * 6u);
    // A second run releases the first trees before it builds new ones.
    run(true);
    EXPECT_EQ(debugDrawRecorder().vertices(DebugDrawRecorder::Triangles).size(), triangles.size());
}

TEST_F(DegenCurveTreeFinderTest, ConstantNonDegenerateTensorGivesNoTree)
{
    onUnitTet(turnedLf2Tensor(Vector3(0.6, 0.4, 0.0)));
    ASSERT_GE(std::fabs(degeneracyPolynomial(6, field->vertexTensors[mesh->vertices[0]] *
                                                    (1.0 / field->tetMaxNorm[mesh->tets[0]]))),
              1e-11);
    run(true);
    EXPECT_EQ(finder().tetTrees[0].root, nullptr);
    EXPECT_TRUE(finder().tetTrees[0].faces.empty());
}

TEST_F(DegenCurveTreeFinderTest, StraightLineFieldLeavesCellsOnlyAlongTheLine)
{
    // A varying trace changes no degenerate point, so the cells must not depend on it. LF2 itself
    // is block-diagonal (four polynomials vanish everywhere), the turned one is not.
    traced = true;
    for (const TensorOfPoint& tensorAt : {TensorOfPoint(turnedLf2Tensor), TensorOfPoint(lf2Tensor)}) {
        sample(3, tensorAt);
        run(true);
        const Vector3 a = lf2Line(0.0), d = (lf2Line(1.0) - a).normalized();
        int tetsWithTrees = 0, leaves = 0;
        for (const Tet* tet : mesh->tets) {
            const DegenTetTree& tree = finder().tetTrees[static_cast<size_t>(tet->index)];
            if (!tree.root)
                continue;
            ++tetsWithTrees;
            const Vector3 P[4] = {tet->vertices[0]->position, tet->vertices[1]->position, tet->vertices[2]->position,
                                  tet->vertices[3]->position};
            visitTree(tree.root.get(), 0, [&](const DegenTetTreeNode* node, int depth) {
                if (!node->children.empty())
                    return;
                ++leaves;
                EXPECT_EQ(depth, 5);
                const Vector3 c = node->subTet->centroid;
                const Vector3 world = P[0] * c.x + P[1] * c.y + P[2] * c.z + P[3] * (1.0 - c.x - c.y - c.z);
                const Vector3 r = world - a;
                // Finest cells here are at most 2/3·√3/32 ≈ 0.036 across; the convex-hull test
                // keeps a few neighbours of the cells the line passes through.
                EXPECT_LT((r - d * Vector3::dot(r, d)).length(), 0.15);
            });
        }
        EXPECT_GT(leaves, 0);
        EXPECT_LT(tetsWithTrees, static_cast<int>(mesh->tets.size()) / 2);
    }
}
