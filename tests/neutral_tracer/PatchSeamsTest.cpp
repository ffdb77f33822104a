// Joining the patches of a surface made tetrahedron by tetrahedron where they were made in different
// ways: two subdivisions of different steps on a common face end in the same edges once joined, a
// patch that cannot be joined is redone on its neighbour's steps, and two neighbours redone on the
// same steps share their seam.
#include "neutral_tracer/PatchSeams.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/SeamBallFixture.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

const TensorLevel level{TensorLevel::Mode, 0.1};

// Two tetrahedra on the face (0, 1, 2), with random tensors the surface of mode 0.1 crosses it in.
ModeMesh twoTets()
{
    std::mt19937 random(5);
    return fromTets({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 1}, {0.3, 0.2, -1}}, {{3, 1, 0, 2}, {2, 4, 1, 0}},
                    [&random](const Vector3&) { return randomTensor(random); });
}

TetLevelFunction levelIn(const ModeMesh& mesh, int t)
{
    return TetLevelFunction(subdivisionTetOf(mesh, t), level);
}

// Replaces tetrahedron t's patch by its subdivision on the given steps.
void putSubdivision(const ModeMesh& mesh, int t, int divisions, TetPatches& patches)
{
    const SubdividedPatch patch = subdivided_tet_surface(subdivisionTetOf(mesh, t), level, divisions);
    const int first = static_cast<int>(patches.positions.size());
    for (const SubdivisionPoint& p : patch.points)
        patches.positions.push_back(p.position);
    patches.triangles[t].clear();
    for (const std::array<int, 3>& tri : patch.triangles)
        patches.triangles[t].push_back({first + tri[0], first + tri[1], first + tri[2]});
    patches.divisions[t] = divisions;
}

// The checker's count of open edges inside the mesh.
int openEdges(const ModeMesh& mesh, const TetPatches& patches)
{
    surface_check::Surface surface;
    surface.positions = patches.positions;
    for (size_t t = 0; t < patches.triangles.size(); ++t)
        for (const std::array<int, 3>& tri : patches.triangles[t]) {
            surface.triangles.push_back(tri);
            surface.triangleTets.push_back(static_cast<int>(t));
        }
    return surface_check::checkSurface(fieldMeshOf(mesh), {surface_check::Condition::Mode, level.value}, surface)
        .count(surface_check::Fault::InteriorBoundaryEdge);
}

// The two tetrahedra's patches: their subdivisions on the given steps (0: none yet).
TetPatches subdivisionsOn(const ModeMesh& mesh, const std::array<int, 2>& steps)
{
    TetPatches patches;
    patches.triangles.resize(2);
    patches.divisions.resize(2);
    for (int t = 0; t < 2; ++t)
        if (steps[t] > 0)
            putSubdivision(mesh, t, steps[t], patches);
    return patches;
}

// (tetrahedron, its unthinned rims, its steps) of a redo the join asked for.
using Redo = std::array<int, 3>;

// join_patches on the two tetrahedra, each redo made as the subdivision on the steps asked for and
// recorded in `asked`.
std::vector<std::array<int, 2>> joinRedoing(const ModeMesh& mesh, TetPatches& patches, std::vector<Redo>& asked)
{
    return join_patches(
        patches, TracerMeshInput(mesh.vertices, mesh.faces, mesh.tets), [&mesh](int t) { return levelIn(mesh, t); },
        [&](const std::vector<int>& tets, TetPatches& into) {
            for (const int t : tets) {
                asked.push_back({t, static_cast<int>(into.unthinnedRims[t]), into.divisions[t]});
                putSubdivision(mesh, t, into.divisions[t], into);
            }
        });
}

} // namespace

TEST(PatchSeams, SubdivisionsOfDifferentStepsEndInTheSameEdges)
{
    const ModeMesh mesh = twoTets();
    TetPatches patches = subdivisionsOn(mesh, {12, 48});
    ASSERT_GT(openEdges(mesh, patches), 0);
    std::vector<Redo> asked;
    EXPECT_TRUE(joinRedoing(mesh, patches, asked).empty());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(openEdges(mesh, patches), 0);
}

