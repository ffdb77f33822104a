/*
 * Tests find_critical_points, which lists the points of a linear tensor field over a triangle's
 * barycentric weights where the mode is degenerate (|mode| = 1) or |mode| is stationary on the
 * plane Σbᵢ = 1. The helpers build the coefficient matrix, either as a fixed field or from seeded
 * normal draws, run the finder, and check each record against its own weights and against
 * finite-difference derivatives of |mode|. The tests cover degenerate points listed first,
 * classification by the Hessian, inside-only filtering, equal results for any thread count and for
 * repeated calls, and the report when the decomposition fails.
 */
#include "neutral_tracer/ModeCriticalPoints.h"

#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using Matrix53 = Eigen::Matrix<double, 5, 3>;

// The x, y and z coefficient tensors of the linear field LF1: diag(1, −1, 0), E01 + E10, E02 + E20.
Matrix53 lf1Tensors()
{
    // The comma initializer fills row by row, so each column holds the five coefficients of one
    // corner: column 0 is (1, 0, 0, −1, 0).
    Matrix53 C;
    C << 1, 0, 0, 0, 1, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0;
    return C;
}

Matrix53 randomTensors(unsigned seed)
{
    // A fixed seed gives the same tensors on every call, which the thread-count test relies on
    // when each pass rebuilds face f from seed 1000 + f.
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    Matrix53 C;
    // The single index runs through Eigen's column-major storage and fills all 15 entries.
    for (int i = 0; i < 15; ++i)
        C(i) = normal(rng);
    return C;
}

std::vector<ModeCriticalPoint> criticalPoints(const Matrix53& C, bool insideOnly,
                                              const Eigen::Matrix3d& positions = Eigen::Matrix3d::Identity())
{
    std::vector<ModeCriticalPoint> points;
    // With the identity as the default positions, a record's position equals its barycentric
    // weights.
    find_critical_points(positions, C, points, insideOnly, 0);
    return points;
}

double modeAt(const Matrix53& C, const Eigen::Vector3d& b)
{
    // C * b blends the corner tensors by b; b need not sum to 1 here.
    return mode_of_tensor(QuonMath::tensor5_to_matrix(C * b));
}

// The gradient and Hessian of |mode| on the plane Σbᵢ = 1 at b, by central differences along
// (1, −1, 0) and (0, 1, −1) with step h.
struct PlaneDerivatives {
    Eigen::Vector2d gradient;
    Eigen::Matrix2d hessian;
};
PlaneDerivatives planeDerivatives(const Matrix53& C, const Eigen::Vector3d& b, double h)
{
    // Both directions sum to zero, so every sample b + s·e₀ + t·e₁ stays on the plane Σbᵢ = 1.
    const Eigen::Vector3d e[2] = {{1, -1, 0}, {0, 1, -1}};
    const auto f = [&](double s, double t) { return std::abs(modeAt(C, b + s * e[0] + t * e[1])); };
    PlaneDerivatives d;
    d.gradient << (f(h, 0) - f(-h, 0)) / (2 * h), (f(0, h) - f(0, -h)) / (2 * h);
    const double f0 = f(0, 0);
    d.hessian(0, 0) = (f(h, 0) - 2 * f0 + f(-h, 0)) / (h * h);
    d.hessian(1, 1) = (f(0, h) - 2 * f0 + f(0, -h)) / (h * h);
    // The mixed derivative takes the four diagonal samples, so that its error is, like the other
    // entries, of order h².
    d.hessian(0, 1) = d.hessian(1, 0) = (f(h, h) - f(h, -h) - f(-h, h) + f(-h, -h)) / (4 * h * h);
    return d;
}

// The record's own fields agree with its weights.
void expectConsistent(const ModeCriticalPoint& p, const Matrix53& C, const Eigen::Matrix3d& positions)
{
    EXPECT_NEAR(p.barycentric.sum(), 1.0, 1e-12);
    // The tolerance grows with the position's size: at the corner (10000, 10000, 10000) it is
    // about 1.7e-5.
    EXPECT_LT((p.position - positions * p.barycentric).norm(), 1e-9 * (1 + p.position.norm()));
    EXPECT_LT((p.tensor - C * p.barycentric).norm(), 1e-12 * (1 + p.tensor.norm()));
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(QuonMath::tensor5_to_matrix(p.tensor));
    // The solver sorts eigenvalues in ascending order, so column 1 is the middle eigenvector; the
    // absolute value allows either sign.
    EXPECT_NEAR(std::abs(p.medium_eigenvector.dot(eigen.eigenvectors().col(1))), 1.0, 1e-9);
}

