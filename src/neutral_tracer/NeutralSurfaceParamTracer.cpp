// Construction of the parameterised neutral surface, its edge and face passes.
#include "neutral_tracer/NeutralSurfaceParamTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/RotatedEigenframe.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>

using QuonMath::Vector3;

// The passes run in this order because each reads the previous one's results. Face sampling needs
// the singular directions and QR from set_up_tet, the face slots from add_incidences and the edge
// crossings already in neutral_verts. Triangulation needs the face curves. compact_output
// renumbers every index, so it comes last.
NeutralSurfaceParamTracer::NeutralSurfaceParamTracer(const std::vector<MeshVertexRecord>& vertices_,
                                                     const std::vector<MeshFaceRecord>& faces_,
                                                     const std::vector<MeshTetRecord>& tets_, int curve_resolution_,
                                                     int theta_resolution_, int phi_resolution_,
                                                     double max_sphere_edge_)
    : TracerMeshInput(vertices_, faces_, tets_), curve_resolution(curve_resolution_),
      theta_resolution(theta_resolution_), phi_resolution(phi_resolution_), max_sphere_edge(max_sphere_edge_)
{
    // Sized before the parallel pass, so each call of set_up_tet writes only its own slot and no
    // thread reallocates a shared vector.
    tet_infos.resize(tets.size());
    face_infos.resize(faces.size());
    QuonMath::parallelFor(tets.size(), [this](int t) { set_up_tet(t); });
    add_incidences();
    find_edge_intersections();
    find_face_intersections();
    triangulate_tets();
    // Triangulation sums normals into the vertices. A vertex that got no contribution keeps a zero
    // normal, which is left alone rather than divided by its zero length.
    for (NeutralParamVertex& v : neutral_verts)
        if (v.normal.lengthSquared() > 0.0)
            v.normal.normalize();
    report_named_tets();
    compact_output();
}

void NeutralSurfaceParamTracer::report_named_tets() const
{
    const std::string line = named_tets_line("Neutral surface", {{redo_text::offSurface, off_surface_tets},
                                                                  {redo_text::notJoined, unjoined_tets}});
    // An empty line is not printed.
    if (!line.empty())
        consoleAppendLine(line.c_str());
}

std::vector<int> NeutralSurfaceParamTracer::still_wrong_tets() const
{
    // A tetrahedron can be in both lists; sorting and std::unique keep it once. For example,
    // off_surface_tets {4, 9} and unjoined_tets {2, 9} give {2, 4, 9}.
    std::vector<int> wrong = off_surface_tets;
    wrong.insert(wrong.end(), unjoined_tets.begin(), unjoined_tets.end());
    std::sort(wrong.begin(), wrong.end());
    wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
    return wrong;
}

// Writes only tet_infos[t], which is what lets the constructor run it on all threads.
void NeutralSurfaceParamTracer::set_up_tet(int t)
{
    const MeshTetRecord& tet = tets[t];
    NeutralParamTetInfo& info = tet_infos[t];
    const Eigen::Matrix<double, 4, 3> points = get_tet_points(tet);
    Eigen::Matrix3d edgeMatrix;
    // The columns are the edges from vertex 0 to vertices 1, 2 and 3, so inv_edges maps x − p0 to
    // the weights of those three edges.
    for (int k = 0; k < 3; ++k)
        edgeMatrix.col(k) = (points.row(k + 1) - points.row(0)).transpose();
    info.inv_edges = edgeMatrix.inverse();
    // Five rows of tensor coefficients, one column per vertex tensor; the rank test, the QR and
    // the dual frame all work on this 5×4 matrix.
    const Eigen::Matrix<double, 5, 4> coeffs = get_tet_coeffs(tet).transpose();
    info.rank_ratio = vertex_tensor_rank_ratio(coeffs);
    info.dependent = vertex_tensors_dependent(info.rank_ratio);
    info.coeff_qr = QuonMath::colPivQR(coeffs);
    const DualTensorFrame dual = neutral_dual_frame(info.coeff_qr);
    info.frame = dual.frame;
    info.eigenvalues = dual.eigenvalues;
    for (int j = 0; j < 2; ++j) {
        // j = 0 gives n+ = frame·(alpha, 0, beta), and j = 1 gives n− with alpha negated;
        // CurvePoint::side numbers them the same way.
        const Eigen::Vector3d n = dual.frame * Eigen::Vector3d(j == 0 ? dual.alpha : -dual.alpha, 0.0, dual.beta);
        info.sing_dir[j] = Vector3(n.x(), n.y(), n.z());
    }
    // With alpha exactly 0, n+ and n− coincide at frame·(0, 0, beta). Only tetrahedra with
    // independent tensors are flagged.
    info.sheets_cross = !info.dependent && dual.alpha == 0.0;
}

