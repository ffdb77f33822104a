// The tetrahedron pass of the parameterised neutral surface: each tetrahedron's face curves
// chained into loops on the sphere of directions, and the region they enclose triangulated in the
// stereographic plane, with interior points on the tetrahedron's own angle grid.
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/PartWinding.h"

#include "math/Constants.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/StereographicProjection.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/Triangulate.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// The four vertex tensors of one tetrahedron and what the pass asks of a direction.
struct TetTensors {
    std::array<Eigen::Matrix3d, 4> T;

    TetTensors(const Eigen::Matrix<double, 4, 5>& coeffs)
    {
        for (int k = 0; k < 4; ++k)
            T[k] = QuonMath::tensor5_to_matrix(coeffs.row(k).transpose());
    }
    DirProducts products(const Vector3& d) const
    {
        DirProducts V;
        for (int k = 0; k < 4; ++k)
            V[k] = fromEigen(T[k] * toEigen(d));
        return V;
    }
    // The sum of the weights of d's surface point: d is the orientation of the surface when ≥ 0.
    bool positive(const Vector3& d) const { return kernel_minors(products(d)).sum() >= 0.0; }
    Vector3 made_positive(const Vector3& d) const { return positive(d) ? d : -d; }
};

Vector3 agreeing(const Vector3& v, const Vector3& with)
{
    return Vector3::dot(v, with) < 0.0 ? -v : v;
}

// A fixed rotation whose third column is the projection's pole.
const Eigen::Matrix3d projectionRotation =
    (Eigen::Matrix3d() << 0.4445186783485625, -0.0, -0.895769582314139, -0.3398884343338216, 0.9252174335151421,
     -0.1686669882512796, 0.8287816339696185, 0.3794373475551055, 0.4112764307311998)
        .finished();

// The point of the singular segment of direction s that directions approaching s towards `toward`
// tend to, where the straight edge of the stereographic plane (rotation R0) leaves s: on the line of
// the segment, maybe beyond it. The tangent decides alone: its sign and the side of approach give
// the same point. Throws where the tangent leads to no point.
NeutralParamVertex segment_limit_point(int t, const TetTensors& tensors, const Eigen::Matrix<double, 4, 3>& P,
                                       const Eigen::Matrix3d& inv_edges, const Eigen::Matrix3d& R0, const Vector3& s,
                                       const Vector3& toward)
{
    const auto onSphere = [&R0](const Vector2& p) -> Eigen::Vector3d {
        return R0 * toEigen(inverse_stereographic(p.x, p.y));
    };
    const auto inPlane = [&R0](const Vector3& d) {
        return stereographic_project(fromEigen(R0.transpose() * toEigen(d)));
    };
    const Vector2 from = inPlane(s);
    Vector2 step = inPlane(toward) - from;
    const double h = 1e-6 * std::max(1.0, from.length());
    step = step * (h / step.length());
    const Eigen::Vector3d tangent = onSphere(from + step) - onSphere(from);
    const DirProducts A = tensors.products(s);
    const Eigen::Vector4d lambda = kernel_minors_limit(A, tensors.products(fromEigen(tangent.normalized())));
    const double sum = lambda.sum();
    if (!(std::abs(sum) > 1e-9 * lambda.cwiseAbs().sum()))
        throw std::logic_error("a singular segment's edge tends to no point");
    NeutralParamVertex v;
    v.pos = fromEigen(Eigen::Vector3d(P.transpose() * (lambda / sum)));
    v.dir = s;
    v.normal = surface_normal(A, inv_edges, s);
    v.kind = NeutralParamVertex::Interior;
    v.ref0 = t;
    return v;
}

// Grid points (i, j) of integer coordinates inside the triangle of (u, v) corners, both ends of
// every row and column closed, rows in ascending v and columns in ascending u.
template <class Visit>
void scan_grid_triangle(std::array<std::pair<double, double>, 3> c, Visit&& visit)
{
    std::sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [u0, v0] = c[0];
    const auto [u1, v1] = c[1];
    const auto [u2, v2] = c[2];
    // The long edge's u at the middle corner's v.
    const double uq = v2 > v0 ? u0 + (u2 - u0) * (v1 - v0) / (v2 - v0) : u2;
    const double splitLeft = std::min(u1, uq);
    const double splitRight = std::max(u1, uq);
    // A part: from [bottomLeft, bottomRight] at vb to [topLeft, topRight] at vt, sides linear.
    const auto part = [&](double vb, double bl, double br, double vt, double tl, double tr) {
        const double j0 = std::ceil(vb);
        if (j0 > vt)
            return;
        const int rows = static_cast<int>(vt - j0);
        for (int r = 0; r <= rows; ++r) {
            const double j = j0 + r;
            double left, right;
            if (vt > vb) {
                const double s = (j - vb) / (vt - vb);
                left = bl + (tl - bl) * s;
                right = br + (tr - br) * s;
            } else {
                left = std::min(bl, tl);
                right = std::max(br, tr);
            }
            const double i0 = std::ceil(left);
            if (i0 > right)
                continue;
            const int columns = static_cast<int>(right - i0);
            for (int k = 0; k <= columns; ++k)
                visit(static_cast<int>(i0) + k, static_cast<int>(j));
        }
    };
    part(v0, u0, u0, v1, splitLeft, splitRight);
    part(v1, splitLeft, splitRight, v2, u2, u2);
}

} // namespace