// A traced patch that has nothing on the face where its neighbour's subdivision ends (the face
// curves missed the surface there) cannot be joined: it is redone on the neighbour's steps.
TEST(PatchSeams, APatchThatCannotBeJoinedIsRedoneOnItsNeighboursSteps)
{
    const ModeMesh mesh = twoTets();
    TetPatches patches = subdivisionsOn(mesh, {24, 0});
    std::vector<Redo> asked;
    EXPECT_TRUE(joinRedoing(mesh, patches, asked).empty());
    EXPECT_EQ(asked, (std::vector<Redo>{{1, 0, 24}}));
    EXPECT_EQ(openEdges(mesh, patches), 0);
}

// Two subdivisions of the same steps whose rims on their face do not join (the second has lost its
// triangles along the face): both are redone on those steps with their rims on that face unthinned,
// the same points from both sides, and then join.
TEST(PatchSeams, SubdivisionsOfTheSameStepsThatDoNotJoinAreRedoneWithTheirRimsUnthinned)
{
    const ModeMesh mesh = twoTets();
    TetPatches patches = subdivisionsOn(mesh, {12, 12});
    const auto onFace = [&](int v) { return patches.positions[v].z == 0.0; };
    std::vector<std::array<int, 3>>& cut = patches.triangles[1];
    const size_t before = cut.size();
    cut.erase(std::remove_if(cut.begin(), cut.end(),
                             [&](const std::array<int, 3>& t) {
                                 return (onFace(t[0]) && onFace(t[1])) || (onFace(t[1]) && onFace(t[2])) ||
                                        (onFace(t[2]) && onFace(t[0]));
                             }),
              cut.end());
    ASSERT_LT(cut.size(), before);
    std::vector<Redo> asked;
    EXPECT_TRUE(joinRedoing(mesh, patches, asked).empty());
    // The face is opposite the first corner of the first tetrahedron and the second of the second.
    EXPECT_EQ(asked, (std::vector<Redo>{{0, 1 << 0, 12}, {1, 1 << 1, 12}}));
    EXPECT_EQ(openEdges(mesh, patches), 0);
}

// On the seam ball at mode 0.9 the traced patches of tetrahedra 4156 and 5068 fail, and both are
// redone on 12 steps; their thinned rims on the face (631, 632, 782) between them once kept
// different points, and the join could not fan the coarser rim's triangles to the other's. Traced
// whole: no open edge inside the mesh, nothing named as not joined, and the same surface on one
// thread and on four.
TEST(PatchSeams, NeighboursRedoneOnTheSameStepsShareTheirSeam)
{
    const ModeMesh ball = seamBall();
    constexpr double mode = 0.9;
    const auto trace = [&ball](int threads, std::vector<std::string>& console) {
        const ThreadCount count(threads);
        const ConsoleCapture capture;
        ModeSurfaceTracer tracer(ball.vertices, ball.faces, ball.tets, 36, 0, mode, true, false);
        console = capture.lines();
        return tracer;
    };
    std::vector<std::string> console, consoleOnFour;
    const ModeSurfaceTracer one = trace(1, console), four = trace(4, consoleOnFour);
    for (const int t : {4156, 5068})
        ASSERT_EQ(one.tet_infos[t].divisions, tetSubdivisions) << "tet " << t;
    EXPECT_TRUE(one.unjoined_tets.empty());
    for (const std::string& line : console)
        EXPECT_EQ(line.find(redo_text::notJoined), std::string::npos) << line;
    const surface_check::Report report =
        surface_check::checkSurface(fieldMeshOf(ball), {surface_check::Condition::Mode, mode}, tracedSurface(one));
    EXPECT_EQ(report.count(surface_check::Fault::InteriorBoundaryEdge), 0) << report.summary();

    EXPECT_EQ(consoleOnFour, console);
    ASSERT_EQ(four.mode_tets_verts.size(), one.mode_tets_verts.size());
    for (size_t v = 0; v < one.mode_tets_verts.size(); ++v)
        ASSERT_EQ(four.mode_tets_verts[v].position, one.mode_tets_verts[v].position) << v;
    ASSERT_EQ(four.mode_triangles.size(), one.mode_triangles.size());
    for (size_t t = 0; t < one.mode_triangles.size(); ++t)
        ASSERT_EQ(four.mode_triangles[t].vertices, one.mode_triangles[t].vertices) << t;
}
