#include "math/Constants.h"
#include "neutral_tracer/ComplexBoundarySampler.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/OutputListChecks.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// What the traced-surface checks saw across their cases.
struct TracedCounts {
    int redone = 0;
};

// The traced path of one field, variant and mode value on one and on four threads: every vertex on
// the surface (mode, middle eigenvector, normal along the mode's gradient), valid indices, each
// tetrahedron's triangles consistently wound, interior points only where the variant makes them,
// a patch redone on a subdivision leaving no traced records, the surface's list exactly the
// triangles' vertices and the records' own only what records hold, no problematic tetrahedra, and
// both thread counts identical.
void checkTracedSurface(const ModeMesh& mesh, const TensorAt& field, int variant, double m, TracedCounts& counts)
{
    SCOPED_TRACE(testing::Message() << "variant " << variant << " m " << m);
    auto run = [&](int threads) {
        const ThreadCount count(threads);
        return ModeSurfaceTracer(mesh.vertices, mesh.faces, mesh.tets, 4, variant, m, true, false);
    };
    const ModeSurfaceTracer tracer = run(1), many = run(4);
    EXPECT_TRUE(tracer.problematic_tets.empty());
    ASSERT_FALSE(tracer.mode_triangles.empty());
    const int n = static_cast<int>(tracer.mode_tets_verts.size());
    // Chord midpoints sit halfway between two boundary points, not on the surface: they are the
    // patch vertices that no triangle of the triangulation itself uses.
    std::set<int> midpoints;
    for (size_t t = 0; t < mesh.tets.size(); ++t) {
        const ModeTetInfo& info = tracer.tet_infos[t];
        std::set<int> used;
        for (const std::array<int, 3>& tri : info.tet_triangles)
            used.insert(tri.begin(), tri.end());
        for (size_t i = 0; i < info.boundary_verts.size(); ++i)
            if (!used.count(int(i)))
                midpoints.insert(info.boundary_verts[i].vertex);
    }
    for (int i = 0; i < n; ++i) {
        if (midpoints.count(i))
            continue;
        const ModeSurfaceVertex& v = tracer.mode_tets_verts[i];
        const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(field(v.position));
        EXPECT_NEAR(mode_of_tensor(T), m, 1e-6) << i << " kind " << v.kind;
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(T);
        EXPECT_NEAR(std::abs(eigen.eigenvectors().col(1).dot(toEigen(v.direction))), 1.0, 1e-9);
        // The normal is along the gradient of the mode there.
        Eigen::Vector3d gradient;
        for (int k = 0; k < 3; ++k) {
            Vector3 step;
            step[k] = 1e-6;
            gradient(k) = (mode_of_tensor(QuonMath::tensor5_to_matrix(field(v.position + step))) -
                           mode_of_tensor(QuonMath::tensor5_to_matrix(field(v.position - step)))) /
                          2e-6;
        }
        if (v.normal.lengthSquared() > 0.0 && gradient.norm() > 1e-3) {
            EXPECT_NEAR(std::abs(toEigen(v.normal).dot(gradient.normalized())), 1.0, 1e-5) << i << " kind " << v.kind;
        }
    }
    // Within a tetrahedron an edge of two triangles is run through once each way.
    std::map<std::pair<int, int>, int> directed;
    for (const ModeSurfaceTriangle& tri : tracer.mode_triangles) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(tri.vertices[k], 0);
            ASSERT_LT(tri.vertices[k], n);
        }
        EXPECT_EQ(tri.tet_id, mesh.tets[tri.tet].id);
        if (m == 0.0)
            continue; // the singular joins add triangles across the pairs
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(++directed[std::make_pair(tri.vertices[k], tri.vertices[(k + 1) % 3])], 1)
                << "tet " << tri.tet << " edge " << tri.vertices[k] << " " << tri.vertices[(k + 1) % 3];
    }
    // Interior points come only from the grid (0), the level sets (1) or refinement (2), and lie in
    // their tetrahedron.
    int interior = 0;
    for (size_t t = 0; t < mesh.tets.size(); ++t) {
        const ModeTetInfo& info = tracer.tet_infos[t];
        std::set<int> onBoundary;
        for (const std::vector<int>& loop : info.mode_boundaries)
            onBoundary.insert(loop.begin(), loop.end());
        std::set<int> added;
        for (const std::array<int, 3>& tri : info.tet_triangles)
            for (int i : tri)
                if (!onBoundary.count(i))
                    added.insert(i);
        for (int i : added) {
            const ModeSurfaceVertex& v = tracer.record_vertex(info.boundary_verts[i].vertex);
            Eigen::Vector4d w;
            ASSERT_TRUE(tracer.weights_of_direction(int(t), v.direction, m, w));
            EXPECT_GE(w.minCoeff(), 0.0);
            EXPECT_EQ(v.source_a, int(t));
        }
        interior += int(added.size());
    }
    if (variant == 3) {
        EXPECT_EQ(interior, 0);
    }
    // The surface's list holds exactly the triangles' vertices, the records' own list only what a
    // record holds (variant 2's refinement leaves holes).
    output_lists::expectModeListsClean(tracer, true);
    for (int t : tracer.subdivided_tets) {
        const ModeTetInfo& info = tracer.tet_infos[t];
        EXPECT_TRUE(info.tet_boundaries.empty() && info.boundary_verts.empty() && info.tet_triangles.empty()) << t;
    }
    counts.redone += static_cast<int>(tracer.subdivided_tets.size());
    ASSERT_EQ(many.mode_triangles.size(), tracer.mode_triangles.size());
    for (size_t i = 0; i < tracer.mode_triangles.size(); ++i)
        EXPECT_EQ(many.mode_triangles[i].vertices, tracer.mode_triangles[i].vertices);
    for (const auto list : {&ModeSurfaceTracer::mode_tets_verts, &ModeSurfaceTracer::record_verts}) {
        ASSERT_EQ((many.*list).size(), (tracer.*list).size());
        for (size_t i = 0; i < (tracer.*list).size(); ++i) {
            EXPECT_EQ((many.*list)[i].position, (tracer.*list)[i].position);
            EXPECT_EQ((many.*list)[i].normal, (tracer.*list)[i].normal);
        }
    }
}

