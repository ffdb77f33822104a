// The non-template parts of the per-tetrahedron stages.
#include "neutral_tracer/NeutralSurfaceStages.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <tuple>

using QuonMath::Vector3;

void evaluate_sample(NeutralSample& sample, const NeutralTetInfo& tet_rec)
{
    if (sample.kind != NeutralSample::Singular)
        sample.bary = direction_weights(tensor_dir_products(tet_rec, sample.dir));
}

bool triangle_conflicts(const NeutralSampleTriangle& triangle, const Vector3& s)
{
    const Vector3& p0 = triangle.s[0].dir;
    const Vector3 n = Vector3::cross(triangle.s[1].dir - p0, triangle.s[2].dir - p0);
    return Vector3::dot(s - p0, n) >= 0.0;
}

bool at_direction(const NeutralSample& sample, const Vector3& d)
{
    // Far below the spacing of any sphere's samples, far above the rounding of a unit direction.
    constexpr double same = 1e-9;
    return (sample.dir - d).lengthSquared() <= same * same;
}

namespace {

// The angle of direction x around d, counter-clockwise seen from outside.
struct AngleAround {
    QuonMath::Vector3 u, w;

    explicit AngleAround(const Vector3& d)
    {
        const Vector3 c1(0.0, d.z, -d.y);
        const Vector3 c2(-d.z, 0.0, d.x);
        u = c1.lengthSquared() >= c2.lengthSquared() ? c1 : c2;
        u.normalize();
        w = Vector3::cross(d, u);
    }
    double operator()(const Vector3& x) const { return std::atan2(Vector3::dot(w, x), Vector3::dot(u, x)); }
};

} // namespace

std::vector<NeutralSample> fan_rim(const Vector3& d, const std::vector<NeutralSample>& held)
{
    const AngleAround angle(d);
    std::vector<std::pair<double, int>> angles(held.size());
    for (size_t k = 0; k < held.size(); ++k)
        angles[k] = {angle(held[k].dir), static_cast<int>(k)};
    std::sort(angles.begin(), angles.end());
    std::vector<NeutralSample> rim;
    rim.reserve(angles.size());
    for (const std::pair<double, int>& a : angles) {
        if (rim.empty() || !(rim.back().dir == held[a.second].dir))
            rim.push_back(held[a.second]);
    }
    return rim;
}

