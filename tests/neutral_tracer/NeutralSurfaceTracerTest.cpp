#include "neutral_tracer/NeutralSurfaceTracer.h"

#include "neutral_tracer/NeutralSurfaceStages.h"
#include "neutral_tracer/NeutralTetFixture.h"
#include "support/ConsoleCapture.h"
#include "support/SurfaceChecker.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

using QuonMath::Vector3;
using QuonMath::Vector5d;
using neutral_fixture::tensorAt;

namespace {

// Random tetrahedra near the unit corner tetrahedron, each with its own random vertex tensors.
std::vector<NeutralTetInput> randomTets(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<NeutralTetInput> tets;
    for (int i = 0; i < count; ++i)
        tets.push_back(neutral_fixture::randomTet(random));
    return tets;
}

NeutralSurfaceTracer makeTracer(const std::vector<NeutralTetInput>& tets, unsigned level, unsigned resolution)
{
    return NeutralSurfaceTracer(level, resolution, resolution, tets.data(), tets.data() + tets.size());
}

Eigen::Vector4d baryOf(const NeutralTetInfo& info, const Vector3& x)
{
    const Eigen::Vector3d l =
        info.inv_edges * Eigen::Vector3d(x.x - info.points[0].x, x.y - info.points[0].y, x.z - info.points[0].z);
    return {1.0 - l.sum(), l.x(), l.y(), l.z()};
}

// The point lies on the neutral surface with direction d: T(x)·d = 0 and the middle eigenvalue is 0.
void expectNeutral(const NeutralTetInfo& info, const Vector3& x, const Vector3& d)
{
    const Eigen::Matrix3d T = tensorAt(info, baryOf(info, x));
    const double scale = std::max(1e-3, T.norm());
    EXPECT_LT((T * Eigen::Vector3d(d.x, d.y, d.z)).norm(), 1e-8 * scale) << x << ' ' << d;
    const Eigen::Vector3d mu = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(T, Eigen::EigenvaluesOnly).eigenvalues();
    EXPECT_LT(std::abs(mu(1)), 1e-8 * scale);
}

// Both chains on the tetrahedra: every point of the result lies on the neutral surface (chain B's
// inside its tetrahedron), and every clip point inside some tetrahedron, on its surface.
void expectOracle(const std::vector<NeutralTetInput>& tets, unsigned level, unsigned resolution)
{
    for (bool chainA : {true, false}) {
        SCOPED_TRACE(chainA ? "chain A" : "chain B");
        NeutralSurfaceTracer tracer = makeTracer(tets, level, resolution);
        chainA ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
        ASSERT_GT(tracer.tri_count, 0);
        // Tetrahedra the chain left cracked are done on a subdivision, after the chain's triangles.
        ASSERT_EQ(tracer.vertex_data.size(), 3u * tracer.tri_count);
        ASSERT_GE(tracer.tri_count, static_cast<int>(tracer.triangles.size()));
        for (size_t i = 0; i < tracer.triangles.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const NeutralSample& s = tracer.triangles[i].s[c];
                const NeutralSurfaceVertex& v = tracer.vertex_data[3 * i + c];
                EXPECT_EQ(v.dir[3], 1.0f);
                if (v.pos[3] == 0.0f)
                    continue; // a point at infinity
                EXPECT_EQ(std::abs(v.pos[3]), 1.0f);
                const Eigen::Vector4d w = s.bary / s.bary.sum();
                Vector3 x;
                for (int k = 0; k < 4; ++k)
                    x += tracer.tet_infos[s.tet].points[k] * w[k];
                expectNeutral(tracer.tet_infos[s.tet], x, s.dir);
                if (!chainA) { // chain B keeps only the part inside the tetrahedron
                    EXPECT_GE(w.minCoeff(), -1e-9);
                }
            }
        }
        ASSERT_FALSE(tracer.clip_triangles.empty());
        for (const NeutralClipTriangle& clip : tracer.clip_triangles) {
            for (const NeutralSurfacePoint& p : clip.p) {
                ASSERT_TRUE(std::isfinite(p.pos.x + p.pos.y + p.pos.z));
                // Which tetrahedron: the one in whose records the point is inside and neutral.
                bool found = false;
                for (const NeutralTetInfo& info : tracer.tet_infos) {
                    const Eigen::Vector4d b = baryOf(info, p.pos);
                    const Eigen::Matrix3d T = tensorAt(info, b);
                    if (b.minCoeff() >= -1e-9 &&
                        (T * Eigen::Vector3d(p.dir.x, p.dir.y, p.dir.z)).norm() < 1e-8 * std::max(1e-3, T.norm()))
                        found = true;
                }
                EXPECT_TRUE(found) << p.pos;
            }
        }
    }
}

} // namespace

TEST(NeutralSurfaceTracer, EmptyInput)
{
    const std::vector<NeutralTetInput> none;
    for (bool chainA : {true, false}) {
        NeutralSurfaceTracer tracer = makeTracer(none, 1, 4);
        chainA ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
        EXPECT_EQ(tracer.tri_count, 0);
        EXPECT_TRUE(tracer.vertex_data.empty());
        EXPECT_TRUE(tracer.clip_triangles.empty());
        EXPECT_TRUE(tracer.sample_quads(true).empty());
    }
}