const double traceModes[] = {-0.9, -0.5, 0.0, 0.5, 0.9};

} // namespace

TEST(ModeTetPass, TracedPatchesOfALinearFieldAreOnTheSurfaceAndConsistentlyWound)
{
    // Variant 2 refines and appends its boundary dump to "boundary.txt" in the working folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "veltrane_mode_tet_pass";
    std::filesystem::create_directories(folder);
    std::filesystem::remove(folder / "boundary.txt");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    struct Restore {
        std::filesystem::path path;
        ~Restore() { std::filesystem::current_path(path); }
    } restore{previous};
    TracedCounts counts;
    for (unsigned seed : {11u, 17u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const TensorAt field = randomLinearField(seed);
        const ModeMesh mesh = kuhnGrid(1, field);
        for (int variant : {0, 1, 2, 3})
            for (double m : traceModes)
                checkTracedSurface(mesh, field, variant, m, counts);
    }
    EXPECT_GT(counts.redone, 0);
}

// The program's start-up field over its reference tetrahedron, as the field's driver hands it over.
TEST(ModeTetPass, TheDefaultFieldTracesOntoItsSurface)
{
    const TensorAt field = defaultLinearField();
    const ModeMesh mesh = referenceTetOf(field);
    TracedCounts counts;
    for (int variant : {0, 1, 3})
        for (double m : traceModes)
            checkTracedSurface(mesh, field, variant, m, counts);
}

// The field's own initial coefficients have no constant part: the field vanishes at the origin, so
// the four tensors of any tetrahedron are linearly dependent, and the reference tetrahedron's corner
// (−1, −1, −1) carries a degenerate tensor (eigenvalues −1, −1, 2), a critical point of the mode on
// the faces that meet there. The tetrahedron's patch is made on a subdivision, for every mode value,
// its points on the surface; a small constant part, which lifts both degeneracies, traces cleanly.
TEST(ModeTetPass, AFieldVanishingInsideWithADegenerateCornerIsDoneOnASubdivision)
{
    const QuonMath::LinearCoefficients startUp = {{2, -1, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 2, -1, 0, 0, 1, 0, 0}};
    const ModeMesh mesh = referenceTetOf(linearFieldOf(startUp));
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> corner(QuonMath::tensor5_to_matrix(mesh.vertices[0].coeffs));
    EXPECT_LT((corner.eigenvalues() - Eigen::Vector3d(-1, -1, 2)).norm(), 1e-12);
    QuonMath::LinearCoefficients lifted = startUp;
    const double constant[5] = {0.015, -0.01, 0.025, 0.005, 0.02};
    for (int i = 0; i < 5; ++i)
        lifted[4 * i + 3] = constant[i];
    const ModeMesh generic = referenceTetOf(linearFieldOf(lifted));
    for (double m : traceModes) {
        SCOPED_TRACE(testing::Message() << "m " << m);
        testing::internal::CaptureStdout();
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 3, m, true, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(tracer.tet_infos[0].coeff_qr.rank, 3);
        EXPECT_TRUE(tracer.problematic_tets.empty()) << out;
        EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
        EXPECT_FALSE(tracer.mode_triangles.empty());
        for (const ModeSurfaceVertex& v : tracer.mode_tets_verts) {
            const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(linearFieldOf(startUp)(v.position));
            // Every mode surface meets at the origin, where the field vanishes.
            if (T.norm() > 1e-9) {
                EXPECT_NEAR(mode_of_tensor(T), m, 1e-9);
            }
        }
        const ModeSurfaceTracer clean(generic.vertices, generic.faces, generic.tets, 36, 3, m, true, false);
        EXPECT_EQ(clean.tet_infos[0].coeff_qr.rank, 4);
        EXPECT_TRUE(clean.problematic_tets.empty());
        EXPECT_FALSE(clean.mode_triangles.empty());
    }
}

// A closed curve inside one face, handed to the triangulation as the tetrahedron's only boundary: its
// points all carry that face's label, so an edge of the triangulation between two points that are not
// neighbours on the curve is a chord across the face. The square's one diagonal is split once, both
// triangles on it take the same split vertex (on the surface) and keep their winding; the triangle's edges are all
// boundary edges and stay whole.
TEST(ModeTetPass, AChordAcrossAFaceIsSplitOnceForBothTriangles)
{
    const TensorAt field = defaultLinearField();
    const ModeMesh mesh = referenceTetOf(field);
    ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 3, 0.5, true, false);
    ASSERT_TRUE(tracer.problematic_tets.empty());
    const int shared = static_cast<int>(tracer.record_vertex_count());
    for (int corners : {4, 3}) {
        SCOPED_TRACE(testing::Message() << corners << " corners");
        ModeTetInfo info = tracer.tet_infos[0];
        info.tet_boundaries.clear();
        info.boundary_verts.clear();
        info.tet_triangles.clear();
        std::vector<ModeSurfaceVertex> worker;
        std::vector<int> loop;
        for (int k = 0; k < corners; ++k) {
            const double angle = QuonMath::twoPi * k / corners + 0.3;
            ModeSurfaceVertex& v = worker.emplace_back();
            v.direction = QuonMath::Vector3(1.0, 0.2 * std::cos(angle), 0.2 * std::sin(angle)).normalized();
            v.position = QuonMath::Vector3(0.1 * k, 0.3 * std::cos(angle), 0.3 * std::sin(angle));
            info.boundary_verts.push_back({shared + k, 1, -1, false});
            loop.push_back(k);
        }
        loop.push_back(0);
        info.mode_boundaries = {loop};
        std::vector<ModeSurfaceTriangle> triangles;
        std::vector<int> problematic;
        tracer.fill_and_triangulate_tet(0, mesh.tets[0], info, worker, triangles, problematic);
        ASSERT_TRUE(problematic.empty());
        ASSERT_EQ(info.tet_triangles.size(), size_t(corners - 2));
        if (corners == 3) {
            EXPECT_EQ(worker.size(), 3u);
            ASSERT_EQ(triangles.size(), 1u);
            continue;
        }
        // One midpoint, halfway along the diagonal the two triangles share.
        ASSERT_EQ(worker.size(), 5u);
        std::set<int> first(info.tet_triangles[0].begin(), info.tet_triangles[0].end()), diagonal;
        for (int i : info.tet_triangles[1])
            if (first.count(i))
                diagonal.insert(i);
        ASSERT_EQ(diagonal.size(), 2u);
        const int a = *diagonal.begin(), b = *diagonal.rbegin();
        EXPECT_EQ(b - a, 2);
        // The split vertex leaves the face plane for the surface, near the chord it splits.
        EXPECT_NEAR(mode_of_tensor(QuonMath::tensor5_to_matrix(field(worker[4].position))), 0.5, 1e-9);
        EXPECT_LT((worker[4].position - (worker[a].position + worker[b].position) * 0.5).length(),
                  (worker[a].position - worker[b].position).length());
        EXPECT_EQ(worker[4].source_a, 0);
        EXPECT_EQ(info.boundary_verts.size(), 5u);
        // Four triangles, each with the midpoint; the split ones run their edges once each way, the
        // square's outline in the direction of the triangles it came from.
        ASSERT_EQ(triangles.size(), 4u);
        std::map<std::pair<int, int>, int> directed;
        for (const ModeSurfaceTriangle& tri : triangles) {
            EXPECT_EQ(std::count(tri.vertices.begin(), tri.vertices.end(), shared + 4), 1);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(++directed[std::make_pair(tri.vertices[k], tri.vertices[(k + 1) % 3])], 1);
        }
        for (const std::array<int, 3>& parent : info.tet_triangles)
            for (int k = 0; k < 3; ++k) {
                const int u = parent[k], w = parent[(k + 1) % 3];
                if (std::abs(u - w) != 2) {
                    EXPECT_EQ(directed.count({shared + u, shared + w}), 1u) << u << " " << w;
                }
            }
    }
}

