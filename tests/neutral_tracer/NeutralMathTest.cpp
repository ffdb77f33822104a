/*
 * Tests the neutral tracer's math helpers against direct computation: building and subdividing
 * icospheres, the dual tensor and singular directions of a tetrahedron's vertex tensors, the
 * kernel minors that turn a direction into barycentric weights (with their first-order and limit
 * forms), face crossings along arcs of directions, the neutral normal, and the grid-angle inverse.
 * Each test builds a tetrahedron from a seeded random fixture or fixed numbers and derives its
 * NeutralTetInfo with make_neutral_tet_info. It then checks results by residuals, determinants,
 * central differences or exact equality at fixed tolerances. Seeds are fixed, so every run draws
 * the same tetrahedra and directions.
 */
#include "neutral_tracer/NeutralMath.h"

#include "math/Constants.h"
#include "neutral_tracer/NeutralTetFixture.h"

#include <gtest/gtest.h>

#include <Eigen/LU>

#include <cmath>
#include <map>
#include <random>
#include <set>

using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Copies a QuonMath vector into Eigen so the tests can mix the two types in one expression.
Eigen::Vector3d eig(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

using neutral_fixture::randomTet;
using neutral_fixture::tensorAt;

// Three independent standard normal coordinates, once normalized, give a direction spread evenly
// over the sphere.
Vector3 randomUnit(std::mt19937& random)
{
    std::normal_distribution<double> n;
    Vector3 d(n(random), n(random), n(random));
    d.normalize();
    return d;
}

// inv_edges takes x relative to point 0 to the weights of points 1–3, and weight 0 makes the four
// sum to one; x at points[0] gives (1, 0, 0, 0).
Eigen::Vector4d baryOf(const NeutralTetInfo& info, const Eigen::Vector3d& x)
{
    const Eigen::Vector3d l = info.inv_edges * (x - eig(info.points[0]));
    return {1.0 - l.sum(), l.x(), l.y(), l.z()};
}

} // namespace

TEST(NeutralMath, IcosphereLevels)
{
    struct Case {
        unsigned level;
        size_t verts;
        size_t tris;
    };
    // The counts follow 10·4^level + 2 vertices and 20·4^level triangles; level 4 gives 10·256 + 2
    // = 2562 and 20·256 = 5120.
    for (const Case& c : {Case{0, 12, 20}, Case{1, 42, 80}, Case{4, 2562, 5120}}) {
        SCOPED_TRACE(c.level);
        std::vector<Vector3> verts;
        std::vector<SphereTriangle> tris;
        build_icosphere(c.level, verts, tris);
        ASSERT_EQ(verts.size(), c.verts);
        ASSERT_EQ(tris.size(), c.tris);
        for (const Vector3& v : verts)
            EXPECT_NEAR(v.length(), 1.0, 1e-14);
        // The six vertices at indices 6–11 must be the exact negations of the first six, so the
        // base vertices are stored as opposite pairs.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(verts[i + 6], -verts[i]);
        std::map<std::pair<int, int>, int> directed;
        for (const SphereTriangle& t : tris) {
            const Vector3 n = Vector3::cross(verts[t[1]] - verts[t[0]], verts[t[2]] - verts[t[0]]);
            // A positive dot of the face normal with the sum of its corners means every triangle
            // winds counterclockwise seen from outside.
            EXPECT_GT(Vector3::dot(n, verts[t[0]] + verts[t[1]] + verts[t[2]]), 0.0);
            for (int e = 0; e < 3; ++e)
                ++directed[{t[e], t[(e + 1) % 3]}];
        }
        // Every edge in exactly two triangles, once in each direction.
        for (const auto& [edge, count] : directed) {
            EXPECT_EQ(count, 1);
            EXPECT_EQ(directed.count({edge.second, edge.first}), 1u);
        }
        // Each triangle adds three directed edges; the map holds 3·tris keys only if none of them
        // repeats.
        EXPECT_EQ(directed.size(), 3 * c.tris);
    }
}

