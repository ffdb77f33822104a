/*
 * Checks the stages of the neutral-surface pipeline one at a time: quad splitting, evaluation,
 * singular and edge-crossing fans, blow-up, outside rejection and face clipping. Most stages pass
 * their triangles to a ResultListStage, which collects them in a vector; the quad evaluator writes
 * straight into one. Each check feeds samples through process() and calls flush() before reading
 * the output, because a stage such as the singular inserter holds triangles back until then.
 * Samples carry a ref tag so a check can follow where each input corner ends up, and each random
 * tetrahedron comes from a generator with a fixed seed, so every run sees the same one.
 */
#include "neutral_tracer/NeutralSurfaceStages.h"

#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/NeutralTetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Sets only the direction, kind and ref of a sample. The ref serves as a tag for following samples
// through a stage; the weights are left as NeutralSample's defaults.
NeutralSample sampleAt(const Vector3& dir, int tag, int kind = NeutralSample::Sphere)
{
    NeutralSample s;
    s.dir = dir;
    s.kind = kind;
    s.ref = tag;
    return s;
}

// Draws a tetrahedron from the fixture and builds its record. Each check seeds its own generator,
// so the record is the same on every run.
NeutralTetInfo randomInfo(std::mt19937& random)
{
    return make_neutral_tet_info(neutral_fixture::randomTet(random));
}

// Takes its argument by value, so normalizing does not change the caller's vector.
Vector3 unit(Vector3 v)
{
    v.normalize();
    return v;
}

// A triangle around the unit direction c, counter-clockwise seen from outside, of angular radius r.
NeutralSampleTriangle triangleAround(const Vector3& c, double r, double turn = 0.0)
{
    // The helper axis is x unless c is nearly along x, which keeps the cross product away from
    // zero. For example, c = (1, 0, 0) uses the y axis, which gives u = (0, 0, 1).
    Vector3 u = Vector3::cross(c, std::abs(c.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
    u.normalize();
    // u is a unit vector perpendicular to c, so c × u is also a unit vector, and (u, w) spans the
    // plane tangent to the sphere at c.
    const Vector3 w = Vector3::cross(c, u);
    NeutralSampleTriangle t;
    for (int i = 0; i < 3; ++i) {
        // The corners are 120 degrees apart, starting at the angle turn. Corner i gets ref i, so
        // outputs can be matched to corners.
        const double a = turn + 2.0 * M_PI * i / 3.0;
        t.s[i] = sampleAt(unit(c + (u * std::cos(a) + w * std::sin(a)) * r), i);
    }
    return t;
}

} // namespace

// The quad's corners carry refs 0 to 3 in order. Each row of the table lists the refs of the two
// output triangles, three per triangle: the triangle is i / 3 and the corner is i % 3.
TEST(NeutralStages, QuadSplitTable)
{
    struct Case {
        Vector3 q2;
        std::array<int, 6> tags;
    };
    // q0, q1, q3 span the plane x + y + z = 1: q2 on it keeps the split, beyond it rotates.
    for (const Case& c : {Case{Vector3(1, 1, -1), {0, 1, 3, 1, 2, 3}}, Case{Vector3(1, 1, 1), {1, 2, 0, 2, 3, 0}}}) {
        std::vector<NeutralSampleTriangle> out;
        ResultListStage list{out};
        QuadSplitStage<ResultListStage> split{list};
        // Worked cases. For q2 = (1, 1, −1), 1 + 1 − 1 = 1, so q2 lies on the plane and the split
        // is (0, 1, 3), (1, 2, 3). For q2 = (1, 1, 1) the sum is 3, so q2 lies beyond the plane
        // and the split turns to (1, 2, 0), (2, 3, 0).
        split.process(NeutralSampleQuad{{sampleAt(Vector3(1, 0, 0), 0), sampleAt(Vector3(0, 1, 0), 1),
                                         sampleAt(c.q2, 2), sampleAt(Vector3(0, 0, 1), 3)}});
        split.flush();
        ASSERT_EQ(out.size(), 2u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i / 3].s[i % 3].ref, c.tags[i]);
    }
}