namespace {

// The traced default field on its reference tetrahedron at mode 0.5, with the plane across the
// mode's unit gradient g at the tetrahedron's centre (spanned by u and w), where the tests lay out
// small flat patches of their own.
struct FlatPatchFrame {
    ModeMesh mesh = referenceTetOf(defaultLinearField());
    ModeSurfaceTracer tracer{mesh.vertices, mesh.faces, mesh.tets, 36, 3, 0.5, true, false};
    Vector3 centre = (mesh.vertices[0].position + mesh.vertices[1].position + mesh.vertices[2].position +
                      mesh.vertices[3].position) *
                     0.25;
    Eigen::Vector3d g = toEigen(tracer.normal_at_weights(0, Eigen::Vector4d(0.25, 0.25, 0.25, 0.25)));
    Eigen::Vector3d u = g.unitOrthogonal();
    Eigen::Vector3d w = g.cross(u);
};

} // namespace

// Two triangles of a small flat patch across the mode's gradient, sharing the edge a–b with c and d
// on one side of it: one of them faces decreasing mode (a fold). The flip of the shared edge leaves
// the outline a, d, b, c and both triangles facing increasing mode; a folded triangle without a
// neighbour to flip with stays as it is.
TEST(ModeTetPass, AFoldedTriangleIsFlippedWithItsNeighbour)
{
    const FlatPatchFrame frame;
    const ModeSurfaceTracer& tracer = frame.tracer;
    const Vector3 centre = frame.centre;
    const Eigen::Vector3d g = frame.g, u = frame.u, v = frame.w;
    ASSERT_NEAR(g.norm(), 1.0, 1e-12);
    const int shared = static_cast<int>(tracer.record_vertex_count());
    std::vector<ModeSurfaceVertex> worker(4);
    const double plane[4][2] = {{0, 0}, {2, 0}, {1, 1}, {1, 0.5}}; // a, b, c, d
    for (int k = 0; k < 4; ++k)
        worker[k].position = centre + fromEigen(0.02 * (plane[k][0] * u + plane[k][1] * v));
    const int a = shared, b = shared + 1, c = shared + 2, d = shared + 3;
    auto facing = [&](const std::array<int, 3>& t) {
        const Eigen::Vector3d p0 = toEigen(worker[t[0] - shared].position),
                              p1 = toEigen(worker[t[1] - shared].position),
                              p2 = toEigen(worker[t[2] - shared].position);
        return (p1 - p0).cross(p2 - p0).dot(g);
    };
    std::vector<ModeSurfaceTriangle> pair = {{0, 0, {a, b, c}}, {0, 0, {b, a, d}}};
    ASSERT_LT(facing(pair[1].vertices), 0.0);
    tracer.unfold_patch(0, worker, pair);
    std::set<std::pair<int, int>> outline;
    for (const ModeSurfaceTriangle& t : pair) {
        EXPECT_GT(facing(t.vertices), 0.0);
        for (int k = 0; k < 3; ++k)
            outline.insert({t.vertices[k], t.vertices[(k + 1) % 3]});
    }
    for (const std::pair<int, int>& edge : {std::pair{a, d}, {d, b}, {b, c}, {c, a}})
        EXPECT_EQ(outline.count(edge), 1u) << edge.first - shared << " " << edge.second - shared;

    std::vector<ModeSurfaceTriangle> alone = {{0, 0, {b, a, d}}};
    tracer.unfold_patch(0, worker, alone);
    EXPECT_EQ(alone[0].vertices, (std::array<int, 3>{b, a, d}));
}