TEST(NeutralSurfaceTracer, AngleGrid)
{
    const std::vector<NeutralTetInput> tets = randomTets(2, 1);
    NeutralSurfaceTracer tracer = makeTracer(tets, 0, 2);
    for (int t = 0; t < 2; ++t) {
        std::vector<NeutralSampleQuad> quads;
        QuadEvaluateStage stage{quads, tracer.tet_infos[t]};
        tracer.sample_tet_quads(stage, t);
        ASSERT_EQ(quads.size(), 8u);
        int singular = 0;
        for (const NeutralSampleQuad& q : quads) {
            for (const NeutralSample& s : q.q) {
                EXPECT_EQ(s.tet, t);
                EXPECT_NEAR(s.dir.length(), 1.0, 1e-14);
                if (s.kind == NeutralSample::Singular) {
                    ++singular;
                    EXPECT_EQ(s.bary, Eigen::Vector4d::Zero());
                    const Vector3& n = tracer.tet_infos[t].sing_dir[s.ref];
                    EXPECT_NEAR(std::abs(Vector3::dot(s.dir, n)), 1.0, 1e-12);
                }
            }
        }
        // Each of the four singular corners lies in the two quads beside it in its row.
        EXPECT_EQ(singular, 8);
    }
    // All quads, or those without a singular corner or a corner of negative weight sum.
    const std::vector<NeutralSurfaceQuad> all = tracer.sample_quads(true);
    const std::vector<NeutralSurfaceQuad> kept = tracer.sample_quads(false);
    EXPECT_EQ(all.size(), 16u);
    EXPECT_LT(kept.size(), all.size());
    for (const NeutralSurfaceQuad& q : kept) {
        for (const NeutralSurfacePoint& p : q.p)
            EXPECT_TRUE(std::isfinite(p.pos.x + p.pos.y + p.pos.z));
    }

    // μ1 = μ0: the first and the last row collapse to one direction.
    tracer.tet_infos[0].eigenvalues = Eigen::Vector3d(-1.0, -1.0, 2.0);
    tracer.theta_resolution = 3;
    tracer.phi_resolution = 3;
    std::vector<NeutralSampleQuad> quads;
    QuadEvaluateStage stage{quads, tracer.tet_infos[0]};
    tracer.sample_tet_quads(stage, 0);
    ASSERT_EQ(quads.size(), 18u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(quads[k].q[0].dir, quads[k].q[1].dir);
        EXPECT_EQ(quads[12 + k].q[2].dir, quads[12 + k].q[3].dir);
        EXPECT_EQ(quads[12 + k].q[2].kind, NeutralSample::Singular);
    }
}

TEST(NeutralSurfaceTracer, OracleOnRandomTetrahedra)
{
    expectOracle(randomTets(40, 2), 2, 8);
}

// Dependent vertex tensors leave the dual tensor, and whatever rests on it, to rounding noise: both
// chains leave such a tetrahedron out, and its part of the surface is made by marching tetrahedra on
// a subdivision of it, named in one console line. Its surface is a cone (the field vanishes at a
// point) or a cylinder (the field is constant along a direction).
TEST(NeutralSurfaceTracer, DependentTensorsAreDoneOnASubdivision)
{
    std::vector<NeutralTetInput> tets = randomTets(4, 9);
    // A cone with its apex inside: the field vanishes at weights (0.4, 0.3, 0.2, 0.1).
    tets[1].coeffs[3] = -(0.4 * tets[1].coeffs[0] + 0.3 * tets[1].coeffs[1] + 0.2 * tets[1].coeffs[2]) / 0.1;
    // A cylinder: T0 + x·TX + y·TY with TZ = 0, turned about the x axis.
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (int k = 0; k < 4; ++k) {
        const Vector3& p = tets[3].points[k];
        tets[3].coeffs[k] << 0.3 + (c * p.y + s * p.z), 0.5, -0.2 + p.x, -0.7, 0.4 - (c * p.y + s * p.z);
    }
    for (bool chainA : {true, false}) {
        SCOPED_TRACE(chainA ? "chain A" : "chain B");
        NeutralSurfaceTracer tracer = makeTracer(tets, 3, 18);
        ConsoleCapture console;
        chainA ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
        // The cone's apex is sharper than 192 steps follow within half a per cent.
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{named_tets_line("Neutral surface", {{redo_text::offSurface, {1}}})});
        EXPECT_EQ(tracer.subdivided_tets, (std::vector<int>{1, 3}));
        std::set<int> chained;
        for (const NeutralSampleTriangle& t : tracer.triangles)
            chained.insert(t.s[0].tet);
        EXPECT_EQ(chained.count(1) + chained.count(3), 0u);
        EXPECT_EQ(chained.count(0) + chained.count(2), 2u);

        // The subdivided triangles follow the chain's, in the GPU records and the clip triangles.
        const size_t subdivided = tracer.tri_count - tracer.triangles.size();
        ASSERT_GT(subdivided, 0u);
        EXPECT_EQ(tracer.vertex_data.size(), 3u * tracer.tri_count);
        ASSERT_GE(tracer.clip_triangles.size(), subdivided);
        // The random tetrahedra overlap: a point is right when it is neutral in one that holds it.
        std::set<int> done;
        for (size_t i = tracer.clip_triangles.size() - subdivided; i < tracer.clip_triangles.size(); ++i)
            for (const NeutralSurfacePoint& p : tracer.clip_triangles[i].p) {
                int on = -1;
                for (int t : {1, 3}) {
                    const NeutralTetInfo& info = tracer.tet_infos[t];
                    const Eigen::Matrix3d T = tensorAt(info, baryOf(info, p.pos));
                    if ((baryOf(info, p.pos).array() >= -1e-9).all() &&
                        (T * Eigen::Vector3d(p.dir.x, p.dir.y, p.dir.z)).norm() < 1e-8 * std::max(1e-3, T.norm()))
                        on = t;
                }
                ASSERT_NE(on, -1) << p.pos << ' ' << p.dir;
                done.insert(on);
            }
        EXPECT_EQ(done, (std::set<int>{1, 3}));
    }
}

