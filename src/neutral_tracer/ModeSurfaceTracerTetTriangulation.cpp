// The triangulation of a tetrahedron's surface patch: its boundary directions rotated away from a
// pole outside the patch and projected into the plane, the constrained Delaunay triangulation with
// interior samples or refinement, chords across a face split at their midpoints, and the triangles
// in combined vertex indices; then the patch's winding, its folds mended, and its check.
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/PartWinding.h"
#include "neutral_tracer/SeededGenerator.h"
#include "neutral_tracer/StereographicProjection.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/Triangulate.h"

#include <Eigen/Geometry>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// A pole closer than this angle to both section directions, whose surface point is not inside.
constexpr double poleAngle = 0.99;
// Draws before a tetrahedron is given up as having no pole.
constexpr int maxPoleDraws = 100000;
// Patch corners closer than this, relative to the tetrahedron's size, are one point.
constexpr double samePoint = 1e-10;
// Weights this far below 0 still put a chord's surface point inside the tetrahedron.
constexpr double insideSlack = 1e-9;
// Newton steps that move a chord's midpoint onto the surface, and the mode residual they stop at.
constexpr int maxChordSteps = 30;
constexpr double chordModeTolerance = 1e-12;
// A triangle facing away from increasing mode by more than this cosine lies along the surface.
constexpr double reversedFacing = 0.5;
// Passes of edge flips and splits over a patch's folded triangles.
constexpr int maxUnfoldRounds = 6;
// Splits of a patch's edges at most, which bounds its added vertices.
constexpr int maxUnfoldSplits = 128;
// A split point at least this fraction of the edge's length away from both its ends.
constexpr double splitMargin = 0.1;
// Edges shorter than this, relative to the tetrahedron's size, are not split: their folds are
// rounding in slivers, which a split only multiplies.
constexpr double shortestSplit = 1e-2;
// A finished patch is redone when a corner's mode is further than this from the value, or a
// triangle does not follow the surface (TetLevelFunction::follows: cutting across a tube), or an
// edge of one triangle has ends further than this weight off a common face.
constexpr double patchVertexTolerance = 1e-8;
constexpr double rimSlack = 1e-8;
// Triangles below this area, relative to the tetrahedron's size squared, are not judged by facing.
constexpr double patchDegenerateArea = 1e-12;

using Edge = std::pair<int, int>;

Edge sorted_edge(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

// Whether triangle v runs its edge (a, b) from a to b.
bool runs_forward(const std::array<int, 3>& v, int a, int b)
{
    for (int k = 0; k < 3; ++k)
        if (v[k] == a && v[(k + 1) % 3] == b)
            return true;
    return false;
}

// Where the projection of a patch folds over itself, the triangulation's winding turns with it: a
// block of triangles lying along the surface but facing away, whose rim runs mostly the same way
// as the neighbours across it. Such blocks are turned round, which joins them to their neighbours;
// a block that agrees with its rim is a fold of the geometry and is left to the flips and splits.
// facing(v) is a triangle's cosine against increasing mode; uses lists the triangles of an edge.
template <class Facing>
void turn_folded_blocks(std::vector<ModeSurfaceTriangle>& triangles, Facing&& facing,
                        const std::map<Edge, std::vector<size_t>>& uses)
{
    std::vector<char> away(triangles.size()), seen(triangles.size(), 0);
    for (size_t i = 0; i < triangles.size(); ++i)
        away[i] = facing(triangles[i].vertices) < -reversedFacing;
    for (size_t first = 0; first < triangles.size(); ++first) {
        if (!away[first] || seen[first])
            continue;
        std::vector<size_t> block{first};
        seen[first] = 1;
        int against = 0, along = 0;
        for (size_t n = 0; n < block.size(); ++n) {
            const std::array<int, 3>& v = triangles[block[n]].vertices;
            for (int k = 0; k < 3; ++k) {
                const int a = v[k], b = v[(k + 1) % 3];
                const std::vector<size_t>& shared = uses.at(sorted_edge(a, b));
                if (shared.size() != 2)
                    continue;
                const size_t j = shared[0] == block[n] ? shared[1] : shared[0];
                if (away[j]) {
                    if (!seen[j])
                        block.push_back(j);
                    seen[j] = 1;
                } else if (runs_forward(triangles[j].vertices, a, b)) {
                    ++against;
                } else {
                    ++along;
                }
            }
        }
        if (against > along)
            for (size_t i : block)
                std::swap(triangles[i].vertices[1], triangles[i].vertices[2]);
    }
}

} // namespace

namespace {

// One tetrahedron's patch of the traced mode surface: the region inside its boundary loops on the
// sphere of directions, projected from a pole outside it, triangulated with interior samples,
// chords split at surface points, and laid out in combined vertex indices. The stages of
// ModeSurfaceTracer::fill_and_triangulate_tet, which run() takes in order.
class PatchTriangulation {
public:
    PatchTriangulation(ModeSurfaceTracer& tracer, int t, const MeshTetRecord& tet, ModeTetInfo& info,
                       std::vector<ModeSurfaceVertex>& worker, std::vector<ModeSurfaceTriangle>& triangles,
                       std::vector<int>& problematic)
        : tracer(tracer), t(t), tet(tet), info(info), worker(worker), triangles(triangles), problematic(problematic),
          m(tracer.mode_value), P(tracer.get_tet_points(tet))
    {
    }

