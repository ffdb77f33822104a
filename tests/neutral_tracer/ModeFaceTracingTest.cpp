#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <Eigen/Eigenvalues>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

using namespace mode_mesh;
using QuonMath::Vector3;
using QuonMath::Vector5d;

namespace {

// Mode and direction tolerances of an emitted vertex.
constexpr double modeTolerance = 1e-7;
constexpr double directionTolerance = 1e-6;

ModeSurfaceTracer traceMesh(const ModeMesh& mesh, double m)
{
    return ModeSurfaceTracer(mesh.vertices, mesh.faces, mesh.tets, 4, 0, m, true, false);
}

Eigen::Vector3d weightsOf(const ModeFacePoint& p)
{
    return {p.barycentric[0], p.barycentric[1], p.barycentric[2]};
}

Vector5d faceTensor5(const ModeMesh& mesh, int f, const Eigen::Vector3d& b)
{
    Vector5d t = Vector5d::Zero();
    for (int k = 0; k < 3; ++k)
        t += b(k) * mesh.vertices[mesh.faces[f].vertices[k]].coeffs;
    return t;
}

// The point is on the surface, its vertex sits there, and its direction is a unit middle
// eigenvector of the tensor there.
void expectOnSurface(const ModeMesh& mesh, const ModeSurfaceTracer& tracer, int f, const ModeFacePoint& p, double m)
{
    ASSERT_GE(p.vertex, 0);
    ASSERT_LT(size_t(p.vertex), tracer.record_vertex_count());
    const ModeSurfaceVertex& vertex = tracer.record_vertex(p.vertex);
    const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(faceTensor5(mesh, f, weightsOf(p)));
    EXPECT_NEAR(mode_of_tensor(T), m, modeTolerance) << "face " << f << " vertex " << p.vertex;
    const Eigen::Vector3d d = toEigen(vertex.direction);
    EXPECT_NEAR(d.norm(), 1.0, 1e-9);
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(T);
    EXPECT_NEAR(std::abs(eigen.eigenvectors().col(1).dot(d)), 1.0, directionTolerance) << "face " << f;
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    for (int k = 0; k < 3; ++k)
        position += p.barycentric[k] * toEigen(mesh.vertices[mesh.faces[f].vertices[k]].position);
    EXPECT_LT((position - toEigen(vertex.position)).norm(), 1e-9);
}

// Face f of a built tracer as the face pass sets it up, with the edge points of its three edges.
ModeFaceTriangle faceTriangle(const ModeSurfaceTracer& tracer, int f, const std::vector<ModeSurfaceVertex>& worker)
{
    const std::array<int, 3>& v = tracer.faces[f].vertices;
    ModeFaceTriangle triangle;
    triangle.positions = tracer.get_tri_points(v[0], v[1], v[2]).transpose();
    triangle.tensors = tracer.get_tri_coeffs(v[0], v[1], v[2]).transpose();
    for (int k = 0; k < 3; ++k) {
        int a = (k + 1) % 3, b = (k + 2) % 3;
        if (v[b] < v[a])
            std::swap(a, b);
        triangle.edge_points[k] = tracer.edge_points_in_triangle(tracer.face_infos[f], triangle.tensors, worker, a, b,
                                                                 *tracer.find_edge_info(v[a], v[b]));
    }
    return triangle;
}

std::vector<ModeFacePoint> allEdgePoints(const ModeFaceTriangle& triangle)
{
    std::vector<ModeFacePoint> points;
    for (const std::vector<ModeFacePoint>& list : triangle.edge_points)
        points.insert(points.end(), list.begin(), list.end());
    return points;
}

} // namespace