void NeutralSurfaceParamTracer::get_intersection_neighborhood(int t, const MeshTetRecord& tet,
                                                              NeutralParamTetInfo& info) const
{
    std::vector<BoundaryPoint>& points = info.boundary_points;
    const TetTensors tensors(get_tet_coeffs(tet));
    // A curve of face k of the tetrahedron, walked forwards or backwards.
    struct Walk {
        int face;
        int curve;
        bool forward;
    };
    std::array<std::vector<char>, 4> used;
    for (int k = 0; k < 4; ++k)
        used[k].assign(face_infos[tet.faces[k]].curves.size(), 0);
    const auto curveOf = [&](const Walk& w) -> const FaceCurve& {
        return face_infos[tet.faces[w.face]].curves[w.curve];
    };
    const auto pointAt = [&](const Walk& w, size_t i) -> const CurvePoint& {
        const FaceCurve& c = curveOf(w);
        return w.forward ? c[i] : c[c.size() - 1 - i];
    };
    // A point at one of this tetrahedron's singular directions.
    const auto ownSingular = [&](const Walk& w, const CurvePoint& p) {
        const NeutralParamFaceInfo& face = face_infos[tet.faces[w.face]];
        const int slot = p.side >> 1;
        return neutral_verts[p.vertex].kind == NeutralParamVertex::Singular && slot < face.num_tets &&
               face.tets[slot] == t;
    };
    const auto dirOf = [&](const CurvePoint& p) { return neutral_verts[p.vertex].dir; };
    const auto connects = [&](const Walk& A, const Walk& B) {
        const size_t na = curveOf(A).size();
        const CurvePoint& a = pointAt(A, na - 1);
        const CurvePoint& b = pointAt(B, 0);
        if (!ownSingular(A, a))
            return a.vertex == b.vertex;
        if (!ownSingular(B, b) || (a.side & 1) != (b.side & 1))
            return false;
        // The two ends of the singular segment must face the same way as the curves leaving them.
        const Vector3 uA = tensors.made_positive(dirOf(pointAt(A, na - 2)));
        const Vector3 uB = tensors.made_positive(dirOf(pointAt(B, 1)));
        return Vector3::dot(agreeing(dirOf(a), uA), agreeing(dirOf(b), uB)) >= 0.0;
    };

    int pending = -1;
    const auto walk = [&](const Walk& w) {
        used[w.face][w.curve] = 1;
        const size_t n = curveOf(w).size();
        for (size_t i = 0; i + 1 < n; ++i) {
            const int vertex = pointAt(w, i).vertex;
            const int position = static_cast<int>(points.size());
            if (pending >= 0)
                points.push_back({pending, vertex, position + 1, -1, -1});
            else
                points.push_back({vertex, -1, -1, -1, -1});
            pending = -1;
        }
        const CurvePoint& end = pointAt(w, n - 1);
        if (ownSingular(w, end))
            pending = end.vertex;
    };

    for (int k = 0; k < 4; ++k) {
        for (int c = 0; c < static_cast<int>(used[k].size()); ++c) {
            if (used[k][c] || curveOf({k, c, true}).size() < 2)
                continue;
            const int start = static_cast<int>(points.size());
            pending = -1;
            const Walk first{k, c, true};
            Walk current = first;
            walk(current);
            while (!connects(current, first)) {
                bool found = false;
                for (int k2 = 0; k2 < 4 && !found; ++k2) {
                    for (int c2 = 0; c2 < static_cast<int>(used[k2].size()) && !found; ++c2) {
                        if (used[k2][c2] || curveOf({k2, c2, true}).size() < 2)
                            continue;
                        for (const bool forward : {true, false}) {
                            if (connects(current, {k2, c2, forward})) {
                                current = {k2, c2, forward};
                                found = true;
                                break;
                            }
                        }
                    }
                }
                if (!found)
                    throw std::logic_error("get_intersection_neighborhood: Found edge twice");
                walk(current);
            }
            if (pending >= 0) {
                BoundaryPoint& head = points[start];
                head = {pending, head.vertex, start + 1, -1, -1};
                pending = -1;
            }
            if (points.back().pair != -1)
                points.back().next = start;
            info.boundary_ends.push_back(static_cast<int>(points.size()));
        }
    }
}