// A singular corner must come out with the weights it went in with, while sphere samples get
// evaluated weights. The check runs both for the triangle stage and for the quad stage.
TEST(NeutralStages, EvaluateKeepsSingularWeights)
{
    std::mt19937 random(1);
    const NeutralTetInfo info = randomInfo(random);
    std::vector<NeutralSampleTriangle> out;
    ResultListStage list{out};
    EvaluateStage<ResultListStage> evaluate{list, info};
    const Vector3 d = unit(Vector3(0.3, -0.2, 0.9));
    NeutralSampleTriangle t{{sampleAt(d, 0), sampleAt(-d, 1), sampleAt(info.sing_dir[1], 1, NeutralSample::Singular)}};
    // These weights cannot arise by chance, so any overwrite by the evaluator would show.
    t.s[2].bary = Eigen::Vector4d(1, 2, 3, 4);
    evaluate.process(t);
    evaluate.flush();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].s[2].bary, Eigen::Vector4d(1, 2, 3, 4));
    EXPECT_GT(out[0].s[0].bary.norm(), 0.0);
    // The sample at −d must get exactly the negation of the weights at d.
    EXPECT_EQ(out[0].s[1].bary, -out[0].s[0].bary);

    std::vector<NeutralSampleQuad> quads;
    QuadEvaluateStage quadStage{quads, info};
    // The fourth corner repeats d under a new ref, so its weights must match what
    // EdgeEvaluateStage gave at d. The quad stage writes into the vector directly and needs no
    // flush.
    NeutralSampleQuad q{{t.s[0], t.s[1], t.s[2], sampleAt(d, 3)}};
    quadStage.process(q);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].q[2].bary, Eigen::Vector4d(1, 2, 3, 4));
    EXPECT_EQ(quads[0].q[3].bary, out[0].s[0].bary);
}

TEST(NeutralStages, SingularInsertionFans)
{
    std::mt19937 random(2);
    NeutralTetInfo info = randomInfo(random);
    const Vector3 h = unit(Vector3(0.2, 0.1, 1.0));
    info.sing_dir[0] = h;
    std::vector<NeutralSampleTriangle> out;
    ResultListStage list{out};
    // The stage index 0 selects sing_dir[0], which is set to h above.
    SingularInsertStage<ResultListStage> insert(list, 0, info);
    // Fed first: a triangle around −h; then two triangles around h sharing an edge; one elsewhere.
    insert.process(triangleAround(-h, 0.1));
    NeutralSampleTriangle around = triangleAround(h, 0.1);
    // This direction lies past the edge from s[1] to s[2], away from s[0]. The next triangle lists
    // that edge reversed, so it keeps the same turning sense and shares the edge.
    const Vector3 beyond = unit(around.s[1].dir + around.s[2].dir - around.s[0].dir);
    insert.process(around);
    insert.process(NeutralSampleTriangle{{around.s[2], around.s[1], sampleAt(beyond, 7)}});
    const NeutralSampleTriangle elsewhere = triangleAround(unit(Vector3(1, 0, 0)), 0.1);
    insert.process(elsewhere);
    EXPECT_EQ(out.size(), 1u); // only the one elsewhere passed before flushing
    // Held samples are stored three per triangle. The two triangles around h give 6 samples in
    // cavity 0; the one around −h gives 3 in cavity 1.
    EXPECT_EQ(insert.cavity[0].size(), 6u);
    EXPECT_EQ(insert.cavity[1].size(), 3u);
    insert.flush();
    EXPECT_TRUE(insert.cavity[0].empty() && insert.cavity[1].empty());
    // Four unique rim samples around h, then three around −h.
    ASSERT_EQ(out.size(), 1u + 4u + 3u);
    for (size_t i = 1; i < out.size(); ++i) {
        const NeutralSample& apex = out[i].s[2];
        EXPECT_EQ(apex.dir, i <= 4 ? h : -h);
        EXPECT_EQ(apex.kind, NeutralSample::Singular);
        EXPECT_EQ(apex.ref, 0);
        EXPECT_EQ(apex.bary, Eigen::Vector4d::Zero());
        const Vector3 n = Vector3::cross(out[i].s[1].dir - out[i].s[0].dir, apex.dir - out[i].s[0].dir);
        // A positive dot product with the apex means the fan triangle turns counter-clockwise seen
        // from outside.
        EXPECT_GT(Vector3::dot(n, apex.dir), 0.0);
        // Consecutive fan triangles share their rim sample.
        if (i != 1 && i != 5) {
            EXPECT_EQ(out[i].s[0].dir, out[i - 1].s[1].dir);
        }
    }
}