void NeutralSurfaceParamTracer::add_incidences()
{
    // Sorted first, so every key goes in at the map's end in constant time.
    std::vector<EdgeKey> keys;
    keys.reserve(6 * tets.size());
    for (const MeshTetRecord& tet : tets)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                keys.emplace_back(std::minmax(tet.vertices[a], tet.vertices[b]));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const EdgeKey& key : keys)
        edges.emplace_hint(edges.end(), key, NeutralParamEdgeInfo{});
    // Slots fill in ascending tetrahedron order, so a shared face's slot 0 holds its
    // lower-numbered tetrahedron, and singular sides 2·slot + j follow that order. The code relies
    // on no face being in more than the two tetrahedra tets holds.
    for (size_t t = 0; t < tets.size(); ++t)
        for (int f : tets[t].faces) {
            NeutralParamFaceInfo& face = face_infos[f];
            face.tets[face.num_tets++] = static_cast<int>(t);
        }
}

// The end tensors become matrices and the pencil p·A + q·B is solved. Each usable root becomes one
// crossing at weights p/(p+q) and q/(p+q).
void NeutralSurfaceParamTracer::intersect_edge(const EdgeKey& key, NeutralParamEdgeInfo& info,
                                               std::vector<NeutralParamVertex>& verts, int first) const
{
    const Eigen::Matrix<double, 2, 3> ends = get_edge_points(key.first, key.second);
    const Eigen::Matrix<double, 2, 5> coeffs = get_edge_coeffs(key.first, key.second);
    const Eigen::Matrix3d A = QuonMath::tensor5_to_matrix(coeffs.row(0).transpose());
    const Eigen::Matrix3d B = QuonMath::tensor5_to_matrix(coeffs.row(1).transpose());
    // When both end tensors are zero to 1e-12, T vanishes along the whole edge and there is no
    // isolated crossing to record.
    if (A.cwiseAbs().maxCoeff() <= 1e-12 && B.cwiseAbs().maxCoeff() <= 1e-12)
        return;
    const PencilRoots roots = segment_pencil_roots(A, B);
    for (int j = 0; j < roots.count; ++j) {
        const double p = roots.roots[j].p;
        const double q = roots.roots[j].q;
        // A singular pencil gives no point at all; nor does an edge whose two tensors share a null
        // vector (det T vanishes all along it), whose eigenvectors come out non-finite.
        const Eigen::Vector3d& vector = roots.roots[j].vector;
        if (p + q == 0.0 || !std::isfinite(p / (p + q)) || !vector.allFinite() || vector.norm() == 0.0)
            continue;
        // Example: p = 1, q = 3 gives w0 = 0.25 and w1 = 0.75, a point three quarters of the way
        // from key.first to key.second.
        const double w0 = p / (p + q);
        const double w1 = q / (p + q);
        NeutralParamVertex v;
        const Eigen::Vector3d pos = w0 * ends.row(0).transpose() + w1 * ends.row(1).transpose();
        const Eigen::Vector3d d = vector.normalized();
        v.pos = Vector3(pos.x(), pos.y(), pos.z());
        v.dir = Vector3(d.x(), d.y(), d.z());
        v.kind = NeutralParamVertex::EdgeCrossing;
        v.ref0 = key.first;
        v.ref1 = key.second;
        // The number is taken before push_back, so it is the vertex's place in verts plus first;
        // find_edge_intersections shifts it once the lists are merged.
        info.entries[info.count++] = {first + static_cast<int>(verts.size()), w0, w1};
        verts.push_back(v);
    }
}