// Chain A samples a tetrahedron on a finer icosphere by subdividing each triangle of the tracer's:
// the same triangles, to the bit and in the same turn, as the icosphere built that much finer, so
// that neighbouring triangles share their new vertices exactly.
TEST(NeutralMath, SubdividedIcosphereTrianglesAreTheFinerIcosphere)
{
    using Corners = std::array<double, 9>;
    // Triangles are compared by their corner coordinates in the order the callback hands them
    // over, so any difference in rounding or in turn makes the multisets unequal.
    const auto corners = [](const Vector3& a, const Vector3& b, const Vector3& c) {
        return Corners{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
    };
    for (const unsigned level : {0u, 2u})
        for (const unsigned more : {1u, 2u}) {
            SCOPED_TRACE(std::to_string(level) + " + " + std::to_string(more));
            std::vector<Vector3> verts;
            std::vector<SphereTriangle> tris;
            build_icosphere(level + more, verts, tris);
            std::multiset<Corners> finer;
            for (const SphereTriangle& t : tris)
                finer.insert(corners(verts[t[0]], verts[t[1]], verts[t[2]]));
            build_icosphere(level, verts, tris);
            std::multiset<Corners> subdivided;
            for (const SphereTriangle& t : tris)
                subdivide_icosphere_triangle(
                    verts[t[0]], verts[t[1]], verts[t[2]], more,
                    [&](const Vector3& a, const Vector3& b, const Vector3& c) { subdivided.insert(corners(a, b, c)); });
            // Multiset equality ignores the order in which triangles come out but counts
            // duplicates.
            EXPECT_EQ(subdivided, finer);
        }
}

TEST(NeutralMath, DualTensorAndSingularDirections)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        NeutralTetInput in = randomTet(random);
        // Some trials with linearly dependent vertex tensors.
        if (trial % 5 == 0)
            in.coeffs[3] = in.coeffs[0] + 2.0 * in.coeffs[1];
        const NeutralTetInfo info = make_neutral_tet_info(in);
        // dual_tensor_frame works from the QR data of the vertex coefficients alone, yet must
        // reproduce the same frame as make_neutral_tet_info.
        const DualTensorFrame dual = dual_tensor_frame(info.coeff_qr);
        const Eigen::Matrix3d& S = dual.tensor;
        // S must be nonzero and traceless, with a zero Frobenius product with every vertex tensor;
        // the check on its determinant fixes its sign to det ≥ 0.
        EXPECT_GT(S.norm(), 0.1);
        EXPECT_NEAR(S.trace(), 0.0, 1e-14);
        EXPECT_GE(S.determinant(), 0.0);
        for (const Vector5d& c : in.coeffs)
            EXPECT_NEAR((S.cwiseProduct(QuonMath::tensor5_to_matrix(c))).sum(), 0.0, 1e-12);
        // A determinant of one makes the frame a rotation, not a reflection.
        EXPECT_NEAR(info.frame.determinant(), 1.0, 1e-12);
        EXPECT_EQ(dual.frame, info.frame);
        // In frame coordinates the two singular directions mirror each other across the plane of
        // the first two axes: equal x and y, opposite z.
        const Eigen::Vector3d plus = info.frame.transpose() * eig(info.sing_dir[0]);
        const Eigen::Vector3d minus = info.frame.transpose() * eig(info.sing_dir[1]);
        EXPECT_NEAR(plus.norm(), 1.0, 1e-12);
        EXPECT_NEAR(minus.norm(), 1.0, 1e-12);
        EXPECT_NEAR(plus.x(), minus.x(), 1e-12);
        EXPECT_NEAR(plus.y(), minus.y(), 1e-12);
        EXPECT_NEAR(plus.z(), -minus.z(), 1e-12);
        if (trial % 5 == 0)
            continue; // dependent tensors: every direction is singular-like, minors vanish anyway
        // At a singular direction and at its negation all four minors vanish, so no weights are
        // defined there.
        for (const Vector3& n : info.sing_dir) {
            for (const Vector3& d : {n, -n})
                EXPECT_LT(kernel_minors(tensor_dir_products(info, d)).norm(), 1e-12);
        }
    }
}

