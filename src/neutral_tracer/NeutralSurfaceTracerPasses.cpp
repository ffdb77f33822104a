// The extraction passes of the neutral-surface tracer: the two stage chains run per tetrahedron on
// all threads, merged in tetrahedron order, and the vertices of the result computed from them.
#include "neutral_tracer/NeutralSurfaceTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralSurfaceStages.h"
#include "neutral_tracer/SubdividedTetSurface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

using QuonMath::Vector3;

namespace {

// A sample's point: its homogeneous position, the point itself and the divisor of its weights.
struct EvaluatedSample {
    double P4[4];
    NeutralSurfacePoint point;
    // All normalised weights non-negative and the point finite.
    bool inside = false;
};

EvaluatedSample evaluate_point(const NeutralTetInfo& R, const NeutralSample& s)
{
    double sigma = std::abs(s.bary.sum());
    bool finite = sigma > 0.0;
    if (!finite) {
        // A point at infinity: its weights sum to 0, so they are scaled by the largest instead.
        const Eigen::Index largest = [&] {
            Eigen::Index at = 0;
            s.bary.cwiseAbs().maxCoeff(&at);
            return at;
        }();
        sigma = s.bary[largest] != 0.0 ? std::abs(s.bary[largest]) : 1.0;
    }
    const Eigen::Vector4d w = s.bary / sigma;
    EvaluatedSample out;
    Vector3 sum;
    for (int k = 0; k < 4; ++k)
        sum += R.points[k] * w[k];
    out.P4[0] = sum.x;
    out.P4[1] = sum.y;
    out.P4[2] = sum.z;
    out.P4[3] = w.sum();
    out.point.pos = finite ? sum / out.P4[3] : sum;
    out.point.dir = s.dir;
    out.point.normal = surface_normal(tensor_dir_products(R, s.dir), R.inv_edges, s.dir) / sigma;
    out.point.kind = s.kind;
    out.inside = finite && (w.array() >= 0.0).all();
    return out;
}

// The input holds no vertex ids: the corners ranked by position stand in for them. A corner shared
// with a neighbour has the same position there and keeps its order among the shared corners, so
// both solve the roots on their common face alike and make the same points.
std::array<int, 4> corner_ranks(const std::array<Vector3, 4>& points)
{
    std::array<int, 4> order{0, 1, 2, 3};
    std::sort(order.begin(), order.end(), [&points](int a, int b) {
        const Vector3& p = points[a];
        const Vector3& q = points[b];
        return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
    });
    std::array<int, 4> rank{};
    for (int r = 0; r < 4; ++r)
        rank[order[r]] = r;
    return rank;
}

// A triangle's points, wound towards increasing det: the sphere's order maps to the surface's by the
// sign of the weights' sum (the samples' w) and the tetrahedron's orientation.
std::array<EvaluatedSample, 3> oriented_points(const std::vector<NeutralTetInfo>& infos,
                                               const NeutralSampleTriangle& triangle)
{
    std::array<EvaluatedSample, 3> e;
    double side = 0.0;
    for (int c = 0; c < 3; ++c) {
        e[c] = evaluate_point(infos[triangle.s[c].tet], triangle.s[c]);
        side += e[c].P4[3];
    }
    if ((side < 0.0) == sphere_order_faces_up(infos[triangle.s[0].tet].inv_edges))
        std::swap(e[1], e[2]);
    return e;
}

// Whether the part reaches the surface's curve on every face of the tetrahedron: a strip of surface
// that the chords cut off along a face leaves points of its curve there out of reach of the part's
// edges in that face.
bool part_reaches_face_curves(const NeutralTetInfo& R, const TetLevelFunction& det,
                              const std::vector<std::array<Vector3, 3>>& part)
{
    // Within this of 0, a point's weight of corner k puts it on the face opposite k.
    constexpr double onFace = 1e-9;
    // Each corner's weights, once.
    std::vector<std::array<Eigen::Vector4d, 3>> weights(part.size());
    for (size_t i = 0; i < part.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const Eigen::Vector3d w = R.inv_edges * toEigen(part[i][c] - R.points[0]);
            weights[i][c] << 1.0 - w.sum(), w;
        }
    for (int k = 0; k < 4; ++k) {
        std::vector<std::pair<Vector3, Vector3>> edges;
        for (size_t i = 0; i < part.size(); ++i)
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                if (std::abs(weights[i][e](k)) <= onFace && std::abs(weights[i][f](k)) <= onFace)
                    edges.emplace_back(part[i][e], part[i][f]);
            }
        for (const Vector3& p : det.face_curve_points(k)) {
            const bool reached = std::any_of(edges.begin(), edges.end(), [&](const std::pair<Vector3, Vector3>& e) {
                Vector3 nearest;
                return QuonMath::closestPointOnSegment(e.first, e.second, p, nearest) <= det.reach_distance();
            });
            if (!reached)
                return false;
        }
    }
    return true;
}