// Where x·T·x vanishes for one direction x and every tensor of a tetrahedron (here x = e_y: T22 = 0
// at every vertex, as in many sparse fields), the dual tensor's two lower eigenvalues are equal and
// two sheets of the surface cross along the line where T·x = 0: the chain can neither join them
// manifold nor orient them, so the tetrahedron is done on a subdivision and named so.
TEST(NeutralSurfaceTracer, SheetsCrossingAlongALineAreDoneOnASubdivision)
{
    std::vector<NeutralTetInput> tets = randomTets(3, 21);
    for (int t : {0, 2})
        for (Vector5d& c : tets[t].coeffs)
            c[3] = 0.0;
    NeutralSurfaceTracer tracer = makeTracer(tets, 3, 18);
    EXPECT_TRUE(tracer.tet_infos[0].sheets_cross);
    EXPECT_FALSE(tracer.tet_infos[1].sheets_cross);
    ConsoleCapture console;
    tracer.fill_vertex_buffer_b();
    std::vector<int> crossing;
    for (int t : {0, 2})
        if (!tracer.tet_infos[t].det_one_sign)
            crossing.push_back(t);
    ASSERT_FALSE(crossing.empty());
    EXPECT_EQ(tracer.subdivided_tets, crossing);
    // Marching tetrahedra cut the corners of the crossing: even 192 steps are off the surface there.
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{named_tets_line("Neutral surface", {{redo_text::offSurface, crossing}})});
    EXPECT_EQ(console.lines().front().rfind("Neutral surface: off the surface by more than 0.5 % of the "
                                            "tetrahedron's size even on 192 steps in tets",
                                            0),
              0u);
    for (const NeutralSampleTriangle& t : tracer.triangles)
        EXPECT_EQ(t.s[0].tet, 1);
    // Each subdivided point is neutral, its direction the null vector.
    const size_t subdivided = tracer.tri_count - tracer.triangles.size();
    ASSERT_GT(subdivided, 0u);
    for (size_t i = tracer.clip_triangles.size() - subdivided; i < tracer.clip_triangles.size(); ++i)
        for (const NeutralSurfacePoint& p : tracer.clip_triangles[i].p) {
            bool on = false;
            for (int t : crossing) {
                const NeutralTetInfo& info = tracer.tet_infos[t];
                const Eigen::Vector4d b = baryOf(info, p.pos);
                const Eigen::Matrix3d T = tensorAt(info, b);
                on = on || ((b.array() >= -1e-9).all() &&
                            (T * Eigen::Vector3d(p.dir.x, p.dir.y, p.dir.z)).norm() < 1e-8 * std::max(1e-3, T.norm()));
            }
            EXPECT_TRUE(on) << p.pos;
        }
}

// Two dependent tetrahedra sharing a face, their corners listed in other orders, each traced on its
// own: the points their subdivisions put on the common face are the same to the bit.
TEST(NeutralSurfaceTracer, SubdividedNeighboursMakeTheSamePointsOnTheirFace)
{
    const double c = std::cos(0.7), s = std::sin(0.7);
    const auto tet = [&](const std::array<Vector3, 4>& corners) {
        NeutralTetInput in;
        in.points = corners;
        for (int k = 0; k < 4; ++k) {
            const Vector3& p = corners[k];
            const double u = c * p.y + s * p.z;
            in.coeffs[k] << 0.3 + u, 0.5, -0.2 + p.x, -0.7, 0.4 - u;
        }
        return std::vector<NeutralTetInput>{in};
    };
    const Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0), p3(0, 0, 1), p4(0.4, 0.3, -1);
    const auto facePoints = [](const std::vector<NeutralTetInput>& tets, int apart) {
        NeutralSurfaceTracer tracer = makeTracer(tets, 1, 4);
        ConsoleCapture quiet;
        tracer.fill_vertex_buffer_b();
        EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
        std::set<std::array<double, 3>> out;
        for (const NeutralClipTriangle& t : tracer.clip_triangles)
            for (const NeutralSurfacePoint& p : t.p)
                if (std::abs(baryOf(tracer.tet_infos[0], p.pos)[apart]) < 1e-12)
                    out.insert({p.pos.x, p.pos.y, p.pos.z});
        return out;
    };
    // The common face z = 0, which the surface crosses.
    const std::set<std::array<double, 3>> a = facePoints(tet({p0, p1, p2, p3}), 3);
    const std::set<std::array<double, 3>> b = facePoints(tet({p2, p1, p4, p0}), 2);
    EXPECT_GT(a.size(), 3u);
    EXPECT_EQ(a, b);
}

