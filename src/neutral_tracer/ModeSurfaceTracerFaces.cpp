// The face pass's worker: the critical points of a face, its edge points, the recursive split at
// the critical points, and the tracing of every leaf from its edge points.
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// A critical point within this of a sub-triangle's edge, in its barycentric coordinates, lies on
// that edge: a split there would make a sub-triangle of no area.
constexpr double onTriangleEdge = 1e-9;

} // namespace

// Resolves one vertex index against three lists laid end to end: the mode tetrahedron vertices,
// then the record vertices, then the worker buffer. For example, with 10 and 4 entries in the
// first two lists, index 15 returns worker[1]. A negative or too-large index throws logic_error.
const ModeSurfaceVertex& vertex_at(int index, const std::vector<ModeSurfaceVertex>& worker,
                                   const ModeSurfaceTracer& tracer)
{
    const long n = static_cast<long>(tracer.mode_tets_verts.size());
    const long r = static_cast<long>(tracer.record_verts.size());
    if (index >= 0 && index < n)
        return tracer.mode_tets_verts[index];
    if (index >= n && index < n + r)
        return tracer.record_verts[index - n];
    if (index >= n + r && index - n - r < static_cast<long>(worker.size()))
        return worker[index - n - r];
    throw std::logic_error("vertex index " + std::to_string(index) + " outside the vertex lists");
}

// Turns each hit on an edge into a point of the given triangle, putting the hit's two weights at
// corner slots a and b. The tensor at the point is the corners' tensors blended by those
// coordinates. For each tetrahedron of the face, the point's flag is set when the oriented medium
// eigenvector there points against the hit vertex's direction.
std::vector<ModeFacePoint> ModeSurfaceTracer::edge_points_in_triangle(const ModeFaceInfo& fi,
                                                                      const Eigen::Matrix<double, 5, 3>& tensors,
                                                                      const std::vector<ModeSurfaceVertex>& buffer,
                                                                      int a, int b, const ModeEdgeInfo& edge) const
{
    std::vector<ModeFacePoint> points;
    for (int h = 0; h < edge.num_hits; ++h) {
        const ModeEdgeHit& hit = edge.hits[h];
        ModeFacePoint point;
        point.vertex = hit.vertex;
        point.barycentric[a] = hit.weights(0);
        point.barycentric[b] = hit.weights(1);
        const Eigen::Vector3d d = toEigen(vertex_at(hit.vertex, buffer, *this).direction);
        const Eigen::Vector3d weights(point.barycentric[0], point.barycentric[1], point.barycentric[2]);
        const QuonMath::Vector5d t = tensors * weights;
        for (int i = 0; i < fi.num_tets; ++i) {
            const ModeTetInfo& info = tet_infos[fi.tets[i]];
            // A dependent tetrahedron's orientation is noise; its patch is not traced.
            point.flag[i] =
                !info.dependent && toEigen(oriented_medium_eigenvector(t, mode_value, info.normal_tensor)).dot(d) < 0.0;
        }
        points.push_back(point);
    }
    return points;
}