namespace {

using ParamTetInfo = NeutralSurfaceParamTracer::NeutralParamTetInfo;
using ParamBoundaryPoint = NeutralSurfaceParamTracer::BoundaryPoint;
using RegionRefinement = NeutralSurfaceParamTracer::RegionRefinement;

// Rounds of points added where a traced part strays from the surface: of the 286 parts the judge
// refused on the benchmark's ball, the first round keeps 224, the second 60 more, the third 2.
constexpr int regionRefinements = 3;

// One tetrahedron's region of directions inside its loops, triangulated in the stereographic plane
// and laid on the surface: the stages of NeutralSurfaceParamTracer::triangulate_tet, which run()
// takes in order. A stage that fails throws, or marks the output as problematic.
class RegionTriangulation {
public:
    RegionTriangulation(const NeutralSurfaceParamTracer& tracer, int t, const MeshTetRecord& tet, ParamTetInfo& info,
                        NeutralSurfaceParamTracer::TetOutput& out, int first, RegionRefinement* refinement)
        : tracer(tracer), t(t), info(info), out(out), first(first), refinement(refinement),
          points(info.boundary_points),
          P(tracer.get_tet_points(tet)), tensors(tracer.get_tet_coeffs(tet)), frame(info.frame)
    {
        const Eigen::Vector3d& mu = info.eigenvalues;
        q = (mu(1) - mu(0)) / (mu(2) - mu(1));
        s = std::sqrt(q);
        // The pole of the projection on the negative side, outside the region.
        R0 = projectionRotation;
        if (tensors.positive(fromEigen(R0.col(2)))) {
            R0.col(0) = -R0.col(0);
            R0.col(2) = -R0.col(2);
        }
        dTheta = QuonMath::pi / tracer.theta_resolution;
        dPhi = QuonMath::pi / tracer.phi_resolution;
        middle = fromEigen(frame.col(1));
    }

    void run()
    {
        if (!project_loops())
            return;
        contribute_normals();
        const std::vector<triangulate::Triangle> triangles = triangulate_region();
        link_loops();
        place_segment_ends(triangles);
        for (const triangulate::Triangle& tri : triangles) {
            lay_triangle(tri);
            if (refinement)
                refinement->centres.resize(out.triangles.size(), plane_centre(tri));
        }
        // Towards increasing det: the plane's order maps to the surface's by the tetrahedron's
        // orientation (every boundary direction has a positive weight sum).
        if (flip)
            for (std::array<int, 3>& tri : out.triangles)
                std::swap(tri[1], tri[2]);
    }

private:
    Vector2 plane_point(const Vector3& d) const
    {
        return stereographic_project(fromEigen(R0.transpose() * toEigen(d)));
    }
    const NeutralParamVertex& vertex(int i) const
    {
        return i >= first ? out.verts[i - first] : tracer.neutral_verts[i];
    }
    static std::pair<int, int> segment_of(const ParamBoundaryPoint& e)
    {
        return std::make_pair(std::min(e.vertex, e.pair), std::max(e.vertex, e.pair));
    }

    // The loops' directions, each agreeing with the one before, and their plane points. Every loop
    // is checked before any normal goes to a shared vertex: false where a direction of a loop lies
    // on the negative side.
    bool project_loops()
    {
        dirs.reserve(points.size());
        plane.reserve(points.size());
        int loopStart = 0;
        for (const int end : info.boundary_ends) {
            const int refEntry = points[loopStart].pair != -1 && loopStart + 1 < end ? loopStart + 1 : loopStart;
            Vector3 reference = tensors.made_positive(tracer.neutral_verts[points[refEntry].vertex].dir);
            for (int i = loopStart; i < end; ++i) {
                const Vector3 v = agreeing(tracer.neutral_verts[points[i].vertex].dir, reference);
                if (points[i].pair == -1 && !tensors.positive(v)) {
                    out.problem = neutral_problem::negativeSide;
                    return false;
                }
                reference = v;
                dirs.push_back(v);
                plane.push_back(plane_point(v));
            }
            loopStart = end;
        }
        return true;
    }

    // This tetrahedron's normal at each boundary vertex, once per vertex.
    void contribute_normals()
    {
        std::vector<int> met;
        const auto contribute = [&](int vertex, const Vector3& d) {
            if (std::find(met.begin(), met.end(), vertex) != met.end())
                return;
            met.push_back(vertex);
            Vector3 n = surface_normal(tensors.products(d), info.inv_edges, d);
            if (n.lengthSquared() > 0.0)
                n.normalize();
            out.normals.emplace_back(vertex, n);
        };
        for (size_t i = 0; i < dirs.size(); ++i) {
            contribute(points[i].vertex, dirs[i]);
            if (points[i].pair != -1)
                contribute(points[i].pair, dirs[i]);
        }
    }

    // The surface point of direction d when it lies inside t (all weights ≥ 0, a positive sum;
    // all weights 0 at a singular direction give no point), appended to out.verts.
    bool add_point(const Vector3& d)
    {
        const DirProducts V = tensors.products(d);
        const Eigen::Vector4d lambda = kernel_minors(V);
        const double sum = lambda.sum();
        if (!(lambda.array() >= 0.0).all() || !(sum > 0.0))
            return false;
        NeutralParamVertex v;
        const Eigen::Vector3d pos = P.transpose() * (lambda / sum);
        v.pos = fromEigen(pos);
        v.dir = d;
        v.normal = surface_normal(V, info.inv_edges, d);
        v.kind = NeutralParamVertex::Interior;
        v.ref0 = t;
        out.verts.push_back(v);
        return true;
    }
    bool add_interior(const Vector3& d)
    {
        if (!tracer.accept_interior || !add_point(d))
            return false;
        points.push_back({first + static_cast<int>(out.verts.size()) - 1, -1, 0, -1, -1});
        dirs.push_back(d);
        return true;
    }