TEST(NeutralSurfaceTracer, SameResultOnOneAndFourThreads)
{
    // More tetrahedra than a pass runs on one thread; an offset diag(2, 1, −3) keeps det T of one sign
    // in most, so that the few the surface crosses, many of them on denser grids or redone, make up
    // the work.
    std::vector<NeutralTetInput> tets = randomTets(1500, 3);
    for (NeutralTetInput& tet : tets)
        for (Vector5d& c : tet.coeffs)
            c += Vector5d(2, 0, 0, 1, 0);
    for (bool chainA : {true, false}) {
        std::vector<NeutralSurfaceVertex> vertices[2];
        // The clip triangles' points (chain A's cut from its triangles where they cross a face).
        std::vector<std::array<double, 3>> clips[2];
        std::vector<int> subdivided[2];
        for (int run = 0; run < 2; ++run) {
            const ThreadCount threads(run == 0 ? 1 : 4);
            NeutralSurfaceTracer tracer = makeTracer(tets, 0, 2);
            chainA ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
            vertices[run] = tracer.vertex_data;
            for (const NeutralClipTriangle& t : tracer.clip_triangles)
                for (const NeutralSurfacePoint& p : t.p)
                    clips[run].push_back({p.pos.x, p.pos.y, p.pos.z});
            subdivided[run] = tracer.subdivided_tets;
        }
        EXPECT_EQ(subdivided[0], subdivided[1]);
        if (!chainA) {
            EXPECT_GT(subdivided[0].size(), 10u);
        }
        ASSERT_EQ(vertices[0].size(), vertices[1].size());
        ASSERT_GT(vertices[0].size(), 0u);
        EXPECT_EQ(
            std::memcmp(vertices[0].data(), vertices[1].data(), vertices[0].size() * sizeof(NeutralSurfaceVertex)), 0);
        EXPECT_FALSE(clips[0].empty());
        EXPECT_EQ(clips[0], clips[1]);
    }
}

TEST(NeutralSurfaceTracer, PointsAtInfinityAndClipTriangles)
{
    const std::vector<NeutralTetInput> tets = randomTets(1, 4);
    NeutralSurfaceTracer tracer = makeTracer(tets, 0, 2);
    NeutralSampleTriangle inside;
    inside.s[0].bary = Eigen::Vector4d(0.0, 0.3, 0.3, 0.4); // a weight of exactly 0 still counts
    inside.s[1].bary = Eigen::Vector4d(0.2, 0.3, 0.1, 0.4);
    inside.s[2].bary = Eigen::Vector4d(0.1, 0.3, 0.2, 0.4);
    NeutralSampleTriangle infinite = inside;
    infinite.s[0].bary = Eigen::Vector4d(1, -2, 0.5, 0.5); // weights summing to 0
    NeutralSampleTriangle outside = inside;
    outside.s[1].bary = Eigen::Vector4d(-0.2, -0.3, -0.1, -0.4); // negative sum: P4w = −1
    for (NeutralSampleTriangle* t : {&inside, &infinite, &outside}) {
        for (NeutralSample& s : t->s)
            s.dir = Vector3(0, 0, 1);
    }
    tracer.triangles = {inside, infinite, outside};
    tracer.fill_vertices();
    EXPECT_EQ(tracer.tri_count, 3);
    ASSERT_EQ(tracer.clip_triangles.size(), 1u);
    EXPECT_EQ(tracer.vertex_data[0].pos[3], 1.0f);
    EXPECT_EQ(tracer.vertex_data[7].pos[3], -1.0f);
    // The point at infinity: scaled by its largest weight, w = 0, every number finite.
    const NeutralSurfaceVertex& far = tracer.vertex_data[3];
    EXPECT_EQ(far.pos[3], 0.0f);
    for (float f : far.pos)
        EXPECT_TRUE(std::isfinite(f));
    for (float f : far.normal)
        EXPECT_TRUE(std::isfinite(f));
    const Vector3 direction =
        tets[0].points[0] * 0.5 - tets[0].points[1] + tets[0].points[2] * 0.25 + tets[0].points[3] * 0.25;
    EXPECT_NEAR(far.pos[0], direction.x, 1e-6);
    // A negative weight sum gives the same point in space as the positive one.
    const Vector3 x =
        tets[0].points[0] * 0.2 + tets[0].points[1] * 0.3 + tets[0].points[2] * 0.1 + tets[0].points[3] * 0.4;
    EXPECT_LT((tracer.clip_triangles[0].p[1].pos - x).length(), 1e-12);
    const NeutralSurfaceVertex& negative = tracer.vertex_data[7];
    EXPECT_NEAR(negative.pos[0] / negative.pos[3], x.x, 1e-6);
    EXPECT_NEAR(negative.pos[2] / negative.pos[3], x.z, 1e-6);
}