// Splits the triangle at the first unused critical point inside it, searching from start, and
// recurses on the parts; a triangle with none becomes a leaf. Critical points are held in face
// coordinates, so the inverse of the corner matrix maps each one into this triangle's coordinates.
void FaceSplitContext::split_triangle(const ModeFaceTriangle& triangle, unsigned start)
{
    const unsigned count = static_cast<unsigned>(critical_points.size());
    Eigen::Matrix3d inverse = Eigen::Matrix3d::Identity();
    if (start < count)
        inverse = triangle.corners.inverse();
    unsigned found = count;
    Eigen::Vector3d local;
    // The loop stops at the first match, so local still holds that point's coordinates when it is
    // used below.
    for (unsigned i = start; i < count && found == count; ++i) {
        if (used[i])
            continue;
        local = inverse * critical_points[i].barycentric;
        if ((local.array() >= -onTriangleEdge).all())
            found = i;
    }
    if (found == count) {
        leaves.push_back(triangle);
        return;
    }
    // Marking the point used keeps sibling branches that share its position from splitting at it
    // again.
    used[found] = true;
    const ModeCriticalPoint& P = critical_points[found];
    // The number of near-zero coordinates places the point: two means a corner, one means an edge.
    // For example, local (0.5, 0.5, 1e-12) gives one, and minCoeff then picks s = 2.
    const int onEdges = static_cast<int>((local.array().abs() <= onTriangleEdge).count());
    if (onEdges >= 2) {
        // At a corner: the corner's own edge points already bound the curves there.
        split_triangle(triangle, found + 1);
        return;
    }
    if (onEdges == 1) {
        int s = 0;
        local.cwiseAbs().minCoeff(&s);
        split_at_edge_point(triangle, local, s, found);
        return;
    }

    // Segment j runs from corner j (its first end) to P.
    std::array<ModeEdgeInfo, 3> segments;
    for (int j = 0; j < 3; ++j)
        segments[j] = segment_to_critical_point(triangle, j, P);
    std::array<ModeFaceTriangle, 3> parts;
    // Part s takes P in place of corner s, so it keeps the parent's edge s, the edge opposite that
    // corner. Each other edge k joins P and the remaining corner m = 3 - s - k, which is segment
    // m. For s = 0 and k = 1, m = 2: segment 2 runs from corner 2 to P, so its weights go to slots
    // 2 and 0.
    for (int s = 0; s < 3; ++s) {
        ModeFaceTriangle& part = parts[s];
        part.corners = triangle.corners;
        part.positions = triangle.positions;
        part.tensors = triangle.tensors;
        part.corners.col(s) = P.barycentric;
        part.positions.col(s) = P.position;
        part.tensors.col(s) = P.tensor;
        part.edge_points[s] = triangle.edge_points[s];
        for (int k = 0; k < 3; ++k) {
            if (k == s)
                continue;
            const int m = 3 - s - k;
            part.edge_points[k] = tracer.edge_points_in_triangle(face_info, part.tensors, buffer, m, s, segments[m]);
        }
    }
    // Starting at found + 1 is enough: any earlier unused point lay outside this triangle, so it
    // also lies outside each part.
    for (const ModeFaceTriangle& part : parts)
        split_triangle(part, found + 1);
}

// Splits a triangle whose critical point lies on edge s into two parts, one for each corner on
// that edge. Both parts share the new edge from corner s to P.
void FaceSplitContext::split_at_edge_point(const ModeFaceTriangle& triangle, const Eigen::Vector3d& local, int s,
                                           unsigned found)
{
    const ModeCriticalPoint& P = critical_points[found];
    const ModeEdgeInfo segment = segment_to_critical_point(triangle, s, P);
    for (const int replaced : {(s + 1) % 3, (s + 2) % 3}) {
        const int kept = 3 - s - replaced;
        ModeFaceTriangle part = triangle;
        part.corners.col(replaced) = P.barycentric;
        part.positions.col(replaced) = P.position;
        part.tensors.col(replaced) = P.tensor;
        // The part's edge opposite the kept corner is the segment from corner s to P, so the hits'
        // weights go to slots s and replaced.
        part.edge_points[kept] = tracer.edge_points_in_triangle(face_info, part.tensors, buffer, s, replaced, segment);
        // The parent's points between P and the kept corner, in the part's coordinates.
        part.edge_points[s].clear();
        for (const ModeFacePoint& point : triangle.edge_points[s]) {
            // This is the point's share of the way from the kept corner to P along edge s. For
            // example, with local(replaced) = 0.4, a point weighted 0.2 there gets share 0.5. A
            // point weighted 0.6 gets 1.5 and belongs to the other part. The negated test also
            // drops a NaN share.
            const double share = point.barycentric[replaced] / local(replaced);
            if (!(share >= 0.0 && share <= 1.0))
                continue;
            ModeFacePoint moved = point;
            moved.barycentric[replaced] = share;
            moved.barycentric[kept] = 1.0 - share;
            moved.barycentric[s] = 0.0;
            part.edge_points[s].push_back(moved);
        }
        split_triangle(part, found + 1);
    }
}

// Builds the two-point segment from corner j (row 0) to P (row 1) with their positions and
// tensors. intersect_segment fills the segment's hits, adding their vertices to the buffer tagged
// as face segment points of this face.
ModeEdgeInfo FaceSplitContext::segment_to_critical_point(const ModeFaceTriangle& triangle, int j,
                                                         const ModeCriticalPoint& P) const
{
    Eigen::Matrix<double, 2, 3> points;
    points.row(0) = triangle.positions.col(j).transpose();
    points.row(1) = P.position.transpose();
    Eigen::Matrix<double, 2, 5> coeffs;
    coeffs.row(0) = triangle.tensors.col(j).transpose();
    coeffs.row(1) = P.tensor.transpose();
    ModeEdgeInfo segment;
    tracer.intersect_segment(points, coeffs, segment, buffer, ModeSurfaceVertex::FaceSegmentPoint, {face, -1});
    return segment;
}