    // Per point, as its direction is met again in every triangle around it.
    std::pair<double, double> angles_of(int point)
    {
        const Vector3& d = dirs.at(point);
        if (static_cast<size_t>(point) >= gridAngles.size()) {
            gridAngles.resize(dirs.size());
            gridAngleKnown.resize(dirs.size(), 0);
        }
        if (!gridAngleKnown[point]) {
            gridAngles[point] = direction_to_grid_angles(fromEigen(frame.transpose() * toEigen(d)), s, q);
            gridAngleKnown[point] = 1;
        }
        return gridAngles[point];
    }

    // A triangle's corners on the tetrahedron's angle grid, unwrapped to one sheet from its first
    // corner off a singular direction.
    std::array<std::pair<double, double>, 3> grid_corners(const triangulate::Triangle& tri)
    {
        int refCorner = -1;
        for (int c = 0; c < 3 && refCorner < 0; ++c)
            if (points.at(tri[c]).pair == -1)
                refCorner = c;
        if (refCorner < 0)
            throw std::logic_error("nonsing != 3");
        std::array<int, 3> corner;
        std::array<std::pair<double, double>, 3> angle;
        for (int m = 0; m < 3; ++m) {
            corner[m] = static_cast<int>(tri[(refCorner + m) % 3]);
            angle[m] = angles_of(corner[m]);
        }
        const Vector3& nPlus = info.sing_dir[0];
        const Vector3& nMinus = info.sing_dir[1];
        const Vector3& dRef = dirs[corner[0]];
        const bool refSide = Vector3::dot(middle, dRef) >= 0.0;
        for (int m = 1; m < 3; ++m) {
            auto& [theta, phi] = angle[m];
            const Vector3& d = dirs[corner[m]];
            if (points[corner[m]].pair != -1) {
                phi = phi > QuonMath::halfPi ? QuonMath::pi : 0.0;
                if (!(theta > QuonMath::halfPi && theta < 1.5 * QuonMath::pi))
                    theta = refSide ? 0.0 : QuonMath::twoPi;
                continue;
            }
            if ((Vector3::dot(middle, d) >= 0.0) == refSide)
                continue;
            const Vector3 x = Vector3::cross(dRef, d);
            const bool bPlus = Vector3::dot(x, nPlus) >= 0.0;
            const bool bMinus = Vector3::dot(x, nMinus) >= 0.0;
            if (bPlus == bMinus) {
                // Both true on the positive side, or both false on the other: unchanged.
                if (bPlus != refSide)
                    theta += refSide ? -QuonMath::twoPi : QuonMath::twoPi;
            } else if (bPlus == refSide) {
                theta = QuonMath::twoPi - theta;
                phi = -phi;
            } else {
                theta = QuonMath::twoPi - theta;
                phi = QuonMath::twoPi - phi;
            }
        }
        std::array<std::pair<double, double>, 3> grid;
        for (int m = 0; m < 3; ++m)
            grid[m] = {angle[m].first / dTheta, angle[m].second / dPhi};
        return grid;
    }

    Vector2 plane_centre(const triangulate::Triangle& tri)
    {
        Vector2 centre(0.0, 0.0);
        for (int k = 0; k < 3; ++k)
            centre = centre + plane_point(dirs[tri[k]]) * (1.0 / 3.0);
        return centre;
    }

    // The interior points of the angle grid inside the triangles, and the refinement's points,
    // added as surface points; their plane points are returned.
    std::vector<Vector2> sample(const triangulate::Triangle* triangles, std::size_t count)
    {
        std::vector<Vector2> added;
        if (refinement)
            for (const Vector2& p : refinement->added)
                if (add_interior(fromEigen(R0 * toEigen(inverse_stereographic(p.x, p.y)))))
                    added.push_back(p);
        for (std::size_t k = 0; k < count; ++k)
            scan_grid_triangle(grid_corners(triangles[k]), [&](int i, int j) {
                // The singular directions.
                if (i % tracer.theta_resolution == 0 && j % tracer.phi_resolution == 0)
                    return;
                const double theta = i * dTheta;
                const double phi = j * dPhi;
                const double c = std::cos(phi);
                const Eigen::Vector3d w =
                    Eigen::Vector3d(std::sqrt(1.0 + (q - 1.0) * c * c) * std::cos(theta), std::sin(phi) * std::sin(theta), c)
                        .normalized();
                const Vector3 d = fromEigen(frame * w);
                if (add_interior(d))
                    added.push_back(plane_point(d));
            });
        return added;
    }

    std::vector<triangulate::Triangle> triangulate_region()
    {
        boundaryCount = static_cast<int>(plane.size());
        return triangulate::triangulate_region(
            plane.data(), boundaryCount, info.boundary_ends.data(), static_cast<int>(info.boundary_ends.size()),
            tracer.refine_on_sphere,
            [this](const triangulate::Triangle* triangles, std::size_t count) { return sample(triangles, count); },
            tracer.max_sphere_edge, [this](const Vector3& u) { return add_interior(fromEigen(R0 * toEigen(u))); });
    }

