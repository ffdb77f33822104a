// Construction: the mesh check, the per-tetrahedron set-up, the edge and face records, the
// per-vertex invariants, the frame of the parallel passes with its ordered merge, and the edge and
// face passes.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/PatchSeams.h"
#include "neutral_tracer/SubdividedTetSurface.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace {

// A patch vertex this close to a corner, relative to the tetrahedron's size, reaches it.
constexpr double cornerReach = 1e-6;

// One "[Error]" line when the mesh is not one the tracer can work on, else nothing.
bool meshIsUsable(const std::vector<MeshVertexRecord>& vertices, const std::vector<MeshFaceRecord>& faces,
                  const std::vector<MeshTetRecord>& tets)
{
    // The checks stop at the first problem: face vertex indices come first, then for each
    // tetrahedron its vertex indices and then its face indices. A tetrahedron with a bad vertex is
    // reported before its faces are looked at.
    const int nv = static_cast<int>(vertices.size()), nf = static_cast<int>(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        for (int v : faces[f].vertices)
            if (v < 0 || v >= nv) {
                std::printf("[Error] face %zu refers to vertex %d outside the mesh; no mode surface extracted\n", f, v);
                return false;
            }
    // The number of tetrahedra seen so far for each face. ModeFaceInfo keeps room for only two
    // tetrahedra, and the constructor fills fi.tets[fi.num_tets++] without a bound. A third
    // tetrahedron on one face must therefore be refused here, before that write happens.
    std::vector<int> tetsOfFace(faces.size(), 0);
    for (size_t t = 0; t < tets.size(); ++t) {
        for (int v : tets[t].vertices)
            if (v < 0 || v >= nv) {
                std::printf("[Error] tet %zu(%d) refers to vertex %d outside the mesh; no mode surface extracted\n", t,
                            tets[t].id, v);
                return false;
            }
        for (int f : tets[t].faces) {
            // The face index is range-checked before it indexes tetsOfFace, so a bad index is
            // reported and never read out of bounds.
            if (f < 0 || f >= nf) {
                std::printf("[Error] tet %zu(%d) refers to face %d outside the mesh; no mode surface extracted\n", t,
                            tets[t].id, f);
                return false;
            }
            if (++tetsOfFace[f] > 2) {
                std::printf("[Error] face %d belongs to more than two tets; no mode surface extracted\n", f);
                return false;
            }
        }
    }
    return true;
}

} // namespace

