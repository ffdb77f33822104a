// The extraction passes of the neutral-surface tracer: the two stage chains run per tetrahedron on
// all threads, merged in tetrahedron order, and the vertices of the result computed from them.
#include "neutral_tracer/NeutralSurfaceTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/NeutralSurfaceStages.h"
#include "neutral_tracer/SubdividedTetSurface.h"

#include <algorithm>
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

bool NeutralSurfaceTracer::left_out(int t, bool inside_only) const
{
    const NeutralTetInfo& R = tet_infos[t];
    return R.dependent || R.sheets_cross || (inside_only && R.det_one_sign);
}

void NeutralSurfaceTracer::fill_vertex_buffer_a()
{
    unjoined_tets.clear();
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this](int t, std::vector<NeutralSampleTriangle>& out) {
            if (left_out(t, false))
                return;
            const NeutralTetInfo& R = tet_infos[t];
            ResultListStage list{out};
            EvaluatedMiddle<ResultListStage> middle(list, R);
            SingularInsertStage<decltype(middle.evaluate)> sing1(middle.evaluate, 1, R);
            SingularInsertStage<decltype(sing1)> sing0(sing1, 0, R);
            trace_tet_icosphere(sing0, t);
        },
        tetsPerChunk);
    fill_vertices();
}

void NeutralSurfaceTracer::classify_tet(const NeutralTetInfo& R, int t, unsigned theta_resolution,
                                        unsigned phi_resolution, std::vector<NeutralSampleTriangle>& out)
{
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
}

NeutralSurfacePoint NeutralSurfaceTracer::surface_point(const NeutralTetInfo& R, const NeutralSample& s)
{
    return evaluate_point(R, s).point;
}

void NeutralSurfaceTracer::fill_vertex_buffer_b()
{
    std::vector<char> cracked(tet_infos.size(), 0);
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this, &cracked](int t, std::vector<NeutralSampleTriangle>& out) {
            if (left_out(t, true))
                return;
            const size_t first = out.size();
            classify_tet(tet_infos[t], t, theta_resolution, phi_resolution, out);
            // A crack inside is a part the chain got wrong: the subdivision does it instead.
            if (!joined_inside(out.data() + first, out.data() + out.size())) {
                out.resize(first);
                cracked[t] = 1;
            }
        },
        tetsPerChunk);
    unjoined_tets.clear();
    for (size_t t = 0; t < cracked.size(); ++t)
        if (cracked[t])
            unjoined_tets.push_back(static_cast<int>(t));
    fill_vertices();
}

void NeutralSurfaceTracer::fill_vertices()
{
    tri_count = static_cast<int>(triangles.size());
    vertex_data.resize(triangles.size() * 3);
    clip_triangles = QuonMath::parallelCollect<NeutralClipTriangle>(
        triangles.size(), [this](int i, std::vector<NeutralClipTriangle>& out) {
            const NeutralSampleTriangle& triangle = triangles[i];
            std::array<EvaluatedSample, 3> e;
            double side = 0.0;
            for (int c = 0; c < 3; ++c) {
                e[c] = evaluate_point(tet_infos[triangle.s[c].tet], triangle.s[c]);
                side += e[c].P4[3];
            }
            // Towards increasing det: the sphere's order maps to the surface's by the sign of the
            // weights' sum (the samples' w) and the tetrahedron's orientation.
            if ((side < 0.0) == sphere_order_faces_up(tet_infos[triangle.s[0].tet].inv_edges))
                std::swap(e[1], e[2]);
            NeutralClipTriangle clip;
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
    add_subdivided_tets();
}

void NeutralSurfaceTracer::add_subdivided_tets()
{
    struct Patch {
        int tet;
        SubdividedPatch patch;
    };
    const std::vector<Patch> patches = QuonMath::parallelCollect<Patch>(
        tet_infos.size(),
        [this](int t, std::vector<Patch>& out) {
            const NeutralTetInfo& R = tet_infos[t];
            const bool unjoined = std::binary_search(unjoined_tets.begin(), unjoined_tets.end(), t);
            if (!(R.dependent || R.sheets_cross || unjoined) || R.det_one_sign)
                return;
            SubdividedPatch patch = subdivided_tet_surface(SubdivisionTet{R.points, R.coeffs, corner_ranks(R.points)},
                                                           TensorLevel{TensorLevel::Determinant, 0.0});
            if (!patch.triangles.empty())
                out.push_back({t, std::move(patch)});
        },
        1);
    subdivided_tets.clear();
    std::vector<int> dependent;
    std::vector<int> crossing;
    std::vector<int> unjoined;
    for (const Patch& p : patches) {
        subdivided_tets.push_back(p.tet);
        const NeutralTetInfo& R = tet_infos[p.tet];
        (R.dependent ? dependent : R.sheets_cross ? crossing : unjoined).push_back(p.tet);
        for (const std::array<int, 3>& triangle : p.patch.triangles) {
            NeutralClipTriangle clip;
            for (int c = 0; c < 3; ++c) {
                const SubdivisionPoint& point = p.patch.points[triangle[c]];
                clip.p[c] = {point.position, point.direction, point.normal, NeutralSample::Sphere};
                EvaluatedSample e;
                e.P4[0] = point.position.x;
                e.P4[1] = point.position.y;
                e.P4[2] = point.position.z;
                e.P4[3] = 1.0;
                e.point = clip.p[c];
                vertex_data.push_back(gpu_vertex(e));
            }
            clip_triangles.push_back(clip);
            ++tri_count;
        }
    }
    if (!subdivided_tets.empty())
        consoleAppendLine(subdivision_line(dependent, crossing, unjoined).c_str());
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