void NeutralSurfaceParamTracer::find_edge_intersections()
{
    // std::map gives no indexed access, so pointers to its entries let parallelFor hand out edges
    // by number. The map gets no insertions while they are in use.
    std::vector<std::pair<const EdgeKey, NeutralParamEdgeInfo>*> items;
    items.reserve(edges.size());
    for (auto& entry : edges)
        items.push_back(&entry);
    // Every edge numbers from the same base, because where its vertices land is only known once
    // all edges' counts are.
    const int base = static_cast<int>(neutral_verts.size());
    // Each edge's vertices numbered from base, shifted when merged in key order.
    std::vector<std::vector<NeutralParamVertex>> found(items.size());
    // A throwing edge is reported and skipped. The other edges are unaffected, since each writes
    // only its own list and info.
    QuonMath::parallelFor(items.size(), [&](int e) {
        try {
            intersect_edge(items[e]->first, items[e]->second, found[e], base);
        } catch (const std::exception& error) {
            std::printf("[Error] edge intersection finding fails%s\n", error.what());
        }
    });
    // Example: base 100 and lists of 2, 0 and 1 vertices give shifts 0, 2 and 2, so the third
    // edge's vertex, numbered 100, becomes 102.
    const std::vector<int> shifts = append_vertex_lists(items.size(), [&found](int e) -> auto& { return found[e]; });
    QuonMath::parallelFor(items.size(), [&](int e) {
        NeutralParamEdgeInfo& info = items[e]->second;
        for (int h = 0; h < info.count; ++h)
            info.entries[h].vertex += shifts[e];
    });
}

// shifts is a running sum of the list sizes. Each list is asked for twice, once to count and once
// to copy, so listOf must return the same list both times. The copy runs on all threads, each into
// its own range.
std::vector<int> NeutralSurfaceParamTracer::append_vertex_lists(size_t count, const VertexListOf& listOf)
{
    std::vector<int> shifts(count);
    const size_t end = neutral_verts.size();
    size_t total = end;
    for (size_t i = 0; i < count; ++i) {
        shifts[i] = static_cast<int>(total - end);
        total += listOf(static_cast<int>(i)).size();
    }
    // Only when capacity is short: new storage is reserved, faulted in on all threads, given the
    // old vertices, and swapped in.
    if (total > neutral_verts.capacity()) {
        std::vector<NeutralParamVertex> grown;
        grown.reserve(total);
        QuonMath::firstTouchInParallel(grown.data(), total * sizeof(NeutralParamVertex));
        grown.assign(neutral_verts.begin(), neutral_verts.end());
        neutral_verts.swap(grown);
    }
    neutral_verts.resize(total);
    QuonMath::parallelFor(count, [&](int i) {
        std::vector<NeutralParamVertex>& list = listOf(i);
        std::copy(list.begin(), list.end(), neutral_verts.begin() + static_cast<std::ptrdiff_t>(end + shifts[i]));
        // Swapping with an empty vector frees the list's storage, which clear() need not do.
        std::vector<NeutralParamVertex>().swap(list);
    });
    return shifts;
}

// Entries already in positions are kept. Only those from its old size up to neutral_verts' size
// are filled, in parallel, after the same first-touch growth as append_vertex_lists.
void NeutralSurfaceParamTracer::copy_positions(std::vector<QuonMath::Vector3>& positions) const
{
    const size_t from = positions.size();
    if (neutral_verts.size() > positions.capacity()) {
        std::vector<Vector3> grown;
        grown.reserve(neutral_verts.size());
        QuonMath::firstTouchInParallel(grown.data(), neutral_verts.size() * sizeof(Vector3));
        grown.assign(positions.begin(), positions.end());
        positions.swap(grown);
    }
    positions.resize(neutral_verts.size());
    QuonMath::parallelFor(neutral_verts.size() - from, [&](int i) { positions[from + i] = neutral_verts[from + i].pos; });
}