ModeSurfaceTracer::ModeSurfaceTracer(const std::vector<MeshVertexRecord>& vertices_,
                                     const std::vector<MeshFaceRecord>& faces_, const std::vector<MeshTetRecord>& tets_,
                                     unsigned int sampling, int boundary_variant_, double mode_value_, bool trace,
                                     bool single_thread_debug_)
    : TracerMeshInput(vertices_, faces_, tets_), boundary_variant(boundary_variant_), mode_value(mode_value_),
      beta(mode_angle(mode_value_)), single_thread_debug(single_thread_debug_)
{
    // A count of 0 would make the angle step infinite and later steps divide by zero.
    const int a = static_cast<int>(std::max(sampling, 1u));
    // Worked numbers: sampling 4 gives 12 complex-boundary steps, a 4×4 direction grid and an
    // angle step of π/4. Sampling 0 is raised to 1 above, giving 3 steps, a 1×1 grid and a step of
    // π.
    complex_boundary_steps = 3 * a;
    grid_samples_u = grid_samples_v = a;
    angle_step = QuonMath::pi / a;
    dump_boundaries = boundary_variant == 2;
    if (single_thread_debug)
        QuonMath::runPassesOnOneThread();
    // On an unusable mesh the constructor returns here, after the error line is printed.
    // tet_infos, face_infos, edge_infos and every output list are then left empty.
    if (!meshIsUsable(vertices, faces, tets))
        return;

    // Storage is reserved and passed to firstTouchInParallel before resize constructs the records
    // in it. The touch works on the reserved, not yet constructed memory, so reserve has to come
    // first and resize after.
    tet_infos.reserve(tets.size());
    QuonMath::firstTouchInParallel(tet_infos.data(), tets.size() * sizeof(ModeTetInfo));
    tet_infos.resize(tets.size());
    face_infos.resize(faces.size());
    // Each worker writes only its own tet_infos[t]. This set-up must finish before any pass reads
    // the inverse edge matrix, the normal frame or the dependent flag.
    QuonMath::parallelFor(tets.size(), [this](int t) { set_up_tet(t); });
    // Each tetrahedron gives its six edges as (smaller, larger) vertex pairs. An edge shared by
    // several tetrahedra therefore appears once per tetrahedron until the sort and unique below.
    std::vector<ModeEdgeKey> keys;
    keys.reserve(6 * tets.size());
    for (size_t t = 0; t < tets.size(); ++t) {
        const std::array<int, 4>& v = tets[t].vertices;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j)
                keys.emplace_back(std::min(v[i], v[j]), std::max(v[i], v[j]));
        // Tetrahedra are added in increasing t, so fi.tets[0] is always the lower-numbered
        // tetrahedron of a face. meshIsUsable has already guaranteed that num_tets never exceeds
        // 2.
        for (int f : tets[t].faces) {
            ModeFaceInfo& fi = face_infos[f];
            fi.tets[fi.num_tets++] = static_cast<int>(t);
        }
    }
    // Sorting and removing duplicates leaves distinct keys in ascending order, which the binary
    // search in find_edge_info depends on. For example, two tetrahedra sharing edge (3, 7) give
    // that key twice and only one entry is kept.
    QuonMath::parallelSort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    edge_infos.reserve(keys.size());
    QuonMath::firstTouchInParallel(edge_infos.data(), keys.size() * sizeof(edge_infos.front()));
    // Entries are appended in sorted key order, each with an empty hit list for the edge pass to
    // fill.
    for (const ModeEdgeKey& key : keys)
        edge_infos.emplace_back(key, ModeEdgeInfo{});

    // The steps run in this order because trace_tets reads the vertex modes and edge hits (through
    // surface_meets_edges and corner_missed) and each face's failed flag, which the face pass
    // sets.
    compute_vertex_invariants();
    find_edge_intersections();
    find_face_intersections();
    if (trace) {
        // Normals that run_pass summed from the workers' contributions are made unit length here.
        // A vertex whose sum has zero length keeps it, since normalising it would divide by zero.
        trace_tets();
        for (ModeSurfaceVertex& v : mode_tets_verts)
            if (v.normal.lengthSquared() > 0.0)
                v.normal.normalize();
    } else {
        // Without tracing, no tetrahedron patches are built; build_complex_boundary_region runs in
        // place of the tetrahedron pass.
        build_complex_boundary_region();
    }
    report_named_tets(trace);
    compact_output(trace);
}

void ModeSurfaceTracer::set_up_tet(int t)
{
    ModeTetInfo& info = tet_infos[t];
    // Columns of edges are V1−V0, V2−V0 and V3−V0, where P holds the corners as rows. Its inverse
    // sends p−V0 to the weights of V1, V2 and V3; V0's weight is one minus their sum.
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k)
        edges.col(k) = (P.row(k + 1) - P.row(0)).transpose();
    info.inverse_edge_matrix = edges.inverse();

    // Transposed so that each column holds one vertex's five coefficients, the 5×4 layout that the
    // rank test and the QR both read.
    const Eigen::Matrix<double, 5, 4> coeffs = get_tet_coeffs(tets[t]).transpose();
    info.rank_ratio = vertex_tensor_rank_ratio(coeffs);
    // A dependent tetrahedron is not traced: trace_tets sends it straight to subdivide_tet.
    info.dependent = vertex_tensors_dependent(info.rank_ratio);
    info.coeff_qr = QuonMath::colPivQR(coeffs);
    const DualTensorFrame dual = dual_tensor_frame(info.coeff_qr);
    info.normal_tensor = dual.tensor;
    info.normal_eigenvalues = dual.eigenvalues;
    info.normal_frame = dual.frame;
    // The two section normals share their second and third frame coordinates (0 and beta) and
    // differ only in the sign of alpha. Both are built in the eigenvector frame and then rotated
    // into mesh coordinates by the frame.
    info.section_dirs[0] = dual.frame * Eigen::Vector3d(dual.alpha, 0.0, dual.beta);
    info.section_dirs[1] = dual.frame * Eigen::Vector3d(-dual.alpha, 0.0, dual.beta);
}

