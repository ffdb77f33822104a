// The extraction passes of the neutral-surface tracer: the two stage chains run per tetrahedron on
// all threads, merged in tetrahedron order, and the vertices of the result computed from them.
#include "neutral_tracer/NeutralSurfaceTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralSurfaceStages.h"
#include "neutral_tracer/PartWinding.h"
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

double longest_edge(const NeutralTetInfo& R)
{
    double longest = 0.0;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            longest = std::max(longest, (R.points[a] - R.points[b]).length());
    return longest;
}

// Whether tetrahedron t's part, the triangles of it that reach the result, follows the surface,
// reaches its curves on the faces and is wound one way.
bool part_follows_surface(const std::vector<NeutralTetInfo>& infos, int t, const NeutralSampleTriangle* first,
                          const NeutralSampleTriangle* last)
{
    // Corners this close, relative to the tetrahedron's longest edge, are one point.
    constexpr double weld = 1e-9;
    const NeutralTetInfo& R = infos[t];
    const TetLevelFunction det(SubdivisionTet{R.points, R.coeffs}, TensorLevel{TensorLevel::Determinant, 0.0});
    std::vector<std::array<Vector3, 3>> part;
    for (const NeutralSampleTriangle* triangle = first; triangle != last; ++triangle) {
        const std::array<EvaluatedSample, 3> e = oriented_points(infos, *triangle);
        if (!e[0].inside || !e[1].inside || !e[2].inside || one_point(*triangle))
            continue;
        part.push_back({e[0].point.pos, e[1].point.pos, e[2].point.pos});
    }
    return !turned_against_neighbour(part, weld * longest_edge(R)) && det.judge(part);
}

// Whether every triangle of tetrahedron t's part [first, last) faces increasing det where the
// surface's normals at its corners agree, thin ones too. Near a singular direction the icosphere's
// triangles map to long slivers along the blown-up segment, and such a sliver can turn over.
bool part_faces_up(const std::vector<NeutralTetInfo>& infos, int t, const NeutralSampleTriangle* first,
                   const NeutralSampleTriangle* last)
{
    const double longest = longest_edge(infos[t]);
    // Below this, relative to the square of the tetrahedron's longest edge, a triangle's winding is
    // rounding noise.
    constexpr double noise = 1e-10;
    for (const NeutralSampleTriangle* triangle = first; triangle != last; ++triangle) {
        const std::array<EvaluatedSample, 3> e = oriented_points(infos, *triangle);
        if (!e[0].inside || !e[1].inside || !e[2].inside)
            continue;
        const Vector3 winding = Vector3::cross(e[1].point.pos - e[0].point.pos, e[2].point.pos - e[0].point.pos);
        Vector3 normal;
        for (const EvaluatedSample& corner : e)
            if (corner.point.normal.lengthSquared() > 0.0)
                normal += corner.point.normal / corner.point.normal.length();
        // Where the corners' normals point apart the triangle spans a bend: part_follows_surface judges it.
        if (winding.length() > noise * longest * longest && normal.length() > 0.5 &&
            Vector3::dot(winding, normal) < 0.0)
            return false;
    }
    return true;
}

// The clip triangle of a result triangle whose points all lie inside its tetrahedron; false for one
// partly outside, or one that is one point (it covers nothing of the surface).
bool clip_triangle_of(const std::array<EvaluatedSample, 3>& e, const NeutralSampleTriangle& triangle,
                      NeutralClipTriangle& clip)
{
    for (int c = 0; c < 3; ++c)
        clip.p[c] = e[c].point;
    return e[0].inside && e[1].inside && e[2].inside && !one_point(triangle);
}

// Drops the triangles from `first` on that lie in a face of the tetrahedron, not on the surface
// that crosses it.
void drop_triangles_in_faces(const NeutralTetInfo& R, std::vector<NeutralSampleTriangle>& out, size_t first)
{
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [&R](const NeutralSampleTriangle& triangle) { return in_one_face(R, triangle); }),
              out.end());
}