    // A singular direction stands for a segment of the tetrahedron: the loop reaches it at one
    // end and leaves it at the other, and a direction approaching it along a tangent tends to
    // one point of the segment. So each edge of the region at a singular entry ends where its
    // own tangent leads, and the triangles there span the segment instead of fanning from one
    // end. A loop that passes the direction twice (both sides of the sheet) meets the segment
    // twice: both passes run through every point either one puts on it.
    void link_loops()
    {
        loopNext.resize(boundaryCount);
        int loopStart = 0;
        for (const int end : info.boundary_ends) {
            for (int i = loopStart; i < end; ++i)
                loopNext[i] = i + 1 < end ? i + 1 : loopStart;
            loopStart = end;
        }
    }

    // The vertex where the region's edge from singular entry k towards corner j ends.
    int segment_end(int k, int j)
    {
        const ParamBoundaryPoint& e = points[k];
        if (j < boundaryCount && j == loopNext[k])
            return e.pair;
        if (j < boundaryCount && loopNext[j] == k)
            return e.vertex;
        const auto [at, added] = edgeEnds.emplace(std::make_pair(k, j), -1);
        const auto [from, to] = segment_of(e);
        const Vector3 along = vertex(to).pos - vertex(from).pos;
        // A segment of no length (its ends one point) is that point.
        if (added && !(along.lengthSquared() > 0.0)) {
            at->second = e.vertex;
        } else if (added) {
            const NeutralParamVertex v = segment_limit_point(t, tensors, P, info.inv_edges, R0, dirs[k], dirs[j]);
            auto& inside = segments[{from, to}];
            if (inside.empty())
                inside = {{0.0, from}, {1.0, to}};
            // A long edge's chord can lead beyond the segment: then to its end.
            const double place =
                std::clamp(Vector3::dot(v.pos - vertex(from).pos, along) / along.lengthSquared(), 0.0, 1.0);
            // Edges that lead to one point share its vertex.
            const auto same = std::find_if(inside.begin(), inside.end(),
                                           [place](const auto& p) { return std::abs(p.first - place) <= 1e-9; });
            if (same != inside.end()) {
                at->second = same->second;
            } else {
                at->second = first + static_cast<int>(out.verts.size());
                out.verts.push_back(v);
                inside.emplace_back(place, at->second);
            }
        }
        return at->second;
    }

    // Every segment's points, from the edges of all triangles at its entries, in order along it.
    void place_segment_ends(const std::vector<triangulate::Triangle>& triangles)
    {
        for (const triangulate::Triangle& tri : triangles)
            for (int k = 0; k < 3; ++k)
                if (points.at(tri[k]).pair != -1) {
                    segment_end(static_cast<int>(tri[k]), static_cast<int>(tri[(k + 2) % 3]));
                    segment_end(static_cast<int>(tri[k]), static_cast<int>(tri[(k + 1) % 3]));
                }
        for (auto& [ends, inside] : segments)
            std::sort(inside.begin(), inside.end());
        flip = !sphere_order_faces_up(info.inv_edges);
    }

    // The points of entry e's segment from vertex a to vertex b, both included.
    void append_span(std::vector<int>& polygon, const ParamBoundaryPoint& e, int a, int b) const
    {
        const auto found = segments.find(segment_of(e));
        if (found == segments.end()) {
            polygon.push_back(a);
            polygon.push_back(b);
            return;
        }
        const auto& inside = found->second;
        const auto place = [&](int v) {
            return std::find_if(inside.begin(), inside.end(), [v](const auto& p) { return p.second == v; }) -
                   inside.begin();
        };
        const long from = place(a), to = place(b);
        for (long i = from;; i += to > from ? 1 : -1) {
            polygon.push_back(inside[i].second);
            if (i == to)
                break;
        }
    }

    // Whether the triangle, in the plane's order, faces increasing det: against the sum of the
    // unit normals at its corners, as the surface's normals are made.
    bool faces_up(int a, int b, int c) const
    {
        const Vector3 winding = Vector3::cross(vertex(b).pos - vertex(a).pos, vertex(c).pos - vertex(a).pos);
        Vector3 gradient(0, 0, 0);
        for (const int i : {a, b, c}) {
            const Vector3& d = vertex(i).dir;
            const Vector3 n = surface_normal(tensors.products(d), info.inv_edges, d);
            if (n.lengthSquared() > 0.0)
                gradient += n / n.length();
        }
        return !((flip ? -1.0 : 1.0) * Vector3::dot(winding, gradient) < 0.0);
    }