// Whether tetrahedron t's part, the triangles of it that reach the result, follows the surface and
// reaches its curves on the faces.
bool part_follows_surface(const std::vector<NeutralTetInfo>& infos, int t, const NeutralSampleTriangle* first,
                          const NeutralSampleTriangle* last)
{
    const NeutralTetInfo& R = infos[t];
    const TetLevelFunction det(SubdivisionTet{R.points, R.coeffs}, TensorLevel{TensorLevel::Determinant, 0.0});
    std::vector<std::array<Vector3, 3>> part;
    for (const NeutralSampleTriangle* triangle = first; triangle != last; ++triangle) {
        const std::array<EvaluatedSample, 3> e = oriented_points(infos, *triangle);
        if (!e[0].inside || !e[1].inside || !e[2].inside || one_point(*triangle))
            continue;
        part.push_back({e[0].point.pos, e[1].point.pos, e[2].point.pos});
        if (!det.follows(part.back()))
            return false;
    }
    return part_reaches_face_curves(R, det, part);
}

NeutralSurfaceVertex gpu_vertex(const EvaluatedSample& e)
{
    const NeutralSurfacePoint& p = e.point;
    return {{float(e.P4[0]), float(e.P4[1]), float(e.P4[2]), float(e.P4[3])},
            {float(p.dir.x), float(p.dir.y), float(p.dir.z), 1.0f},
            {float(p.normal.x), float(p.normal.y), float(p.normal.z)}};
}

} // namespace

// A tetrahedron's stage chain takes about a millisecond: the passes hand the threads a few at a
// time, so that the few the surface crosses spread over all of them.
constexpr long tetsPerChunk = 4;
// The grid of directions is sampled at most this many times as densely where a part does not
// follow the surface (each doubling costs four times the tetrahedron's chain).
constexpr unsigned maxSamplingDensity = 4;

SubdividedPatch NeutralSurfaceTracer::subdivided_patch(int t) const
{
    const NeutralTetInfo& R = tet_infos[t];
    return TetLevelFunction(SubdivisionTet{R.points, R.coeffs, corner_ranks(R.points)},
                            TensorLevel{TensorLevel::Determinant, 0.0})
        .finest_needed_patch();
}

void NeutralSurfaceTracer::fill_vertex_buffer_a()
{
    unjoined_tets.clear();
    off_surface_tets.clear();
    // Written by the pass at each tetrahedron's own place; most stay empty.
    std::vector<SubdividedPatch> patches(tet_infos.size());
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this, &patches](int t, std::vector<NeutralSampleTriangle>& out) {
            const NeutralTetInfo& R = tet_infos[t];
            if (R.dependent || R.sheets_cross) {
                if (!R.det_one_sign)
                    patches[t] = subdivided_patch(t);
                return;
            }
            ResultListStage list{out};
            EvaluatedMiddle<ResultListStage> middle(list, R);
            SingularInsertStage<decltype(middle.evaluate)> sing1(middle.evaluate, 1, R);
            SingularInsertStage<decltype(sing1)> sing0(sing1, 0, R);
            trace_tet_icosphere(sing0, t);
        },
        tetsPerChunk);
    fill_vertices(patches);
}

