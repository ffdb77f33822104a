// The surfaces' output lists: the vertex list the triangles index holds exactly the vertices they
// use, none of them not a number, also where a tetrahedron was redone beside traced ones and where
// every face pass of a tetrahedron failed; the records (edge crossings, face curves, boundary
// pieces) name finite vertices of their own list; all of it the same on one thread and on four.
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/OutputListChecks.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace mode_mesh;
using namespace output_lists;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

struct ListCase {
    const char* name;
    ModeMesh mesh;
    double mode;
    // The traced mode surface's redone tetrahedra, and its face passes that stop at the stepper's
    // limit.
    std::vector<int> redone;
    int stoppedFaces;
};

// Sparse fields on the reference tetrahedron whose face passes fail at mode 0: in the first all four
// stop at the stepper's "Max number of iterations exceeded"; in the second three fail, one of them
// so, and leave thousands of segment points that are not numbers. Both patches are redone on a
// subdivision (the second's is named off the surface).
ModeMesh stoppedFacesTet()
{
    return referenceTetOf(linearFieldOf({{0, 0, 0, 0, 0.5, 0, -1, 0, -1, 0, -1, 0, 0, -1, 0, 1, 0, -0.5, 0, 0}}));
}

ModeMesh pointsNotNumbersTet()
{
    return referenceTetOf(
        linearFieldOf({{0.5, -1, 1, 0.5, 0.5, 0.5, 0, 0, 1, -0.5, -0.5, -0.5, 0, 0, 0, 0, 0, 0, -1, 0}}));
}

// A tetrahedron whose tensors are linearly dependent (the field is constant along a direction),
// redone on a subdivision, beside a traced one across the face z = 0.
ModeMesh dependentBesideTraced()
{
    const double c = std::cos(0.7), s = std::sin(0.7);
    std::vector<Vector3> positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1),
                                      Vector3(0.4, 0.3, -1)};
    ModeMesh mesh = fromTets(positions, {{0, 1, 2, 3}, {0, 1, 2, 4}}, [c, s](const Vector3& p) {
        const double u = c * p.y + s * p.z;
        return Vector5d(0.3 + u, 0.5, -0.2 + p.x, -0.7, 0.4 - u);
    });
    mesh.vertices[4].coeffs = Vector5d(1.1, -0.4, 0.6, 0.2, -0.9);
    return mesh;
}

template <class Vertex, class Same>
void expectSameLists(const std::vector<Vertex>& one, const std::vector<Vertex>& many, Same&& same)
{
    ASSERT_EQ(one.size(), many.size());
    for (size_t i = 0; i < one.size(); ++i)
        EXPECT_TRUE(same(one[i], many[i])) << i;
}

const ListCase& listCase(int i)
{
    static const ListCase cases[] = {
        {"four face passes that stop", stoppedFacesTet(), 0.0, {0}, 4},
        {"face passes that leave points not numbers", pointsNotNumbersTet(), 0.0, {0}, 1},
        {"a dependent tetrahedron beside a traced one", dependentBesideTraced(), 0.2, {0}, 0},
        {"the default field", referenceTetOf(defaultLinearField()), 0.5, {}, 0}};
    return cases[i];
}
constexpr int listCases = 4;

} // namespace

TEST(SurfaceOutputLists, TheTracedModeSurfaceHoldsOnlyItsTrianglesVertices)
{
    for (int i = 0; i < listCases; ++i) {
        const ListCase& c = listCase(i);
        SCOPED_TRACE(c.name);
        std::string out;
        auto run = [&](int threads) {
            const ThreadCount count(threads);
            testing::internal::CaptureStdout();
            ModeSurfaceTracer tracer(c.mesh.vertices, c.mesh.faces, c.mesh.tets, 36, 0, c.mode, true, false);
            out = testing::internal::GetCapturedStdout();
            return tracer;
        };
        const ModeSurfaceTracer tracer = run(1), many = run(4);
        int stopped = 0;
        for (size_t at = out.find("Max number of iterations exceeded"); at != std::string::npos;
             at = out.find("Max number of iterations exceeded", at + 1))
            ++stopped;
        EXPECT_EQ(stopped, c.stoppedFaces) << out;
        EXPECT_EQ(tracer.subdivided_tets, c.redone);
        ASSERT_FALSE(tracer.mode_triangles.empty());
        EXPECT_TRUE(tracer.region_verts.empty());
        expectModeListsClean(tracer, true);
        const auto same = [](const ModeSurfaceVertex& a, const ModeSurfaceVertex& b) {
            return a.position == b.position && a.normal == b.normal && a.kind == b.kind;
        };
        expectSameLists(tracer.mode_tets_verts, many.mode_tets_verts, same);
        expectSameLists(tracer.record_verts, many.record_verts, same);
        EXPECT_EQ(trianglesOf(tracer), trianglesOf(many));
    }
}

TEST(SurfaceOutputLists, TheComplexBoundaryPathHoldsOnlyItsTrianglesVertices)
{
    // One tetrahedron, as the field hands the path its reference tetrahedron.
    std::mt19937 random(2024);
    const ListCase cases[] = {listCase(3), {"a random tetrahedron", randomTet(random, 0.2), 0.5, {}, 0}};
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ModeSurfaceTracer tracer(c.mesh.vertices, c.mesh.faces, c.mesh.tets, 36, 1, c.mode, false, false);
        ASSERT_FALSE(tracer.mode_triangles.empty());
        expectModeListsClean(tracer, false);
    }
}

TEST(SurfaceOutputLists, TheParameterisedNeutralSurfaceHoldsOnlyItsTrianglesVertices)
{
    for (int i = 0; i < listCases; ++i) {
        const ListCase& c = listCase(i);
        SCOPED_TRACE(c.name);
        auto run = [&](int threads) {
            const ThreadCount count(threads);
            testing::internal::CaptureStdout();
            NeutralSurfaceParamTracer tracer(c.mesh.vertices, c.mesh.faces, c.mesh.tets, 144, 36, 36, 0.1);
            testing::internal::GetCapturedStdout();
            return tracer;
        };
        const NeutralSurfaceParamTracer tracer = run(1), many = run(4);
        ASSERT_FALSE(tracer.neutral_triangles.empty());
        expectParamListsClean(tracer);
        const auto same = [](const NeutralParamVertex& a, const NeutralParamVertex& b) {
            return a.pos == b.pos && a.normal == b.normal && a.kind == b.kind;
        };
        expectSameLists(tracer.neutral_verts, many.neutral_verts, same);
        expectSameLists(tracer.record_verts, many.record_verts, same);
        EXPECT_EQ(tracer.neutral_triangles, many.neutral_triangles);
    }
}