TEST(ModeFacePass, CubeOfSixTetsWithALinearFieldGivesCurvesOnTheSurface)
{
    for (unsigned seed : {3u, 11u, 17u}) {
        const ModeMesh mesh = kuhnGrid(1, randomLinearField(seed));
        for (double m : {-0.5, 0.0, 0.5}) {
            auto run = [&](int threads) {
                const ThreadCount count(threads);
                return traceMesh(mesh, m);
            };
            const ModeSurfaceTracer tracer = run(1), many = run(4);
            EXPECT_TRUE(tracer.problematic_tets.empty()) << seed << " " << m;
            size_t curves = 0;
            for (size_t f = 0; f < mesh.faces.size(); ++f) {
                const ModeFaceInfo& fi = tracer.face_infos[f];
                ASSERT_EQ(many.face_infos[f].curves.size(), fi.curves.size());
                for (size_t c = 0; c < fi.curves.size(); ++c) {
                    const std::vector<ModeFacePoint>& curve = fi.curves[c];
                    ASSERT_GE(curve.size(), 2u);
                    EXPECT_NE(curve.front().vertex, curve.back().vertex);
                    for (size_t i = 0; i < curve.size(); ++i) {
                        expectOnSurface(mesh, tracer, int(f), curve[i], m);
                        EXPECT_NEAR(weightsOf(curve[i]).sum(), 1.0, 1e-12);
                        EXPECT_EQ(many.face_infos[f].curves[c][i].vertex, curve[i].vertex);
                    }
                    // A piece ends on an edge crossing, on a segment to a critical point, or where an
                    // orientation change cuts the curve.
                    const ModeSurfaceVertex& end = tracer.record_vertex(curve.back().vertex);
                    EXPECT_TRUE(end.kind == ModeSurfaceVertex::EdgeCrossing ||
                                end.kind == ModeSurfaceVertex::ComplexBoundary ||
                                (end.kind == ModeSurfaceVertex::FaceSegmentPoint && end.source_a == int(f)))
                        << end.kind;
                    ++curves;
                }
            }
            EXPECT_GT(curves, 0u);
            for (const auto list : {&ModeSurfaceTracer::mode_tets_verts, &ModeSurfaceTracer::record_verts}) {
                ASSERT_EQ((many.*list).size(), (tracer.*list).size());
                for (size_t i = 0; i < (tracer.*list).size(); ++i)
                    EXPECT_EQ((many.*list)[i].position, (tracer.*list)[i].position);
            }
        }
    }
}

TEST(ModeFacePass, OrientationChangesCutTheCurveAtTheirTetrahedra)
{
    // A linear field: every tetrahedron has one normal tensor, so both tetrahedra of an inner face
    // change orientation at the same points; the second is recorded, the first named as well.
    for (double m : {0.0, 0.5}) {
        int cuts = 0;
        for (unsigned seed = 1; seed <= 12; ++seed) {
            const ModeMesh mesh = kuhnGrid(1, randomLinearField(seed));
            const ModeSurfaceTracer tracer = traceMesh(mesh, m);
            for (size_t f = 0; f < mesh.faces.size(); ++f) {
                const ModeFaceInfo& fi = tracer.face_infos[f];
                for (size_t c = 0; c + 1 < fi.curves.size(); ++c) {
                    const ModeFacePoint& end = fi.curves[c].back();
                    const ModeSurfaceVertex& vertex = tracer.record_vertex(end.vertex);
                    if (vertex.kind != ModeSurfaceVertex::ComplexBoundary)
                        continue;
                    ++cuts;
                    // The next piece goes on from the cut.
                    EXPECT_EQ(fi.curves[c + 1].front().vertex, end.vertex);
                    if (fi.num_tets == 2) {
                        EXPECT_EQ(vertex.source_a, fi.tets[1]);
                        EXPECT_EQ(vertex.source_b, fi.tets[0]);
                    } else {
                        EXPECT_EQ(vertex.source_a, fi.tets[0]);
                    }
                    if (m != 0.0)
                        continue;
                    // With m = 0 the cut is the exact point where T(b)·n = 0 for a section direction n.
                    const Eigen::Vector3d b = weightsOf(end);
                    EXPECT_GE(b.minCoeff(), 0.0);
                    const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(faceTensor5(mesh, int(f), b));
                    double residual = 1e9;
                    for (const Eigen::Vector3d& n : tracer.tet_infos[vertex.source_a].section_dirs)
                        residual = std::min(residual, (T * n).norm() / T.norm());
                    EXPECT_LT(residual, 1e-12);
                }
            }
        }
        EXPECT_GT(cuts, 0) << m;
    }
}