void NeutralSurfaceTracer::classify_tet(const NeutralTetInfo& R, int t, unsigned theta_resolution,
                                        unsigned phi_resolution, std::vector<NeutralSampleTriangle>& out)
{
    const size_t first = out.size();
    ResultListStage list{out};
    SegmentZipStage<ResultListStage> zip{list, {}, {}};
    FaceClipStage<decltype(zip)> clip3(zip, 3, R);
    FaceClipStage<decltype(clip3)> clip2(clip3, 2, R);
    FaceClipStage<decltype(clip2)> clip1(clip2, 1, R);
    FaceClipStage<decltype(clip1)> clip0(clip1, 0, R);
    OutsideRejectStage<decltype(clip0)> reject{clip0};
    EvaluatedMiddle<decltype(reject)> middle(reject, R);
    // The grid's samples come evaluated, once each: the chain goes on after its evaluation stage.
    QuadSplitStage<decltype(middle.e0)> split{middle.e0};
    for_each_grid_quad(R, t, theta_resolution, phi_resolution, true,
                       [&split](const NeutralSampleQuad& quad) { split.process(quad); });
    split.flush();
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [&R](const NeutralSampleTriangle& triangle) { return in_one_face(R, triangle); }),
              out.end());
}

NeutralSurfacePoint NeutralSurfaceTracer::surface_point(const NeutralTetInfo& R, const NeutralSample& s)
{
    return evaluate_point(R, s).point;
}

void NeutralSurfaceTracer::fill_vertex_buffer_b()
{
    std::vector<char> cracked(tet_infos.size(), 0);
    std::vector<char> off(tet_infos.size(), 0);
    // As in chain A, the subdivision is done where the tetrahedron is met, so that the few
    // subdivided ones spread over the threads with the rest instead of ending the pass.
    std::vector<SubdividedPatch> patches(tet_infos.size());
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this, &cracked, &off, &patches](int t, std::vector<NeutralSampleTriangle>& out) {
            const NeutralTetInfo& R = tet_infos[t];
            if (R.det_one_sign)
                return;
            if (R.dependent || R.sheets_cross) {
                patches[t] = subdivided_patch(t);
                return;
            }
            const size_t first = out.size();
            classify_tet(R, t, theta_resolution, phi_resolution, out);
            // A crack inside is a part the chain got wrong: the subdivision does it instead.
            if (!joined_inside(out.data() + first, out.data() + out.size())) {
                out.resize(first);
                cracked[t] = 1;
                patches[t] = subdivided_patch(t);
                return;
            }
            // Where the part's chords cut across bends of the surface, or leave a strip of it out
            // along a face, the grid of directions is sampled twice and four times as densely.
            thread_local std::vector<NeutralSampleTriangle> denser;
            unsigned density = 1;
            bool follows = part_follows_surface(tet_infos, t, out.data() + first, out.data() + out.size());
            while (!follows && density < maxSamplingDensity) {
                denser.clear();
                classify_tet(R, t, 2 * density * theta_resolution, 2 * density * phi_resolution, denser);
                if (!joined_inside(denser.data(), denser.data() + denser.size()))
                    break;
                density *= 2;
                out.resize(first);
                out.insert(out.end(), denser.begin(), denser.end());
                follows = part_follows_surface(tet_infos, t, out.data() + first, out.data() + out.size());
            }
            off[t] = !follows;
        },
        tetsPerChunk);
    unjoined_tets.clear();
    off_surface_tets.clear();
    for (size_t t = 0; t < cracked.size(); ++t) {
        if (cracked[t])
            unjoined_tets.push_back(static_cast<int>(t));
        if (off[t])
            off_surface_tets.push_back(static_cast<int>(t));
    }
    fill_vertices(patches);
}