// A singular direction on an axis, as simple fields have, is a vertex of the icosphere (to
// rounding): the apex takes that vertex's place. Its sample had only noise for weights, and the
// triangles around it that the cap test let through by rounding overlapped the fan.
TEST(NeutralStages, SingularDirectionAtAnIcosphereVertex)
{
    std::mt19937 random(3);
    NeutralTetInfo info = randomInfo(random);
    std::vector<Vector3> verts;
    std::vector<SphereTriangle> tris;
    build_icosphere(2, verts, tris);
    // The y axis is the midpoint of vertices 4 and 5; the singular direction there as rounding leaves it.
    const Vector3 axis(0, 1, 0);
    ASSERT_NE(std::find(verts.begin(), verts.end(), axis), verts.end());
    // Two directions just off the axis, as rounding leaves them, and the exact axis itself.
    for (const Vector3& h : {Vector3(3e-17, 1, -4e-18), Vector3(-2e-17, 1, 5e-18), axis}) {
        info.sing_dir[0] = h;
        std::vector<NeutralSampleTriangle> out;
        ResultListStage list{out};
        SingularInsertStage<ResultListStage> insert(list, 0, info);
        for (const SphereTriangle& t : tris)
            insert.process(
                NeutralSampleTriangle{{sampleAt(verts[t[0]], 0), sampleAt(verts[t[1]], 0), sampleAt(verts[t[2]], 0)}});
        insert.flush();
        double area = 0.0;
        int fan = 0;
        for (const NeutralSampleTriangle& t : out) {
            const Vector3& a = t.s[0].dir;
            const Vector3& b = t.s[1].dir;
            const Vector3& c = t.s[2].dir;
            // This is the signed solid angle of the spherical triangle, from the atan2 formula. It
            // is positive only for counter-clockwise triangles, so requiring at least 1e-6 rejects
            // both flipped and collapsed ones.
            const double signedArea =
                2.0 * std::atan2(Vector3::dot(a, Vector3::cross(b, c)),
                                 1.0 + Vector3::dot(a, b) + Vector3::dot(b, c) + Vector3::dot(c, a));
            EXPECT_GT(signedArea, 1e-6);
            area += signedArea;
            for (const NeutralSample& s : t.s) {
                EXPECT_FALSE(s.kind != NeutralSample::Singular && (s.dir - axis).length() < 1e-6) << "a sample at h";
                // Each fan triangle has exactly one apex at h, so this counts the fan triangles.
                fan += s.kind == NeutralSample::Singular && s.dir == h;
            }
        }
        // Areas summing to 4π means the fan and the remaining triangles tile the sphere with no
        // gap or overlap.
        EXPECT_NEAR(area, 4.0 * M_PI, 1e-9);
        // The axis vertex has six neighbours at this level.
        EXPECT_EQ(fan, 6);
    }
}