// A traced patch that passed its check, spoiled in one way each: the check names the way, and the
// tetrahedron would be redone on a subdivision.
TEST(ModeTetPass, ThePatchCheckNamesWhatIsWrong)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(11));
    const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, 0.5, true, false);
    // The traced tetrahedron with the most triangles.
    std::map<int, std::vector<ModeSurfaceTriangle>> patches;
    for (const ModeSurfaceTriangle& tri : tracer.mode_triangles)
        if (!std::binary_search(tracer.subdivided_tets.begin(), tracer.subdivided_tets.end(), tri.tet))
            patches[tri.tet].push_back(tri);
    ASSERT_FALSE(patches.empty());
    auto largest = patches.begin();
    for (auto at = patches.begin(); at != patches.end(); ++at)
        if (at->second.size() > largest->second.size())
            largest = at;
    const int t = largest->first;
    const std::vector<ModeSurfaceTriangle>& patch = largest->second;
    ASSERT_GE(patch.size(), 8u);
    const std::vector<ModeSurfaceVertex>& verts = tracer.mode_tets_verts;
    const Eigen::Matrix3d inverse = tracer.tet_infos[t].inverse_edge_matrix;
    const Eigen::Vector3d origin = toEigen(mesh.vertices[mesh.tets[t].vertices[0]].position);
    auto weights = [&](int v) {
        const Eigen::Vector3d l = inverse * (toEigen(verts[v].position) - origin);
        return Eigen::Vector4d(1.0 - l.sum(), l(0), l(1), l(2));
    };
    auto interior = [&](const ModeSurfaceTriangle& tri) { // an edge off every face of the tetrahedron
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector4d a = weights(tri.vertices[k]), b = weights(tri.vertices[(k + 1) % 3]);
            bool onFace = false;
            for (int l = 0; l < 4; ++l)
                onFace = onFace || (std::abs(a(l)) < 1e-9 && std::abs(b(l)) < 1e-9);
            if (!onFace)
                return true;
        }
        return false;
    };
    const size_t inner = static_cast<size_t>(std::find_if(patch.begin(), patch.end(), interior) - patch.begin());
    ASSERT_LT(inner, patch.size());
    const int shared = static_cast<int>(tracer.record_vertex_count());

    struct Case {
        const char* name;
        std::function<void(std::vector<ModeSurfaceTriangle>&, std::vector<ModeSurfaceVertex>&)> spoil;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {"as traced", [](auto&, auto&) {}, ""},
        {"one triangle turned round",
         [&](auto& tris, auto&) { std::swap(tris[inner].vertices[1], tris[inner].vertices[2]); },
         "a triangle facing decreasing mode"},
        {"one triangle left out", [&](auto& tris, auto&) { tris.erase(tris.begin() + inner); }, "a hole"},
        {"one triangle twice", [&](auto& tris, auto&) { tris.push_back(tris[inner]); }, "a triangle twice"},
        {"a corner moved off the surface",
         [&](auto& tris, auto& worker) {
             ModeSurfaceVertex moved = verts[patch[inner].vertices[0]];
             moved.position = moved.position + moved.normal * 0.01;
             worker.push_back(moved);
             for (ModeSurfaceTriangle& tri : tris)
                 std::replace(tri.vertices.begin(), tri.vertices.end(), patch[inner].vertices[0], shared);
         },
         "a vertex off the surface"},
        {"a corner not a number",
         [&](auto& tris, auto& worker) {
             ModeSurfaceVertex lost = verts[patch[inner].vertices[0]];
             lost.position.y = std::nan("");
             worker.push_back(lost);
             for (ModeSurfaceTriangle& tri : tris)
                 std::replace(tri.vertices.begin(), tri.vertices.end(), patch[inner].vertices[0], shared);
         },
         "a vertex that is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ModeSurfaceTriangle> triangles = patch;
        std::vector<ModeSurfaceVertex> worker;
        c.spoil(triangles, worker);
        EXPECT_EQ(tracer.patch_fault(t, worker, triangles), c.fault);
    }
}