bool sameRecords(const std::vector<ModeCriticalPoint>& a, const std::vector<ModeCriticalPoint>& b)
{
    if (a.size() != b.size())
        return false;
    // Every field is compared exactly, because equal runs must give bit-for-bit equal records.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].barycentric != b[i].barycentric || a[i].position != b[i].position || a[i].tensor != b[i].tensor ||
            !(a[i].mode == b[i].mode) || a[i].medium_eigenvector != b[i].medium_eigenvector || a[i].kind != b[i].kind)
            return false;
    return true;
}

} // namespace

TEST(CriticalPoints, LinearFieldAtInfinityListsItsDegeneratePointsFirst)
{
    // All three corners sit at one point, so every record's position must be that point whatever
    // its weights.
    const Eigen::Matrix3d positions = Eigen::Matrix3d::Constant(10000);
    const Matrix53 C = lf1Tensors();
    const std::vector<ModeCriticalPoint> points = criticalPoints(C, false, positions);
    ASSERT_GE(points.size(), 3u);
    // The real degenerate directions (±√2, 0, 1); (1, ±i, 0) are skipped.
    const double r = std::sqrt(2.0);
    // Dividing (1, 0, ±√2) by its sum 1 ± √2 gives these weights: 1/(1 + √2) = √2 − 1. The second
    // has a negative first weight, so it lies outside the triangle.
    const Eigen::Vector3d expected[2] = {{r - 1, 0, 2 - r}, {-1 - r, 0, 2 + r}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(points[i].kind, ModeCriticalPoint::Degenerate);
        EXPECT_LT((points[i].barycentric - expected[i]).norm(), 1e-12) << i;
        // Degenerate records carry the exact values ±1, not a recomputed mode.
        EXPECT_EQ(points[i].mode, i == 0 ? 1.0 : -1.0);
        EXPECT_NEAR(std::abs(mode_of_tensor(QuonMath::tensor5_to_matrix(points[i].tensor))), 1.0, 1e-9);
        EXPECT_LT((points[i].position - Eigen::Vector3d::Constant(10000)).norm(), 1e-8);
    }
    for (size_t i = 2; i < points.size(); ++i)
        EXPECT_NE(points[i].kind, ModeCriticalPoint::Degenerate) << i;
    for (const ModeCriticalPoint& p : points)
        expectConsistent(p, C, positions);

    // Inside only: the first point's middle weight is 0 and counts as inside; the second is out.
    const std::vector<ModeCriticalPoint> inside = criticalPoints(C, true, positions);
    ASSERT_FALSE(inside.empty());
    // The inside call keeps the first degenerate point with weights identical to those from the
    // full call.
    EXPECT_EQ(inside[0].barycentric, points[0].barycentric);
    for (const ModeCriticalPoint& p : inside) {
        EXPECT_TRUE((p.barycentric.array() >= 0.0).all());
        EXPECT_TRUE(p.kind == ModeCriticalPoint::Degenerate || p.kind == ModeCriticalPoint::LocalMax);
    }
}

TEST(CriticalPoints, RecordsAreStationaryAndClassifiedByTheirHessian)
{
    int stageTwo = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Matrix53 C = randomTensors(seed);
        // Stderr is captured so the test can require that nothing was printed.
        testing::internal::CaptureStderr();
        const std::vector<ModeCriticalPoint> points = criticalPoints(C, false);
        // The first rotation serves: no retry report, and no local minimum in a generic span.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << seed;
        for (const ModeCriticalPoint& p : points) {
            expectConsistent(p, C, Eigen::Matrix3d::Identity());
            EXPECT_NEAR(std::abs(modeAt(C, p.barycentric)), std::abs(p.mode), 1e-9) << seed;
            if (p.kind == ModeCriticalPoint::Degenerate) {
                EXPECT_NEAR(std::abs(p.mode), 1.0, 1e-9) << seed;
                continue;
            }
            ++stageTwo;
            // The step scales with |b|, so the relative step is 1e-4 whatever the record's size.
            const double h = 1e-4 * p.barycentric.norm();
            const PlaneDerivatives d = planeDerivatives(C, p.barycentric, h);
            const double curvature = d.hessian.norm();
            // The gradient bound is relative to the Hessian's size and |b|, so it holds whatever
            // the scale of the random field.
            EXPECT_LT(d.gradient.norm(), 1e-5 * curvature * p.barycentric.norm()) << seed;
            // The eigenvalues are ascending: a saddle needs one of each sign, a maximum a negative
            // largest value and a minimum a positive smallest value.
            const Eigen::Vector2d l = Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(d.hessian).eigenvalues();
            switch (p.kind) {
            case ModeCriticalPoint::Saddle: EXPECT_TRUE(l(0) < 0 && l(1) > 0) << seed; break;
            case ModeCriticalPoint::LocalMax: EXPECT_LT(l(1), 0) << seed; break;
            case ModeCriticalPoint::LocalMin: EXPECT_GT(l(0), 0) << seed; break;
            default: ADD_FAILURE() << "kind " << p.kind;
            }
        }
    }
    // Over 40 seeds this asks for more than one stationary record per seed on average.
    EXPECT_GT(stageTwo, 40);
}