TEST(NeutralStages, EdgeCrossings)
{
    // The record is filled by hand, so the tensors must be rebuilt from the coefficients to match
    // them.
    NeutralTetInfo info;
    // Equal tensors at vertices 0 and 1: every root has weights of opposite sign, no crossing.
    info.coeffs = {Vector5d(1, 0, 0, 1, 0), Vector5d(1, 0, 0, 1, 0), Vector5d(1, 0, 0, -1, 0),
                   Vector5d(1, 0.5, 0, 2, 0)};
    for (int k = 0; k < 4; ++k)
        info.tensors[k] = QuonMath::tensor5_to_matrix(info.coeffs[k]);
    // The tensors at vertices 0 and 1 are equal, so no crossing is expected for the edge 0x100.
    EXPECT_EQ(edge_crossings(info, 0x100).count, 0);
    // A singular tensor at vertex 2 (diag(1, −1, 0)): its null vector z is a crossing with weights (·, 0).
    const EdgeCrossings singular = edge_crossings(info, 0x302);
    ASSERT_GE(singular.count, 1);
    bool foundZ = false;
    for (int m = 0; m < singular.count; ++m) {
        const Eigen::Vector4d& w = singular.edge_barys[m];
        // The crossings found for 0x302 carry exactly zero weight at vertices 0 and 1.
        EXPECT_EQ(w[0], 0.0);
        EXPECT_EQ(w[1], 0.0);
        EXPECT_GE(w.sum(), 0.0);
        const Vector3& d = singular.edge_dirs[m];
        const Eigen::Matrix3d T =
            w[2] * QuonMath::tensor5_to_matrix(info.coeffs[2]) + w[3] * QuonMath::tensor5_to_matrix(info.coeffs[3]);
        // A crossing direction lies in the null space of the weighted tensor, within a tolerance
        // scaled by the size of the weights.
        EXPECT_LT((T * Eigen::Vector3d(d.x, d.y, d.z)).norm(), 1e-12 * std::max(1.0, w.norm()));
        foundZ = foundZ || std::abs(std::abs(d.z) - 1.0) < 1e-12;
    }
    EXPECT_TRUE(foundZ);

    // Crossing order: a triangle holding crossings 0 and 1 goes to 0; its fan is offered to 1.
    std::mt19937 random(4);
    for (int trial = 0; trial < 20; ++trial) {
        const NeutralTetInfo tet = randomInfo(random);
        std::vector<NeutralSampleTriangle> out;
        ResultListStage list{out};
        // Runs twenty random tetrahedra, each on a level-1 icosphere fed through the edge
        // inserter.
        EdgeInsertStage<ResultListStage> insert(list, 0x203, tet);
        std::vector<Vector3> verts;
        std::vector<SphereTriangle> tris;
        build_icosphere(1, verts, tris);
        for (const SphereTriangle& t : tris)
            insert.process(
                NeutralSampleTriangle{{sampleAt(verts[t[0]], 0), sampleAt(verts[t[1]], 0), sampleAt(verts[t[2]], 0)}});
        insert.flush();
        int apexes = 0;
        for (const NeutralSampleTriangle& t : out) {
            for (const NeutralSample& s : t.s)
                apexes += s.kind == NeutralSample::EdgeCrossing;
        }
        // Every crossing is a vertex of the result, and the triangles still cover the sphere.
        double area = 0.0;
        for (const NeutralSampleTriangle& t : out) {
            const Vector3& a = t.s[0].dir;
            const Vector3& b = t.s[1].dir;
            const Vector3& c = t.s[2].dir;
            area += 2.0 * std::atan2(Vector3::dot(a, Vector3::cross(b, c)),
                                     1.0 + Vector3::dot(a, b) + Vector3::dot(b, c) + Vector3::dot(c, a));
        }
        EXPECT_NEAR(area, 4.0 * M_PI, 1e-9);
        // Crossing samples appear in the output if and only if the stage found crossings.
        EXPECT_EQ(apexes > 0, insert.crossings.count > 0);
        // After flush(), no cavity may still hold samples.
        for (const std::vector<NeutralSample>& held : insert.cavity)
            EXPECT_TRUE(held.empty());
    }
}

