// A patch made on a subdivision, thinned: a plane crossing two tetrahedra is a few triangles that
// still join across their face; a curved patch keeps every lattice point within the tolerance, its
// topology, its rim on the faces and its facing; two subdivisions of the same steps keep the same
// points on the face they share; without a distance to thin within, or a size, thinning ends.
#include "neutral_tracer/PatchSimplification.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/PatchSeams.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Two tetrahedra on the face (0, 1, 2) in the plane z = 0.
ModeMesh twoTets(const TensorAt& field)
{
    return fromTets({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 1}, {0.3, 0.2, -1}}, {{3, 1, 0, 2}, {2, 4, 1, 0}},
                    field);
}

// The positions of a patch's points on the plane z = 0, as numbers.
std::set<std::array<double, 3>> onSharedFace(const SubdividedPatch& patch)
{
    std::set<std::array<double, 3>> points;
    for (const std::array<int, 3>& t : patch.triangles)
        for (const int v : t) {
            const Vector3& p = patch.points[v].position;
            if (p.z == 0.0)
                points.insert({p.x, p.y, p.z});
        }
    return points;
}

// How many triangles use each edge.
std::map<std::pair<int, int>, int> edgeUses(const SubdividedPatch& patch)
{
    std::map<std::pair<int, int>, int> uses;
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e)
            ++uses[std::minmax(t[e], t[(e + 1) % 3])];
    return uses;
}

// V − E + F over the points the triangles use.
int eulerCharacteristic(const SubdividedPatch& patch)
{
    std::set<int> used;
    for (const std::array<int, 3>& t : patch.triangles)
        used.insert(t.begin(), t.end());
    return static_cast<int>(used.size()) - static_cast<int>(edgeUses(patch).size()) +
           static_cast<int>(patch.triangles.size());
}

// The triangles that face against the sum of their corners' gradients.
int againstCorners(const SubdividedPatch& patch)
{
    int against = 0;
    for (const std::array<int, 3>& t : patch.triangles) {
        const Vector3 &a = patch.points[t[0]].position, &b = patch.points[t[1]].position,
                      &d = patch.points[t[2]].position;
        const Vector3 up = patch.points[t[0]].normal + patch.points[t[1]].normal + patch.points[t[2]].normal;
        against += Vector3::dot(Vector3::cross(b - a, d - a), up) <= 0.0;
    }
    return against;
}

double distanceToPatch(const Vector3& p, const SubdividedPatch& patch)
{
    double nearest = INFINITY;
    for (const std::array<int, 3>& t : patch.triangles)
        nearest = std::min(nearest,
                           (QuonMath::closestPointOnTriangle(p, patch.points[t[0]].position,
                                                             patch.points[t[1]].position, patch.points[t[2]].position) -
                            p)
                               .length());
    return nearest;
}

} // namespace

// det of diag(a, 1, −1 − a) is −a·(1 + a): the plane a = 0 crosses both tetrahedra and their face.
// Each patch is the polygon the plane cuts from its tetrahedron, in a few triangles where the
// lattice has hundreds, and the two join across the face without a crack.
TEST(PatchSimplification, APlaneIsAFewTrianglesThatJoinAcrossTheirFace)
{
    const ModeMesh mesh = twoTets([](const Vector3& p) { return diagonal(p.x - 0.31 + 0.1 * p.y + 0.05 * p.z, 1.0); });
    const TensorLevel level{TensorLevel::Determinant, 0.0};
    TetPatches patches;
    patches.triangles.resize(2);
    std::array<std::set<std::array<double, 3>>, 2> shared;
    for (int t = 0; t < 2; ++t) {
        const SubdivisionTet tet = subdivisionTetOf(mesh, t);
        const SubdividedPatch patch = TetLevelFunction(tet, level).finest_needed_patch();
        EXPECT_TRUE(patch.follows);
        EXPECT_EQ(patch.divisions, tetSubdivisions);
        EXPECT_GT(subdivided_tet_surface(tet, level, patch.divisions).triangles.size(), 100u);
        EXPECT_LE(patch.triangles.size(), 4u) << "tet " << t;
        shared[t] = onSharedFace(patch);
        const int first = static_cast<int>(patches.positions.size());
        for (const SubdivisionPoint& p : patch.points)
            patches.positions.push_back(p.position);
        for (const std::array<int, 3>& tri : patch.triangles)
            patches.triangles[t].push_back({first + tri[0], first + tri[1], first + tri[2]});
        patches.divisions.push_back(patch.divisions);
    }
    // The plane meets the face in a segment between two of its edges: both ends, nothing else.
    EXPECT_EQ(shared[0].size(), 2u);
    EXPECT_EQ(shared[0], shared[1]);
    int redone = 0;
    const std::vector<std::array<int, 2>> unjoined = join_patches(
        patches, TracerMeshInput(mesh.vertices, mesh.faces, mesh.tets),
        [&mesh, &level](int t) { return TetLevelFunction(subdivisionTetOf(mesh, t), level); },
        [&redone](const std::vector<int>&, TetPatches&) { ++redone; });
    EXPECT_TRUE(unjoined.empty());
    EXPECT_EQ(redone, 0);
    // The joined patches as a tracer hands them on: only the points their triangles use (the join
    // leaves one tetrahedron's copy of each shared point unused).
    surface_check::Surface surface;
    std::vector<int> index(patches.positions.size(), -1);
    for (int t = 0; t < 2; ++t)
        for (std::array<int, 3> tri : patches.triangles[t]) {
            for (int& v : tri) {
                if (index[v] < 0) {
                    index[v] = static_cast<int>(surface.positions.size());
                    surface.positions.push_back(patches.positions[v]);
                }
                v = index[v];
            }
            surface.triangles.push_back(tri);
            surface.triangleTets.push_back(t);
        }
    const surface_check::Report report =
        surface_check::checkSurface(fieldMeshOf(mesh), {surface_check::Condition::Neutral, 0.0}, surface);
    EXPECT_TRUE(report.passed()) << report.summary();
}

