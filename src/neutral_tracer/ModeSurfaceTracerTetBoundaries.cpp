// The boundary of a tetrahedron's surface patch: the face curves of its four faces, the arcs of
// its complex boundary between the orientation changes on them, the singular slots of the mode
// value 0, and the de-duplicated boundary vertices.
#include "neutral_tracer/ComplexBoundarySampler.h"
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "math/Constants.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace {

// Directions closer than this are one singular vertex.
constexpr double sameDirection = 1e-13;

// A signed direction already seen at a singular boundary vertex, with the vertex and flip that
// stand in for every later one within sameDirection of it.
struct DirectionEntry {
    Eigen::Vector3d direction;
    int vertex;
    bool flip;
};

// The first entry whose direction lies within sameDirection of d.
bool find_same_direction(DirectionEntry& found, const std::vector<DirectionEntry>& list, const Eigen::Vector3d& d)
{
    // Linear scan in insertion order; found is written only on a match.
    for (const DirectionEntry& entry : list)
        if ((entry.direction - d).norm() < sameDirection) {
            found = entry;
            return true;
        }
    return false;
}

// True when tetrahedron t is either of the vertex's two sources.
bool belongs_to(const ModeSurfaceVertex& v, int t)
{
    return v.source_a == t || v.source_b == t;
}

bool all_non_negative(const Eigen::Vector4d& w)
{
    return (w.array() >= 0.0).all();
}

} // namespace