TEST(CriticalPoints, InsideOnlyKeepsInsideDegeneratePointsAndMaxima)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const Matrix53 C = randomTensors(seed);
        const std::vector<ModeCriticalPoint> all = criticalPoints(C, false);
        const std::vector<ModeCriticalPoint> inside = criticalPoints(C, true);
        int realDegenerate = 0, stageTwo = 0;
        for (const ModeCriticalPoint& p : all)
            (p.kind == ModeCriticalPoint::Degenerate ? realDegenerate : stageTwo) += 1;
        for (const ModeCriticalPoint& p : inside) {
            EXPECT_TRUE((p.barycentric.array() >= 0.0).all()) << seed;
            EXPECT_TRUE(p.kind == ModeCriticalPoint::Degenerate || p.kind == ModeCriticalPoint::LocalMax) << seed;
            bool listed = false;
            for (const ModeCriticalPoint& q : all)
                listed |= q.kind == p.kind && (q.barycentric - p.barycentric).norm() < 1e-6;
            EXPECT_TRUE(listed) << seed;
            // Four real degenerate directions end the search after them; a cubic in x : y with a
            // complex pair (fewer than three stage-two points) gives none on a face.
            if (p.kind != ModeCriticalPoint::Degenerate) {
                // A stationary point kept inside only appears when the full list has not exactly
                // four degenerate directions but does have exactly three stage-two points.
                EXPECT_NE(realDegenerate, 4) << seed;
                EXPECT_EQ(stageTwo, 3) << seed;
            }
        }
        // Every degenerate point with no negative weight must reappear with exactly the same
        // weights.
        for (const ModeCriticalPoint& q : all)
            if (q.kind == ModeCriticalPoint::Degenerate && (q.barycentric.array() >= 0.0).all()) {
                bool kept = false;
                for (const ModeCriticalPoint& p : inside)
                    kept |= p.barycentric == q.barycentric;
                EXPECT_TRUE(kept) << seed;
            }
    }
}

TEST(CriticalPoints, SameListsForRepeatedCallsAndAnyThreadCount)
{
    // Each of the 3000 faces has its own seed, and only the even faces ask for inside-only points,
    // so both filter modes are checked.
    constexpr int faces = 3000;
    const auto pass = [&] {
        return QuonMath::parallelCollect<ModeCriticalPoint>(faces, [](int f, std::vector<ModeCriticalPoint>& out) {
            find_critical_points(Eigen::Matrix3d::Identity(), randomTensors(1000 + f), out, f % 2 == 0, f);
        });
    };
    // Stderr is captured only to keep any retry reports out of the output; its text is discarded.
    testing::internal::CaptureStderr();
    std::vector<ModeCriticalPoint> one, many;
    {
        // The thread count is held only for the block, so each pass runs with its own setting.
        ThreadCount threads(1);
        one = pass();
    }
    {
        ThreadCount threads(8);
        many = pass();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(one.empty());
    // The merged lists must match record for record, so the order of the output cannot depend on
    // how many threads ran.
    EXPECT_TRUE(sameRecords(one, many));
    const Matrix53 C = randomTensors(77);
    EXPECT_TRUE(sameRecords(criticalPoints(C, false), criticalPoints(C, false)));
}

TEST(CriticalPoints, FailedPencilIsReportedAndGivesNoPoints)
{
    Matrix53 C = lf1Tensors();
    // One NaN coefficient makes the decomposition fail; the report is matched character for
    // character, its spelling included, and no points may be left.
    C(0, 0) = std::numeric_limits<double>::quiet_NaN();
    std::vector<ModeCriticalPoint> points;
    testing::internal::CaptureStderr();
    find_critical_points(Eigen::Matrix3d::Identity(), C, points, false, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not preform QZ decomposition.\n");
    EXPECT_TRUE(points.empty());
}