    // The triangle's polygon on the surface, its singular corners spanning their segments, without
    // repeats; which of its points lie on a segment.
    void polygon_of(const triangulate::Triangle& tri)
    {
        polygon.clear();
        onSegment.clear();
        for (int k = 0; k < 3; ++k) {
            const int c = static_cast<int>(tri[k]);
            const ParamBoundaryPoint& e = points.at(c);
            if (e.pair == -1) {
                polygon.push_back(e.vertex);
            } else {
                append_span(polygon, e, segment_end(c, static_cast<int>(tri[(k + 2) % 3])),
                            segment_end(c, static_cast<int>(tri[(k + 1) % 3])));
            }
            onSegment.resize(polygon.size(), e.pair != -1);
        }
        for (size_t i = polygon.size(); i-- > 0 && polygon.size() > 1;)
            if (polygon[i] == polygon[(i + 1) % polygon.size()]) {
                polygon.erase(polygon.begin() + i);
                onSegment.erase(onSegment.begin() + i);
            }
    }

    // The polygon fanned from its first corner off the segments whose triangles all face
    // increasing det (a fan from a segment point would lay a flat triangle on it).
    bool fan_from_corner()
    {
        const size_t size = polygon.size();
        for (size_t apex = 0; apex < size; ++apex) {
            if (onSegment[apex] && size > 3)
                continue;
            const auto at = [&](size_t i) { return polygon[(apex + i) % size]; };
            bool fanned = true;
            for (size_t i = 1; i + 1 < size && fanned; ++i)
                fanned = faces_up(at(0), at(i), at(i + 1));
            if (fanned) {
                for (size_t i = 1; i + 1 < size; ++i)
                    out.triangles.push_back({at(0), at(i), at(i + 1)});
                return true;
            }
        }
        return false;
    }

    // A coarse triangle beside a segment can twist more than one fan follows: fanned from the
    // surface point of the triangle's middle direction instead.
    bool fan_from_middle(const triangulate::Triangle& tri)
    {
        Vector2 centre2(0.0, 0.0);
        for (int k = 0; k < 3; ++k)
            centre2 = centre2 + plane_point(dirs[tri[k]]) * (1.0 / 3.0);
        const Vector3 d = fromEigen(R0 * toEigen(inverse_stereographic(centre2.x, centre2.y)));
        if (!add_point(d))
            return false;
        const int centre = first + static_cast<int>(out.verts.size()) - 1;
        const size_t size = polygon.size();
        bool fanned = true;
        for (size_t i = 0; i < size && fanned; ++i)
            fanned = faces_up(centre, polygon[i], polygon[(i + 1) % size]);
        if (fanned)
            for (size_t i = 0; i < size; ++i)
                out.triangles.push_back({centre, polygon[i], polygon[(i + 1) % size]});
        return fanned;
    }

    void lay_triangle(const triangulate::Triangle& tri)
    {
        polygon_of(tri);
        if (!fan_from_corner() && !fan_from_middle(tri))
            throw std::logic_error("a triangle of the region faces decreasing det");
    }

    const NeutralSurfaceParamTracer& tracer;
    const int t;
    ParamTetInfo& info;
    NeutralSurfaceParamTracer::TetOutput& out;
    const int first;
    RegionRefinement* const refinement;
    std::vector<ParamBoundaryPoint>& points;
    const Eigen::Matrix<double, 4, 3> P;
    const TetTensors tensors;
    const Eigen::Matrix3d& frame;
    double q = 0.0, s = 0.0;
    Eigen::Matrix3d R0;
    double dTheta = 0.0, dPhi = 0.0;
    Vector3 middle;
    // The loops' directions and plane points, then the interior points' directions after them.
    std::vector<Vector3> dirs;
    std::vector<Vector2> plane;
    std::vector<std::pair<double, double>> gridAngles;
    std::vector<char> gridAngleKnown;
    int boundaryCount = 0;
    std::vector<int> loopNext;
    // Per segment (its end vertices, ascending), its points by their place from the first end.
    std::map<std::pair<int, int>, std::vector<std::pair<double, int>>> segments;
    std::map<std::pair<int, int>, int> edgeEnds;
    bool flip = false;
    // The triangle being laid.
    std::vector<int> polygon;
    std::vector<char> onSegment;
};

} // namespace

void NeutralSurfaceParamTracer::triangulate_tet(int t, const MeshTetRecord& tet, NeutralParamTetInfo& info,
                                                TetOutput& out, int first, RegionRefinement* refinement) const
{
    try {
        RegionTriangulation(*this, t, tet, info, out, first, refinement).run();
    } catch (const std::exception& error) {
        out.problem = neutral_problem::triangulation;
        std::printf("Error while triangulating tetrahedron %d: %s\n", t, error.what());
    }
}

void NeutralSurfaceParamTracer::trace_region(int t, NeutralParamTetInfo& info, TetOutput& out, int first,
                                             const TetLevelFunction& level) const
{
    const size_t loopPoints = info.boundary_points.size();
    RegionRefinement refinement;
    for (int round = 0;; ++round) {
        triangulate_tet(t, tets[t], info, out, first, &refinement);
        if (out.problem || sound_part(tets[t], out, first, level))
            return;
        out.problem = neutral_problem::unsound;
        if (round == regionRefinements)
            return;
        // The direction at the middle of each region triangle with a part off the surface.
        const size_t before = refinement.added.size();
        const auto positionOf = [&](int v) -> const Vector3& {
            return v >= first ? out.verts[v - first].pos : neutral_verts[v].pos;
        };
        for (size_t i = 0; i < out.triangles.size(); ++i) {
            const std::array<int, 3>& tri = out.triangles[i];
            const Vector2& centre = refinement.centres[i];
            if (!level.follows({positionOf(tri[0]), positionOf(tri[1]), positionOf(tri[2])}) &&
                (refinement.added.size() == before || refinement.added.back().x != centre.x ||
                 refinement.added.back().y != centre.y))
                refinement.added.push_back(centre);
        }
        if (refinement.added.size() == before)
            return;
        out = TetOutput{};
        refinement.centres.clear();
        info.boundary_points.resize(loopPoints);
    }
}