// Three stages. Each face curve becomes a boundary labelled with its face slot 0–3, and curves
// starting at a complex-boundary vertex of t yield start points. Complex arcs are then added with
// label −1 when mode_value is nonzero; at 0 the starts are instead sorted into singular slots.
// Finally every boundary point is de-duplicated into boundary_verts by (vertex, flip), and
// mode_boundaries gets one index loop per boundary.
void ModeSurfaceTracer::find_tet_boundaries(int t, const MeshTetRecord& tet, ModeTetInfo& info,
                                            std::vector<ModeSurfaceVertex>& worker,
                                            std::vector<SharedNormal>& shared) const
{
    std::vector<int> starts;
    for (int i = 0; i < 4; ++i) {
        const int f = tet.faces[i];
        const ModeFaceInfo& fi = face_infos[f];
        // The flip flag is read from the side tetrahedron t occupies; a t that is not tets[1]
        // reads side 0.
        const int side = fi.tets[1] == t ? 1 : 0;
        for (size_t c = 0; c < fi.curves.size(); ++c) {
            const std::vector<ModeFacePoint>& curve = fi.curves[c];
            const ModeSurfaceVertex& first = vertex_at(curve.front().vertex, worker, *this);
            // Only a curve's first point is tested as a start.
            if (first.kind == ModeSurfaceVertex::ComplexBoundary && belongs_to(first, t))
                starts.push_back(curve.front().vertex);
            TetBoundary boundary;
            boundary.label = i;
            for (size_t j = 0; j < curve.size(); ++j) {
                const ModeFacePoint& p = curve[j];
                boundary.points.push_back({p.vertex, p.flag[side] != 0, f, static_cast<int>(c), static_cast<int>(j)});
                const Eigen::Vector3d b(p.barycentric[0], p.barycentric[1], p.barycentric[2]);
                // One shared normal is recorded per curve point, so a vertex on several curves is
                // recorded more than once.
                shared.push_back({p.vertex, normal_at_face_point(t, f, b)});
            }
            info.tet_boundaries.push_back(std::move(boundary));
        }
    }

    if (mode_value != 0.0) {
        std::vector<std::vector<BoundaryPoint>> pieces;
        step_complex_boundary(t, starts, pieces, worker);
        for (std::vector<BoundaryPoint>& piece : pieces)
            info.tet_boundaries.push_back({std::move(piece), -1});
    } else {
        // Starts pair up, so an odd count throws.
        if (starts.size() % 2 != 0)
            throw std::logic_error("odd number start points");
        const Eigen::Vector3d& nPlus = info.section_dirs[0];
        const Eigen::Vector3d& nMinus = info.section_dirs[1];
        for (int v : starts) {
            const Eigen::Vector3d d = toEigen(vertex_at(v, worker, *this).direction);
            // The start goes to slot pair 0 when its direction lies closer to nPlus, and to pair 1
            // for nMinus; a tie goes to nPlus.
            const int k = std::abs(d.dot(nMinus)) > std::abs(d.dot(nPlus)) ? 1 : 0;
            // Slot 2k is used while its vertex is −1, otherwise slot 2k + 1.
            SingularSlot& slot =
                info.sing_slots[2 * k].vertex == -1 ? info.sing_slots[2 * k] : info.sing_slots[2 * k + 1];
            slot.vertex = v;
        }
    }

    std::vector<DirectionEntry> singular;
    std::map<std::pair<int, bool>, int> index;
    for (const TetBoundary& boundary : info.tet_boundaries) {
        std::vector<int>& indices = info.mode_boundaries.emplace_back();
        const size_t n = boundary.points.size();
        for (size_t j = 0; j < n; ++j) {
            std::pair<int, bool> key(boundary.points[j].vertex, boundary.points[j].flip);
            const ModeSurfaceVertex& vertex = vertex_at(key.first, worker, *this);
            // At mode value 0, each complex-boundary vertex of t gets its neighbours along the
            // curve stored in its slots. It is then merged with any earlier vertex of the same
            // signed direction.
            if (mode_value == 0.0 && vertex.kind == ModeSurfaceVertex::ComplexBoundary && belongs_to(vertex, t)) {
                for (SingularSlot& slot : info.sing_slots) {
                    if (slot.vertex != key.first || n < 2)
                        continue;
                    // A first point takes the second point as next, and a last point takes the one
                    // before it as prev; a one-point boundary sets neither.
                    if (j == 0)
                        slot.next = boundary.points[1].vertex;
                    if (j == n - 1)
                        slot.prev = boundary.points[n - 2].vertex;
                }
                // Negating a flipped direction lets (d, flipped) and (−d, unflipped) merge into
                // one entry.
                const Eigen::Vector3d s =
                    key.second ? Eigen::Vector3d(-toEigen(vertex.direction)) : toEigen(vertex.direction);
                DirectionEntry found{};
                if (find_same_direction(found, singular, s))
                    key = {found.vertex, found.flip};
                else
                    singular.push_back({s, key.first, key.second});
            }
            // emplace keeps the first index for a key. A new vertex takes this boundary's label as
            // label_a, and a later boundary with a different label writes label_b. Example: a
            // vertex on curves of face slots 1 and 2 ends with label_a 1 and label_b 2, which
            // shareLabel uses to find chords.
            const auto [at, added] = index.emplace(key, static_cast<int>(info.boundary_verts.size()));
            if (added)
                info.boundary_verts.push_back({key.first, boundary.label, -1, key.second});
            else if (boundary.label != info.boundary_verts[at->second].label_a)
                info.boundary_verts[at->second].label_b = boundary.label;
            indices.push_back(at->second);
        }
    }
}