namespace {

// The face barycentrics of direction d: the null vector of [T0·d, T1·d, T2·d] divided by its sum
// (not finite when the sum is 0); d lies on the face when all three are non-negative.
Eigen::Vector3d face_barycentrics(const std::array<Eigen::Matrix3d, 3>& T, const Eigen::Vector3d& d)
{
    // T is linear over the face, so T(Σλi·xi)·d = Σλi·(Ti·d). A null vector of M therefore gives
    // corner weights whose point has d as a null direction.
    Eigen::Matrix3d M;
    for (int i = 0; i < 3; ++i)
        M.col(i) = T[i] * d;
    const Eigen::Vector3d lambda = QuonMath::singularSystem(M).V.col(2);
    return lambda / lambda.sum();
}

bool on_face(const Eigen::Vector3d& b)
{
    // Edges and corners count as on the face. A NaN fails every comparison, so a NaN weight is off
    // it.
    return b.x() >= 0.0 && b.y() >= 0.0 && b.z() >= 0.0;
}

// The throw is caught in find_face_intersections, which marks the face as not traced.
[[noreturn]] void bad_face(int f, const char* what)
{
    std::printf("bad face %dsampling\n", f);
    throw std::logic_error(what);
}

// A face curve sampled evenly in angle can run through space unevenly: where a sample lies off the
// chord of its neighbours by more than this part of the face's longest edge, the intervals beside
// it are bisected in angle until every new sample lies that close to its chord (a coarse curve
// cuts a piece off the surface of both tetrahedra). The judge of a tetrahedron's part finds the
// set within judgedSag of its longest edge, which may be this face's, from the chords' middles
// and the centres of the triangles on them: half of it leaves the triangles room.
constexpr double curveSag = judgedSag / 2.0;
// Each recursion level adds at most one sample per interval, so one interval gains at most 2^8 − 1
// = 255 samples.
constexpr int maxCurveBisections = 8;

// The projection parameter is clamped to [0, 1], giving the distance to the segment, not its line;
// a zero-length segment gives the distance to a. Example: a = (0,0,0), b = (2,0,0), p = (3,1,0)
// give s = 1.5, clamped to 1, and distance √2.
double segment_distance(const Eigen::Vector3d& p, const Eigen::Vector3d& a, const Eigen::Vector3d& b)
{
    const Eigen::Vector3d ab = b - a;
    const double length = ab.squaredNorm();
    const double s = length > 0.0 ? std::clamp((p - a).dot(ab) / length, 0.0, 1.0) : 0.0;
    return (p - a - s * ab).norm();
}

} // namespace

namespace {

using Tracer = NeutralSurfaceParamTracer;
using Branches = std::pair<Eigen::Vector3d, Eigen::Vector3d>;

// One face's curves of the surface, sampled on the circle of its dual tensors between its
// records (edge crossings and singular directions of the tetrahedra beside it), bisected where
// they sag. The stages of NeutralSurfaceParamTracer::trace_face; run() takes them in order.
class FaceCurveSampling {
public:
    // h = π/curve_resolution. The angles a and a + π give opposite tensors N·(cos a, sin a) with
    // the same null directions, so the circle is walked over one half-turn.
    FaceCurveSampling(Tracer& tracer, int f, std::vector<NeutralParamVertex>& verts, int first, int base)
        : tracer(tracer), f(f), verts(verts), first(first), base(base), info(tracer.face_infos[f]),
          c(tracer.faces[f].vertices), P(tracer.get_tri_points(c[0], c[1], c[2])),
          h(QuonMath::pi / tracer.curve_resolution)
    {
        const Eigen::Matrix<double, 3, 5> coeffs = tracer.get_tri_coeffs(c[0], c[1], c[2]);
        for (int i = 0; i < 3; ++i)
            T[i] = QuonMath::tensor5_to_matrix(coeffs.row(i).transpose());
        // The full Q of the face's three vertex tensors. When they are independent, its last two
        // columns span the tensors orthogonal to all three, the plane whose angle alpha is.
        const Eigen::Matrix<double, 5, 5> Q =
            QuonMath::householderQ(Eigen::Matrix<double, 5, 3>(coeffs.transpose()));
        N = Q.rightCols<2>();
        double longestEdge = 0.0;
        for (int k = 0; k < 3; ++k)
            longestEdge = std::max(longestEdge, (P.row(k) - P.row((k + 1) % 3)).norm());
        sag = curveSag * longestEdge;
    }