TEST(ModeFaceTracing, CurveDirectionAndTheBranchThatEntersTheTriangle)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(11));
    for (double m : {-0.5, 0.0, 0.5}) {
        const ModeSurfaceTracer tracer = traceMesh(mesh, m);
        int entering = 0, leaving = 0;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const std::vector<ModeSurfaceVertex> worker;
            const ModeFaceTriangle triangle = faceTriangle(tracer, int(f), worker);
            for (const ModeFacePoint& p : allEdgePoints(triangle)) {
                const Eigen::Vector3d b = weightsOf(p);
                const Eigen::Vector3d d = face_curve_direction(triangle.tensors, m, b);
                EXPECT_NEAR(d.norm(), 1.0, 1e-12);
                EXPECT_NEAR(d.sum(), 0.0, 1e-12);
                // A short step along the direction stays in the triangle exactly when the branch enters.
                const Eigen::Vector3d ahead = b + 1e-6 * d;
                const bool inside = ahead.minCoeff() >= 0.0;
                EXPECT_EQ(tracer.min_branch_positive(triangle, p), inside);
                (inside ? entering : leaving) += 1;
                // Off the triangle there is no direction.
                EXPECT_EQ(face_curve_direction(triangle.tensors, m, b - 1e-3 * d.cwiseAbs()), Eigen::Vector3d::Zero());
            }
        }
        EXPECT_GT(entering, 0);
        EXPECT_GT(leaving, 0);
    }
}

TEST(ModeFaceTracing, ATraceStartsPastItsOwnEdgePointAndClosesOnAnother)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(3));
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.5);
    int traces = 0;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        std::vector<ModeSurfaceVertex> worker;
        const ModeFaceTriangle triangle = faceTriangle(tracer, int(f), worker);
        std::vector<ModeFacePoint> points = allEdgePoints(triangle);
        for (size_t i = 0; i < points.size(); ++i) {
            if (!tracer.min_branch_positive(triangle, points[i]))
                continue;
            points[i].used = 1;
            std::vector<std::vector<ModeFacePoint>> curves;
            tracer.trace_face(triangle, tracer.face_infos[f], points, curves, worker, 0, points[i]);
            ASSERT_FALSE(curves.empty());
            EXPECT_EQ(curves.front().front().vertex, points[i].vertex);
            const ModeFacePoint& end = curves.back().back();
            EXPECT_NE(end.vertex, points[i].vertex);
            EXPECT_TRUE(end.used);
            // Every point before the end lies in the triangle.
            for (const std::vector<ModeFacePoint>& curve : curves)
                for (const ModeFacePoint& p : curve)
                    EXPECT_GE(weightsOf(p).minCoeff(), 0.0);
            ++traces;
        }
    }
    EXPECT_GT(traces, 3);
}

TEST(ModeFaceTracing, AFlagMismatchAtTheEndInsertsOneOrientationVertex)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(3));
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.5);
    bool checked = false;
    for (size_t f = 0; f < mesh.faces.size() && !checked; ++f) {
        const ModeFaceInfo& fi = tracer.face_infos[f];
        std::vector<ModeSurfaceVertex> worker;
        const ModeFaceTriangle triangle = faceTriangle(tracer, int(f), worker);
        std::vector<ModeFacePoint> points = allEdgePoints(triangle);
        for (size_t i = 0; i < points.size() && !checked; ++i) {
            if (!tracer.min_branch_positive(triangle, points[i]))
                continue;
            auto trace = [&](std::vector<ModeFacePoint>& ends, std::vector<ModeSurfaceVertex>& made) {
                std::vector<std::vector<ModeFacePoint>> curves;
                tracer.trace_face(triangle, fi, ends, curves, made, 0, points[i]);
                return curves;
            };
            std::vector<ModeFacePoint> plain = points;
            std::vector<ModeSurfaceVertex> plainWorker;
            const std::vector<std::vector<ModeFacePoint>> before = trace(plain, plainWorker);
            if (before.size() != 1)
                continue; // only a curve without orientation cuts
            size_t matched = 0;
            while (!plain[matched].used)
                ++matched;
            // The same trace against an end point whose flag of tetrahedron 0 disagrees.
            std::vector<ModeFacePoint> flipped = points;
            flipped[matched].flag[0] ^= 1;
            std::vector<ModeSurfaceVertex> flippedWorker;
            const std::vector<std::vector<ModeFacePoint>> after = trace(flipped, flippedWorker);
            ASSERT_EQ(after.size(), 2u);
            EXPECT_EQ(flippedWorker.size(), plainWorker.size() + 1);
            const ModeFacePoint& middle = after[0].back();
            EXPECT_EQ(after[1].front().vertex, middle.vertex);
            EXPECT_EQ(after[1].front().flag[0], middle.flag[0] ^ 1);
            const ModeSurfaceVertex& vertex = vertex_at(middle.vertex, flippedWorker, tracer);
            EXPECT_EQ(vertex.kind, ModeSurfaceVertex::ComplexBoundary);
            EXPECT_EQ(vertex.source_a, fi.tets[0]);
            // Between the end point and the crossing the trace located next to it.
            EXPECT_LT((weightsOf(middle) - weightsOf(plain[matched])).norm(), 1e-8);
            EXPECT_EQ(after[1].back().vertex, plain[matched].vertex);
            checked = true;
        }
    }
    EXPECT_TRUE(checked);
}