// Starts are placed by angle on the sampler's one or two sheets and paired along each sheet. Each
// pair is joined by an arc of sampled directions whose surface points lie in the tetrahedron.
// Every arc is pushed together with its twin.
void ModeSurfaceTracer::step_complex_boundary(int t, const std::vector<int>& starts,
                                              std::vector<std::vector<BoundaryPoint>>& pieces,
                                              std::vector<ModeSurfaceVertex>& worker) const
{
    if (starts.empty())
        return; // no piece to step, whatever the sampler would make of the tetrahedron
    const ModeTetInfo& info = tet_infos[t];
    const ComplexBoundarySampler sampler(*this, info);
    // Two sheets each span a period of π, and a single sheet spans 2π.
    const int sheets = sampler.ends_on_first_edge ? 2 : 1;
    const double period = sheets == 2 ? QuonMath::pi : QuonMath::twoPi;
    // Example: complex_boundary_steps = 64 with alpha_end − alpha_start = √0.5 gives 64 steps.
    const unsigned steps =
        sheets == 1 ? static_cast<unsigned>(complex_boundary_steps)
                    : static_cast<unsigned>(std::round(complex_boundary_steps *
                                                       (sampler.alpha_end - sampler.alpha_start) / std::sqrt(0.5)));
    struct StartPoint {
        int vertex;
        double angle;
        bool flipped;
    };
    std::array<std::vector<StartPoint>, 2> lists;
    for (int v : starts) {
        // The direction goes into the tetrahedron's frame and is turned to z ≥ 0, with the turn
        // kept as flipped.
        Eigen::Vector3d local = info.normal_frame.transpose() * toEigen(vertex_at(v, worker, *this).direction);
        const bool flipped = local.z() < 0.0;
        if (flipped)
            local = -local;
        // angle_of also reports the sheet; with one sheet lists[1] is never read.
        const auto [angle, second] = sampler.angle_of(local.x(), local.y(), local.z());
        lists[second ? 1 : 0].push_back({v, angle, flipped});
    }
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    for (int s = 0; s < sheets; ++s) {
        std::vector<StartPoint>& list = lists[s];
        if (list.size() % 2 != 0)
            throw std::logic_error("odd number start points");
        // The stable sort keeps starts of equal angle in their order in starts.
        std::stable_sort(list.begin(), list.end(),
                         [](const StartPoint& a, const StartPoint& b) { return a.angle < b.angle; });
        // When angle 0 lies inside the tetrahedron the first pair wraps from the last start to the first.
        const bool wraps =
            all_non_negative(boundary_weights_of_direction(t, fromEigen(sampler.direction_at(0.0, s != 0))));
        const size_t n = list.size();
        // With wraps, n = 4 pairs (3, 0) and (1, 2); without it, (0, 1) and (2, 3). An empty list
        // yields no piece.
        for (size_t i = wraps ? 0 : 1; i < n; i += 2) {
            const size_t j = i == 0 ? n - 1 : i - 1;
            std::vector<BoundaryPoint> piece{{list[j].vertex, list[j].flipped, -1, -1, -1}};
            if (steps != 0) {
                double a0 = list[j].angle;
                const double a1 = list[i].angle;
                // An arc passing angle 0 is unrolled. Example: a0 = 5.9 and a1 = 0.3 with period
                // 2π give a0 ≈ −0.383 and a span of about 0.683.
                if (a0 > a1)
                    a0 -= period;
                const double span = a1 - a0;
                // Example: a span of 0.683 with 64 steps gives a spacing of about 0.098, so K = 7
                // and six interior samples. A zero span gives 0/0 and throws below.
                const unsigned K = static_cast<unsigned>(std::ceil(span / (QuonMath::twoPi / steps)));
                const double step = span / K;
                if (std::isnan(step))
                    throw std::logic_error("invalid step");
                for (unsigned m = 1; m < K; ++m) {
                    const Eigen::Vector3d d = sampler.direction_at(a0 + m * step, s != 0);
                    const Eigen::Vector4d w = boundary_weights_of_direction(t, fromEigen(d));
                    // Samples whose surface point falls outside the tetrahedron are skipped, so
                    // the piece steps straight over them.
                    if (!all_non_negative(w))
                        continue;
                    ModeSurfaceVertex vertex;
                    vertex.kind = ModeSurfaceVertex::ComplexBoundary;
                    vertex.source_a = t;
                    vertex.direction = fromEigen(d);
                    vertex.position = fromEigen(P.transpose() * (w / w.sum()));
                    vertex.normal += normal_at_weights(t, w);
                    // The new vertex's combined index counts past the record vertices, and it is
                    // taken before the push.
                    piece.push_back({static_cast<int>(record_vertex_count() + worker.size()), false, -1, -1, -1});
                    worker.push_back(vertex);
                }
            }
            piece.push_back({list[i].vertex, list[i].flipped, -1, -1, -1});
            // The twin visits the same vertices with every flip inverted, the sheet of the
            // opposite directions.
            std::vector<BoundaryPoint> twin;
            for (const BoundaryPoint& p : piece)
                twin.push_back({p.vertex, !p.flip, -1, -1, -1});
            pieces.push_back(std::move(piece));
            pieces.push_back(std::move(twin));
        }
    }
}