// Curved patches, from a random tetrahedron and from simple coefficients whose set runs through
// lattice points: thinned, every point of the lattice's patch stays within the tolerance of the
// thinned triangles; the topology (Euler characteristic and rim edges on the faces) is the
// lattice's; no edge has three triangles; no more triangles face against their corners' gradients.
TEST(PatchSimplification, ThinnedPatchesKeepTheLatticeWithinTheToleranceAndItsTopology)
{
    struct Case {
        std::string what;
        SubdivisionTet tet;
        TensorLevel level;
    };
    std::vector<Case> cases;
    for (const unsigned seed : {7u, 9u, 11u, 12u})
        for (const TensorLevel& level :
             {TensorLevel{TensorLevel::Determinant, 0.0}, TensorLevel{TensorLevel::Mode, 0.3}})
            cases.push_back({"random tetrahedron " + std::to_string(seed) +
                                 (level.kind == TensorLevel::Mode ? ", mode 0.3" : ", det"),
                             subdivisionTetOf(randomTet(seed), 0), level});
    // A line of the set in a smooth sheet, on the reference tetrahedron: T0 + x·TX + y·TY + z·TZ.
    const std::array<std::array<double, 5>, 4> rows = {
        {{0, 0.5, 0.5, 0, -0.5}, {0, 0, 0, -0.5, 0}, {0, 0.5, 1, 0, -0.5}, {0, 0, 1, 0, -1}}};
    SubdivisionTet structured;
    structured.points = {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1), Vector3(-1, 1, 1)};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 5; ++i)
            structured.coeffs[k](i) = rows[0][i] + structured.points[k].x * rows[1][i] +
                                      structured.points[k].y * rows[2][i] + structured.points[k].z * rows[3][i];
    cases.push_back({"simple coefficients, det", structured, TensorLevel{TensorLevel::Determinant, 0.0}});
    cases.push_back({"simple coefficients, mode 0", structured, TensorLevel{TensorLevel::Mode, 0.0}});
    for (const Case& c : cases)
        for (const int divisions : {tetSubdivisions, 2 * tetSubdivisions}) {
            SCOPED_TRACE(c.what + ", " + std::to_string(divisions) + " steps");
            const SubdividedPatch lattice = subdivided_tet_surface(c.tet, c.level, divisions);
            ASSERT_FALSE(lattice.triangles.empty());
            const double tolerance = 0.5 * TetLevelFunction(c.tet, c.level).reach_distance();
            const SubdividedPatch thinned =
                simplified_patch(lattice, tolerance, {tolerance, tolerance, tolerance, tolerance});
            EXPECT_LE(thinned.triangles.size(), lattice.triangles.size());
            double farthest = 0.0;
            std::set<int> used;
            for (const std::array<int, 3>& t : lattice.triangles)
                used.insert(t.begin(), t.end());
            for (const int v : used)
                farthest = std::max(farthest, distanceToPatch(lattice.points[v].position, thinned));
            EXPECT_LE(farthest, tolerance);
            EXPECT_EQ(eulerCharacteristic(thinned), eulerCharacteristic(lattice));
            int rimEdges = 0;
            for (const auto& [edge, count] : edgeUses(thinned)) {
                EXPECT_LE(count, 2);
                if (count == 1) {
                    ++rimEdges;
                    EXPECT_NE(thinned.points[edge.first].faces & thinned.points[edge.second].faces, 0u);
                }
            }
            int latticeRim = 0;
            for (const auto& [edge, count] : edgeUses(lattice))
                latticeRim += count == 1;
            EXPECT_LE(rimEdges, latticeRim);
            // Where the lattice folds within a cell a triangle of it may face against its corners;
            // no collapse makes one more.
            EXPECT_LE(againstCorners(thinned), againstCorners(lattice));
            // Only the points the triangles use are kept.
            std::set<int> thinnedUsed;
            for (const std::array<int, 3>& t : thinned.triangles)
                thinnedUsed.insert(t.begin(), t.end());
            EXPECT_EQ(thinnedUsed.size(), thinned.points.size());
        }
}