StarCavity star_cavity(const Vector3& d, const std::vector<NeutralSample>& held)
{
    const int count = static_cast<int>(held.size() / 3);
    // Positive where the edge from a to b turns counter-clockwise around d, seen from outside.
    const auto turn = [&](int a, int b) { return Vector3::dot(Vector3::cross(held[a].dir, held[b].dir), d); };
    const auto same = [&](int a, int b) { return held[a].dir == held[b].dir; };
    StarCavity out;
    std::vector<char> taken(count, 0);
    // The start: the triangle that holds d farthest inside.
    int start = -1;
    double deepest = 0.0;
    for (int t = 0; t < count; ++t) {
        const double depth = std::min({turn(3 * t, 3 * t + 1), turn(3 * t + 1, 3 * t + 2), turn(3 * t + 2, 3 * t)});
        if (depth >= 0.0 && (start < 0 || depth > deepest)) {
            start = t;
            deepest = depth;
        }
    }
    if (start >= 0) {
        taken[start] = 1;
        std::vector<std::pair<int, int>> rim = {
            {3 * start, 3 * start + 1}, {3 * start + 1, 3 * start + 2}, {3 * start + 2, 3 * start}};
        for (bool grown = true; grown;) {
            grown = false;
            for (int t = 0; t < count; ++t) {
                if (taken[t])
                    continue;
                // The triangle's edges that close a rim edge (the same edge, the other way round).
                std::array<int, 3> closes{-1, -1, -1};
                bool touches = false;
                for (int e = 0; e < 3; ++e) {
                    const int a = 3 * t + e;
                    const int b = 3 * t + (e + 1) % 3;
                    for (size_t r = 0; r < rim.size() && closes[e] < 0; ++r)
                        if (same(rim[r].first, b) && same(rim[r].second, a))
                            closes[e] = static_cast<int>(r);
                    touches = touches || closes[e] >= 0;
                }
                bool seen = touches;
                for (int e = 0; e < 3 && seen; ++e)
                    seen = closes[e] >= 0 || turn(3 * t + e, 3 * t + (e + 1) % 3) > 0.0;
                if (!seen)
                    continue;
                std::vector<std::pair<int, int>> next;
                for (size_t r = 0; r < rim.size(); ++r)
                    if (std::find(closes.begin(), closes.end(), static_cast<int>(r)) == closes.end())
                        next.push_back(rim[r]);
                for (int e = 0; e < 3; ++e)
                    if (closes[e] < 0)
                        next.emplace_back(3 * t + e, 3 * t + (e + 1) % 3);
                rim = std::move(next);
                taken[t] = 1;
                grown = true;
            }
        }
        // Edges through d itself (d on the start triangle's edge, its neighbour not held) give
        // no fan triangle.
        rim.erase(std::remove_if(rim.begin(), rim.end(),
                                 [&](const std::pair<int, int>& e) { return !(turn(e.first, e.second) > 0.0); }),
                  rim.end());
        // In the order of their ends around d, as fan_rim gives them.
        const AngleAround angle(d);
        std::vector<std::pair<double, int>> order;
        for (size_t r = 0; r < rim.size(); ++r)
            order.emplace_back(angle(held[rim[r].second].dir), static_cast<int>(r));
        std::sort(order.begin(), order.end());
        for (const auto& entry : order)
            out.rim.push_back(rim[entry.second]);
    }
    for (int t = 0; t < count; ++t)
        if (!taken[t])
            out.left.push_back(t);
    return out;
}

EdgeCrossings edge_crossings(const NeutralTetInfo& tet_rec, int edge_code)
{
    const int a = edge_code & 0xFF;
    const int b = edge_code >> 8;
    const Eigen::Matrix3d& A = tet_rec.tensors[a];
    const Eigen::Matrix3d& B = tet_rec.tensors[b];
    EdgeCrossings out;
    // The edge lies on the surface with one null vector, a singular direction of the tetrahedron
    // whose blow-up covers the edge; the pencil's roots are then arbitrary.
    if (common_null_vector(A, B))
        return out;
    const PencilRoots roots = segment_pencil_roots(A, B);
    for (int i = 0; i < roots.count; ++i) {
        const Eigen::Vector3d& v = roots.roots[i].vector;
        Vector3 d(v.x(), v.y(), v.z());
        // A double root comes twice; a singular direction's segment ends on the edge there and its
        // blow-up reaches the edge.
        const auto same = [&d](const Vector3& e) { return same_direction(d, e); };
        if (std::any_of(out.edge_dirs.begin(), out.edge_dirs.begin() + out.count, same) ||
            std::any_of(tet_rec.sing_dir.begin(), tet_rec.sing_dir.end(), same))
            continue;
        const DirProducts V = tensor_dir_products(tet_rec, d);
        const Eigen::Vector4d minors = kernel_minors(V);
        Eigen::Vector4d weights = Eigen::Vector4d::Zero();
        weights[a] = minors[a];
        weights[b] = minors[b];
        weights = kept_vertex_weights(tet_rec, d, (1u << a) | (1u << b), weights, minors_scale(V));
        if (weights.sum() < 0.0) {
            weights = -weights;
            d = -d;
        }
        out.edge_dirs[out.count] = d;
        out.edge_barys[out.count] = weights;
        ++out.count;
    }
    return out;
}