// Finds the curves of one face. It finds the critical points, gathers the edge points of all three
// edges, and may return early. Otherwise it splits the face at its critical points and traces
// curves in each leaf from its edge points. Curves are appended to fi.curves in face barycentric
// coordinates.
void ModeSurfaceTracer::find_face_curves(int f, const MeshFaceRecord& face, ModeFaceInfo& fi,
                                         std::vector<ModeSurfaceVertex>& buffer, std::vector<int>& problematic) const
{
    const std::array<int, 3>& v = face.vertices;
    ModeFaceTriangle triangle;
    triangle.positions = get_tri_points(v[0], v[1], v[2]).transpose();
    triangle.tensors = get_tri_coeffs(v[0], v[1], v[2]).transpose();
    const int firstTet = fi.tets[0];

    std::vector<ModeCriticalPoint> critical;
    try {
        find_critical_points(triangle.positions, triangle.tensors, critical, true, firstTet);
    } catch (const std::exception& error) {
        std::printf("[Error] tet%dface %d  while finding critical points:%s\n", firstTet, f, error.what());
        problematic.push_back(firstTet);
    }

    bool anyEdgePoint = false;
    for (int k = 0; k < 3; ++k) {
        // Edge k lies opposite corner k. The swap orders the lookup key with the smaller vertex
        // index first.
        int a = (k + 1) % 3, b = (k + 2) % 3;
        if (v[b] < v[a])
            std::swap(a, b);
        const ModeEdgeInfo* edge = find_edge_info(v[a], v[b]);
        if (!edge)
            throw std::out_of_range("invalid map<K, T> key");
        triangle.edge_points[k] = edge_points_in_triangle(fi, triangle.tensors, buffer, a, b, *edge);
        anyEdgePoint = anyEdgePoint || !triangle.edge_points[k].empty();
    }
    if (!anyEdgePoint) {
        // Only closed curves are possible: the mode must reach the value at a vertex or a critical point.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        auto extend = [&](double mode) {
            lo = std::min(lo, mode);
            hi = std::max(hi, mode);
        };
        for (int k = 0; k < 3; ++k)
            extend(vertex_invariants[v[k]].mode);
        for (const ModeCriticalPoint& point : critical)
            extend(point.mode);
        // If the value lies outside the range spanned by the vertex and critical-point modes, no
        // closed curve can exist, so the face is skipped.
        if (mode_value < lo || mode_value > hi)
            return;
    }

    // The context starts with every critical point unused and no leaves.
    FaceSplitContext split{*this, critical, std::vector<bool>(critical.size(), false), {}, f, v, fi, buffer};
    split.split_triangle(triangle, 0);
    for (const ModeFaceTriangle& leaf : split.leaves) {
        std::vector<ModeFacePoint> points;
        for (const std::vector<ModeFacePoint>& list : leaf.edge_points)
            points.insert(points.end(), list.begin(), list.end());
        for (size_t i = 0; i < points.size(); ++i) {
            // Each unused point on a positive minimum branch starts a trace.
            if (points[i].used || !min_branch_positive(leaf, points[i]))
                continue;
            points[i].used = 1;
            std::vector<std::vector<ModeFacePoint>> curves;
            trace_face(leaf, fi, points, curves, buffer, 0, points[i]);
            for (std::vector<ModeFacePoint>& curve : curves) {
                for (ModeFacePoint& point : curve) {
                    // Maps a leaf-local point to face coordinates through the leaf's corner
                    // matrix. For example, local (1, 0, 0) becomes the first column, that corner's
                    // face barycentric coordinates.
                    const Eigen::Vector3d local(point.barycentric[0], point.barycentric[1], point.barycentric[2]);
                    const Eigen::Vector3d onFace = leaf.corners * local;
                    point.barycentric = {onFace(0), onFace(1), onFace(2)};
                }
                fi.curves.push_back(std::move(curve));
            }
        }
    }
}