    void run()
    {
        choose_pole();
        project_boundary();
        if (!triangulate())
            return;
        add_chord_midpoints();
        split_triangles();
        lay_out();
        if (m == 0.0)
            join_singular_vertices();
    }

private:
    QuonMath::Vector2 plane_point(const Eigen::Vector3d& d) const
    {
        return stereographic_project(fromEigen(R.transpose() * d));
    }

    // 1. The pole: the same for a tetrahedron on any thread, since the generator is seeded per call.
    void choose_pole()
    {
        SeededGenerator generator;
        bool found = false;
        for (int draw = 0; draw < maxPoleDraws && !found; ++draw) {
            R = random_unit_quaternion(generator).toRotationMatrix();
            const Eigen::Vector3d p = R.col(2);
            if (std::acos(p.dot(info.section_dirs[0])) > poleAngle || std::acos(p.dot(info.section_dirs[1])) > poleAngle)
                continue;
            Eigen::Vector4d w;
            tracer.weights_of_direction(t, fromEigen(p), m, w);
            found = !(w.array() >= 0.0).all();
        }
        if (!found)
            throw std::logic_error("no pole outside the surface patch");
    }

    // 2. and 3. The boundary vertices in the plane.
    void project_boundary()
    {
        boundaryCount = static_cast<int>(info.boundary_verts.size());
        for (const BoundaryVertex& bv : info.boundary_verts) {
            const Eigen::Vector3d d = toEigen(vertex_at(bv.vertex, worker, tracer).direction);
            points.push_back(plane_point(bv.flip ? Eigen::Vector3d(-d) : d));
        }
        if (tracer.single_thread_debug)
            for (const std::vector<int>& loop : info.mode_boundaries)
                for (int i : loop)
                    tracer.sampling_debug_points.push_back(points[i]);
    }

    // A new vertex of the patch at the surface point of direction d with tetrahedron weights w.
    ModeSurfaceVertex& add_vertex(const Eigen::Vector3d& position, const Eigen::Vector3d& direction)
    {
        info.boundary_verts.push_back({static_cast<int>(tracer.record_vertex_count() + worker.size()), -1, -1, false});
        ModeSurfaceVertex& vertex = worker.emplace_back();
        vertex.position = fromEigen(position);
        vertex.direction = fromEigen(direction);
        vertex.source_a = t;
        return vertex;
    }

    // A direction whose surface point lies in the tetrahedron becomes a vertex, while points are accepted.
    bool accept_direction(const Eigen::Vector3d& d)
    {
        Eigen::Vector4d w;
        const bool ok = tracer.weights_of_direction(t, fromEigen(d), m, w);
        if ((w.array() < 0.0).any() || !tracer.accept_interior_points || !ok)
            return false;
        add_vertex(P.transpose() * (w / w.sum()), d).normal += tracer.normal_at_weights(t, w);
        return true;
    }

    // The interior samples of the boundary variant that become vertices, as plane points.
    std::vector<QuonMath::Vector2> sample_interior_points()
    {
        std::vector<QuonMath::Vector2> added;
        std::vector<ModeSurfaceVertex> samples;
        if (tracer.boundary_variant == 0)
            samples = tracer.sample_direction_grid(t);
        else if (tracer.boundary_variant == 1)
            samples = tracer.trace_level_sets(t, {}, true);
        for (const ModeSurfaceVertex& sample : samples)
            if (sample.kind == ModeSurfaceVertex::GridDirection && accept_direction(toEigen(sample.direction)))
                added.push_back(plane_point(toEigen(sample.direction)));
        if (tracer.single_thread_debug)
            tracer.sampling_debug_points.insert(tracer.sampling_debug_points.end(), added.begin(), added.end());
        return added;
    }

    // 4. The triangulation, its failures reported here: false after one.
    bool triangulate()
    {
        const triangulate::PointCallback accept_refinement_point = [this](const QuonMath::Vector3& s) {
            return accept_direction(R * toEigen(s));
        };
        const triangulate::TriangleCallback sample_interior = [this](const triangulate::Triangle*, std::size_t) {
            return sample_interior_points();
        };
        try {
            const std::vector<triangulate::Triangle> result = triangulate::triangulate_and_refine(
                points.data(), boundaryCount, info.mode_boundaries, tracer.boundary_variant == 2,
                tracer.dump_boundaries, sample_interior, tracer.angle_step, accept_refinement_point);
            for (const triangulate::Triangle& tri : result)
                working.push_back({static_cast<int>(tri[0]), static_cast<int>(tri[1]), static_cast<int>(tri[2])});
        } catch (const std::exception& error) {
            problematic.push_back(t);
            std::printf("[Error] tet %d(%d) triangulate_bounded_region_mode: %s\n", t, tet.id, error.what());
            return false;
        }
        info.tet_triangles = working;
        return true;
    }