    void run()
    {
        add_edge_records();
        add_singular_records();
        // A face with no edge crossings and no singular directions on it gets no curves.
        if (records.empty())
            return;
        // Both kinds of record have alpha in [0, π]. The stable sort keeps records of equal angle
        // in the order added: edge records by edge, then singular records by slot.
        std::stable_sort(records.begin(), records.end(),
                         [](const Tracer::FaceSample& a, const Tracer::FaceSample& b) { return a.alpha < b.alpha; });
        start_branches();
        // The walk starts at the last record taken half a turn back, so the first interval runs
        // from beta to the first record and the circle closes.
        const Tracer::FaceSample* previous = &last;
        double previousAlpha = beta;
        for (Tracer::FaceSample& record : records) {
            sample_to(record, *previous, previousAlpha);
            previous = &record;
            previousAlpha = record.alpha;
        }
    }

private:
    const NeutralParamVertex& vertex_at(int index) const
    {
        // Edge crossings are in the tracer's list from the earlier pass; this face's new vertices
        // are in verts, numbered from first.
        return index < first ? tracer.neutral_verts[index] : verts[index - first];
    }
    int add_vertex(const Eigen::Vector3d& b, const Eigen::Vector3d& d, int kind)
    {
        NeutralParamVertex v;
        // P's rows are the face corners, so Pᵀ·b is the point with barycentrics b.
        v.pos = fromEigen(P.transpose() * b);
        v.dir = fromEigen(d);
        v.kind = kind;
        v.ref0 = f;
        verts.push_back(v);
        return first + static_cast<int>(verts.size()) - 1;
    }
    static Tracer::CurvePoint point(int vertex, const Eigen::Vector3d& b, int side)
    {
        return Tracer::CurvePoint{vertex, {b.x(), b.y(), b.z()}, side};
    }
    Eigen::Vector3d position_of(const Tracer::CurvePoint& p) const
    {
        return Eigen::Vector3d(P.transpose() * Eigen::Vector3d(p.bary[0], p.bary[1], p.bary[2]));
    }
    // Reads and updates running, so angles must be asked for in the order they are walked; bisect
    // works on its own copy instead.
    Branches frame(double angle) { return eval_rotated_eigenframe(N, angle, running); }