// Two tetrahedra of a tetrahedralised ball (its four shells of 16 rings, a wavy field whose mode
// bends between the vertices) where the first's traced patch holds a needle of two complex-boundary
// points and a face point (smallest angle 0.05° to 0.5°) that runs an edge the way its neighbour
// does: it faces increasing mode along its length, so only its winding against the neighbour shows
// it. The patch goes to the redo, and the surface is wound one way.
TEST(ModeTetPass, ANeedleTurnedAgainstItsNeighbourSendsThePatchToTheRedo)
{
    struct Case {
        double mode;
        std::vector<Vector3> positions;
        std::array<int, 4> neighbour;
    };
    const Case cases[] = {
        {-0.5,
         {{-0.62738722780335587, 0.16810790103151022, 0.37500000000000011},
          {-0.649519052838329, 7.9543142904368025e-17, 0.37500000000000011},
          {-0.46193976625564337, 5.6571305614385013e-17, 0.19134171618254492},
          {-0.35355339059327373, 4.3297802811774658e-17, 0.35355339059327379},
          {-0.42677669529663687, 0.17677669529663692, 0.19134171618254492}},
         {4, 0, 2, 3}},
        {0.5,
         {{-0.13529902503654945, -0.32664074121909403, 0.35355339059327379},
          {-3.5148903039947238e-17, -0.19134171618254489, 0.46193976625564337},
          {-0.073223304703363232, -0.17677669529663684, 0.46193976625564337},
          {-0.097057141913445222, -0.36222218485840058, 0.649519052838329},
          {-0.18750000000000014, -0.32475952641916433, 0.649519052838329}},
         {0, 2, 4, 3}},
    };
    const TensorAt wavyBall = [](const Vector3& p) {
        return wavyTensor(Vector3(2.0 * p.x, 1.5 * p.y + 0.3, 2.5 * p.z));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "m " << c.mode);
        const ModeMesh mesh = fromTets(c.positions, {{0, 1, 2, 3}, c.neighbour}, wavyBall);
        testing::internal::CaptureStdout();
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 36, 0, c.mode, true, false);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[Error] tet 0(100): its traced patch has a triangle turned against its neighbour; done on "
                           "a subdivision"),
                  std::string::npos)
            << out;
        EXPECT_EQ(tracer.subdivided_tets.empty() ? -1 : tracer.subdivided_tets.front(), 0);
        const surface_check::Report report = surface_check::checkSurface(
            fieldMeshOf(mesh), {surface_check::Condition::Mode, c.mode}, tracedSurface(tracer));
        EXPECT_EQ(report.count(surface_check::Fault::InconsistentEdge), 0) << report.summary();
        EXPECT_EQ(report.count(surface_check::Fault::AgainstGradient), 0) << report.summary();
    }
}