TetLevelFunction NeutralSurfaceParamTracer::level_function(const MeshTetRecord& tet) const
{
    SubdivisionTet corners;
    for (int k = 0; k < 4; ++k) {
        const int v = tet.vertices[k];
        corners.points[k] = vertices[v].position;
        corners.coeffs[k] = vertices[v].coeffs;
        corners.ids[k] = v;
    }
    return TetLevelFunction(corners, TensorLevel{TensorLevel::Determinant, 0.0});
}

void NeutralSurfaceParamTracer::subdivide_tet(int t, const TetLevelFunction& level, TetOutput& out, int first,
                                              int fewest, unsigned unthinnedRims) const
{
    const SubdividedPatch patch = level.finest_needed_patch(fewest, unthinnedRims);
    if (patch.triangles.empty() && patch.follows)
        return;
    out.divisions = patch.divisions;
    out.off_surface = !patch.follows;
    for (const SubdivisionPoint& p : patch.points) {
        NeutralParamVertex v;
        v.pos = p.position;
        v.dir = p.direction;
        v.normal = p.normal;
        v.ref0 = t;
        out.verts.push_back(v);
    }
    for (const std::array<int, 3>& triangle : patch.triangles)
        out.triangles.push_back({first + triangle[0], first + triangle[1], first + triangle[2]});
}

bool NeutralSurfaceParamTracer::sound_part(const MeshTetRecord& tet, const TetOutput& out, int first,
                                           const TetLevelFunction& level) const
{
    // As the surface checker's bounds: det relative to the tensor's size, weights, and the weld.
    constexpr double offSurface = 1e-6;
    constexpr double offTet = 1e-7;
    constexpr double weld = 1e-9;
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tet);
    const Eigen::Matrix<double, 4, 5> C = get_tet_coeffs(tet);
    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k)
        edges.col(k) = (P.row(k + 1) - P.row(0)).transpose();
    const Eigen::Matrix3d inverse = edges.inverse();
    const auto weightsAt = [&](const Vector3& x) {
        const Eigen::Vector3d w = inverse * (toEigen(x) - P.row(0).transpose());
        return Eigen::Vector4d(1.0 - w.sum(), w[0], w[1], w[2]);
    };
    const auto positionOf = [&](int v) -> const Vector3& {
        return v >= first ? out.verts[v - first].pos : neutral_verts[v].pos;
    };
    for (const std::array<int, 3>& triangle : out.triangles)
        for (const int v : triangle) {
            const Eigen::Vector4d w = weightsAt(positionOf(v));
            const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix((C.transpose() * w).eval());
            const double size = T.norm();
            if (!(w.minCoeff() >= -offTet) || !(std::abs(T.determinant()) <= offSurface * size * size * size))
                return false;
        }
    // Every edge of one triangle lies on a face of the tetrahedron.
    using Key = std::array<long long, 3>;
    const auto keyOf = [](const Vector3& x) {
        return Key{std::llround(x.x / weld), std::llround(x.y / weld), std::llround(x.z / weld)};
    };
    std::vector<std::pair<std::pair<Key, Key>, std::pair<int, int>>> uses;
    for (const std::array<int, 3>& triangle : out.triangles)
        for (int e = 0; e < 3; ++e) {
            const int a = triangle[e];
            const int b = triangle[(e + 1) % 3];
            const Key ka = keyOf(positionOf(a));
            const Key kb = keyOf(positionOf(b));
            if (ka != kb)
                uses.push_back(ka < kb ? std::make_pair(std::make_pair(ka, kb), std::make_pair(a, b))
                                       : std::make_pair(std::make_pair(kb, ka), std::make_pair(b, a)));
        }
    std::sort(uses.begin(), uses.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < uses.size();) {
        size_t next = i + 1;
        while (next < uses.size() && uses[next].first == uses[i].first)
            ++next;
        if (next == i + 1) {
            const Eigen::Vector4d a = weightsAt(positionOf(uses[i].second.first));
            const Eigen::Vector4d b = weightsAt(positionOf(uses[i].second.second));
            bool onFace = false;
            for (int k = 0; k < 4; ++k)
                onFace = onFace || (std::abs(a[k]) <= offTet && std::abs(b[k]) <= offTet);
            if (!onFace)
                return false;
        }
        i = next;
    }
    std::vector<std::array<Vector3, 3>> part;
    part.reserve(out.triangles.size());
    for (const std::array<int, 3>& triangle : out.triangles)
        part.push_back({positionOf(triangle[0]), positionOf(triangle[1]), positionOf(triangle[2])});
    return !turned_against_neighbour(part, weld) && level.judge(part);
}