TEST(NeutralMath, KernelMinors)
{
    std::mt19937 random(11);
    for (int trial = 0; trial < 20; ++trial) {
        const NeutralTetInfo info = make_neutral_tet_info(randomTet(random));
        const Vector3 d = randomUnit(random);
        const DirProducts V = tensor_dir_products(info, d);
        // The minors weight the four products V[k] so that they cancel, making b a kernel vector
        // of the 3×4 matrix with columns V[k].
        const Eigen::Vector4d b = kernel_minors(V);
        Eigen::Vector3d sum = Eigen::Vector3d::Zero();
        for (int k = 0; k < 4; ++k)
            sum += b[k] * eig(V[k]);
        EXPECT_LT(sum.norm(), 1e-14);
        // V is linear in d and the minors are cubic in V, so negating d negates every weight.
        EXPECT_LT((kernel_minors(tensor_dir_products(info, -d)) + b).norm(), 1e-15);

        // The first-order term equals the central difference of the cubic minors.
        const DirProducts B = tensor_dir_products(info, randomUnit(random));
        // A central difference with h = 1e-4 errs by about h² = 1e-8 times the third derivative,
        // inside the 1e-7 bound.
        const double h = 1e-4;
        DirProducts plus = V;
        DirProducts minus = V;
        for (int k = 0; k < 4; ++k) {
            plus[k] += B[k] * h;
            minus[k] -= B[k] * h;
        }
        const Eigen::Vector4d difference = (kernel_minors(plus) - kernel_minors(minus)) / (2.0 * h);
        EXPECT_LT((kernel_minors_first_order(V, B) - difference).norm(), 1e-7);
    }
    // At a singular direction the first-order weights do not vanish and flip with the side.
    const NeutralTetInfo info = make_neutral_tet_info(randomTet(random));
    // At a singular direction the cubic minors vanish, so their first-order term in the
    // perturbation is the leading one.
    const DirProducts S = tensor_dir_products(info, info.sing_dir[0]);
    const Vector3 u = randomUnit(random);
    const Eigen::Vector4d towards = kernel_minors_first_order(S, tensor_dir_products(info, u));
    EXPECT_GT(towards.norm(), 1e-3);
    // The first-order term is linear in the perturbation, so stepping towards −u must give exactly
    // the opposite weights.
    EXPECT_LT((kernel_minors_first_order(S, tensor_dir_products(info, -u)) + towards).norm(), 1e-14);
}

// A singular direction's segment that lies on a face (weight 2 vanishes along it, from the midpoint
// of the edge 0–1 to that of 1–3): its limit weights there are exact zeros, not rounding of either
// sign, which face clipping would take for outside.
TEST(NeutralMath, LimitWeightsOnAFaceAreExactZeros)
{
    NeutralTetInput in;
    // The four corners are alternate corners of the cube [−1, 1]³, a regular tetrahedron.
    in.points = {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1), Vector3(-1, 1, 1)};
    in.coeffs = {Vector5d(-1, 0, 1, -0.5, -1), Vector5d(-1, 0, 1, 0.5, 1), Vector5d(1, 0, 0, -1.5, 1),
                 Vector5d(1, 0, 0, -0.5, -1)};
    const NeutralTetInfo info = make_neutral_tet_info(in);
    // n is the direction whose minors all vanish here, checked on the next line.
    const Vector3 n(0, -1, 0);
    EXPECT_LT(kernel_minors(tensor_dir_products(info, n)).cwiseAbs().maxCoeff(), 1e-15);
    std::mt19937 random(12);
    for (int i = 0; i < 40; ++i) {
        Vector3 u = randomUnit(random);
        // Removing u's component along n leaves a perturbation tangent to the sphere at n.
        u = u - n * Vector3::dot(u, n);
        const Eigen::Vector4d w = kernel_minors_limit(tensor_dir_products(info, n), tensor_dir_products(info, u));
        // Exact equality, not a tolerance: face clipping reads the sign of this weight.
        EXPECT_EQ(w[2], 0.0) << w.transpose();
        EXPECT_GT(w.cwiseAbs().maxCoeff(), 1e-6);
    }
}