namespace {

using Rows = std::array<std::array<double, 5>, 4>; // T0, TX, TY, TZ

// A chain on one tetrahedron: the checker's report on the clip triangles, and the console lines.
struct StructuredRun {
    surface_check::Report report;
    std::vector<std::string> console;
    std::vector<int> unjoined;
    std::vector<int> subdivided;
};

// Chain B's part, or the icosphere's (chain A's), judged with the checker's distance tolerance or
// the one given.
StructuredRun runOnTet(const NeutralTetInput& in, bool icosphere = false,
                       double distance = surface_check::Tolerances{}.distance)
{
    surface_check::FieldMesh field;
    for (int k = 0; k < 4; ++k) {
        field.positions.push_back(in.points[k]);
        field.tensors.push_back(in.coeffs[k]);
    }
    field.tets.push_back({0, 1, 2, 3});
    NeutralSurfaceTracer tracer = makeTracer({in}, 4, 36);
    StructuredRun run;
    {
        ConsoleCapture console;
        icosphere ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
        run.console = console.lines();
    }
    run.unjoined = tracer.unjoined_tets;
    run.subdivided = tracer.subdivided_tets;
    surface_check::Surface surface;
    for (const NeutralClipTriangle& t : tracer.clip_triangles) {
        const int first = static_cast<int>(surface.positions.size());
        for (const NeutralSurfacePoint& p : t.p) {
            surface.positions.push_back(p.pos);
            surface.directions.push_back(p.dir);
            surface.normals.push_back(p.normal);
        }
        surface.triangles.push_back({first, first + 1, first + 2});
    }
    surface_check::Options options;
    options.patchesPerTet = true;
    options.tolerances.distance = distance;
    run.report = surface_check::checkSurface(field, {surface_check::Condition::Neutral, 0.0}, surface, options);
    return run;
}

// The same on the regular tetrahedron the field hands the tracer, with the linear field of the rows.
StructuredRun runStructured(const Rows& rows, bool icosphere = false,
                            double distance = surface_check::Tolerances{}.distance)
{
    const std::array<Vector3, 4> corners = {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1),
                                            Vector3(-1, 1, 1)};
    NeutralTetInput in;
    for (int k = 0; k < 4; ++k) {
        const Vector3& p = corners[k];
        for (int i = 0; i < 5; ++i)
            in.coeffs[k](i) = rows[0][i] + p.x * rows[1][i] + p.y * rows[2][i] + p.z * rows[3][i];
        in.points[k] = p;
    }
    return runOnTet(in, icosphere, distance);
}

} // namespace

// Fields with coefficients from {0, ±0.5, ±1} on the regular tetrahedron the field hands the tracer:
// their surfaces run along tetrahedron edges and faces and their singular segments end on edges, so
// many weights are exact zeros that rounding makes ±1e-20. Read with a sign, such noise put a
// segment's end outside a face on one side of the segment and inside on the other (a crack along it),
// or a direction on a face's curve on either side of it; a corner where the surface only touches the
// tetrahedron made triangles that are one point.
TEST(NeutralSurfaceTracer, StructuredFieldsPassTheChecker)
{
    // The dual tensor's middle eigenvalue is 0: two sheets of the surface cross, and the part is
    // made on a subdivision, which follows them.
    enum Part { Traced, Crossing };
    struct Case {
        const char* what;
        Rows rows;
        Part part;
    };
    const Case cases[] = {
        {"segment ending on an edge's midpoint",
         {{{0, 0.5, -0.5, 0, -0.5}, {0.5, 0, 0, 0, 0.5}, {0, 1, 0, 0, 0}, {0.5, 1, 0, -0.5, 0}}},
         Traced},
        {"segment ending on an edge",
         {{{0, -1, 0, 1, 1}, {0, -0.5, 0, 0, 1}, {0, -1, 0, 0, 0}, {0.5, -1, 0, -1, 0}}},
         Crossing},
        {"arcs of directions on a face's curve",
         {{{-0.5, 0, -1, 0, 0}, {-0.5, 0, 0, 0.5, -0.5}, {1, -1, 0.5, 0, -0.5}, {-1, -1, 0, 0.5, 0}}},
         Traced},
        {"arcs of directions on a face's curve, second",
         {{{0.5, 0, 0, 0, 0.5}, {-0.5, 0, 0.5, 0, 1}, {0, 0.5, 0, -0.5, 0}, {0.5, 1, -1, 0, 0}}},
         Traced},
        {"touching a corner",
         {{{0, 0, 0.5, 0, -1}, {0, -0.5, 0, 0, -0.5}, {0, 0, 0, 0.5, 0}, {-0.5, 0, 0, 0.5, 0}}},
         Traced},
        // Its fans around edge crossings folded over their neighbours and tore the part along long edges.
        {"fans that folded", {{{0, 0.5, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0.5, 0.5, 1, 0.5}, {1, 0, 0, 0, 0}}}, Traced},
        // A fan around an edge crossing made a triangle of three points of a face's curve, flat in the face.
        {"a sliver in a face",
         {{{0, 0.5, 0.5, -0.5, -0.5}, {-0.5, 0, 0, 0, 0}, {0, 0, -0.5, 0.5, 0}, {1, 0, 0, 0.5, 0}}},
         Crossing},
    };
    for (const bool icosphere : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (icosphere ? ", icosphere" : ", angle grid"));
            const StructuredRun run = runStructured(c.rows, icosphere);
            const std::vector<int> tet0 = {0};
            // A crossing is redone on a subdivision, and nothing is named.
            EXPECT_EQ(run.subdivided, c.part == Crossing ? tet0 : std::vector<int>{});
            EXPECT_EQ(run.console, std::vector<std::string>{});
            EXPECT_TRUE(run.report.passed()) << run.report.summary();
        }
}