    // Edge records, the edges in the order (1, 2), (2, 0), (0, 1).
    void add_edge_records()
    {
        // Edge e is the one opposite corner e. The weights w0 and w1 belong to key.first and
        // key.second, and go to whichever corners hold those vertices. Example: c = (5, 7, 3) and
        // e = 1 give i0 = 2, i1 = 0 and key (3, 5); c[2] = 3 is key.first, so b = (w1, 0, w0).
        for (int e = 0; e < 3; ++e) {
            const int i0 = (e + 1) % 3;
            const int i1 = (e + 2) % 3;
            const Tracer::EdgeKey key(std::min(c[i0], c[i1]), std::max(c[i0], c[i1]));
            const NeutralParamEdgeInfo& edge = tracer.edges.at(key);
            for (int hit = 0; hit < edge.count; ++hit) {
                const NeutralParamEdgeInfo::Entry& entry = edge.entries[hit];
                Eigen::Vector3d b = Eigen::Vector3d::Zero();
                b[c[i0] == key.first ? i0 : i1] = entry.w0;
                b[c[i0] == key.first ? i1 : i0] = entry.w1;
                const Eigen::Vector3d d = toEigen(vertex_at(entry.vertex).dir);
                Eigen::Matrix<double, 5, 5> M;
                M.col(0) = N.col(0);
                M.col(1) = N.col(1);
                M.col(2) << d.x(), d.y(), d.z(), 0.0, 0.0;
                M.col(3) << 0.0, d.x(), 0.0, d.y(), d.z();
                M.col(4) << -d.z(), 0.0, d.x(), -d.z(), d.y();
                const Eigen::Matrix<double, 5, 5> QM =
                    QuonMath::householderQ(Eigen::Matrix<double, 5, 5>(M.transpose()));
                Eigen::Matrix<double, 5, 1> x = QM.col(4);
                // Making x(1) non-negative puts alpha in [0, π], the range the singular records
                // use.
                if (x(1) < 0.0)
                    x.head<2>() = -x.head<2>();
                Tracer::FaceSample record;
                record.alpha = std::atan2(x(1), x(0));
                record.items[0] = point(entry.vertex, b, 0);
                record.present[0] = true;
                // The rest of x gives a second direction, which becomes item 1 only when its
                // barycentrics lie on the face.
                const Eigen::Vector3d d2 = x.tail<3>().normalized();
                const Eigen::Vector3d b2 = face_barycentrics(T, d2);
                if (on_face(b2)) {
                    record.items[1] = point(add_vertex(b2, d2, NeutralParamVertex::FaceSample), b2, 0);
                    record.present[1] = true;
                }
                records.push_back(record);
            }
        }
    }

    // Singular records: the singular directions of the tetrahedra on either side.
    void add_singular_records()
    {
        for (int slot = 0; slot < info.num_tets; ++slot) {
            const int t = info.tets[slot];
            const Tracer::NeutralParamTetInfo& tet = tracer.tet_infos[t];
            if (tet.dependent)
                continue;
            Tracer::FaceSample record;
            for (int j = 0; j < 2; ++j) {
                const Eigen::Vector3d n = toEigen(tet.sing_dir[j]);
                const Eigen::Vector3d b = face_barycentrics(T, n);
                if (!on_face(b))
                    continue;
                // Example: slot 1 and n− give side 3.
                record.items[j] = point(add_vertex(b, n, NeutralParamVertex::Singular), b, 2 * slot + j);
                record.present[j] = true;
            }
            if (!record.present[0] && !record.present[1])
                continue;
            // The last column of the tetrahedron's Q, projected on the face's plane N. Negating
            // both coordinates when sn < 0 keeps alpha in [0, π], since a tensor and its negative
            // have the same null directions.
            const QuonMath::Vector5d r = QuonMath::applyHouseholderQ(tet.coeff_qr, QuonMath::Vector5d::Unit(4));
            double cs = N.col(0).dot(r);
            double sn = N.col(1).dot(r);
            if (sn < 0.0) {
                cs = -cs;
                sn = -sn;
            }
            record.alpha = std::atan2(sn, cs);
            records.push_back(record);
        }
    }

    // The record's items in the order of the branches.
    void match(Tracer::FaceSample& record, const Branches& branches) const
    {
        // The present item's direction, sign ignored, is compared with both branch directions. If
        // it is nearer the other branch, both slots swap, so afterwards item i follows branch i.
        const int k = record.present[0] ? 0 : 1;
        const Eigen::Vector3d fk = k == 0 ? branches.first : branches.second;
        const Eigen::Vector3d fo = k == 0 ? branches.second : branches.first;
        const Eigen::Vector3d v = toEigen(vertex_at(record.items[k].vertex).dir);
        const auto distance = [&v](const Eigen::Vector3d& f) { return ((v.dot(f) < 0.0 ? -v : v) - f).squaredNorm(); };
        if (distance(fk) > distance(fo)) {
            std::swap(record.items[0], record.items[1]);
            std::swap(record.present[0], record.present[1]);
        }
    }