    // 5. Chords: edges between two boundary vertices of one face that are not boundary edges, each
    // given a vertex at the surface point of its midpoint.
    void add_chord_midpoints()
    {
        std::set<Edge> boundaryEdges;
        for (const std::vector<int>& loop : info.mode_boundaries)
            for (size_t i = 1; i < loop.size(); ++i)
                boundaryEdges.insert(sorted_edge(loop[i - 1], loop[i]));
        auto shareLabel = [&](int a, int b) {
            const BoundaryVertex &va = info.boundary_verts[a], &vb = info.boundary_verts[b];
            for (int la : {va.label_a, va.label_b})
                if (la != -1 && (la == vb.label_a || la == vb.label_b))
                    return true;
            return false;
        };
        const int B = boundaryCount;
        for (const std::array<int, 3>& tri : working) {
            if (tri[0] >= B || tri[1] >= B || tri[2] >= B)
                continue;
            for (int k = 0; k < 3; ++k) {
                const Edge edge = sorted_edge(tri[k], tri[(k + 1) % 3]);
                if (midpoints.count(edge) || !shareLabel(edge.first, edge.second) || boundaryEdges.count(edge))
                    continue;
                const Eigen::Vector3d a =
                    toEigen(vertex_at(info.boundary_verts[edge.first].vertex, worker, tracer).position);
                const Eigen::Vector3d b =
                    toEigen(vertex_at(info.boundary_verts[edge.second].vertex, worker, tracer).position);
                midpoints[edge] = static_cast<int>(info.boundary_verts.size());
                // The chord's midpoint lies on the face plane; the vertex goes onto the surface. Where
                // no surface point is found the midpoint stays, and the patch fails its check.
                const Eigen::Vector3d point =
                    tracer.chord_surface_point(t, 0.5 * (a + b), (b - a).norm()).value_or(0.5 * (a + b));
                const QuonMath::Vector3 direction = tracer.eval_param_tensor(t, fromEigen(point), m);
                ModeSurfaceVertex& vertex = add_vertex(point, toEigen(direction));
                Eigen::Vector4d w;
                // Weights that fail would give the normal 0/0.
                if (tracer.weights_of_direction(t, direction, m, w))
                    vertex.normal += tracer.normal_at_weights(t, w);
            }
        }
    }

    // 6. Triangles with split edges are replaced, each part wound as its parent.
    void split_triangles()
    {
        std::vector<std::array<int, 3>> queued;
        for (const std::array<int, 3>& tri : working) {
            std::map<int, Eigen::Vector3d> local; // corners and midpoints in the parent's coordinates
            std::vector<std::pair<Edge, int>> split;
            for (int k = 0; k < 3; ++k) {
                local[tri[k]] = Eigen::Vector3d::Unit(k);
                const auto at = midpoints.find(sorted_edge(tri[k], tri[(k + 1) % 3]));
                if (at != midpoints.end()) {
                    split.push_back({{tri[k], tri[(k + 1) % 3]}, at->second});
                    local[at->second] = 0.5 * (Eigen::Vector3d::Unit(k) + Eigen::Vector3d::Unit((k + 1) % 3));
                }
            }
            if (split.empty()) {
                kept.push_back(tri);
                continue;
            }
            auto add = [&](int a, int b, int c) {
                Eigen::Matrix3d corners;
                corners << local[a], local[b], local[c];
                queued.push_back(corners.determinant() > 0.0 ? std::array<int, 3>{a, b, c}
                                                             : std::array<int, 3>{a, c, b});
            };
            auto midpoint = [&](int a, int b) { return midpoints.at(sorted_edge(a, b)); };
            if (split.size() == 3) {
                const int m01 = midpoint(tri[0], tri[1]), m12 = midpoint(tri[1], tri[2]),
                          m20 = midpoint(tri[2], tri[0]);
                add(tri[0], m01, m20);
                add(tri[1], m12, m01);
                add(tri[2], m20, m12);
                add(m01, m12, m20);
            } else if (split.size() == 2) {
                const auto [a, b] = split[0].first;
                const auto [c, d] = split[1].first;
                const int s = (a == c || a == d) ? a : b;
                const int x = a == s ? b : a, y = c == s ? d : c;
                const int m1 = split[0].second, m2 = split[1].second;
                add(s, m1, m2);
                add(x, m1, m2);
                add(x, y, m2);
            } else {
                const auto [a, b] = split[0].first;
                int i = 0;
                while (tri[i] == a || tri[i] == b)
                    ++i;
                add(tri[i], tri[(i + 1) % 3], split[0].second);
                add(tri[i], tri[(i + 2) % 3], split[0].second);
            }
        }
        kept.insert(kept.end(), queued.begin(), queued.end());
    }

    // 7. Output in combined indices.
    void lay_out()
    {
        const int count = static_cast<int>(info.boundary_verts.size());
        first = triangles.size();
        for (const std::array<int, 3>& tri : kept) {
            std::array<int, 3> v{};
            for (int k = 0; k < 3; ++k) {
                if (tri[k] < 0 || tri[k] >= count)
                    throw std::logic_error("wrong triangle when splitting");
                v[k] = info.boundary_verts[tri[k]].vertex;
            }
            triangles.push_back({t, tet.id, v});
            for (int k = 0; k < 3; ++k)
                ++edgeUses[sorted_edge(v[k], v[(k + 1) % 3])];
        }
    }