TetLevelFunction ModeSurfaceTracer::level_function(int t) const
{
    // The subdivision gets each corner's position, tensor coefficients and mesh vertex index, plus
    // the level to extract: the mode equal to mode_value.
    SubdivisionTet tet;
    for (int k = 0; k < 4; ++k) {
        const int v = tets[t].vertices[k];
        tet.points[k] = vertices[v].position;
        tet.coeffs[k] = vertices[v].coeffs;
        tet.ids[k] = v;
    }
    return TetLevelFunction(tet, TensorLevel{TensorLevel::Mode, mode_value});
}

SubdividedPatch ModeSurfaceTracer::redone_patch(int t, int fewest, unsigned unthinnedRims) const
{
    return level_function(t).finest_needed_patch(fewest, unthinnedRims);
}

namespace {

// A point of a subdivided patch as a vertex of the tracer.
ModeSurfaceVertex subdivision_vertex(const SubdivisionPoint& p, int t)
{
    ModeSurfaceVertex vertex;
    vertex.position = p.position;
    vertex.direction = p.direction;
    vertex.normal = p.normal;
    vertex.kind = ModeSurfaceVertex::SubdivisionCrossing;
    vertex.valid = 1;
    vertex.source_a = t;
    return vertex;
}

} // namespace

void ModeSurfaceTracer::subdivide_tet(int t, PassOutput& output) const
{
    // A patch with no triangles that follows the surface means no surface inside, and nothing is
    // recorded. An empty patch that does not follow still records its divisions and off_surface,
    // so the tetrahedron is named as off surface.
    const SubdividedPatch patch = redone_patch(t);
    // No surface inside: nothing to name.
    if (patch.triangles.empty() && patch.follows)
        return;
    output.divisions = patch.divisions;
    output.off_surface = !patch.follows;
    // The patch's first point is numbered as if the output's vertices were appended after
    // mode_tets_verts now. Example: with 100 vertices at the pass start and 5 already in this
    // output, first is 105. If earlier outputs add 20 during the merge, run_pass turns index 105
    // into 125, which is exactly where that point lands.
    const int first = static_cast<int>(mode_tets_verts.size() + output.verts.size());
    for (const SubdivisionPoint& p : patch.points)
        output.verts.push_back(subdivision_vertex(p, t));
    for (const std::array<int, 3>& triangle : patch.triangles)
        output.triangles.push_back({t, tets[t].id, {first + triangle[0], first + triangle[1], first + triangle[2]}});
}

void ModeSurfaceTracer::clear_traced_records(int t)
{
    // Empties the traced patch's records, so the renumbering and any later reader find nothing
    // left of a patch that was replaced by a subdivision. The sing_slots go back to their −1
    // defaults.
    ModeTetInfo& info = tet_infos[t];
    info.tet_boundaries.clear();
    info.mode_boundaries.clear();
    info.boundary_verts.clear();
    info.sing_slots = {};
    info.tet_triangles.clear();
}