TEST(ModeFaceTracing, FailuresOfATrace)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(3));
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.5);
    std::vector<ModeSurfaceVertex> worker;
    int f = 0;
    while (tracer.face_infos[f].curves.empty())
        ++f;
    const ModeFaceTriangle triangle = faceTriangle(tracer, f, worker);
    std::vector<ModeFacePoint> points = allEdgePoints(triangle);
    ASSERT_FALSE(points.empty());
    std::vector<std::vector<ModeFacePoint>> curves;
    EXPECT_EQ(thrownMessage(
                  [&] { tracer.trace_face(triangle, tracer.face_infos[f], points, curves, worker, 10, points[0]); }),
              "tracing depth limit");
    // A start point naming a vertex in no list.
    ModeFacePoint stray = points[0];
    stray.vertex = int(tracer.record_vertex_count() + worker.size()) + 5;
    EXPECT_NE(
        thrownMessage([&] { tracer.trace_face(triangle, tracer.face_infos[f], points, curves, worker, 0, stray); }),
        "");
    EXPECT_THROW(vertex_at(-1, worker, tracer), std::logic_error);
    EXPECT_TRUE(curves.empty());
}

TEST(ModeFaceTracing, ATraceThatKeepsNoPointFailsWithoutRemovingAVertexItDidNotMake)
{
    // Diagonal tensors: the middle eigenvector is one axis along the whole curve, so no step record
    // differs from the start's direction and the curve reaches the edge with its start point alone.
    const ModeMesh mesh =
        singleTet(unitTetCorners(), {diagonal(2, -1), diagonal(-1, 2), diagonal(0.3, 0.5), diagonal(-0.2, 0.9)});
    for (double m : {0.0, -0.5, 0.7}) {
        const ModeSurfaceTracer tracer = traceMesh(mesh, m);
        const int f = 0;
        // Start from a vertex of the worker's own list that an earlier trace made.
        std::vector<ModeSurfaceVertex> worker;
        ModeFaceTriangle triangle = faceTriangle(tracer, f, worker);
        std::vector<ModeFacePoint> points = allEdgePoints(triangle);
        size_t start = 0;
        while (start < points.size() && !tracer.min_branch_positive(triangle, points[start]))
            ++start;
        ASSERT_LT(start, points.size()) << m;
        worker.push_back(tracer.record_vertex(points[start].vertex));
        ModeFacePoint own = points[start];
        own.vertex = int(tracer.record_vertex_count());
        points[start].used = 1;
        std::vector<std::vector<ModeFacePoint>> curves;
        const std::string message =
            thrownMessage([&] { tracer.trace_face(triangle, tracer.face_infos[f], points, curves, worker, 0, own); });
        const int id = tracer.tets[tracer.face_infos[f].tets[0]].id;
        EXPECT_EQ(message, "tracing too short. tets: " + std::to_string(id)) << m;
        EXPECT_EQ(worker.size(), 1u);
        EXPECT_TRUE(curves.empty());
    }
}

