// Joining the patches of a surface made tetrahedron by tetrahedron where they were made in different
// ways: two subdivisions of different steps on a common face end in the same edges once joined, and
// a patch that cannot be joined is redone on its neighbour's steps.
#include "neutral_tracer/PatchSeams.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(PatchSeams, SubdivisionsOfDifferentStepsEndInTheSameEdges)
{
    const ModeMesh mesh = twoTets();
    TetPatches patches;
    patches.triangles.resize(2);
    patches.divisions.resize(2);
    putSubdivision(mesh, 0, 12, patches);
    putSubdivision(mesh, 1, 48, patches);
    ASSERT_GT(openEdges(mesh, patches), 0);
    int redone = 0;
    const std::vector<std::array<int, 2>> unjoined = join_patches(
        patches, TracerMeshInput(mesh.vertices, mesh.faces, mesh.tets), [&mesh](int t) { return levelIn(mesh, t); },
        [&redone](const std::vector<int>&, TetPatches&) { ++redone; });
    EXPECT_TRUE(unjoined.empty());
    EXPECT_EQ(redone, 0);
    EXPECT_EQ(openEdges(mesh, patches), 0);
}

// A traced patch that has nothing on the face where its neighbour's subdivision ends (the face
// curves missed the surface there) cannot be joined: it is redone on the neighbour's steps.
TEST(PatchSeams, APatchThatCannotBeJoinedIsRedoneOnItsNeighboursSteps)
{
    const ModeMesh mesh = twoTets();
    TetPatches patches;
    patches.triangles.resize(2);
    patches.divisions.resize(2);
    putSubdivision(mesh, 0, 24, patches);
    std::vector<std::pair<std::vector<int>, int>> asked;
    const std::vector<std::array<int, 2>> unjoined = join_patches(
        patches, TracerMeshInput(mesh.vertices, mesh.faces, mesh.tets), [&mesh](int t) { return levelIn(mesh, t); },
        [&](const std::vector<int>& tets, TetPatches& into) {
            asked.emplace_back(tets, into.divisions[tets.front()]);
            for (const int t : tets)
                putSubdivision(mesh, t, into.divisions[t], into);
        });
    EXPECT_TRUE(unjoined.empty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, std::vector<int>{1});
    EXPECT_EQ(asked[0].second, 24);
    EXPECT_EQ(openEdges(mesh, patches), 0);
}