// A curved surface through the face two tetrahedra share, listed in different corner orders, the
// second three times as high over it (its tolerance inside larger): their patches on the same steps
// keep the same points on that face, fewer than the lattice has there; with that face's rim left
// unthinned, the lattice's. (A rim point one side cannot give up stays; the join splits the other's
// edge at it.)
TEST(PatchSimplification, TheRimOnASharedFaceIsThinnedAlikeFromBothSides)
{
    std::mt19937 random(5);
    const ModeMesh mesh =
        fromTets({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.3, 1}, {0.3, 0.2, -3}}, {{3, 1, 0, 2}, {2, 4, 1, 0}},
                 [&random](const Vector3&) { return randomTensor(random); });
    // The corner off the face z = 0: the first of each tetrahedron, and its second.
    const std::array<unsigned, 2> sharedFace{1u << 0, 1u << 1};
    ASSERT_LT(TetLevelFunction(subdivisionTetOf(mesh, 0), {}).reach_distance(),
              TetLevelFunction(subdivisionTetOf(mesh, 1), {}).reach_distance());
    // The fewest steps on which the larger one follows the surface.
    constexpr int divisions = 2 * tetSubdivisions;
    for (const TensorLevel& level : {TensorLevel{TensorLevel::Mode, 0.1}, TensorLevel{TensorLevel::Determinant, 0.0}})
        for (const bool unthinned : {false, true}) {
            SCOPED_TRACE(unthinned ? "unthinned" : "thinned");
            std::array<std::set<std::array<double, 3>>, 2> shared, onLattice;
            for (int t = 0; t < 2; ++t) {
                const SubdivisionTet tet = subdivisionTetOf(mesh, t);
                const SubdividedPatch patch =
                    TetLevelFunction(tet, level).finest_needed_patch(divisions, unthinned ? sharedFace[t] : 0u);
                ASSERT_EQ(patch.divisions, divisions);
                shared[t] = onSharedFace(patch);
                onLattice[t] = onSharedFace(subdivided_tet_surface(tet, level, divisions));
            }
            ASSERT_GE(shared[0].size(), 2u);
            EXPECT_EQ(onLattice[0], onLattice[1]);
            EXPECT_EQ(shared[0], shared[1]);
            if (unthinned)
                EXPECT_EQ(shared[0], onLattice[0]);
            else
                EXPECT_LT(shared[0].size(), onLattice[0].size());
        }
}

// A tolerance that is not a positive finite number (the reach of a tetrahedron whose corners coincide
// or are not numbers) thins nothing; a patch whose points are not numbers, or all lie at one place,
// has no size for the rounds to pass: thinning ends all the same.
TEST(PatchSimplification, ThinningEndsWithoutADistanceOrASize)
{
    const HangGuard guard("thinning");
    const SubdividedPatch lattice =
        subdivided_tet_surface(subdivisionTetOf(randomTet(7u), 0), {TensorLevel::Mode, 0.3}, tetSubdivisions);
    ASSERT_FALSE(lattice.triangles.empty());
    const auto cornersOf = [](const SubdividedPatch& patch) {
        std::vector<std::array<double, 9>> corners;
        for (const std::array<int, 3>& t : patch.triangles) {
            std::array<double, 9> c;
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    c[3 * k + i] = patch.points[t[k]].position[i];
            corners.push_back(c);
        }
        return corners;
    };
    for (const double tolerance : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(tolerance);
        EXPECT_EQ(cornersOf(simplified_patch(lattice, tolerance, {tolerance, tolerance, tolerance, tolerance})),
                  cornersOf(lattice));
    }
    const double tolerance = 0.5 * TetLevelFunction(subdivisionTetOf(randomTet(7u), 0), {}).reach_distance();
    const std::array<double, 4> rims{tolerance, tolerance, tolerance, tolerance};
    // No point's distance is a number: none is taken out.
    SubdividedPatch notNumbers = lattice;
    for (SubdivisionPoint& p : notNumbers.points)
        p.position = Vector3(std::nan(""), std::nan(""), std::nan(""));
    EXPECT_EQ(simplified_patch(notNumbers, tolerance, rims).triangles.size(), lattice.triangles.size());
    // All points one: every triangle has its corners at one point, and none is left.
    SubdividedPatch onePlace = lattice;
    for (SubdivisionPoint& p : onePlace.points)
        p.position = Vector3(0.5, 0.5, 0.5);
    const SubdividedPatch none = simplified_patch(onePlace, tolerance, rims);
    EXPECT_TRUE(none.triangles.empty());
    EXPECT_TRUE(none.points.empty());
}