TEST(NeutralStages, BlowUp)
{
    std::mt19937 random(5);
    const NeutralTetInfo info = randomInfo(random);
    std::vector<NeutralSampleTriangle> out;
    ResultListStage list{out};
    SingularBlowUpStage<ResultListStage> blow{list, 1, info};
    const NeutralSample a = sampleAt(unit(Vector3(1, 0.1, 0)), 10);
    const NeutralSample b = sampleAt(unit(Vector3(0, 1, 0.2)), 11);
    NeutralSample s = sampleAt(info.sing_dir[1], 1, NeutralSample::Singular);
    NeutralSample other = sampleAt(info.sing_dir[0], 0, NeutralSample::Singular);
    // The singular sample here has index 0, but the stage handles index 1, so the triangle passes
    // unchanged as out[0].
    blow.process(NeutralSampleTriangle{{b, other, a}}); // other index: unchanged
    blow.process(NeutralSampleTriangle{{b, s, a}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].s[1].ref, 0);
    // s at position 1: a' = sample 2, b' = sample 0.
    EXPECT_EQ(out[1].s[0].ref, 10);
    EXPECT_EQ(out[1].s[1].ref, 11);
    const NeutralSample& na = out[1].s[2];
    EXPECT_EQ(na.kind, NeutralSample::Singular);
    EXPECT_EQ(na.ref, 1);
    EXPECT_EQ(na.dir, s.dir);
    // The singular corner is split into two samples that share its direction. Each gets
    // first-order kernel-minor weights taken toward one neighbour: na toward a, and the third
    // corner of out[2] toward b.
    EXPECT_EQ(na.bary, kernel_minors_first_order(tensor_dir_products(info, s.dir), tensor_dir_products(info, a.dir)));
    EXPECT_EQ(out[2].s[0].bary, na.bary);
    EXPECT_EQ(out[2].s[1].ref, 11);
    EXPECT_EQ(out[2].s[2].bary,
              kernel_minors_first_order(tensor_dir_products(info, s.dir), tensor_dir_products(info, b.dir)));
    // Two matching samples: only the first is replaced.
    out.clear();
    // With two matching corners only one is blown up, so the other s is still a singular corner of
    // the output.
    blow.process(NeutralSampleTriangle{{s, s, a}});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].s[1].ref, 10);
    EXPECT_EQ(out[0].s[0].kind, NeutralSample::Singular);
}

TEST(NeutralStages, OutsideReject)
{
    std::vector<NeutralSampleTriangle> out;
    ResultListStage list{out};
    OutsideRejectStage<ResultListStage> reject{list};
    NeutralSampleTriangle t;
    t.s[0].bary = Eigen::Vector4d(1, -1, -1, 1);
    t.s[1].bary = Eigen::Vector4d(-1, 1, -2, 1);
    t.s[2].bary = Eigen::Vector4d(1, 1, -0.5, -1);
    // Weight 2 is −1, −2 and −0.5 at the three samples, so every sample is outside face 2 and the
    // triangle is dropped.
    reject.process(t); // all negative at vertex 2
    t.s[2].bary[2] = 0.0;
    // A weight of exactly zero does not count as negative. Every weight index now has mixed signs,
    // so the triangle is kept.
    reject.process(t); // mixed signs everywhere
    EXPECT_EQ(out.size(), 1u);
}