// A fan of six triangles round an interior sample v that lies just outside the rim's edge h0–h1,
// in a small flat patch across the mode's gradient: the triangle on that edge folds. The sample
// moves onto a corner of it; the rim stays and no triangle faces decreasing mode.
TEST(ModeTetPass, AnInteriorSampleOutsideItsRimIsMovedOntoACorner)
{
    const FlatPatchFrame frame;
    const ModeSurfaceTracer& tracer = frame.tracer;
    const Vector3 centre = frame.centre;
    const Eigen::Vector3d g = frame.g, u = frame.u, w = frame.w;
    const int first = static_cast<int>(tracer.record_vertex_count());
    std::vector<ModeSurfaceVertex> worker(7); // the hexagon h0 … h5, then v
    for (int k = 0; k < 6; ++k) {
        const double angle = QuonMath::pi / 3 * k;
        worker[k].position = centre + fromEigen(0.02 * (std::cos(angle) * u + std::sin(angle) * w));
        worker[k].kind = ModeSurfaceVertex::FaceSegmentPoint;
    }
    // Beyond the midpoint of h0–h1, a tenth of the way to the edge's distance from the centre.
    const double outside = 0.02 * std::cos(QuonMath::pi / 6) * 1.1;
    worker[6].position =
        centre + fromEigen(outside * (std::cos(QuonMath::pi / 6) * u + std::sin(QuonMath::pi / 6) * w));
    auto facing = [&](const std::array<int, 3>& t) {
        const Eigen::Vector3d p0 = toEigen(worker[t[0] - first].position), p1 = toEigen(worker[t[1] - first].position),
                              p2 = toEigen(worker[t[2] - first].position);
        return (p1 - p0).cross(p2 - p0).dot(g);
    };
    const int v = first + 6;
    std::vector<ModeSurfaceTriangle> fan;
    for (int k = 0; k < 6; ++k)
        fan.push_back({0, 0, {first + k, first + (k + 1) % 6, v}});
    ASSERT_LT(facing(fan[0].vertices), 0.0);
    tracer.unfold_patch(0, worker, fan);
    std::map<std::pair<int, int>, int> edges;
    for (const ModeSurfaceTriangle& t : fan) {
        EXPECT_GT(facing(t.vertices), 0.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NE(t.vertices[k], v);
            ++edges[{std::min(t.vertices[k], t.vertices[(k + 1) % 3]),
                     std::max(t.vertices[k], t.vertices[(k + 1) % 3])}];
        }
    }
    for (int k = 0; k < 6; ++k) {
        const std::pair<int, int> rim(first + std::min(k, (k + 1) % 6), first + std::max(k, (k + 1) % 6));
        EXPECT_EQ(edges[rim], 1) << "rim edge " << k;
    }
    EXPECT_EQ(fan.size(), 4u);
}