// The indices whose flag is set, ascending.
std::vector<int> flagged(const std::vector<char>& flags)
{
    std::vector<int> out;
    for (size_t t = 0; t < flags.size(); ++t)
        if (flags[t])
            out.push_back(static_cast<int>(t));
    return out;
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
// The icosphere is subdivided at most this many more times where a part does not follow the
// surface, as densely as the grid's densest sampling (each step costs four times the chain).
constexpr unsigned maxIcosphereRefinement = 2;

SubdividedPatch NeutralSurfaceTracer::subdivided_patch(int t) const
{
    const NeutralTetInfo& R = tet_infos[t];
    return TetLevelFunction(SubdivisionTet{R.points, R.coeffs, corner_ranks(R.points)},
                            TensorLevel{TensorLevel::Determinant, 0.0})
        .finest_needed_patch();
}

void NeutralSurfaceTracer::trace_chain_a(int t, unsigned refinement, std::vector<NeutralSampleTriangle>& out) const
{
    const NeutralTetInfo& R = tet_infos[t];
    ResultListStage list{out};
    EvaluatedMiddle<ResultListStage> middle(list, R);
    SingularInsertStage<decltype(middle.evaluate)> sing1(middle.evaluate, 1, R);
    SingularInsertStage<decltype(sing1)> sing0(sing1, 0, R);
    trace_tet_icosphere(sing0, t, refinement);
}

void NeutralSurfaceTracer::fill_vertex_buffer_a()
{
    // Written by the pass at each tetrahedron's own place; most stay empty.
    std::vector<char> cracked(tet_infos.size(), 0);
    std::vector<char> bent(tet_infos.size(), 0);
    std::vector<SubdividedPatch> patches(tet_infos.size());
    // Each tetrahedron's part inside it: where a triangle crosses a face, the piece inside.
    std::vector<std::vector<NeutralSampleTriangle>> parts(tet_infos.size());
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this, &cracked, &bent, &patches, &parts](int t, std::vector<NeutralSampleTriangle>& out) {
            const NeutralTetInfo& R = tet_infos[t];
            if (R.dependent || R.sheets_cross) {
                if (!R.det_one_sign)
                    patches[t] = subdivided_patch(t);
                return;
            }
            const size_t first = out.size();
            trace_chain_a(t, 0, out);
            // The surface misses the tetrahedron: all of it lies outside.
            if (R.det_one_sign)
                return;
            // Where the part has a crack, or its chords cut across bends of the surface, or leave a
            // strip of it out along a face, or a sliver turns over, the whole sphere is sampled on
            // finer icospheres; the finest joined one is kept.
            const auto follows = [this, t](const std::vector<NeutralSampleTriangle>& p) {
                return part_follows_surface(tet_infos, t, p.data(), p.data() + p.size()) &&
                       part_faces_up(tet_infos, t, p.data(), p.data() + p.size());
            };
            std::vector<NeutralSampleTriangle>& part = parts[t];
            inside_part(R, out.data() + first, out.data() + out.size(), part);
            bool joined = joined_inside(part.data(), part.data() + part.size());
            bool sound = joined && follows(part);
            thread_local std::vector<NeutralSampleTriangle> finer;
            thread_local std::vector<NeutralSampleTriangle> finerPart;
            for (unsigned refinement = 1; !sound && refinement <= maxIcosphereRefinement; ++refinement) {
                finer.clear();
                finerPart.clear();
                trace_chain_a(t, refinement, finer);
                inside_part(R, finer.data(), finer.data() + finer.size(), finerPart);
                if (!joined_inside(finerPart.data(), finerPart.data() + finerPart.size()))
                    continue;
                joined = true;
                out.resize(first);
                out.insert(out.end(), finer.begin(), finer.end());
                part.swap(finerPart);
                sound = follows(part);
            }
            // Cracked on every icosphere, or still off on the finest: the subdivision does it
            // instead, as in chain B.
            if (!sound) {
                out.resize(first);
                part.clear();
                (joined ? bent : cracked)[t] = 1;
                patches[t] = subdivided_patch(t);
            }
        },
        tetsPerChunk);
    unjoined_tets = flagged(cracked);
    bent_tets = flagged(bent);
    std::vector<NeutralSampleTriangle> inside;
    for (const std::vector<NeutralSampleTriangle>& part : parts)
        inside.insert(inside.end(), part.begin(), part.end());
    fill_vertices(patches, &inside);
}