    // A join closes the gap between two singular vertices; one whose edge already has two
    // triangles would fold a third sheet onto it, and it is left out.
    void join(int a, int b, int c)
    {
        if (a == b || b == c || c == a)
            return;
        const Edge edges[3] = {sorted_edge(a, b), sorted_edge(b, c), sorted_edge(c, a)};
        for (const Edge& edge : edges) {
            const auto at = edgeUses.find(edge);
            if (at != edgeUses.end() && at->second >= 2)
                return;
        }
        for (const Edge& edge : edges)
            ++edgeUses[edge];
        // Wound against the triangle it meets, as the patch's own triangles are.
        const std::array<int, 3> corners{a, b, c};
        bool reverse = false, found = false;
        for (size_t i = first; i < triangles.size() && !found; ++i)
            for (int k = 0; k < 3 && !found; ++k)
                for (int j = 0; j < 3 && !found; ++j) {
                    const int p = triangles[i].vertices[k], q = triangles[i].vertices[(k + 1) % 3];
                    const int x = corners[j], y = corners[(j + 1) % 3];
                    found = (p == x && q == y) || (p == y && q == x);
                    reverse = p == x && q == y;
                }
        triangles.push_back({t, tet.id, reverse ? std::array<int, 3>{a, c, b} : corners});
    }

    // With the mode value 0 the singular vertices are joined to their partners.
    void join_singular_vertices()
    {
        const size_t last = triangles.size();
        for (size_t i = first; i < last; ++i) {
            const std::array<int, 3> v = triangles[i].vertices;
            for (int k = 0; k < 3; ++k) {
                const ModeSurfaceVertex& corner = vertex_at(v[k], worker, tracer);
                if (corner.kind != ModeSurfaceVertex::ComplexBoundary || (corner.source_a != t && corner.source_b != t))
                    continue;
                const int u1 = v[(k + 1) % 3], u2 = v[(k + 2) % 3];
                for (int l = 0; l < 4; ++l) {
                    if (info.sing_slots[l].vertex != v[k])
                        continue;
                    const SingularSlot& partner = info.sing_slots[l ^ 1];
                    if (u1 == partner.next || u2 == partner.next)
                        join(v[k], partner.vertex, partner.next);
                    else if (u1 == partner.prev || u2 == partner.prev)
                        join(v[k], partner.vertex, partner.prev);
                }
            }
        }
    }

    ModeSurfaceTracer& tracer;
    const int t;
    const MeshTetRecord& tet;
    ModeTetInfo& info;
    std::vector<ModeSurfaceVertex>& worker;
    std::vector<ModeSurfaceTriangle>& triangles;
    std::vector<int>& problematic;
    const double m;
    const Eigen::Matrix<double, 4, 3> P;
    Eigen::Matrix3d R;
    int boundaryCount = 0;
    std::vector<QuonMath::Vector2> points;
    std::vector<std::array<int, 3>> working;
    std::map<Edge, int> midpoints;
    std::vector<std::array<int, 3>> kept;
    // The patch's first triangle in the output, and the uses of every edge of the patch there.
    size_t first = 0;
    std::map<Edge, int> edgeUses;
};

} // namespace

void ModeSurfaceTracer::fill_and_triangulate_tet(int t, const MeshTetRecord& tet, ModeTetInfo& info,
                                                 std::vector<ModeSurfaceVertex>& worker,
                                                 std::vector<ModeSurfaceTriangle>& triangles,
                                                 std::vector<int>& problematic)
{
    PatchTriangulation(*this, t, tet, info, worker, triangles, problematic).run();
}