TEST(FaceSplitContext, SplitsAtEachCriticalPointInsideOnce)
{
    const ModeMesh mesh = kuhnGrid(1, randomLinearField(11));
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.3);
    const int f = 0;
    std::vector<ModeSurfaceVertex> buffer;
    const ModeFaceTriangle face = faceTriangle(tracer, f, buffer);
    auto critical = [&](const Eigen::Vector3d& b) {
        ModeCriticalPoint p;
        p.barycentric = b;
        p.position = face.positions * b;
        p.tensor = face.tensors * b;
        return p;
    };
    const struct {
        std::vector<Eigen::Vector3d> points;
        size_t leaves;
    } cases[] = {
        {{}, 1},
        // On an edge (a coordinate of 0 is inside): two parts, none of them without area.
        {{Eigen::Vector3d(0.5, 0.5, 0.0)}, 2},
        {{Eigen::Vector3d(1.2, -0.1, -0.1)}, 1},                               // outside
        {{Eigen::Vector3d(0.6, 0.2, 0.2), Eigen::Vector3d(0.2, 0.2, 0.6)}, 5}, // the second in one part
        // The same point twice: after the first split it is a corner of every part, which it
        // does not split again.
        {{Eigen::Vector3d(0.4, 0.3, 0.3), Eigen::Vector3d(0.4, 0.3, 0.3)}, 3},
    };
    for (const auto& c : cases) {
        std::vector<ModeCriticalPoint> points;
        for (const Eigen::Vector3d& b : c.points)
            points.push_back(critical(b));
        FaceSplitContext split{tracer,
                               points,
                               std::vector<bool>(points.size(), false),
                               {},
                               f,
                               tracer.faces[f].vertices,
                               tracer.face_infos[f],
                               buffer};
        split.split_triangle(face, 0);
        EXPECT_EQ(split.leaves.size(), c.leaves) << c.points.size();
        double area = 0.0;
        for (const ModeFaceTriangle& leaf : split.leaves) {
            area += std::abs(leaf.corners.determinant());
            // Every point of a leaf lies on the leaf's edge and is the face point it names.
            for (int k = 0; k < 3; ++k)
                for (const ModeFacePoint& p : leaf.edge_points[k]) {
                    EXPECT_EQ(p.barycentric[k], 0.0);
                    const Eigen::Vector3d onFace = leaf.corners * weightsOf(p);
                    EXPECT_LT((face.positions * onFace - toEigen(vertex_at(p.vertex, buffer, tracer).position)).norm(),
                              1e-9);
                }
        }
        EXPECT_NEAR(area, 1.0, 1e-12);
    }
}

TEST(ModeFacePass, AFaceWithoutEdgePointsTracesOnlyAroundACriticalPointInsideItsRange)
{
    // Three corner tensors around a degenerate tensor of mode 1 at the face's centre (the face of
    // vertices 0, 1, 2): the mode value between the largest mode on the face's edges and 1 is met
    // only on a closed curve around the centre.
    const Vector5d D = diagonal(-1, -1);
    Vector5d E0, E1;
    E0 << 0.6, 0.2, -0.1, -0.6, 0.1;
    E1 << 0.0, -0.3, 0.5, 0.3, -0.2;
    const std::array<Vector5d, 4> tensors{D + E0, D + E1, D - E0 - E1, D};
    const ModeMesh mesh = singleTet(unitTetCorners(), tensors);
    int face = -1;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const std::array<int, 3>& v = mesh.faces[f].vertices;
        if (std::max({v[0], v[1], v[2]}) == 2)
            face = int(f);
    }
    ASSERT_GE(face, 0);
    double edgeMax = -1.0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i <= 1000; ++i) {
            const double s = i / 1000.0;
            const Vector5d t = (1 - s) * tensors[k] + s * tensors[(k + 1) % 3];
            edgeMax = std::max(edgeMax, mode_of_tensor(QuonMath::tensor5_to_matrix(t)));
        }
    ASSERT_LT(edgeMax, 0.99);
    const double m = (edgeMax + 1.0) / 2.0;
    const ModeSurfaceTracer tracer = traceMesh(mesh, m);
    const ModeFaceInfo& fi = tracer.face_infos[face];
    const std::array<int, 3>& v = mesh.faces[face].vertices;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(tracer.find_edge_info(v[k], v[(k + 1) % 3])->num_hits, 0);
    ASSERT_FALSE(fi.curves.empty());
    // The curve closes around the centre through the points of the three segments to it: each is
    // an end of two pieces, from the parts on either side of its segment.
    std::map<int, int> ends;
    for (const std::vector<ModeFacePoint>& curve : fi.curves) {
        for (const ModeFacePoint& p : curve) {
            expectOnSurface(mesh, tracer, face, p, m);
            EXPECT_NEAR(weightsOf(p).sum(), 1.0, 1e-12);
        }
        for (const ModeFacePoint* end : {&curve.front(), &curve.back()}) {
            const ModeSurfaceVertex& vertex = tracer.record_vertex(end->vertex);
            if (vertex.kind == ModeSurfaceVertex::FaceSegmentPoint && vertex.source_a == face)
                ++ends[end->vertex];
        }
    }
    EXPECT_EQ(ends.size(), 3u);
    for (const auto& [vertex, count] : ends)
        EXPECT_EQ(count, 2) << vertex;
}