void ModeSurfaceTracer::join_redone_patches()
{
    // positions is filled from mode_tets_verts in order, so position indices equal vertex indices.
    // The redo callback keeps the two in step by appending to both, and the index first at 417
    // relies on that.
    TetPatches patches;
    patches.positions.reserve(mode_tets_verts.size());
    for (const ModeSurfaceVertex& v : mode_tets_verts)
        patches.positions.push_back(v.position);
    patches.triangles.resize(tets.size());
    for (const ModeSurfaceTriangle& triangle : mode_triangles)
        patches.triangles[triangle.tet].push_back(triangle.vertices);
    // One entry per tetrahedron in mesh order: 0 for a traced patch, otherwise the steps per edge
    // of its subdivision.
    for (const ModeTetInfo& info : tet_infos)
        patches.divisions.push_back(info.divisions);
    const LevelOf levelOf = [this](int t) { return level_function(t); };
    // A traced neighbour redone on the steps of the subdivision beside it, whose rim it then shares.
    const PatchRedo redo = [this](const std::vector<int>& again, TetPatches& into) {
        // Neighbours are redone in parallel, each on the divisions and unthinned rims that
        // join_patches asked for. Their vertices and triangles are then appended one patch at a
        // time in collected order, so the numbering does not depend on thread timing.
        const std::vector<std::pair<int, SubdividedPatch>> redone =
            QuonMath::parallelCollect<std::pair<int, SubdividedPatch>>(
                again.size(),
                [&](int i, std::vector<std::pair<int, SubdividedPatch>>& out) {
                    out.emplace_back(again[i],
                                     redone_patch(again[i], into.divisions[again[i]], into.unthinnedRims[again[i]]));
                },
                1);
        for (const auto& [t, patch] : redone) {
            // A tetrahedron redone for the first time is recorded as subdivided and rejoined, and
            // its traced records are dropped. One already subdivided just has its patch replaced.
            if (std::find(subdivided_tets.begin(), subdivided_tets.end(), t) == subdivided_tets.end()) {
                subdivided_tets.push_back(t);
                rejoined_tets.push_back(t);
                clear_traced_records(t);
            }
            const int first = static_cast<int>(mode_tets_verts.size());
            for (const SubdivisionPoint& p : patch.points) {
                mode_tets_verts.push_back(subdivision_vertex(p, t));
                into.positions.push_back(p.position);
            }
            // The tetrahedron's old triangles are dropped and the new ones point at the vertices
            // just appended. The old vertices stay in mode_tets_verts until compaction.
            into.triangles[t].clear();
            for (const std::array<int, 3>& triangle : patch.triangles)
                into.triangles[t].push_back({first + triangle[0], first + triangle[1], first + triangle[2]});
            into.divisions[t] = tet_infos[t].divisions = patch.divisions;
            // A redone patch can change whether the tetrahedron counts as off surface, so its
            // entry is added or removed to match.
            if (!patch.follows)
                off_surface_tets.push_back(t);
            else
                off_surface_tets.erase(std::remove(off_surface_tets.begin(), off_surface_tets.end(), t),
                                       off_surface_tets.end());
        }
    };
    // Each pair that join_patches returns names two tetrahedra whose patches could not be joined,
    // and both are recorded.
    for (const std::array<int, 2>& pair : join_patches(patches, *this, levelOf, redo))
        unjoined_tets.insert(unjoined_tets.end(), pair.begin(), pair.end());
    // Tetrahedra can be pushed more than once (by run_pass and by each redo, or in several
    // unjoined pairs), so each list is sorted and made unique.
    for (std::vector<int>* list : {&subdivided_tets, &rejoined_tets, &off_surface_tets, &unjoined_tets}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }

    for (const auto& [v, normal] : redone_vertex_normals(patches, levelOf))
        mode_tets_verts[v].normal = normal;
    // The vertices no triangle uses any more go with the output's compaction.
    mode_triangles.clear();
    // Rebuilt from the per-tetrahedron lists, so mode_triangles ends up grouped by tetrahedron in
    // ascending order, with each triangle's tet and id filled in again.
    for (size_t t = 0; t < tets.size(); ++t)
        for (const std::array<int, 3>& triangle : patches.triangles[t])
            mode_triangles.push_back({static_cast<int>(t), tets[t].id, triangle});
}