size_t ModeSurfaceTracer::orient_patch(int t, const std::vector<ModeSurfaceVertex>& worker,
                                       std::vector<ModeSurfaceTriangle>& triangles) const
{
    const ModeTetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    const Eigen::Vector3d origin = P.row(0).transpose();
    const double size = longest_corner_edge(P);
    // The two sheets' points of d and −d differ by rounding only.
    const double same = samePoint * size;
    size_t kept = 0;
    std::vector<double> facing; // per kept triangle, its area along increasing mode
    for (ModeSurfaceTriangle& tri : triangles) {
        std::array<Eigen::Vector3d, 3> p;
        for (int k = 0; k < 3; ++k)
            p[k] = toEigen(vertex_at(tri.vertices[k], worker, *this).position);
        const Eigen::Vector3d n = (p[1] - p[0]).cross(p[2] - p[0]);
        if ((p[0] - p[1]).norm() <= same || (p[1] - p[2]).norm() <= same || (p[2] - p[0]).norm() <= same ||
            n.squaredNorm() == 0.0)
            continue;
        const Eigen::Vector3d lambda = info.inverse_edge_matrix * ((p[0] + p[1] + p[2]) / 3.0 - origin);
        const Eigen::Vector4d w(1.0 - lambda.sum(), lambda(0), lambda(1), lambda(2));
        const double along = toEigen(normal_at_weights(t, w)).dot(n);
        facing.push_back(std::isfinite(along) ? along : 0.0);
        triangles[kept++] = tri;
    }
    triangles.resize(kept);

    // Each piece of the patch between complex-boundary pieces keeps the triangulation's winding as
    // a whole, by its area facing increasing mode against the area facing away. The pieces are
    // wound apart: across the complex boundary the projection folds, and a piece on the far side
    // can come out of the triangulation turned round.
    std::set<Edge> complexEdges;
    for (size_t b = 0; b < info.tet_boundaries.size(); ++b) {
        if (info.tet_boundaries[b].label != -1)
            continue;
        const std::vector<int>& loop = info.mode_boundaries[b];
        for (size_t i = 1; i < loop.size(); ++i)
            complexEdges.insert(
                sorted_edge(info.boundary_verts[loop[i - 1]].vertex, info.boundary_verts[loop[i]].vertex));
    }
    std::map<Edge, std::vector<size_t>> uses;
    for (size_t i = 0; i < kept; ++i)
        for (int k = 0; k < 3; ++k)
            uses[sorted_edge(triangles[i].vertices[k], triangles[i].vertices[(k + 1) % 3])].push_back(i);
    std::vector<int> piece(kept, -1);
    for (size_t first = 0; first < kept; ++first) {
        if (piece[first] != -1)
            continue;
        std::vector<size_t> members{first};
        piece[first] = static_cast<int>(first);
        double along = 0.0;
        for (size_t n = 0; n < members.size(); ++n) {
            const std::array<int, 3>& v = triangles[members[n]].vertices;
            along += facing[members[n]];
            for (int k = 0; k < 3; ++k) {
                const Edge edge = sorted_edge(v[k], v[(k + 1) % 3]);
                if (complexEdges.count(edge))
                    continue;
                for (size_t j : uses[edge])
                    if (piece[j] == -1) {
                        piece[j] = static_cast<int>(first);
                        members.push_back(j);
                    }
            }
        }
        if (along < 0.0)
            for (size_t i : members)
                std::swap(triangles[i].vertices[1], triangles[i].vertices[2]);
    }
    return kept;
}

std::optional<Eigen::Vector3d> ModeSurfaceTracer::chord_surface_point(int t, const Eigen::Vector3d& mid,
                                                                      double reach) const
{
    const double m = mode_value;
    const ModeTetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    const Eigen::Vector3d origin = P.row(0).transpose();
    auto weightsAt = [&](const Eigen::Vector3d& p) {
        const Eigen::Vector3d l = info.inverse_edge_matrix * (p - origin);
        return Eigen::Vector4d(1.0 - l.sum(), l(0), l(1), l(2));
    };
    auto inside = [](const Eigen::Vector4d& w) { return (w.array() >= -insideSlack).all(); };

    // The point whose middle eigenvector is the midpoint's own is on the surface exactly.
    Eigen::Vector4d w;
    if (weights_of_direction(t, eval_param_tensor(t, fromEigen(mid), m), m, w) && w.sum() > 0.0 &&
        inside(w / w.sum())) {
        const Eigen::Vector3d q = P.transpose() * (w / w.sum());
        if ((q - mid).norm() <= reach)
            return q;
    }
    // Newton steps on the mode along its gradient.
    Eigen::Vector3d p = mid;
    for (int step = 0; step < maxChordSteps; ++step) {
        const auto [mode, gradient] = mode_and_gradient(t, p);
        if (std::isnan(mode))
            return std::nullopt;
        const double residual = mode - m;
        if (std::abs(residual) <= chordModeTolerance)
            return inside(weightsAt(p)) ? std::optional<Eigen::Vector3d>(p) : std::nullopt;
        if (!(gradient.squaredNorm() > 0.0))
            return std::nullopt;
        p -= residual / gradient.squaredNorm() * gradient;
        if (!((p - mid).norm() <= reach))
            return std::nullopt;
    }
    return std::nullopt;
}

std::pair<double, Eigen::Vector3d> ModeSurfaceTracer::mode_and_gradient(int t, const Eigen::Vector3d& p) const
{
    const ModeTetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 5> C = get_tet_coeffs(tets[t]);
    const Eigen::Vector3d l = info.inverse_edge_matrix * (p - toEigen(vertices[tets[t].vertices[0]].position));
    const Eigen::Vector4d lambda(1.0 - l.sum(), l(0), l(1), l(2));
    const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(C.transpose() * lambda);
    if (!(T.norm() > 0.0))
        return {std::nan(""), Eigen::Vector3d::Zero()};
    // d mode / d T, then through the weights to space.
    const Eigen::Matrix3d dMode = mode_derivative(T);
    Eigen::Vector4d g;
    for (int j = 0; j < 4; ++j)
        g(j) = dMode.cwiseProduct(QuonMath::tensor5_to_matrix(C.row(j).transpose())).sum();
    return {mode_of_tensor(T), info.inverse_edge_matrix.transpose() * (g.tail<3>().array() - g(0)).matrix()};
}