    // The branches on the face before the first record: from the last record, half a turn back.
    void start_branches()
    {
        last = records.back();
        beta = last.alpha - QuonMath::pi;
        // The probe lies just past beta, by h or by half of beta's distance to 0 if that is less;
        // its on-face test tells which branches start active. Example: alpha = π/2 and h = π/8
        // give beta = −π/2 and a probe at −3π/8.
        const Branches probe = frame(std::min(beta / 2.0, beta + h));
        active = {on_face(face_barycentrics(T, probe.first)), on_face(face_barycentrics(T, probe.second))};
        match(last, frame(beta));
        // An active branch with no item at the start means the sampling is inconsistent, and the
        // face throws.
        for (int i = 0; i < 2; ++i)
            if (active[i] && !last.present[i])
                bad_face(f, "fail face info computing prev->present[0]");
    }

    // The samples of branch i strictly between a and b (at angles a0 < a1, the frame at a0 being q0)
    // that bring the curve within the sag of its chords, in order.
    void bisect(int i, const Tracer::CurvePoint& a, double a0, const Eigen::Quaterniond& q0,
                const Tracer::CurvePoint& b, double a1, int depth, Tracer::FaceCurve& out)
    {
        // Recursion stops at depth maxCurveBisections, when the middle direction leaves the face,
        // or when its point is within sag of the chord a–b. A NaN distance stops it too, since the
        // comparison then fails.
        if (depth == maxCurveBisections)
            return;
        const double middle = 0.5 * (a0 + a1);
        // A copy of a's frame, so the recursion leaves running alone; the right half starts from
        // the middle's frame q.
        Eigen::Quaterniond q = q0;
        const Branches branches = eval_rotated_eigenframe(N, middle, q);
        const Eigen::Vector3d& d = i == 0 ? branches.first : branches.second;
        const Eigen::Vector3d bary = face_barycentrics(T, d);
        if (!on_face(bary) || !(segment_distance(P.transpose() * bary, position_of(a), position_of(b)) > sag))
            return;
        const Tracer::CurvePoint m = point(add_vertex(bary, d, NeutralParamVertex::FaceSample), bary, 0);
        // Left half, then the middle, then the right half keeps out in angle order.
        bisect(i, a, a0, q0, m, middle, depth + 1, out);
        out.push_back(m);
        bisect(i, m, middle, q, b, a1, depth + 1, out);
    }

    // Curve i's samples at the angles, with the frames there, bisected where they sag.
    Tracer::FaceCurve refine(int i, const Tracer::FaceCurve& curve, const std::vector<double>& angles,
                             const std::vector<Eigen::Quaterniond>& frames)
    {
        // The first and last samples are records and are never bent. curve, angles and frames run
        // in step, since each active curve has one point per angle.
        std::vector<char> bent(curve.size(), 0);
        for (size_t k = 1; k + 1 < curve.size(); ++k)
            bent[k] = segment_distance(position_of(curve[k]), position_of(curve[k - 1]), position_of(curve[k + 1])) > sag;
        Tracer::FaceCurve out{curve.front()};
        for (size_t k = 1; k < curve.size(); ++k) {
            // Example: with bent[2] set, the intervals 1–2 and 2–3, either side of sample 2, are
            // bisected.
            if (bent[k - 1] || bent[k])
                bisect(i, curve[k - 1], angles[k - 1], frames[k - 1], curve[k], angles[k], 0, out);
            out.push_back(curve[k]);
        }
        return out;
    }