void NeutralSurfaceTracer::inside_part(const NeutralTetInfo& R, const NeutralSampleTriangle* first,
                                       const NeutralSampleTriangle* last, std::vector<NeutralSampleTriangle>& out)
{
    const size_t start = out.size();
    ResultListStage list{out};
    InsideTail<ResultListStage> tail(list, R);
    for (const NeutralSampleTriangle* triangle = first; triangle != last; ++triangle)
        tail.reject.process(*triangle);
    tail.reject.flush();
    drop_triangles_in_faces(R, out, start);
}

void NeutralSurfaceTracer::trace_tet_grid(const NeutralTetInfo& R, int t, unsigned theta_resolution,
                                          unsigned phi_resolution, std::vector<NeutralSampleTriangle>& out)
{
    const size_t first = out.size();
    ResultListStage list{out};
    InsideTail<ResultListStage> tail(list, R);
    EvaluatedMiddle<decltype(tail.reject)> middle(tail.reject, R);
    // The grid's samples come evaluated, once each: the chain goes on after its evaluation stage.
    QuadSplitStage<decltype(middle.e0)> split{middle.e0};
    for_each_grid_quad(R, t, theta_resolution, phi_resolution, true,
                       [&split](const NeutralSampleQuad& quad) { split.process(quad); });
    split.flush();
    drop_triangles_in_faces(R, out, first);
}

void NeutralSurfaceTracer::fill_vertex_buffer_b()
{
    std::vector<char> cracked(tet_infos.size(), 0);
    std::vector<char> bent(tet_infos.size(), 0);
    // As in chain A, the subdivision is done where the tetrahedron is met, so that the few
    // subdivided ones spread over the threads with the rest instead of ending the pass.
    std::vector<SubdividedPatch> patches(tet_infos.size());
    triangles = QuonMath::parallelCollect<NeutralSampleTriangle>(
        tet_infos.size(),
        [this, &cracked, &bent, &patches](int t, std::vector<NeutralSampleTriangle>& out) {
            const NeutralTetInfo& R = tet_infos[t];
            if (R.det_one_sign)
                return;
            if (R.dependent || R.sheets_cross) {
                patches[t] = subdivided_patch(t);
                return;
            }
            const size_t first = out.size();
            trace_tet_grid(R, t, theta_resolution, phi_resolution, out);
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
                trace_tet_grid(R, t, 2 * density * theta_resolution, 2 * density * phi_resolution, denser);
                if (!joined_inside(denser.data(), denser.data() + denser.size()))
                    break;
                density *= 2;
                out.resize(first);
                out.insert(out.end(), denser.begin(), denser.end());
                follows = part_follows_surface(tet_infos, t, out.data() + first, out.data() + out.size());
            }
            // Still off on the densest grid: the subdivision does it instead.
            if (!follows) {
                out.resize(first);
                bent[t] = 1;
                patches[t] = subdivided_patch(t);
            }
        },
        tetsPerChunk);
    unjoined_tets = flagged(cracked);
    bent_tets = flagged(bent);
    fill_vertices(patches);
}

void NeutralSurfaceTracer::fill_vertices(const std::vector<SubdividedPatch>& patches,
                                         const std::vector<NeutralSampleTriangle>* inside)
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
        count, [this, &patches, &patch_starts, inside](int i, std::vector<NeutralClipTriangle>& out) {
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
            for (int c = 0; c < 3; ++c)
                vertex_data[3 * i + c] = gpu_vertex(e[c]);
            if (!inside && clip_triangle_of(e, triangle, clip))
                out.push_back(clip);
        });
    if (inside) {
        const std::vector<NeutralClipTriangle> parts = QuonMath::parallelCollect<NeutralClipTriangle>(
            inside->size(), [this, inside](int i, std::vector<NeutralClipTriangle>& out) {
                const NeutralSampleTriangle& triangle = (*inside)[i];
                NeutralClipTriangle clip;
                if (clip_triangle_of(oriented_points(tet_infos, triangle), triangle, clip))
                    out.push_back(clip);
            });
        clip_triangles.insert(clip_triangles.begin(), parts.begin(), parts.end());
    }
    generation.bump();
    subdivided_tets.clear();
    off_surface_tets.clear();
    for (const auto& [first, t] : patch_starts) {
        subdivided_tets.push_back(t);
        if (!patches[t].follows)
            off_surface_tets.push_back(t);
    }
    const std::string line = named_tets_line("Neutral surface", {{redo_text::offSurface, off_surface_tets}});
    if (!line.empty())
        consoleAppendLine(line.c_str());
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