TEST(NeutralMath, SingularFaceCrossingTakesTheZeroOfTheSegment)
{
    const Eigen::Vector4d A(0.5, 2.0, -1.0, 3.0);
    const Eigen::Vector4d B(1.5, -1.0, 0.25, -2.0);
    // Along A + t·B, weight 1 vanishes at t = −A[1]/B[1] = −2/−1 = 2, so weight 0 becomes 0.5 +
    // 2·1.5 = 3.5 and weight 1 is stored as an exact zero.
    const NeutralSample s = singular_face_crossing(1, 1, A, B, Vector3(0, 0, 1), 4);
    const Eigen::Vector4d expected = A + 2.0 * B;
    for (int k : {0, 2, 3})
        EXPECT_DOUBLE_EQ(s.bary[k], expected[k]);
    EXPECT_EQ(s.bary[1], 0.0);
    EXPECT_EQ(s.kind, NeutralSample::Singular);
    EXPECT_EQ(s.ref, 1);
    EXPECT_EQ(s.tet, 4);
    EXPECT_EQ(s.dir, Vector3(0, 0, 1));
}

TEST(NeutralMath, ArcAndNextZeroCrossings)
{
    std::mt19937 random(3);
    int crossings = 0;
    int refusals = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const NeutralTetInfo info = make_neutral_tet_info(randomTet(random));
        const int k = trial % 4;
        const FaceTensors face = face_tensors_of(info, k);
        const Vector3 d0 = randomUnit(random);
        const Vector3 d1 = randomUnit(random);
        const double w0 = kernel_minors(tensor_dir_products(info, d0))[k];
        const double w1 = kernel_minors(tensor_dir_products(info, d1))[k];
        // Whether or not the arc crosses face k, the result must lie on it exactly and be a unit
        // direction.
        const NeutralSample r = arc_face_crossing(trial, info, k, face, d0, d1);
        EXPECT_EQ(r.bary[k], 0.0);
        EXPECT_NEAR(r.dir.length(), 1.0, 1e-12);
        // Without a sign change of weight k between the ends, nothing pins down where the crossing
        // lies, so only the checks above apply.
        if (w0 * w1 >= 0.0)
            continue;
        // A sign change on the arc: the crossing lies on it and weight k vanishes there.
        ++crossings;
        EXPECT_LT(std::abs(kernel_minors(tensor_dir_products(info, r.dir))[k]), 1e-9);
        // The crossing lies on the great circle through d0 and d1 and, by its positive dot with d0
        // + d1, on their shorter arc.
        const Vector3 n = Vector3::cross(d0, d1);
        EXPECT_NEAR(Vector3::dot(r.dir, n), 0.0, 1e-12);
        EXPECT_GT(Vector3::dot(r.dir, d0 + d1), 0.0);

        // From the crossing b on to d0 (or d1): a further zero exists exactly when the weight
        // changes sign between b and the other end.
        NeutralSample a;
        a.dir = trial % 2 ? d0 : d1;
        a.bary = kernel_minors(tensor_dir_products(info, a.dir));
        // nearB steps just past the crossing towards the chosen end, sampling the sign of weight k
        // on that side.
        const Vector3 nearB = r.dir + a.dir * 1e-6;
        const double nextToB = kernel_minors(tensor_dir_products(info, nearB))[k];
        // A weight this close to zero has no reliable sign, so the trial is skipped.
        if (std::abs(nextToB) < 1e-14)
            continue;
        const std::pair<NeutralSample, bool> next = face_crossing_next_zero(trial, info, k, face, a, r);
        // A further zero is reported exactly when weight k differs in sign between the end and
        // just beyond the crossing.
        EXPECT_EQ(next.second, (a.bary[k] >= 0.0) != (nextToB >= 0.0));
        if (!next.second) {
            ++refusals;
            continue;
        }
        EXPECT_EQ(next.first.bary[k], 0.0);
        EXPECT_LT(std::abs(kernel_minors(tensor_dir_products(info, next.first.dir))[k]), 1e-9);
    }
    // Both counts must be reached so that the crossing branch and the refusal branch are each
    // exercised.
    EXPECT_GT(crossings, 20);
    EXPECT_GT(refusals, 5);
}