std::vector<int> ModeSurfaceTracer::still_wrong_tets(bool traced) const
{
    // The std::set gives the union sorted and without duplicates. problematic_tets is added only
    // when the tetrahedra were not traced.
    std::set<int> wrong(off_surface_tets.begin(), off_surface_tets.end());
    wrong.insert(unjoined_tets.begin(), unjoined_tets.end());
    if (!traced)
        wrong.insert(problematic_tets.begin(), problematic_tets.end());
    return {wrong.begin(), wrong.end()};
}

void ModeSurfaceTracer::report_named_tets(bool traced) const
{
    std::vector<int> failed;
    // Only the untraced run names problematic_tets as failed. The other two lists are reported as
    // they stand; join_redone_patches sorted them when it ran.
    if (!traced) {
        failed = problematic_tets;
        std::sort(failed.begin(), failed.end());
        failed.erase(std::unique(failed.begin(), failed.end()), failed.end());
    }
    const std::string line = named_tets_line("Mode surface", {{redo_text::failed, failed},
                                                               {redo_text::offSurface, off_surface_tets},
                                                               {redo_text::notJoined, unjoined_tets}});
    // An empty line means nothing was named, and nothing is printed.
    if (!line.empty())
        consoleAppendLine(line.c_str());
}

std::string ModeSurfaceTracer::dependent_tet_message(int t) const
{
    char line[200];
    // snprintf cuts the message at 199 characters plus the terminator.
    std::snprintf(line, sizeof line,
                  "[Error] tet %d(%d): its vertex tensors are linearly dependent (smallest singular value %.3g of "
                  "the largest); no mode surface inside",
                  t, tets[t].id, tet_infos[t].rank_ratio);
    return line;
}

void ModeSurfaceTracer::compute_vertex_invariants()
{
    vertex_invariants.resize(vertices.size());
    // Each worker writes only its own vertex's entry. For a zero tensor the mode is not a number,
    // and later comparisons with mode_value are then all false.
    QuonMath::parallelFor(vertices.size(), [this](int v) {
        const Eigen::Matrix3d T = QuonMath::tensor5_to_matrix(vertices[v].coeffs);
        ModeVertexInvariants& inv = vertex_invariants[v];
        inv.norm = T.norm();
        inv.det = T.determinant();
        inv.mode = mode_of_tensor(T);
    });
}

template <class Work, class Renumber>
void ModeSurfaceTracer::run_pass(size_t count, Work&& work, Renumber&& renumber)
{
    // Workers number new vertices as if their output were appended at start, and the merge fixes
    // that up. Outputs are merged in element order. shift is the number of vertices earlier
    // outputs added, and indices below start point at vertices from earlier passes and stay as
    // they are.
    const int start = static_cast<int>(mode_tets_verts.size());
    const std::vector<PassOutput> outputs =
        QuonMath::parallelCollect<PassOutput>(count, [&](int e, std::vector<PassOutput>& out) {
            PassOutput output;
            output.element = e;
            work(e, output);
            // An element that produced nothing is dropped. The element field keeps its index for
            // renumber and the subdivision lists.
            if (!output.verts.empty() || !output.problematic.empty() || !output.triangles.empty() ||
                !output.normals.empty() || output.divisions > 0)
                out.push_back(std::move(output));
        });
    for (const PassOutput& output : outputs) {
        const int shift = static_cast<int>(mode_tets_verts.size()) - start;
        mode_tets_verts.insert(mode_tets_verts.end(), output.verts.begin(), output.verts.end());
        // renumber fixes the per-element records (edge hits, face points or patch records) that
        // the worker wrote outside its output.
        renumber(output.element, shift, start);
        problematic_tets.insert(problematic_tets.end(), output.problematic.begin(), output.problematic.end());
        if (output.divisions > 0) {
            subdivided_tets.push_back(output.element);
            tet_infos[output.element].divisions = output.divisions;
            if (output.off_surface)
                off_surface_tets.push_back(output.element);
        }
        for (ModeSurfaceTriangle triangle : output.triangles) {
            for (int& v : triangle.vertices)
                if (v >= start)
                    v += shift;
            mode_triangles.push_back(triangle);
        }
        // Normal contributions are added at their index as given, without the shift.
        for (const SharedNormal& contribution : output.normals)
            mode_tets_verts[contribution.vertex].normal += contribution.normal;
    }
}