NeutralSample blow_up_limit(const NeutralTetInfo& tet_rec, const NeutralSample& s, const NeutralSample& c, int tet,
                            int sing_index)
{
    NeutralSample limit;
    limit.dir = s.dir;
    limit.bary = kernel_minors_limit(tensor_dir_products(tet_rec, s.dir), tensor_dir_products(tet_rec, c.dir));
    limit.tet = tet;
    limit.kind = NeutralSample::Singular;
    limit.ref = sing_index;
    return limit;
}

bool FaceClipper::on_face(const NeutralSample& s) const
{
    return s.kind == NeutralSample::EdgeCrossing && (s.ref & 0xFF) != face && (s.ref >> 8) != face;
}

bool FaceClipper::crossing(const NeutralSample& from, const NeutralSample& to, int tet, NeutralSample& out) const
{
    if (on_face(from) && to.kind == NeutralSample::Singular) {
        // Both directions have weight k = 0, so the arc's cubic says nothing: the crossing lies on
        // the blown-up segment of the singular sample, between its weights and those seen from
        // `from`, when weight k changes sign there.
        const Eigen::Vector4d towards =
            kernel_minors_limit(tensor_dir_products(tet_rec, to.dir), tensor_dir_products(tet_rec, from.dir));
        if ((towards[face] >= 0.0) == (to.bary[face] >= 0.0))
            return false;
        out = singular_face_crossing_in(tet_rec, face, to.ref, to.bary, towards, to.dir, tet);
    } else if (on_face(from)) {
        const std::pair<NeutralSample, bool> next = face_crossing_next_zero(tet, tet_rec, face, face_tensors, to, from);
        if (!next.second)
            return false;
        out = next.first;
    } else {
        out = face_crossing(tet, tet_rec, face, face_tensors, from, to);
    }
    for (int m = 0; m < face; ++m) {
        if (out.bary[m] < 0.0)
            return false;
    }
    return true;
}

namespace {

// A sample's point in barycentric coordinates; inside the tetrahedron its weights sum to more than 0.
Eigen::Vector4d barycentric(const NeutralSample& s)
{
    return s.bary / s.bary.sum();
}

// Samples closer than this in barycentric coordinates are one point of a segment.
constexpr double samePoint = 1e-12;

} // namespace

void SegmentPoints::order()
{
    if (points.size() < 2)
        return;
    // Along the line through two of its points that lie furthest apart from the first.
    const Eigen::Vector4d origin = barycentric(points.front());
    Eigen::Vector4d along = Eigen::Vector4d::Zero();
    for (const NeutralSample& p : points) {
        const Eigen::Vector4d d = barycentric(p) - origin;
        if (d.squaredNorm() > along.squaredNorm())
            along = d;
    }
    std::vector<std::pair<double, int>> keys;
    for (size_t i = 0; i < points.size(); ++i)
        keys.emplace_back((barycentric(points[i]) - origin).dot(along), static_cast<int>(i));
    std::sort(keys.begin(), keys.end());
    std::vector<NeutralSample> sorted;
    for (const auto& [key, i] : keys)
        if (sorted.empty() || (barycentric(sorted.back()) - barycentric(points[i])).norm() > samePoint)
            sorted.push_back(points[i]);
    points = std::move(sorted);
}