void NeutralSurfaceParamTracer::triangulate_tets()
{
    const int base = static_cast<int>(neutral_verts.size());
    std::vector<TetOutput> outputs(tets.size());
    QuonMath::parallelForCostly(tets.size(), [&](int t) {
        NeutralParamTetInfo& info = tet_infos[t];
        TetOutput& out = outputs[t];
        const TetLevelFunction level = level_function(tets[t]);
        if (info.dependent || info.sheets_cross) {
            subdivide_tet(t, level, out, base);
            return;
        }
        for (int f : tets[t].faces)
            if (!face_infos[f].traced)
                out.problem = neutral_problem::faceCurves;
        if (!out.problem) {
            try {
                get_intersection_neighborhood(t, tets[t], info);
                if (!info.boundary_ends.empty())
                    trace_region(t, info, out, base, level);
            } catch (const std::exception& error) {
                out.problem = neutral_problem::openLoop;
                std::printf("Error while triangulating tetrahedron %d: %s\n", t, error.what());
            }
            std::vector<BoundaryPoint>().swap(info.boundary_points);
        }
        if (out.problem) {
            out = TetOutput{{}, {}, {}, out.problem};
            subdivide_tet(t, level, out, base);
            // The surface misses it: nothing was to be drawn.
            if (out.divisions == 0)
                out.problem = nullptr;
        }
    });
    TetPatches patches;
    patches.triangles.resize(tets.size());
    patches.divisions.resize(tets.size(), 0);
    const std::vector<int> shifts =
        append_vertex_lists(outputs.size(), [&outputs](int t) -> auto& { return outputs[t].verts; });
    QuonMath::parallelFor(outputs.size(), [&](int t) {
        for (std::array<int, 3>& tri : outputs[t].triangles)
            for (int& i : tri)
                if (i >= base)
                    i += shifts[t];
        patches.triangles[t] = std::move(outputs[t].triangles);
    });
    for (size_t t = 0; t < outputs.size(); ++t) {
        const TetOutput& out = outputs[t];
        if (out.problem)
            problematic_tets.push_back({static_cast<int>(t), out.problem});
        if (out.divisions > 0) {
            subdivided_tets.push_back(static_cast<int>(t));
            patches.divisions[t] = tet_infos[t].divisions = out.divisions;
            if (out.off_surface)
                off_surface_tets.push_back(static_cast<int>(t));
        }
    }
    // In tetrahedron order, so the sums do not depend on the threads.
    for (const TetOutput& out : outputs)
        for (const auto& [vertex, normal] : out.normals)
            neutral_verts[vertex].normal += normal;
    if (!subdivided_tets.empty())
        join_redone_parts(patches);
    for (const std::vector<std::array<int, 3>>& triangles : patches.triangles)
        neutral_triangles.insert(neutral_triangles.end(), triangles.begin(), triangles.end());
}

void NeutralSurfaceParamTracer::join_redone_parts(TetPatches& patches)
{
    copy_positions(patches.positions);
    const LevelOf levelOf = [this](int t) { return level_function(tets[t]); };
    // A traced neighbour redone on the steps of the subdivision beside it, whose rim it then shares.
    const PatchRedo redo = [this](const std::vector<int>& again, TetPatches& into) {
        std::vector<TetOutput> redone(again.size());
        const int first = static_cast<int>(neutral_verts.size());
        QuonMath::parallelForCostly(again.size(), [&](int i) {
            subdivide_tet(again[i], level_function(tets[again[i]]), redone[i], first, into.divisions[again[i]],
                          into.unthinnedRims[again[i]]);
        });
        const std::vector<int> shifts =
            append_vertex_lists(redone.size(), [&redone](int i) -> auto& { return redone[i].verts; });
        copy_positions(into.positions);
        for (size_t i = 0; i < again.size(); ++i) {
            const int t = again[i];
            TetOutput& out = redone[i];
            for (std::array<int, 3>& tri : out.triangles)
                for (int& v : tri)
                    v += shifts[i];
            into.triangles[t] = std::move(out.triangles);
            into.divisions[t] = tet_infos[t].divisions = out.divisions;
            if (!std::binary_search(subdivided_tets.begin(), subdivided_tets.end(), t)) {
                subdivided_tets.insert(std::upper_bound(subdivided_tets.begin(), subdivided_tets.end(), t), t);
                rejoined_tets.push_back(t);
            }
            off_surface_tets.erase(std::remove(off_surface_tets.begin(), off_surface_tets.end(), t),
                                   off_surface_tets.end());
            if (out.off_surface)
                off_surface_tets.push_back(t);
        }
    };
    for (const std::array<int, 2>& pair : join_patches(patches, *this, levelOf, redo))
        unjoined_tets.insert(unjoined_tets.end(), pair.begin(), pair.end());
    for (std::vector<int>* list : {&rejoined_tets, &off_surface_tets, &unjoined_tets}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    for (const auto& [v, normal] :
         redone_vertex_normals(patches, levelOf))
        neutral_verts[v].normal = normal;
}