const ModeEdgeInfo* ModeSurfaceTracer::find_edge_info(int a, int b) const
{
    const ModeEdgeKey key(std::min(a, b), std::max(a, b));
    // A binary search over edge_infos, which the constructor sorted by key. An unordered pair
    // finds the same edge, and a pair that is no tetrahedron edge gives nullptr.
    const auto at = std::lower_bound(edge_infos.begin(), edge_infos.end(), key,
                                     [](const auto& entry, const ModeEdgeKey& k) { return entry.first < k; });
    return at != edge_infos.end() && at->first == key ? &at->second : nullptr;
}

void ModeSurfaceTracer::find_edge_intersections()
{
    run_pass(
        edge_infos.size(),
        [this](int e, PassOutput& output) {
            // An exception ends the work on this edge only. It is printed and the pass goes on
            // with the other edges.
            try {
                intersect_edge(e, output.verts);
            } catch (const std::exception& error) {
                std::printf("[Error] edge %d, %d while finding edge intersections: %s\n", edge_infos[e].first.first,
                            edge_infos[e].first.second, error.what());
            }
        },
        [this](int e, int shift, int) {
            ModeEdgeInfo& info = edge_infos[e].second;
            for (int h = 0; h < info.num_hits; ++h)
                info.hits[h].vertex += shift;
        });
}

void ModeSurfaceTracer::find_face_intersections()
{
    run_pass(
        faces.size(),
        [this](int f, PassOutput& output) {
            ModeFaceInfo& fi = face_infos[f];
            // A face that no tetrahedron uses gets no curves.
            if (fi.num_tets <= 0) {
                std::printf("[Error] face: %d belongs to no tet (fi.num_tets > 0 fails); no curves traced\n", f);
                return;
            }
            try {
                find_face_curves(f, faces[f], fi, output.verts, output.problematic);
            } catch (const std::exception& error) {
                // The failed flag makes trace_tets skip tracing for both tetrahedra of this face
                // and build their patches on a subdivision.
                fi.failed = true;
                const int t = fi.tets[0];
                output.problematic.push_back(t);
                std::printf("[Error] face: %d, tet: %d,- (%d,-)while finding face intersections:%s\n", f, t, tets[t].id,
                            error.what());
                if (fi.num_tets > 1) {
                    const int other = fi.tets[1];
                    output.problematic.push_back(other);
                    std::printf("[Error] tet %d(%d): face %d could not be traced; no mode surface inside\n", other,
                                tets[other].id, f);
                }
            }
        },
        [this](int f, int shift, int start) {
            for (std::vector<ModeFacePoint>& curve : face_infos[f].curves)
                for (ModeFacePoint& point : curve)
                    if (point.vertex >= start)
                        point.vertex += shift;
        });
}

bool ModeSurfaceTracer::surface_meets_edges(int t) const
{
    const std::array<int, 4>& v = tets[t].vertices;
    bool below = false, above = false;
    bool on = false;
    for (int k = 0; k < 4; ++k) {
        // A corner whose mode is not a number sets none of the three flags, because every
        // comparison with it is false.
        const double mode = vertex_invariants[v[k]].mode;
        below = below || mode < mode_value;
        above = above || mode > mode_value;
        on = on || mode == mode_value;
        // Any crossing on any of the six edges settles it at once.
        for (int l = k + 1; l < 4; ++l) {
            const ModeEdgeInfo* edge = find_edge_info(v[k], v[l]);
            if (edge && edge->num_hits > 0)
                return true;
        }
    }
    // From a corner on the surface the surface can go on inside without crossing an edge.
    return (below && above) || on > 0;
}