std::vector<NeutralSample> SegmentPoints::between(const NeutralSample& a, const NeutralSample& b) const
{
    const Eigen::Vector4d pa = barycentric(a);
    const Eigen::Vector4d ab = barycentric(b) - pa;
    const double length = ab.squaredNorm();
    std::vector<std::pair<double, const NeutralSample*>> inside;
    for (const NeutralSample& p : points) {
        const double t = (barycentric(p) - pa).dot(ab) / length;
        const double off = (barycentric(p) - pa - t * ab).norm();
        if (length > 0.0 && t * std::sqrt(length) > samePoint && (1.0 - t) * std::sqrt(length) > samePoint &&
            off <= samePoint)
            inside.emplace_back(t, &p);
    }
    std::sort(inside.begin(), inside.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<NeutralSample> out;
    for (const auto& entry : inside)
        out.push_back(*entry.second);
    return out;
}

bool one_point(const NeutralSampleTriangle& triangle)
{
    const Eigen::Vector4d p = barycentric(triangle.s[0]);
    return (barycentric(triangle.s[1]) - p).norm() <= samePoint && (barycentric(triangle.s[2]) - p).norm() <= samePoint;
}

bool in_one_face(const NeutralTetInfo& tet_rec, const NeutralSampleTriangle& triangle)
{
    bool onFace = false;
    for (int k = 0; k < 4; ++k)
        onFace =
            onFace || (triangle.s[0].bary[k] == 0.0 && triangle.s[1].bary[k] == 0.0 && triangle.s[2].bary[k] == 0.0);
    if (!onFace)
        return false;
    // Where det T vanishes on the whole face, the face is part of the surface.
    Eigen::Matrix3d T = Eigen::Matrix3d::Zero();
    for (const NeutralSample& s : triangle.s) {
        const double sum = s.bary.sum();
        if (!(sum != 0.0))
            return false;
        for (int k = 0; k < 4; ++k)
            T += s.bary[k] / sum / 3.0 * tet_rec.tensors[k];
    }
    const double norm = T.norm();
    return std::abs(T.determinant()) > 1e-9 * norm * norm * norm;
}

bool joined_inside(const NeutralSampleTriangle* first, const NeutralSampleTriangle* last)
{
    // Points within this much in barycentric coordinates are one, as for the checker's weld.
    constexpr double weld = 1e-9;
    using Key = std::array<long long, 3>;
    struct End {
        Key key;
        Eigen::Vector4d w;
    };
    struct Edge {
        End a, b;
    };
    // Every tetrahedron of a pass comes here: the edges go into one buffer per thread, sorted, so
    // the hot pass allocates nothing once the buffer has grown.
    thread_local std::vector<Edge> edges;
    edges.clear();
    for (const NeutralSampleTriangle* t = first; t != last; ++t) {
        std::array<End, 3> ends;
        bool inside = !one_point(*t);
        for (int c = 0; c < 3 && inside; ++c) {
            const double sum = t->s[c].bary.sum();
            const Eigen::Vector4d w = t->s[c].bary / sum;
            inside = sum != 0.0 && (w.array() >= 0.0).all() && w.allFinite();
            ends[c] = {Key{std::llround(w[1] / weld), std::llround(w[2] / weld), std::llround(w[3] / weld)}, w};
        }
        if (!inside)
            continue;
        for (int e = 0; e < 3; ++e) {
            const End& a = ends[e];
            const End& b = ends[(e + 1) % 3];
            if (a.key != b.key)
                edges.push_back(a.key < b.key ? Edge{a, b} : Edge{b, a});
        }
    }
    const auto keys = [](const Edge& e) { return std::tie(e.a.key, e.b.key); };
    std::sort(edges.begin(), edges.end(), [&keys](const Edge& x, const Edge& y) { return keys(x) < keys(y); });
    for (size_t i = 0; i < edges.size();) {
        size_t next = i + 1;
        while (next < edges.size() && keys(edges[next]) == keys(edges[i]))
            ++next;
        if (next == i + 1) {
            const Edge& e = edges[i];
            bool onFace = false;
            for (int k = 0; k < 4; ++k)
                onFace = onFace || (e.a.w[k] <= weld && e.b.w[k] <= weld);
            if (!onFace)
                return false;
        }
        i = next;
    }
    return true;
}

int segment_edge(const NeutralSampleTriangle& triangle)
{
    for (int e = 0; e < 3; ++e) {
        const NeutralSample& a = triangle.s[e];
        const NeutralSample& b = triangle.s[(e + 1) % 3];
        if (a.kind == NeutralSample::Singular && b.kind == NeutralSample::Singular && a.ref == b.ref)
            return e;
    }
    return -1;
}