TEST(ComplexBoundarySampler, AngleOfInvertsTheOctantPointOnBothSheets)
{
    bool sheets[2] = {false, false};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const ModeMesh mesh = randomTet(random, 0.2);
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 3, 0.4, false, false);
        std::unique_ptr<ComplexBoundarySampler> sampler;
        if (!thrownMessage([&] {
                 sampler = std::make_unique<ComplexBoundarySampler>(tracer, tracer.tet_infos[0]);
             }).empty())
            continue;
        sheets[sampler->ends_on_first_edge] = true;
        for (bool second : {false, true}) {
            if (second && !sampler->ends_on_first_edge)
                continue;
            for (int i = 0; i < 40; ++i) {
                const double theta = (i + 0.37) * QuonMath::twoPi / 40;
                const Eigen::Vector3d p = sampler->octant_point_at(theta, second);
                EXPECT_NEAR(p.norm(), 1.0, 1e-9);
                const auto [back, backSecond] = sampler->angle_of(p.x(), p.y(), p.z());
                EXPECT_LT((sampler->octant_point_at(back, backSecond) - p).norm(), 1e-6) << seed << " " << theta;
                EXPECT_LT((sampler->direction_at(theta, second) - tracer.tet_infos[0].normal_frame * p).norm(), 1e-15);
            }
        }
    }
    EXPECT_TRUE(sheets[0] && sheets[1]);
}

TEST(ModeTetPass, ComplexBoundaryStepsBetweenPairedStarts)
{
    // A tetrahedron of a cube whose faces have curves starting at orientation changes of its own.
    std::unique_ptr<ModeMesh> mesh;
    std::unique_ptr<ModeSurfaceTracer> tracer;
    int t = -1;
    std::vector<int> starts;
    for (unsigned seed = 1; seed <= 12 && t < 0; ++seed) {
        mesh = std::make_unique<ModeMesh>(kuhnGrid(1, randomLinearField(seed)));
        tracer = std::make_unique<ModeSurfaceTracer>(mesh->vertices, mesh->faces, mesh->tets, 4, 3, 0.5, true, false);
        for (size_t k = 0; k < mesh->tets.size() && t < 0; ++k) {
            for (int f : mesh->tets[k].faces)
                for (const std::vector<ModeFacePoint>& curve : tracer->face_infos[f].curves) {
                    const ModeSurfaceVertex& v = tracer->record_vertex(curve.front().vertex);
                    if (v.kind == ModeSurfaceVertex::ComplexBoundary && (v.source_a == int(k) || v.source_b == int(k)))
                        starts.push_back(curve.front().vertex);
                }
            if (!starts.empty())
                t = int(k);
        }
    }
    ASSERT_GE(t, 0);
    ASSERT_EQ(starts.size() % 2, 0u);
    std::vector<ModeSurfaceVertex> worker;
    std::vector<std::vector<BoundaryPoint>> pieces;
    tracer->step_complex_boundary(t, starts, pieces, worker);
    ASSERT_EQ(pieces.size(), starts.size());
    for (size_t i = 0; i < pieces.size(); i += 2) {
        const std::vector<BoundaryPoint>& piece = pieces[i];
        const std::vector<BoundaryPoint>& twin = pieces[i + 1];
        ASSERT_GE(piece.size(), 2u);
        ASSERT_EQ(twin.size(), piece.size());
        for (size_t j = 0; j < piece.size(); ++j) {
            EXPECT_EQ(twin[j].vertex, piece[j].vertex);
            EXPECT_NE(twin[j].flip, piece[j].flip);
        }
    }
    // Every sample lies on the complex boundary inside the tetrahedron.
    for (const ModeSurfaceVertex& v : worker) {
        EXPECT_EQ(v.kind, ModeSurfaceVertex::ComplexBoundary);
        EXPECT_EQ(v.source_a, t);
    }
    std::vector<std::vector<BoundaryPoint>> more;
    EXPECT_EQ(thrownMessage([&] { tracer->step_complex_boundary(t, {starts[0]}, more, worker); }),
              "odd number start points");
    EXPECT_EQ(thrownMessage([&] {
                  tracer->step_complex_boundary(t, {starts[0], starts[0]}, more, worker);
              }),
              "invalid step");
    // Without steps every piece holds its two ends.
    ModeSurfaceTracer& coarse = *tracer;
    coarse.complex_boundary_steps = 0;
    std::vector<std::vector<BoundaryPoint>> ends;
    std::vector<ModeSurfaceVertex> none;
    coarse.step_complex_boundary(t, starts, ends, none);
    EXPECT_TRUE(none.empty());
    for (const std::vector<BoundaryPoint>& piece : ends)
        EXPECT_EQ(piece.size(), 2u);
}