// Only corners whose mode equals mode_value exactly are checked. The reach is cornerReach times
// the longest edge: for example, a longest edge of 2.0 allows a distance of 2e-6. The first corner
// no triangle vertex reaches is returned as 0..3, otherwise −1.
int ModeSurfaceTracer::corner_missed(int t, const std::vector<ModeSurfaceVertex>& worker,
                                     const std::vector<ModeSurfaceTriangle>& triangles) const
{
    const Eigen::Matrix<double, 4, 3> P = get_tet_points(tets[t]);
    const double size = longest_corner_edge(P);
    for (int k = 0; k < 4; ++k) {
        if (vertex_invariants[tets[t].vertices[k]].mode != mode_value)
            continue;
        bool reached = false;
        for (const ModeSurfaceTriangle& tri : triangles)
            for (int v : tri.vertices)
                reached = reached || (toEigen(vertex_at(v, worker, *this).position) - P.row(k).transpose()).norm() <=
                                         cornerReach * size;
        if (!reached)
            return k;
    }
    return -1;
}

void ModeSurfaceTracer::trace_tets()
{
    run_pass(
        tets.size(),
        [this](int t, PassOutput& output) {
            ModeTetInfo& info = tet_infos[t];
            // Dependent vertex tensors make the normal tensor meaningless, so such a tetrahedron
            // is never traced.
            if (info.dependent) {
                subdivide_tet(t, output);
                return;
            }
            // A failed tetrahedron is named, and its patch made on a subdivision instead: where that is
            // right the surface has no hole.
            auto fallBack = [&] {
                // The output is emptied so that the subdivision's numbering restarts right after
                // mode_tets_verts and nothing from the partial trace is merged.
                output.verts.clear();
                output.triangles.clear();
                output.normals.clear();
                clear_traced_records(t);
                subdivide_tet(t, output);
            };
            // Reported by the face pass: a patch without that face's curves would be wrong.
            for (int f : tets[t].faces)
                if (face_infos[f].failed) {
                    fallBack();
                    return;
                }
            try {
                find_tet_boundaries(t, tets[t], info, output.verts, output.normals);
            } catch (const std::exception& error) {
                output.problematic.push_back(t);
                std::printf("[Error] tet %d(%d) find_tet_boundaries: %s\n", t, tets[t].id, error.what());
                fallBack();
                return;
            }
            // No boundary pieces and no edge crossing means no surface inside. The tetrahedron
            // then contributes nothing and is not named.
            if (info.tet_boundaries.empty()) {
                // Where the surface meets an edge it crosses the faces too: the face curves missed it.
                if (surface_meets_edges(t)) {
                    output.problematic.push_back(t);
                    std::printf("[Error] tet %d(%d): the surface meets its edges but no face curve was found\n", t,
                                tets[t].id);
                    fallBack();
                }
                return;
            }
            // fill_and_triangulate_tet can report problems itself, so a failure is detected by the
            // list growing, not only by an exception.
            const size_t reported = output.problematic.size();
            try {
                fill_and_triangulate_tet(t, tets[t], info, output.verts, output.triangles, output.problematic);
            } catch (const std::exception& error) {
                output.problematic.push_back(t);
                std::printf("[Error] tet %d(%d) fill_and_triangulate_tet: %s\n", t, tets[t].id, error.what());
            }
            if (output.problematic.size() != reported) {
                // A patch that failed part way is not drawn in part.
                fallBack();
            } else if (orient_patch(t, output.verts, output.triangles) != 0) {
                unfold_patch(t, output.verts, output.triangles);
                if (const int corner = corner_missed(t, output.verts, output.triangles); corner != -1) {
                    output.problematic.push_back(t);
                    std::printf("[Error] tet %d(%d): the surface passes through corner %d, which its patch misses; "
                                "done on a subdivision\n",
                                t, tets[t].id, corner);
                    fallBack();
                } else if (const std::string fault = patch_fault(t, output.verts, output.triangles); !fault.empty()) {
                    // Marching tetrahedra on a subdivision is right to within its cells: better than
                    // a wrong patch or a hole.
                    std::printf("[Error] tet %d(%d): its traced patch has %s; done on a subdivision\n", t, tets[t].id,
                                fault.c_str());
                    fallBack();
                    // The tetrahedron is named only when the subdivision gave no patch either
                    // (divisions stays 0). Otherwise the subdivided patch stands in quietly.
                    if (output.divisions == 0)
                        output.problematic.push_back(t);
                }
            } else {
                // The surface crosses the tetrahedron's faces, so an empty patch is a hole.
                output.problematic.push_back(t);
                std::printf("[Error] tet %d(%d): its patch has boundary pieces but no triangles\n", t, tets[t].id);
                fallBack();
            }
        },
        // The patch keeps its vertices' final numbers for the painter.
        [this](int t, int shift, int start) {
            // Indices from earlier passes (below start) stay. Indices this pass created are moved
            // to their merged numbers.
            tet_infos[t].for_each_vertex_index([shift, start](int& v) {
                if (v >= start)
                    v += shift;
            });
        });
    // This runs after the merge, so it sees final vertex numbers. The patch joining comes last
    // because it must see every subdivided tetrahedron.
    merge_orientation_changes_at_edge_points();
    if (!subdivided_tets.empty())
        join_redone_patches();
}