void NeutralSurfaceTracer::fill_vertices(const std::vector<SubdividedPatch>& patches)
{
    // The patches' triangles follow the chains' ones: the index of each patch's first, and its tetrahedron.
    std::vector<std::pair<size_t, int>> patch_starts;
    size_t count = triangles.size();
    for (size_t t = 0; t < patches.size(); ++t) {
        if (!patches[t].triangles.empty()) {
            patch_starts.emplace_back(count, static_cast<int>(t));
            count += patches[t].triangles.size();
        }
    }
    tri_count = static_cast<int>(count);
    // Fresh pages are slow to fault in: all threads touch them first, not the one that resizes.
    vertex_data.clear();
    vertex_data.reserve(3 * count);
    QuonMath::firstTouchInParallel(vertex_data.data(), 3 * count * sizeof(NeutralSurfaceVertex));
    vertex_data.resize(3 * count);
    clip_triangles = QuonMath::parallelCollect<NeutralClipTriangle>(
        count, [this, &patches, &patch_starts](int i, std::vector<NeutralClipTriangle>& out) {
            std::array<EvaluatedSample, 3> e;
            NeutralClipTriangle clip;
            if (static_cast<size_t>(i) >= triangles.size()) {
                const auto start = std::upper_bound(patch_starts.begin(), patch_starts.end(),
                                                    std::make_pair(static_cast<size_t>(i), INT_MAX)) -
                                   1;
                const SubdividedPatch& patch = patches[start->second];
                for (int c = 0; c < 3; ++c) {
                    const SubdivisionPoint& point = patch.points[patch.triangles[i - start->first][c]];
                    clip.p[c] = {point.position, point.direction, point.normal, NeutralSample::Sphere};
                    e[c].P4[0] = point.position.x;
                    e[c].P4[1] = point.position.y;
                    e[c].P4[2] = point.position.z;
                    e[c].P4[3] = 1.0;
                    e[c].point = clip.p[c];
                    vertex_data[3 * i + c] = gpu_vertex(e[c]);
                }
                out.push_back(clip);
                return;
            }
            const NeutralSampleTriangle& triangle = triangles[i];
            e = oriented_points(tet_infos, triangle);
            bool inside = true;
            for (int c = 0; c < 3; ++c) {
                vertex_data[3 * i + c] = gpu_vertex(e[c]);
                clip.p[c] = e[c].point;
                inside = inside && e[c].inside;
            }
            // A triangle that is one point covers nothing of the surface.
            if (inside && !one_point(triangle))
                out.push_back(clip);
        });
    generation.bump();
    subdivided_tets.clear();
    std::vector<int> dependent;
    std::vector<int> crossing;
    std::vector<int> unjoined;
    for (const auto& [first, t] : patch_starts) {
        subdivided_tets.push_back(t);
        const NeutralTetInfo& R = tet_infos[t];
        (R.dependent ? dependent : R.sheets_cross ? crossing : unjoined).push_back(t);
    }
    if (!subdivided_tets.empty() || !off_surface_tets.empty())
        consoleAppendLine(subdivision_line(dependent, crossing, unjoined, off_surface_tets).c_str());
}

std::vector<NeutralSurfaceQuad> NeutralSurfaceTracer::sample_quads(bool all) const
{
    return QuonMath::parallelCollect<NeutralSurfaceQuad>(
        tet_infos.size(), [this, all](int t, std::vector<NeutralSurfaceQuad>& out) {
            if (tet_infos[t].dependent)
                return;
            std::vector<NeutralSampleQuad> quads;
            QuadEvaluateStage stage{quads, tet_infos[t]};
            sample_tet_quads(stage, t);
            for (const NeutralSampleQuad& quad : quads) {
                NeutralSurfaceQuad points;
                bool marked = false;
                for (int c = 0; c < 4; ++c) {
                    const EvaluatedSample e = evaluate_point(tet_infos[t], quad.q[c]);
                    points.p[c] = e.point;
                    // Also marks a singular corner: its weights are all 0, so P4w is 0.
                    marked = marked || e.P4[3] <= 0.0;
                }
                if (all || !marked)
                    out.push_back(points);
            }
        });
}