std::string ModeSurfaceTracer::patch_fault(int t, const std::vector<ModeSurfaceVertex>& worker,
                                           const std::vector<ModeSurfaceTriangle>& triangles) const
{
    const ModeTetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    const Eigen::Vector3d origin = P.row(0).transpose();
    const double size = longest_corner_edge(P);
    auto position = [&](int v) { return toEigen(vertex_at(v, worker, *this).position); };
    for (const ModeSurfaceTriangle& tri : triangles)
        for (const int v : tri.vertices)
            if (!position(v).allFinite())
                return "a vertex that is not a number";
    // The judge of the subdivisions: each triangle within judgedSag of the surface.
    const TetLevelFunction level = level_function(t);
    std::map<int, Eigen::Vector3d> gradients;
    auto unitGradient = [&](int v) {
        const auto at = gradients.find(v);
        if (at != gradients.end())
            return at->second;
        const Eigen::Vector3d g = mode_and_gradient(t, position(v)).second;
        return gradients[v] = g.norm() > 0.0 ? Eigen::Vector3d(g.normalized()) : Eigen::Vector3d::Zero();
    };
    // Vertices at one point are one corner: twins on the complex boundary and at singular points
    // join the sheets there.
    std::vector<int> corners;
    for (const ModeSurfaceTriangle& tri : triangles)
        corners.insert(corners.end(), tri.vertices.begin(), tri.vertices.end());
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::sort(corners.begin(), corners.end(), [&](int a, int b) { return position(a)(0) < position(b)(0); });
    const double same = samePoint * size;
    std::map<int, int> welded;
    for (size_t i = 0; i < corners.size(); ++i) {
        if (welded.count(corners[i]))
            continue;
        welded[corners[i]] = corners[i];
        for (size_t j = i + 1; j < corners.size() && position(corners[j])(0) - position(corners[i])(0) <= same; ++j)
            if (!welded.count(corners[j]) && (position(corners[j]) - position(corners[i])).norm() <= same)
                welded[corners[j]] = corners[i];
    }
    std::map<int, bool> checked;
    std::map<Edge, int> uses;
    // The triangles at their welded corners.
    std::vector<std::array<QuonMath::Vector3, 3>> welded_part;
    std::set<std::array<int, 3>> seen;
    for (const ModeSurfaceTriangle& tri : triangles) {
        const std::array<int, 3> v{welded[tri.vertices[0]], welded[tri.vertices[1]], welded[tri.vertices[2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        welded_part.push_back({fromEigen(position(v[0])), fromEigen(position(v[1])), fromEigen(position(v[2]))});
        for (int k = 0; k < 3; ++k) {
            ++uses[sorted_edge(v[k], v[(k + 1) % 3])];
            if (checked.emplace(v[k], true).second) {
                if (std::abs(mode_and_gradient(t, position(v[k])).first - mode_value) > patchVertexTolerance)
                    return "a vertex off the surface";
            }
        }
        std::array<int, 3> key = v;
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second)
            return "a triangle twice";
        const Eigen::Vector3d a = position(v[0]), b = position(v[1]), c = position(v[2]);
        const Eigen::Vector3d winding = (b - a).cross(c - a);
        if (!(winding.norm() > patchDegenerateArea * size * size))
            continue;
        const Eigen::Vector3d gradient = unitGradient(v[0]) + unitGradient(v[1]) + unitGradient(v[2]);
        if (gradient.norm() > 0.5 && winding.dot(gradient) < 0.0)
            return "a triangle facing decreasing mode";
        if (!level.follows({fromEigen(a), fromEigen(b), fromEigen(c)}))
            return "a triangle far from the surface";
    }
    for (const auto& [edge, count] : uses) {
        if (count > 2)
            return "an edge of more than two triangles";
        if (count == 1) {
            // A rim edge lies on a face of the tetrahedron: elsewhere the patch has a hole.
            const Eigen::Vector3d la = info.inverse_edge_matrix * (position(edge.first) - origin);
            const Eigen::Vector3d lb = info.inverse_edge_matrix * (position(edge.second) - origin);
            const Eigen::Vector4d wa(1.0 - la.sum(), la(0), la(1), la(2)), wb(1.0 - lb.sum(), lb(0), lb(1), lb(2));
            bool onFace = false;
            for (int k = 0; k < 4; ++k)
                onFace = onFace || (std::abs(wa(k)) <= rimSlack && std::abs(wb(k)) <= rimSlack);
            if (!onFace)
                return "a hole";
        }
    }
    if (turned_against_neighbour(welded_part, same))
        return "a triangle turned against its neighbour";
    return {};
}

namespace {

// One tetrahedron's patch unfolded: triangles facing decreasing mode flipped across an edge, split
// at a surface point, or rid of a sample that folds them, round after round. The stages of
// ModeSurfaceTracer::unfold_patch; run() takes them in order.
class PatchUnfolding {
public:
    PatchUnfolding(const ModeSurfaceTracer& tracer, int t, std::vector<ModeSurfaceVertex>& worker,
                   std::vector<ModeSurfaceTriangle>& triangles)
        : tracer(tracer), t(t), info(tracer.tet_infos[t]), worker(worker), triangles(triangles),
          P(tracer.get_tet_points(tracer.tets[t])), origin(P.row(0).transpose()), size(longest_corner_edge(P)),
          first(static_cast<int>(tracer.record_vertex_count()))
    {
        for (size_t i = 0; i < triangles.size(); ++i)
            remember(i);
    }

    void run()
    {
        turn_folded_blocks(triangles, [this](const std::array<int, 3>& v) { return facing(v); }, uses);
        for (int round = 0; round < maxUnfoldRounds; ++round) {
            bool changed = false;
            // The triangles a split adds wait for the next round, which bounds the refinement.
            const size_t count = triangles.size();
            for (size_t i = 0; i < count; ++i)
                if (facing(triangles[i].vertices) < 0.0)
                    changed = flip(i) || split(i) || collapse(i) || changed;
            if (!changed)
                break;
        }
        triangles.erase(std::remove_if(triangles.begin(), triangles.end(),
                                       [](const ModeSurfaceTriangle& tri) {
                                           const std::array<int, 3>& v = tri.vertices;
                                           return v[0] == v[1] || v[1] == v[2] || v[2] == v[0];
                                       }),
                        triangles.end());
    }

private:
    Eigen::Vector3d position(int v) const { return toEigen(vertex_at(v, worker, tracer).position); }
    Eigen::Vector4d weights_at(const Eigen::Vector3d& p) const
    {
        const Eigen::Vector3d l = info.inverse_edge_matrix * (p - origin);
        return Eigen::Vector4d(1.0 - l.sum(), l(0), l(1), l(2));
    }
    Eigen::Vector3d gradient(int v)
    {
        const auto at = gradients.find(v);
        if (at != gradients.end())
            return at->second;
        const Eigen::Vector3d g = toEigen(tracer.normal_at_weights(t, weights_at(position(v))));
        return gradients[v] = g.allFinite() ? g : Eigen::Vector3d::Zero();
    }
    // How a triangle faces: its winding against the sum of the unit gradients at its corners, as a
    // cosine; not a number for a triangle without area.
    double facing(const std::array<int, 3>& v)
    {
        const Eigen::Vector3d n = (position(v[1]) - position(v[0])).cross(position(v[2]) - position(v[0]));
        const Eigen::Vector3d g = gradient(v[0]) + gradient(v[1]) + gradient(v[2]);
        return n.dot(g) / (n.norm() * g.norm());
    }
    void forget(size_t i)
    {
        for (int k = 0; k < 3; ++k) {
            std::vector<size_t>& list = uses[sorted_edge(triangles[i].vertices[k], triangles[i].vertices[(k + 1) % 3])];
            list.erase(std::find(list.begin(), list.end(), i));
        }
    }
    void remember(size_t i)
    {
        for (int k = 0; k < 3; ++k)
            uses[sorted_edge(triangles[i].vertices[k], triangles[i].vertices[(k + 1) % 3])].push_back(i);
    }
    // The other triangle on the edge a→b of triangle i, and its third corner; none on the patch's
    // boundary (where a split would leave the neighbouring patch a corner it does not have).
    std::optional<std::pair<size_t, int>> across(size_t i, int a, int b)
    {
        const std::vector<size_t>& shared = uses[sorted_edge(a, b)];
        if (shared.size() != 2)
            return std::nullopt;
        const size_t j = shared[0] == i ? shared[1] : shared[0];
        const std::array<int, 3>& other = triangles[j].vertices;
        for (int l = 0; l < 3; ++l)
            if (other[l] == b && other[(l + 1) % 3] == a)
                return std::pair{j, other[(l + 2) % 3]};
        return std::nullopt;
    }

    // Flips an edge of triangle i where both new triangles face increasing mode.
    bool flip(size_t i)
    {
        for (int k = 0; k < 3; ++k) {
            const std::array<int, 3> own = triangles[i].vertices;
            const int a = own[k], b = own[(k + 1) % 3], c = own[(k + 2) % 3];
            const auto neighbour = across(i, a, b);
            if (!neighbour || neighbour->second == c)
                continue;
            const auto [j, d] = *neighbour;
            const auto diagonal = uses.find(sorted_edge(c, d));
            if (diagonal != uses.end() && !diagonal->second.empty())
                continue;
            const std::array<int, 3> left{a, d, c}, right{d, b, c};
            if (!(facing(left) > 0.0 && facing(right) > 0.0))
                continue;
            forget(i);
            forget(j);
            triangles[i].vertices = left;
            triangles[j].vertices = right;
            remember(i);
            remember(j);
            return true;
        }
        return false;
    }

    // Splits the longest inner edge of triangle i, and the triangle across it, at a surface point.
    bool split(size_t i)
    {
        const std::array<int, 3> own = triangles[i].vertices;
        int k = 0;
        for (int l = 1; l < 3; ++l)
            if ((position(own[(l + 1) % 3]) - position(own[l])).norm() >
                (position(own[(k + 1) % 3]) - position(own[k])).norm())
                k = l;
        const int a = own[k], b = own[(k + 1) % 3], c = own[(k + 2) % 3];
        const auto neighbour = across(i, a, b);
        if (!neighbour || splits == maxUnfoldSplits)
            return false;
        const double length = (position(b) - position(a)).norm();
        if (!(length > shortestSplit * size))
            return false;
        const std::optional<Eigen::Vector3d> point =
            tracer.chord_surface_point(t, 0.5 * (position(a) + position(b)), length);
        // A point near an end of the edge would leave slivers (at the singular points of the mode
        // value 0 the edge's ends can be twins).
        if (!point || (*point - position(a)).norm() < splitMargin * length ||
            (*point - position(b)).norm() < splitMargin * length)
            return false;
        const auto [j, d] = *neighbour;
        const int s = first + static_cast<int>(worker.size());
        ModeSurfaceVertex& vertex = worker.emplace_back();
        vertex.position = fromEigen(*point);
        vertex.direction = tracer.eval_param_tensor(t, vertex.position, tracer.mode_value);
        vertex.source_a = t;
        vertex.normal = tracer.normal_at_weights(t, weights_at(*point));
        // Where the surface bends a split leaves about as many folds; in a region wound the wrong
        // way it only multiplies them.
        const std::array<std::array<int, 3>, 4> parts{{{a, s, c}, {b, s, d}, {s, b, c}, {s, a, d}}};
        auto folded = [&](const std::array<int, 3>& v) { return facing(v) < 0.0 ? 1 : 0; };
        if (folded(parts[0]) + folded(parts[1]) + folded(parts[2]) + folded(parts[3]) >
            folded(triangles[i].vertices) + folded(triangles[j].vertices) + 1) {
            gradients.erase(s);
            worker.pop_back();
            return false;
        }
        ++splits;
        forget(i);
        forget(j);
        triangles[i].vertices = parts[0];
        triangles[j].vertices = parts[1];
        triangles.push_back({triangles[i].tet, triangles[i].tet_id, parts[2]});
        triangles.push_back({triangles[j].tet, triangles[j].tet_id, parts[3]});
        for (size_t n : {i, j, triangles.size() - 2, triangles.size() - 1})
            remember(n);
        return true;
    }

    // Only a sample inside the patch (two triangles on each of its edges) whose common neighbours
    // with u are the corners of the two triangles on their edge moves: the patch stays a surface
    // with the same rim. The triangles around v when it may move.
    std::optional<std::set<size_t>> movable_star(int v, int u) const
    {
        std::set<size_t> star;
        std::set<int> aroundV, aroundU;
        bool closed = true;
        for (const auto& [edge, list] : uses) {
            if (list.empty())
                continue;
            if (edge.first == v || edge.second == v) {
                star.insert(list.begin(), list.end());
                aroundV.insert(edge.first == v ? edge.second : edge.first);
                closed = closed && list.size() == 2;
            }
            if (edge.first == u || edge.second == u)
                aroundU.insert(edge.first == u ? edge.second : edge.first);
        }
        int common = 0;
        for (int w : aroundV)
            common += aroundU.count(w) > 0 ? 1 : 0;
        if (!closed || common != 2)
            return std::nullopt;
        return star;
    }

    // Moves an interior sample at a corner of triangle i onto the nearest other corner where that
    // leaves no triangle of the sample folded: a sample close to a boundary chord folds the thin
    // triangles between them. The triangles it leaves without area are dropped at the end.
    bool collapse(size_t i)
    {
        const std::array<int, 3> own = triangles[i].vertices;
        for (int k = 0; k < 3; ++k) {
            const int v = own[k];
            if (v < first || vertex_at(v, worker, tracer).kind != ModeSurfaceVertex::GridDirection)
                continue;
            const int u =
                (position(own[(k + 1) % 3]) - position(v)).norm() < (position(own[(k + 2) % 3]) - position(v)).norm()
                    ? own[(k + 1) % 3]
                    : own[(k + 2) % 3];
            const std::optional<std::set<size_t>> star = movable_star(v, u);
            if (!star)
                continue;
            bool folds = false;
            for (size_t j : *star) {
                std::array<int, 3> moved = triangles[j].vertices;
                std::replace(moved.begin(), moved.end(), v, u);
                const bool keeps = moved[0] != moved[1] && moved[1] != moved[2] && moved[2] != moved[0];
                folds = folds || (keeps && !(facing(moved) > 0.0));
            }
            if (folds)
                continue;
            for (size_t j : *star) {
                forget(j);
                std::replace(triangles[j].vertices.begin(), triangles[j].vertices.end(), v, u);
                const std::array<int, 3>& moved = triangles[j].vertices;
                if (moved[0] != moved[1] && moved[1] != moved[2] && moved[2] != moved[0])
                    remember(j);
            }
            return true;
        }
        return false;
    }

    const ModeSurfaceTracer& tracer;
    const int t;
    const ModeTetInfo& info;
    std::vector<ModeSurfaceVertex>& worker;
    std::vector<ModeSurfaceTriangle>& triangles;
    const Eigen::Matrix<double, 4, 3> P;
    const Eigen::Vector3d origin;
    const double size;
    const int first;
    std::map<int, Eigen::Vector3d> gradients;
    std::map<Edge, std::vector<size_t>> uses;
    int splits = 0;
};

} // namespace

void ModeSurfaceTracer::unfold_patch(int t, std::vector<ModeSurfaceVertex>& worker,
                                     std::vector<ModeSurfaceTriangle>& triangles) const
{
    PatchUnfolding(*this, t, worker, triangles).run();
}