TEST(ModeFacePass, NoEdgePointsAndAModeOutsideTheFacesRangeGiveNoCurveAndNoSplit)
{
    // Tensors near one of mode 0: the mode stays small on the whole tetrahedron.
    const Vector5d D = diagonal(1, 0);
    Vector5d E;
    E << 0.01, 0.02, -0.01, 0.0, 0.03;
    const ModeMesh mesh = singleTet(unitTetCorners(), {D, D + E, D - E, D + 0.5 * E});
    const ModeSurfaceTracer tracer = traceMesh(mesh, 0.9);
    EXPECT_TRUE(tracer.mode_tets_verts.empty());
    EXPECT_TRUE(tracer.record_verts.empty());
    for (const ModeFaceInfo& fi : tracer.face_infos)
        EXPECT_TRUE(fi.curves.empty());
    EXPECT_TRUE(tracer.problematic_tets.empty());
}

TEST(ModeFacePass, ASharedFacePointHasOneFlagPerTetrahedron)
{
    int differing = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const ModeMesh mesh =
            fromTets({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1)},
                     {{0, 1, 2, 3}, {1, 2, 3, 4}}, [&](const Vector3&) { return randomTensor(random); });
        const double m = 0.2;
        const ModeSurfaceTracer tracer = traceMesh(mesh, m);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const ModeFaceInfo& fi = tracer.face_infos[f];
            if (fi.num_tets != 2)
                continue;
            const std::vector<ModeSurfaceVertex> worker;
            for (const ModeFacePoint& p : allEdgePoints(faceTriangle(tracer, int(f), worker))) {
                const Vector5d t = faceTensor5(mesh, int(f), weightsOf(p));
                const Eigen::Vector3d d = toEigen(tracer.record_vertex(p.vertex).direction);
                for (int i = 0; i < 2; ++i) {
                    const Eigen::Matrix3d& N = tracer.tet_infos[fi.tets[i]].normal_tensor;
                    EXPECT_EQ(p.flag[i], toEigen(oriented_medium_eigenvector(t, m, N)).dot(d) < 0.0);
                }
                differing += p.flag[0] != p.flag[1];
            }
        }
    }
    EXPECT_GT(differing, 0);
}

TEST(ModeFacePass, AFailingFaceIsReportedAndThePassGoesOn)
{
    ModeMesh mesh = kuhnGrid(1, randomLinearField(3));
    // Face 0 names a vertex pair that is no edge of the mesh: (0, 7) is the cube's diagonal, an
    // edge of all six tetrahedra, so take the face's own three vertices and replace one by the
    // cube corner opposite it.
    const int f = 1;
    const ModeSurfaceTracer reference = traceMesh(mesh, 0.5);
    ModeMesh broken = mesh;
    std::array<int, 3>& v = broken.faces[f].vertices;
    for (int corner = 0; corner < 8; ++corner)
        if (corner != v[0] && corner != v[1] && corner != v[2] && !reference.find_edge_info(v[0], corner)) {
            v[2] = corner;
            break;
        }
    ASSERT_EQ(reference.find_edge_info(v[0], v[2]), nullptr);
    testing::internal::CaptureStdout();
    const ModeSurfaceTracer tracer = traceMesh(broken, 0.5);
    const std::string out = testing::internal::GetCapturedStdout();
    const int t = tracer.face_infos[f].tets[0];
    const std::string line = "[Error] face: " + std::to_string(f) + ", tet: " + std::to_string(t) + ",- (" +
                             std::to_string(mesh.tets[t].id) + ",-)while finding face intersections:";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // Both tetrahedra of the face: their patches would miss the face's curves.
    std::vector<int> both{t};
    if (tracer.face_infos[f].num_tets == 2) {
        const int other = tracer.face_infos[f].tets[1];
        both.push_back(other);
        EXPECT_NE(out.find("[Error] tet " + std::to_string(other) + "(" + std::to_string(mesh.tets[other].id) +
                           "): face " + std::to_string(f) + " could not be traced; no mode surface inside"),
                  std::string::npos)
            << out;
    }
    EXPECT_EQ(tracer.problematic_tets, both);
    EXPECT_TRUE(tracer.face_infos[f].curves.empty());
    // The other faces are traced as before.
    for (size_t g = 0; g < mesh.faces.size(); ++g)
        if (int(g) != f) {
            EXPECT_EQ(tracer.face_infos[g].curves.size(), reference.face_infos[g].curves.size()) << g;
        }
}