    // The active branches' curves from the previous record to this one, sampled evenly in angle
    // and refined; a branch turns on or off at an edge crossing.
    void sample_to(Tracer::FaceSample& record, const Tracer::FaceSample& previous, double previousAlpha)
    {
        const double diff = record.alpha - previousAlpha;
        // At least two steps, so each interval has a sample inside. Example: diff = 0.3π and h =
        // π/8 give diff/h = 2.4, so n = 2 and step = 0.15π.
        const int n = std::max(static_cast<int>(diff / h), 2);
        const double step = diff / n;
        std::array<Tracer::FaceCurve, 2> curves;
        for (int i = 0; i < 2; ++i)
            if (active[i])
                curves[i].push_back(previous.items[i]);
        std::vector<double> angles{previousAlpha};
        std::vector<Eigen::Quaterniond> frames{running};
        for (int k = 1; k < n; ++k) {
            const Branches branches = frame(previousAlpha + k * step);
            angles.push_back(previousAlpha + k * step);
            frames.push_back(running);
            for (int i = 0; i < 2; ++i) {
                if (!active[i])
                    continue;
                const Eigen::Vector3d& d = i == 0 ? branches.first : branches.second;
                const Eigen::Vector3d b = face_barycentrics(T, d);
                // An active branch leaving the face between records means a crossing was missed,
                // and the face throws.
                if (!on_face(b))
                    bad_face(f, "fail face info computing bary outside");
                curves[i].push_back(point(add_vertex(b, d, NeutralParamVertex::FaceSample), b, 0));
            }
        }
        // The record's items are ordered by the branches at its own angle before they close the
        // curves.
        match(record, frame(record.alpha));
        angles.push_back(record.alpha);
        frames.push_back(running);
        for (int i = 0; i < 2; ++i)
            if (active[i] && !record.present[i])
                bad_face(f, "fail face info computing next->present[0]");
        // Each active branch's curve ends at this record's item and is stored refined. A branch
        // turns on or off only at an edge crossing from the edge pass (numbers below base);
        // singular points and face samples leave it as it is.
        for (int i = 0; i < 2; ++i) {
            if (active[i]) {
                curves[i].push_back(record.items[i]);
                info.curves.push_back(refine(i, curves[i], angles, frames));
            }
            if (record.present[i]) {
                const int index = record.items[i].vertex;
                if (index < base && vertex_at(index).kind == NeutralParamVertex::EdgeCrossing)
                    active[i] = !active[i];
            }
        }
    }

    Tracer& tracer;
    const int f;
    std::vector<NeutralParamVertex>& verts;
    const int first;
    const int base;
    Tracer::NeutralParamFaceInfo& info;
    // c refers to the tracer's face record. It is initialised before P, which reads it, so the two
    // declarations must keep this order.
    const std::array<int, 3>& c;
    const Eigen::Matrix3d P;
    const double h;
    // The face's three vertex tensors as matrices, for face_barycentrics.
    std::array<Eigen::Matrix3d, 3> T;
    Eigen::Matrix<double, 5, 2> N;
    double sag = 0.0;
    std::vector<Tracer::FaceSample> records;
    // The frame of the last angle sampled, which the next one turns on from.
    Eigen::Quaterniond running = Eigen::Quaterniond::Identity();
    // A copy of the last sorted record, matched at beta; the record in records is matched later at
    // its own angle.
    Tracer::FaceSample last;
    double beta = 0.0;
    // Which of the two branches lies on the face between the current records.
    std::array<bool, 2> active{};
};

} // namespace

void NeutralSurfaceParamTracer::trace_face(int f, std::vector<NeutralParamVertex>& verts, int first, int base)
{
    // Exceptions from the sampling pass to the caller.
    FaceCurveSampling(*this, f, verts, first, base).run();
}

void NeutralSurfaceParamTracer::find_face_intersections()
{
    // Each face numbers its new vertices from the same base, passed as both first and base.
    // Indices below base are edge crossings, which stay.
    const int base = static_cast<int>(neutral_verts.size());
    std::vector<std::vector<NeutralParamVertex>> found(faces.size());
    QuonMath::parallelFor(faces.size(), [&](int f) {
        try {
            trace_face(f, found[f], base, base);
        } catch (const std::exception& error) {
            // The curves found so far are kept but marked incomplete, and the vertices already in
            // found[f] are still appended.
            face_infos[f].traced = false;
            std::printf("[Error] face %d  while finding face intersections:%s\n", f, error.what());
        }
    });
    const std::vector<int> shifts = append_vertex_lists(faces.size(), [&found](int f) -> auto& { return found[f]; });
    QuonMath::parallelFor(faces.size(), [&](int f) {
        for (FaceCurve& curve : face_infos[f].curves)
            for (CurvePoint& p : curve)
                if (p.vertex >= base)
                    p.vertex += shifts[f];
    });
}