TEST(NeutralStages, FaceClipping)
{
    std::mt19937 random(6);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::array<int, 4> byInside{};
    for (int trial = 0; trial < 400; ++trial) {
        const NeutralTetInfo info = randomInfo(random);
        NeutralSampleTriangle t = triangleAround(unit(Vector3(u(random), u(random), u(random))), 0.4, u(random));
        for (NeutralSample& s : t.s) {
            // This arbitrary tetrahedron index lets the check confirm that new samples inherit the
            // tet of the triangle.
            s.tet = 9;
            evaluate_sample(s, info);
        }
        // k cycles through the four faces. The count of samples with weight k ≥ 0 selects which
        // clipping case applies.
        const int k = trial % 4;
        int inside = 0;
        for (const NeutralSample& s : t.s)
            inside += s.bary[k] >= 0.0;
        ++byInside[inside];
        std::vector<NeutralSampleTriangle> out;
        ResultListStage list{out};
        FaceClipStage<ResultListStage> clip(list, k, info);
        clip.process(t);
        clip.flush();
        if (inside == 3) {
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].s[0].dir, t.s[0].dir);
            continue;
        }
        // Clipping yields at most as many pieces as there are inside samples, and nothing when all
        // three samples are outside.
        EXPECT_LE(out.size(), inside == 0 ? 0u : size_t(inside));
        for (const NeutralSampleTriangle& part : out) {
            for (int v = 0; v < 3; ++v) {
                const NeutralSample& s = part.s[v];
                // Original samples are recognized by exact equality of direction; any other sample
                // was created by clipping.
                const bool original = s.dir == t.s[0].dir || s.dir == t.s[1].dir || s.dir == t.s[2].dir;
                if (original) {
                    EXPECT_GE(s.bary[k], 0.0);
                    continue;
                }
                // A new sample: weight k exactly 0, on an edge of the triangle, inside earlier faces.
                EXPECT_EQ(s.bary[k], 0.0);
                EXPECT_EQ(s.tet, 9);
                for (int m = 0; m < k; ++m)
                    EXPECT_GE(s.bary[m], 0.0);
                EXPECT_NEAR(s.dir.length(), 1.0, 1e-12);
            }
        }
        // With one sample inside, the clipped triangle must keep that sample at its own corner,
        // which preserves the turning sense.
        if (inside == 1 && out.size() == 1) {
            int b = 0;
            while (!(t.s[b].bary[k] >= 0.0))
                ++b;
            EXPECT_EQ(out[0].s[b].dir, t.s[b].dir); // the inside sample keeps its place
        }
        // With two samples inside, i is the outside sample and w0, w1 follow it in cyclic order.
        // The two pieces start at w0 and at w1 and share the crossing point r1.
        if (inside == 2 && out.size() == 2) {
            int i = 0;
            while (t.s[i].bary[k] >= 0.0)
                ++i;
            const NeutralSample& w0 = t.s[(i + 1) % 3];
            const NeutralSample& w1 = t.s[(i + 2) % 3];
            EXPECT_EQ(out[0].s[0].dir, w0.dir);
            EXPECT_EQ(out[1].s[0].dir, w1.dir);
            EXPECT_EQ(out[1].s[2].dir, w0.dir);
            EXPECT_EQ(out[0].s[1].dir, out[1].s[1].dir); // r1 shared
        }
    }
    // Each inside count must occur more than ten times, so every clipping branch is exercised.
    for (int o = 0; o < 4; ++o)
        EXPECT_GT(byInside[o], 10) << o;
}

TEST(NeutralStages, FaceClippingFromTheFace)
{
    // A sample on face 3 (an edge crossing of edge 0–1) is clipped from the face; one of an edge
    // through vertex 3 with the regular crossing.
    std::mt19937 random(8);
    for (int trial = 0; trial < 50; ++trial) {
        const NeutralTetInfo info = randomInfo(random);
        const EdgeCrossings crossings = edge_crossings(info, 0x100);
        // Random tetrahedra without a crossing on this edge are skipped.
        if (crossings.count == 0)
            continue;
        NeutralSample onFace = sampleAt(crossings.edge_dirs[0], 0x100, NeutralSample::EdgeCrossing);
        onFace.bary = crossings.edge_barys[0];
        FaceClipper clipper(3, info);
        // An edge crossing of 0x100 has zero weights at vertices 2 and 3, so it lies on face 3 but
        // not on face 1.
        EXPECT_TRUE(clipper.on_face(onFace));
        EXPECT_FALSE(FaceClipper(1, info).on_face(onFace));
        NeutralSample other = sampleAt(unit(onFace.dir + Vector3(0.3, -0.4, 0.2)), 0);
        evaluate_sample(other, info);
        NeutralSample out;
        // crossing() may find no point. When it does, the point has an exact zero weight 3, lies
        // away from the start sample, and has kernel minor 3 near zero.
        if (clipper.crossing(onFace, other, 0, out)) {
            EXPECT_EQ(out.bary[3], 0.0);
            EXPECT_GT((out.dir - onFace.dir).length(), 1e-9);
            EXPECT_LT(std::abs(kernel_minors(tensor_dir_products(info, out.dir))[3]), 1e-9);
        }
    }
}