TEST(NeutralMath, ArcCrossingAtTheMidpointAndWithoutRealRoot)
{
    std::mt19937 random(5);
    const NeutralTetInfo info = make_neutral_tet_info(randomTet(random));
    const FaceTensors face = face_tensors_of(info, 2);
    // A midpoint on the face: perturb a crossing symmetrically along its arc.
    const NeutralSample r = arc_face_crossing(0, info, 2, face, randomUnit(random), randomUnit(random));
    const Vector3 side = Vector3::cross(r.dir, Vector3(0.3, -0.5, 0.8));
    // t is a unit tangent to the sphere at the crossing; ends at r.dir ± 0.2·t lie symmetrically
    // about it on one great circle.
    Vector3 t = Vector3::cross(side, r.dir);
    t.normalize();
    const NeutralSample mid = arc_face_crossing(0, info, 2, face, r.dir + t * 0.2, r.dir - t * 0.2);
    EXPECT_LT((mid.dir - r.dir).length(), 1e-10);

    // Zero face tensors: every root of the pencil is undefined, so the arc's midpoint is used.
    const FaceTensors none = {Eigen::Matrix3d::Zero(), Eigen::Matrix3d::Zero(), Eigen::Matrix3d::Zero()};
    const NeutralSample fallback = arc_face_crossing(0, info, 0, none, Vector3(1, 0, 0), Vector3(0, 1, 0));
    // With zero face tensors the result is the normalized midpoint of the two ends, (1, 1, 0)/√2.
    EXPECT_LT((fallback.dir - Vector3(1, 1, 0) / std::sqrt(2.0)).length(), 1e-15);
    EXPECT_TRUE(std::isfinite(fallback.bary.sum()));
}

TEST(NeutralMath, NeutralNormalIsTheGradientOfTheDeterminant)
{
    std::mt19937 random(13);
    for (int trial = 0; trial < 10; ++trial) {
        const NeutralTetInfo info = make_neutral_tet_info(randomTet(random));
        const Vector3 d = randomUnit(random);
        const DirProducts V = tensor_dir_products(info, d);
        const Eigen::Vector4d b = kernel_minors(V);
        // Dividing by the sum makes the weights barycentric; then Σ w_k T_k d = 0, so x is a point
        // where the interpolated tensor annihilates d and det vanishes.
        const Eigen::Vector4d w = b / b.sum();
        Eigen::Vector3d x = Eigen::Vector3d::Zero();
        for (int k = 0; k < 4; ++k)
            x += w[k] * eig(info.points[k]);
        const Eigen::Vector3d n = eig(neutral_normal(V, info.inv_edges, d));
        Eigen::Vector3d gradient;
        const double h = 1e-6;
        for (int c = 0; c < 3; ++c) {
            const Eigen::Vector3d step = Eigen::Vector3d::Unit(c) * h;
            // Central difference of det of the tensor interpolated at x ± h along each axis.
            gradient[c] = (tensorAt(info, baryOf(info, x + step)).determinant() -
                           tensorAt(info, baryOf(info, x - step)).determinant()) /
                          (2.0 * h);
        }
        // Only the direction is compared, in either sign, since the normal's length and
        // orientation are checked separately.
        EXPECT_NEAR(std::abs(n.normalized().dot(gradient.normalized())), 1.0, 1e-6);
        // It scales with |d|² and does not depend on the weights' scale.
        const Eigen::Vector3d twice = eig(neutral_normal(tensor_dir_products(info, d * 2.0), info.inv_edges, d * 2.0));
        EXPECT_LT((twice - 4.0 * n).norm(), 1e-12 * n.norm());
    }
}

TEST(NeutralMath, GridAnglesRoundTrip)
{
    for (double q : {0.3, 1.0, 2.5}) {
        const double kappa = q - 1.0;
        for (double phi = 0.1; phi < QuonMath::pi; phi += 0.37) {
            for (double theta = 0.05; theta < 2.0 * QuonMath::pi; theta += 0.41) {
                // For q = 1, κ = 0 and m = 1; phi and theta start off zero and stay below π and
                // 2π, away from the ends where angles wrap.
                const double m = std::sqrt(kappa * std::cos(phi) * std::cos(phi) + 1.0);
                Vector3 p(m * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
                p.normalize();
                // direction_to_grid_angles is passed √q and q and must invert this parametrisation
                // to within 1e-9.
                const std::pair<double, double> angles = direction_to_grid_angles(p, std::sqrt(q), q);
                EXPECT_NEAR(angles.first, theta, 1e-9) << q << ' ' << phi << ' ' << theta;
                EXPECT_NEAR(angles.second, phi, 1e-9) << q << ' ' << phi << ' ' << theta;
            }
        }
    }
}