// The icosphere's clip triangles are its part inside the tetrahedron. Triangles with a point outside
// were dropped, which left a band along the faces out, or the whole of a narrow part; now they are
// cut at the faces. A singular direction on an axis is a vertex of the icosphere: the sample there
// had only rounding noise for weights and cracked the part. Beside a singular direction the
// icosphere's triangles map to slivers along the blown-up segment, and one could turn over: the
// sphere is then sampled on a finer icosphere. Judged within half a per cent of the tetrahedron's size.
TEST(NeutralSurfaceTracer, IcospherePartIsCutAtTheFaces)
{
    constexpr double halfAPerCent = 0.005;
    struct Case {
        const char* what;
        Rows rows;
    };
    const Case cases[] = {
        {"a narrow part around a mode -1 degenerate curve",
         {{{-2, 0, 0, 1, 0}, {0, 1, 0, 0, 0.5}, {0.5, 0, 1, 0, 0}, {0, 0, 0.5, 0.5, 1}}}},
        {"a singular direction on the y axis",
         {{{0, 0, 1, 0, 0}, {0.5, -0.5, 0, -0.5, -0.5}, {1, 0.5, 0, 0.5, 0}, {0, 0.5, 1, 0.5, 0}}}},
        {"a singular direction on the x axis",
         {{{0, 0, 0, 0, -0.5}, {0, 0, 0, 0.5, 0}, {1, -1, 0, -1, 0}, {0, -0.5, 0.5, 1, 0}}}},
        {"a sliver beside a singular direction",
         {{{0, 0, 0, -0.5, 0}, {1, -1, 0, -0.5, -1}, {1, -1, 0.5, 0, 0.5}, {-1, -1, -0.5, -0.5, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StructuredRun run = runStructured(c.rows, true, halfAPerCent);
        EXPECT_EQ(run.console, std::vector<std::string>{});
        EXPECT_TRUE(run.report.passed()) << run.report.summary();
    }
    for (const NeutralTetInput& in : randomTets(6, 31)) {
        const StructuredRun run = runOnTet(in, true, halfAPerCent);
        EXPECT_EQ(run.console, std::vector<std::string>{});
        EXPECT_TRUE(run.report.passed()) << run.report.summary();
    }
}

// Where the chain leaves a crack inside a tetrahedron (here a field of simple coefficients whose
// surface it tears), the tetrahedron is done on a subdivision: 48 steps are off the surface
// somewhere, the finer steps about the surface follow it, and nothing is named.
TEST(NeutralSurfaceTracer, APartLeftCrackedIsDoneOnASubdivision)
{
    const StructuredRun run =
        runStructured({{{1, 0, -0.5, 0.5, 0}, {0, 0, -0.5, 1, 1}, {1, 0, 0, -1, 0.5}, {0, 0.5, 0, 0.5, -1}}});
    EXPECT_EQ(run.unjoined, std::vector<int>{0});
    EXPECT_EQ(run.subdivided, std::vector<int>{0});
    EXPECT_EQ(run.console, std::vector<std::string>{});
    EXPECT_TRUE(run.report.passed()) << run.report.summary();
}

// Tetrahedra of a random smooth field and of a linear one on a cube mesh whose surface bends between
// the directions of the usual grid: the chords cut across a fold (a triangle facing decreasing det),
// or a strip of surface along a face was missing (a tenth of the part's area). Where the part does
// not follow the surface or its curves on the faces the grid is sampled more densely; where two
// sheets cross (the dual tensor's middle eigenvalue 0) the part is made on a subdivision, named.
TEST(NeutralSurfaceTracer, PartsBendingBetweenTheSampledDirectionsFollowTheSurface)
{
    struct Case {
        const char* what;
        // Each corner's position and tensor.
        std::array<std::pair<Vector3, std::array<double, 5>>, 4> corners;
        bool sheetsCross;
    };
    const Case cases[] = {
        {"a fold",
         {{{Vector3(-0.75, 0.25, -0.25),
            {0.8414441377830969, -1.0790351895977914, -0.30133265475265869, 0.36546013351737339, -0.49228404543372412}},
           {Vector3(-0.75, 0.5, -0.25),
            {0.4202406618460266, -0.9849726460518835, -0.31682777942891993, 0.6879925423750195, -0.63210222280936645}},
           {Vector3(-0.75, 0.5, 0),
            {0.45727878289422685, -0.96900564157573921, -0.52432694978819283, 0.53138308419813607,
             -0.6716123468300379}},
           {Vector3(-0.5, 0.5, 0),
            {0.83701559675040382, -0.86184322668006197, 0.027495471234694507, 1.0011416147663637,
             -0.52973863994497428}}}},
         false},
        {"chords off a bend",
         {{{Vector3(0.75, -1, -0.75),
            {-0.30738958484717227, -0.22232188329990088, 1.1466852459394052, 0.4026804382586715, -0.63003906801229648}},
           {Vector3(0.75, -0.75, -0.75),
            {-0.49888475317434522, -0.55068040149645081, 1.2864939965358673, 0.34266319033417231,
             -0.49714175103796043}},
           {Vector3(1, -0.75, -0.75),
            {-0.37586843163533135, -0.68841622678395897, 1.1898570218013031, 0.98896628948906318,
             -0.57767606908089786}},
           {Vector3(1, -0.75, -0.5),
            {-0.33904102839768235, -0.85044108707398203, 1.1907731932761041, 0.89886836266321191,
             -0.25959961961302713}}}},
         false},
        {"a strip missing along a face",
         {{{Vector3(-0.25, 0.75, 0.75),
            {0.65879538897281864, 0.30251882262665031, -0.10065460810492, 1.3554643022070227, 0.19400377627005927}},
           {Vector3(-0.25, 1, 0.75),
            {0.25600804048444348, 0.61260937462364629, -0.083664800420251428, 1.5051747344325321, 0.35468971169287561}},
           {Vector3(-0.25, 1, 1),
            {0.24703267630399647, 0.7909999499297089, -0.30359896254815899, 1.3719806394535672, 0.61769300357575774}},
           {Vector3(0, 1, 1),
            {0.5301978375569667, 0.88474465505052291, 0.22070030614373098, 1.7464971556523761, 0.52854186689495231}}}},
         false},
        {"sheets crossing",
         {{{Vector3(-0.5, 0.5, 0), {0, 0, 0.5, -0.25, -0.5}},
           {Vector3(-0.5, 1, 0), {0, 0, 0.5, 0, -0.5}},
           {Vector3(0, 1, 0), {0, 0, 0.5, 0, 0}},
           {Vector3(0, 1, 0.5), {0.5, 0, 0.25, -0.25, 0}}}},
         true},
    };
    for (const bool icosphere : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (icosphere ? ", icosphere" : ", angle grid"));
            NeutralTetInput in;
            for (int k = 0; k < 4; ++k) {
                in.points[k] = c.corners[k].first;
                for (int i = 0; i < 5; ++i)
                    in.coeffs[k](i) = c.corners[k].second[i];
            }
            const StructuredRun run = runOnTet(in, icosphere);
            // Crossing sheets are redone on a subdivision, which follows them: nothing named.
            EXPECT_EQ(run.subdivided, c.sheetsCross ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_TRUE(run.console.empty()) << run.console.front();
            EXPECT_TRUE(run.report.passed()) << run.report.summary();
        }
}

// A part is joined when every edge used by one triangle lies on a face of the tetrahedron.
TEST(NeutralSurfaceTracer, JoinedInsideAllowsBoundaryEdgesOnFacesOnly)
{
    const auto sample = [](double w0, double w1, double w2, double w3) {
        NeutralSample s;
        s.bary = Eigen::Vector4d(w0, w1, w2, w3);
        return s;
    };
    // The square with corners on the edges (0, 1), (0, 2), (3, 2), (3, 1), split along a diagonal
    // through the inside; its sides lie on the faces opposite 3, 1, 0 and 2.
    const NeutralSample a = sample(1, 1, 0, 0), b = sample(1, 0, 1, 0), c = sample(0, 0, 1, 1), d = sample(0, 1, 0, 1);
    std::vector<NeutralSampleTriangle> square = {{{a, b, c}}, {{a, c, d}}};
    EXPECT_TRUE(joined_inside(square.data(), square.data() + square.size()));
    // Weights scaled by any factor, negated too, are the same points.
    square[1] = {{sample(-2, -2, 0, 0), sample(0, 0, 3, 3), d}};
    EXPECT_TRUE(joined_inside(square.data(), square.data() + square.size()));
    // One half alone has the diagonal, inside, as a boundary edge.
    EXPECT_FALSE(joined_inside(square.data(), square.data() + 1));
    // Triangles outside the tetrahedron or that are one point are not part of it.
    std::vector<NeutralSampleTriangle> others = {{{a, b, sample(1, -1, 1, 1)}}, {{a, sample(2, 2, 0, 0), a}}};
    EXPECT_TRUE(joined_inside(others.data(), others.data() + others.size()));
}

// An edge crossing's fan replaces the triangles whose caps hold the crossing's direction. Only a
// cavity that the direction sees whole may be fanned: a triangle beside it that the cap holds but
// whose far edge turns away, or a cavity without the direction inside, would fold the fan over its
// neighbours. Fan and left triangles together must cover what the held triangles covered, each
// turning counter-clockwise.
TEST(NeutralSurfaceTracer, EdgeCrossingFansNeverFold)
{
    // Near the pole, in gnomonic coordinates (great circles are straight there), counter-clockwise
    // seen from outside.
    const auto sample = [](double x, double y) {
        NeutralSample s;
        s.dir = Vector3(0.05 * x, 0.05 * y, 1.0);
        s.dir.normalize();
        return s;
    };
    const auto planar = [](const Vector3& d) { return Eigen::Vector2d(d.x / d.z, d.y / d.z); };
    const auto area = [&planar](const NeutralSampleTriangle& t) {
        const Eigen::Vector2d a = planar(t.s[0].dir), b = planar(t.s[1].dir), c = planar(t.s[2].dir);
        const Eigen::Vector2d u = b - a, v = c - a;
        return 0.5 * (u.x() * v.y() - u.y() * v.x());
    };
    const NeutralSampleTriangle holding{{sample(-1, -1), sample(1, -1), sample(0, 1)}};
    const NeutralSampleTriangle seen{{sample(1, -1), sample(2, 1), sample(0, 1)}};
    const NeutralSampleTriangle turnedAway{{sample(-1, -1), sample(0, 1), sample(-3, -4)}};
    struct Case {
        const char* what;
        std::vector<NeutralSampleTriangle> held;
        size_t fanned;
        size_t left;
    };
    const Case cases[] = {
        {"the cavity of one triangle", {holding}, 3, 0},
        {"a neighbour the direction sees whole", {holding, seen}, 4, 0},
        {"a neighbour whose far edge turns away", {seen, holding, turnedAway}, 4, 1},
        {"no triangle holding the direction", {seen}, 0, 1},
        {"only a neighbour turned away", {turnedAway}, 0, 1},
    };
    NeutralSample apex = sample(0, 0);
    apex.kind = NeutralSample::EdgeCrossing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<NeutralSample> held;
        double before = 0.0;
        for (const NeutralSampleTriangle& t : c.held) {
            held.insert(held.end(), t.s.begin(), t.s.end());
            before += area(t);
        }
        size_t fanned = 0, left = 0;
        double after = 0.0;
        emit_star(held, apex, [&](const NeutralSampleTriangle& t) {
            const bool fan = t.s[2].kind == NeutralSample::EdgeCrossing;
            fanned += fan;
            left += !fan;
            EXPECT_GT(area(t), 0.0);
            after += area(t);
        });
        EXPECT_EQ(fanned, c.fanned);
        EXPECT_EQ(left, c.left);
        EXPECT_NEAR(after, before, 1e-12);
        EXPECT_TRUE(held.empty());
    }
}

// A triangle with its three points on one face lies in the face: dropped where the surface only
// crosses the face, kept where det T vanishes on the whole face (the face is part of the surface).
TEST(NeutralSurfaceTracer, TrianglesFlatInAFace)
{
    const auto sample = [](double w0, double w1, double w2, double w3) {
        NeutralSample s;
        s.bary = Eigen::Vector4d(w0, w1, w2, w3);
        return s;
    };
    const NeutralSampleTriangle inFace0{{sample(0, 1, 0, 0), sample(0, 0, 2, 0), sample(0, 0.2, 0.3, 0.5)}};
    const NeutralSampleTriangle across{{sample(0, 1, 0, 0), sample(0, 0, 2, 0), sample(0.5, 0, 0, 0.5)}};
    const auto five = [](double a, double b, double c, double d, double e) {
        Vector5d t;
        t << a, b, c, d, e;
        return t;
    };
    NeutralTetInput crossing;
    crossing.points = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    NeutralTetInput singularFace;
    singularFace.points = crossing.points;
    crossing.coeffs = {five(1, 0, 1, 0, 0), five(1, 0, 0, 0.5, 0), five(0, 1, 0, 0, 1), five(0.5, 0, 0, -1, 0.5)};
    // Corners 1, 2, 3 share the null vector e3, and so does every tensor on face 0.
    singularFace.coeffs = {five(1, 0, 1, 0, 0), five(1, 0, 0, -1, 0), five(0, 1, 0, 0, 0), five(0.5, 0.5, 0, -0.5, 0)};
    const NeutralTetInfo crossingInfo = make_neutral_tet_info(crossing);
    const NeutralTetInfo singularInfo = make_neutral_tet_info(singularFace);
    EXPECT_TRUE(in_one_face(crossingInfo, inFace0));
    EXPECT_FALSE(in_one_face(crossingInfo, across));
    EXPECT_FALSE(in_one_face(singularInfo, inFace0));
}