void ModeSurfaceTracer::merge_orientation_changes_at_edge_points()
{
    // Barycentric weights on a face closer than this are one point.
    constexpr double samePoint = 1e-9;
    const auto kind = [this](int v) { return mode_tets_verts[v].kind; };
    const std::vector<std::pair<int, int>> merged = QuonMath::parallelCollect<std::pair<int, int>>(
        face_infos.size(), [&](int f, std::vector<std::pair<int, int>>& out) {
            for (const std::vector<ModeFacePoint>& curve : face_infos[f].curves)
                for (size_t j = 1; j < curve.size(); ++j) {
                    const ModeFacePoint &a = curve[j - 1], &b = curve[j];
                    // Neighbouring points on the same vertex are already one point.
                    if (a.vertex == b.vertex)
                        continue;
                    double apart = 0.0;
                    for (int i = 0; i < 3; ++i)
                        apart = std::max(apart, std::abs(a.barycentric[i] - b.barycentric[i]));
                    if (apart > samePoint)
                        continue;
                    // Only a complex-boundary point lying on an edge-crossing point is merged, and
                    // the mapping always goes from the complex-boundary vertex to the
                    // edge-crossing vertex.
                    if (kind(a.vertex) == ModeSurfaceVertex::ComplexBoundary &&
                        kind(b.vertex) == ModeSurfaceVertex::EdgeCrossing)
                        out.emplace_back(a.vertex, b.vertex);
                    else if (kind(b.vertex) == ModeSurfaceVertex::ComplexBoundary &&
                             kind(a.vertex) == ModeSurfaceVertex::EdgeCrossing)
                        out.emplace_back(b.vertex, a.vertex);
                }
        });
    if (merged.empty())
        return;
    std::map<int, int> edgePointOf(merged.begin(), merged.end());
    // Each triangle is rewritten by one worker, while the map is only read.
    QuonMath::parallelFor(mode_triangles.size(), [&](int i) {
        for (int& v : mode_triangles[i].vertices)
            if (const auto at = edgePointOf.find(v); at != edgePointOf.end())
                v = at->second;
    });
    // A triangle between the two points covered nothing.
    mode_triangles.erase(std::remove_if(mode_triangles.begin(), mode_triangles.end(),
                                        [](const ModeSurfaceTriangle& t) {
                                            const std::array<int, 3>& v = t.vertices;
                                            // Example: triangle (12, 40, 41) with 40 mapped to 41
                                            // becomes (12, 41, 41), which has no area, and is
                                            // removed.
                                            return v[0] == v[1] || v[1] == v[2] || v[2] == v[0];
                                        }),
                         mode_triangles.end());
}