TEST(ModeTetPass, ATetrahedronWithoutAPoleIsReportedOnce)
{
    // The pole must lie within 0.99 rad of both section directions, with no surface point inside the
    // tetrahedron; some tetrahedra have no such direction, and the bounded search gives up on them.
    bool seen = false;
    for (unsigned trial = 0; trial < 120 && !seen; ++trial) {
        const unsigned seed = trial / 2 + 1;
        const double m = trial % 2 ? 0.5 : -0.7;
        std::mt19937 random(seed);
        const ModeMesh mesh = randomTet(random, 0.2);
        testing::internal::CaptureStdout();
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 3, m, true, false);
        const std::string out = testing::internal::GetCapturedStdout();
        if (out.find("no pole") == std::string::npos)
            continue;
        seen = true;
        EXPECT_NE(out.find("[Error] tet 0(100) fill_and_triangulate_tet: no pole outside the surface patch"),
                  std::string::npos)
            << out;
        EXPECT_EQ(tracer.problematic_tets, std::vector<int>{0});
        // Its patch is made on a subdivision instead.
        EXPECT_EQ(tracer.subdivided_tets, tracer.mode_triangles.empty() ? std::vector<int>{} : std::vector<int>{0});
        for (const ModeSurfaceTriangle& tri : tracer.mode_triangles)
            for (int v : tri.vertices)
                EXPECT_EQ(tracer.mode_tets_verts[v].kind, ModeSurfaceVertex::SubdivisionCrossing);
    }
    EXPECT_TRUE(seen);
}

TEST(ModeTetPass, BoundaryVerticesCarryTheLabelsOfTheirFacesAndSingularSlotsTheirNeighbours)
{
    int edgeVertices = 0, slots = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const ModeMesh mesh = kuhnGrid(1, randomLinearField(seed));
        const double m = seed % 2 ? 0.5 : 0.0;
        const ModeSurfaceTracer tracer(mesh.vertices, mesh.faces, mesh.tets, 4, 3, m, true, false);
        for (size_t t = 0; t < mesh.tets.size(); ++t) {
            const ModeTetInfo& info = tracer.tet_infos[t];
            ASSERT_EQ(info.mode_boundaries.size(), info.tet_boundaries.size());
            for (const BoundaryVertex& bv : info.boundary_verts) {
                const ModeSurfaceVertex& v = tracer.record_vertex(bv.vertex);
                if (v.kind != ModeSurfaceVertex::EdgeCrossing)
                    continue;
                // A crossing of a mesh edge is reached from the tetrahedron's two faces on that edge.
                std::vector<int> labels;
                for (int i = 0; i < 4; ++i) {
                    const std::array<int, 3>& fv = mesh.faces[mesh.tets[t].faces[i]].vertices;
                    if (std::count(fv.begin(), fv.end(), v.source_a) && std::count(fv.begin(), fv.end(), v.source_b))
                        labels.push_back(i);
                }
                ASSERT_EQ(labels.size(), 2u);
                EXPECT_EQ(std::min(bv.label_a, bv.label_b), labels[0]);
                EXPECT_EQ(std::max(bv.label_a, bv.label_b), labels[1]);
                ++edgeVertices;
            }
            if (m != 0.0)
                continue;
            const Eigen::Vector3d &nPlus = info.section_dirs[0], &nMinus = info.section_dirs[1];
            for (int l = 0; l < 4; ++l) {
                const SingularSlot& slot = info.sing_slots[l];
                if (slot.vertex == -1)
                    continue;
                ++slots;
                const ModeSurfaceVertex& v = tracer.record_vertex(slot.vertex);
                EXPECT_EQ(v.kind, ModeSurfaceVertex::ComplexBoundary);
                EXPECT_TRUE(v.source_a == int(t) || v.source_b == int(t));
                const Eigen::Vector3d d = toEigen(v.direction);
                EXPECT_EQ(std::abs(d.dot(nMinus)) > std::abs(d.dot(nPlus)), l >= 2) << l;
                // Its neighbours along the face curves that start or end at it.
                for (int neighbour : {slot.next, slot.prev}) {
                    if (neighbour == -1)
                        continue;
                    bool adjacent = false;
                    for (const TetBoundary& b : info.tet_boundaries)
                        for (size_t j = 1; j < b.points.size(); ++j)
                            adjacent = adjacent ||
                                       (b.points[j - 1].vertex == slot.vertex && b.points[j].vertex == neighbour) ||
                                       (b.points[j].vertex == slot.vertex && b.points[j - 1].vertex == neighbour);
                    EXPECT_TRUE(adjacent);
                }
            }
        }
    }
    EXPECT_GT(edgeVertices, 0);
    EXPECT_GT(slots, 0);
}
