#pragma once
// The extraction of the surface on which the mode of a per-tetrahedron linear tensor field equals
// one value. The whole extraction runs in the constructor; afterwards the object is a read-only
// result with the query operations on directions, points and normals of its surface.

#include "math/GeometryHelpers.h"
#include "math/TensorForms.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "neutral_tracer/ModeSurfaceRecords.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ModeFaceTriangle;

// The tracer's name for QuonMath::mapToUnitBall.
inline QuonMath::Vector3 compress_to_unit_ball(const QuonMath::Vector3& p)
{
    return QuonMath::mapToUnitBall(p);
}

class ModeSurfaceTracer : public TracerMeshInput {
public:
    // sampling: the sampling count a (at least 1 is used); boundary_variant 2 also switches the
    // boundary dump on; trace chooses between the per-tetrahedron passes that follow the face pass
    // (traced tetrahedra, or complex boundaries with their triangulation, whose sampling failures
    // leave the constructor as std::logic_error); single_thread_debug limits every later parallel
    // pass of the process to one thread. A mesh with a face of more than two tetrahedra, or with
    // indices outside its arrays, is refused with one "[Error]" line on standard output and yields
    // empty results.
    ModeSurfaceTracer(const std::vector<MeshVertexRecord>& vertices, const std::vector<MeshFaceRecord>& faces,
                      const std::vector<MeshTetRecord>& tets, unsigned int sampling, int boundary_variant,
                      double mode_value, bool trace, bool single_thread_debug);

    int boundary_variant;
    int complex_boundary_steps;
    int grid_samples_u;
    int grid_samples_v;
    // The traced surface: its vertices, exactly those its triangles use (none on the
    // complex-boundary path, whose triangles index region_verts), and its triangles.
    std::vector<ModeSurfaceVertex> mode_tets_verts;
    std::vector<ModeSurfaceTriangle> mode_triangles;
    // The vertices that only the records hold (the crossings of edges, the face curves and the
    // boundary pieces where no triangle uses them, as around a redone tetrahedron): a record's
    // vertex index is one of mode_tets_verts below its size, else one of these after it
    // (record_vertex). Empty while the passes run; a worker's own vertices are numbered after both.
    std::vector<ModeSurfaceVertex> record_verts;
    std::vector<ModeTetInfo> tet_infos;
    std::vector<ModeFaceInfo> face_infos;
    // One entry per mesh edge, in key order.
    std::vector<std::pair<ModeEdgeKey, ModeEdgeInfo>> edge_infos;
    std::vector<ModeVertexInvariants> vertex_invariants;
    double mode_value;
    double beta;
    bool single_thread_debug;
    bool dump_boundaries = false;
    double angle_step;
    bool accept_interior_points = true;
    // Tetrahedra whose per-tetrahedron or per-face work failed, in element order.
    std::vector<int> problematic_tets;
    // Tetrahedra whose patch was made by marching tetrahedra on a subdivision, ascending: those with
    // linearly dependent vertex tensors (the traced algorithm cannot invert their directions to
    // points), those whose tracing failed or whose traced patch failed its check, and traced ones
    // redone so that their patch joins a subdivided neighbour's.
    std::vector<int> subdivided_tets;
    // Of those, the traced ones redone to join a neighbour, and the ones whose patch is off the
    // surface by more than patchSag of their size even on the finest subdivision; and the
    // tetrahedra on either side of a face where two patches could not be joined; ascending.
    std::vector<int> rejoined_tets;
    std::vector<int> off_surface_tets;
    std::vector<int> unjoined_tets;
    // The tetrahedra still wrong, each once, ascending: those the console line names (parts off the
    // surface, patches not joined and, when the tetrahedra were not traced, the problematic ones
    // left without their part). A tetrahedron redone right is not among them.
    std::vector<int> still_wrong_tets(bool traced) const;

    // The complex-boundary path (the constructor with trace off): of every tetrahedron's
    // get_complex_boundary result, in tetrahedron order, the vertices the triangles of the boundary
    // triangulation use (mode_triangles then index region_verts), and its clipped triangles and far
    // vertices.
    std::vector<ModeSurfaceVertex> region_verts;
    std::vector<std::array<ModeSurfaceVertex, 3>> clipped_triangles;
    std::vector<ModeSurfaceVertex> far_verts;
    static constexpr double FAR_DISTANCE = 100000.0;
    // Of the tetrahedron sampled last: its complex-boundary vertices, its level-set or grid
    // directions (unfilled), and the positions of its eight arcs within complexBoundary_verts.
    std::vector<ModeSurfaceVertex> complexBoundary_verts;
    std::vector<ModeSurfaceVertex> levelsets_verts;
    std::vector<std::vector<int>> complex_boundary_arcs;

    // The vertex list mode_triangles index: region_verts on the complex-boundary path, which alone
    // fills it, else mode_tets_verts.
    const std::vector<ModeSurfaceVertex>& triangle_vertices() const
    {
        return region_verts.empty() ? mode_tets_verts : region_verts;
    }
    // The vertex of a record's index (edge hit, face-curve point, boundary piece or vertex).
    const ModeSurfaceVertex& record_vertex(int v) const;
    size_t record_vertex_count() const { return mode_tets_verts.size() + record_verts.size(); }
    // The edge record of (a, b) in either order; null when the mesh has no such edge.
    const ModeEdgeInfo* find_edge_info(int a, int b) const;
    ModeEdgeInfo* find_edge_info(int a, int b)
    {
        return const_cast<ModeEdgeInfo*>(static_cast<const ModeSurfaceTracer*>(this)->find_edge_info(a, b));
    }

    // Edge pass: the crossings of every mesh edge become vertices.
    void find_edge_intersections();
    // The pre-test of edge (a, b), a < b: whether the mode along the edge can reach mode_value.
    bool edge_brackets_mode(int a, int b) const;
    // Worker of the edge pass for edge_infos[e]; new vertices go to buffer.
    void intersect_edge(int e, std::vector<ModeSurfaceVertex>& buffer);
    // The crossings of the segment between two end points with the given coefficient rows: one
    // vertex in buffer and one hit in target each. Throws std::logic_error when the segment
    // cannot be solved for a non-zero mode value.
    void intersect_segment(const Eigen::Matrix<double, 2, 3>& points, const Eigen::Matrix<double, 2, 5>& coeffs,
                           ModeEdgeInfo& target, std::vector<ModeSurfaceVertex>& buffer, int kind,
                           std::pair<int, int> source) const;

    // Face pass: the mode curves of every face, stored in face barycentric coordinates.
    void find_face_intersections();
    // Worker of the face pass for face f. A failed critical-point search is reported, its
    // tetrahedron appended to problematic, and the face goes on; other failures are thrown.
    void find_face_curves(int f, const MeshFaceRecord& face, ModeFaceInfo& fi, std::vector<ModeSurfaceVertex>& buffer,
                          std::vector<int>& problematic) const;
    // The crossings of one segment as points of a triangle whose corners a and b are the segment's
    // ends, with one orientation flag per tetrahedron of the face.
    std::vector<ModeFacePoint> edge_points_in_triangle(const ModeFaceInfo& fi,
                                                       const Eigen::Matrix<double, 5, 3>& tensors,
                                                       const std::vector<ModeSurfaceVertex>& buffer, int a, int b,
                                                       const ModeEdgeInfo& edge) const;
    // Whether the curve through an edge point enters the triangle there.
    bool min_branch_positive(const ModeFaceTriangle& triangle, const ModeFacePoint& point) const;
    // Traces the curve from start through the triangle and closes it on the nearest unused edge
    // point; appends the pieces (cut where an orientation changes) to curves and the new vertices
    // to worker. Throws std::logic_error (and what the stepper and root finder throw) on failure.
    void trace_face(const ModeFaceTriangle& triangle, const ModeFaceInfo& fi, std::vector<ModeFacePoint>& edge_points,
                    std::vector<std::vector<ModeFacePoint>>& curves, std::vector<ModeSurfaceVertex>& worker, int depth,
                    ModeFacePoint start) const;

    // Tetrahedron pass: the boundary of every tetrahedron's patch, then its triangulation.
    void trace_tets();
    // A normal contribution to a vertex of mode_tets_verts made before the tetrahedron pass.
    struct SharedNormal {
        int vertex;
        QuonMath::Vector3 normal;
    };
    // The boundary pieces of the tetrahedron's patch and their vertices; normal contributions to
    // face-curve vertices go to shared. Throws std::logic_error.
    void find_tet_boundaries(int t, const MeshTetRecord& tet, ModeTetInfo& info, std::vector<ModeSurfaceVertex>& worker,
                             std::vector<SharedNormal>& shared) const;
    // The complex-boundary pieces (each followed by its twin) between paired start vertices.
    void step_complex_boundary(int t, const std::vector<int>& starts, std::vector<std::vector<BoundaryPoint>>& pieces,
                               std::vector<ModeSurfaceVertex>& worker) const;
    // The triangles of the patch, in combined vertex indices. A failed triangulation is reported,
    // its tetrahedron appended to problematic; other failures are thrown.
    void fill_and_triangulate_tet(int t, const MeshTetRecord& tet, ModeTetInfo& info,
                                  std::vector<ModeSurfaceVertex>& worker, std::vector<ModeSurfaceTriangle>& triangles,
                                  std::vector<int>& problematic);
    // Winds the patch of tetrahedron t towards increasing mode (by the larger area, keeping the
    // triangulation's own consistent winding) and drops triangles with two corners at one point
    // (the antipodal samples d and −d of the mode value 0 make them); returns how many are left.
    size_t orient_patch(int t, const std::vector<ModeSurfaceVertex>& worker,
                        std::vector<ModeSurfaceTriangle>& triangles) const;
    // The surface point inside tetrahedron t within reach of mid (a chord's midpoint): the point of
    // the midpoint's direction, else Newton steps along the mode's gradient; none when both fail.
    std::optional<Eigen::Vector3d> chord_surface_point(int t, const Eigen::Vector3d& mid, double reach) const;
    // The mode of the tetrahedron's field at p (not a number where the tensor is zero) and its
    // spatial gradient.
    std::pair<double, Eigen::Vector3d> mode_and_gradient(int t, const Eigen::Vector3d& p) const;
    // What is wrong with a finished patch, in words for the console ("a vertex off the surface",
    // "a triangle facing decreasing mode", "a triangle far from the surface", …), or empty when it
    // is sound.
    std::string patch_fault(int t, const std::vector<ModeSurfaceVertex>& worker,
                            const std::vector<ModeSurfaceTriangle>& triangles) const;
    // Mends the triangles of a patch that face decreasing mode where the surface bends faster than
    // the triangles follow: flips their shared edge with a neighbour when both new triangles face
    // increasing mode, else splits their longest inner edge at a surface point (appended to worker).
    void unfold_patch(int t, std::vector<ModeSurfaceVertex>& worker, std::vector<ModeSurfaceTriangle>& triangles) const;
    // Plane points of the patches, collected in single-thread debug mode.
    std::vector<QuonMath::Vector2> sampling_debug_points;

    // Surface points of a direction. Weights are the unnormalised barycentric weights of the
    // tetrahedron's vertices.
    bool weights_of_direction(int tet, const QuonMath::Vector3& d, double m, Eigen::Vector4d& weights) const;
    Eigen::Vector4d boundary_weights_of_direction(int tet, const QuonMath::Vector3& d) const;
    bool boundary_point_of_direction(int tet, const QuonMath::Vector3& d, QuonMath::Vector3& point) const;
    QuonMath::Vector3 normal_at_weights(int tet, const Eigen::Vector4d& weights) const;
    QuonMath::Vector3 normal_at_face_point(int tet, int face, const Eigen::Vector3d& barycentric) const;

    // Normals of the surface point of a direction inside the surface region and on the complex
    // boundary.
    QuonMath::Vector3 surface_normal(int tet, const QuonMath::Vector3& u) const;
    QuonMath::Vector3 complex_boundary_normal(int tet, const QuonMath::Vector3& u) const;

    // Direction ↔ point inside one tetrahedron.
    bool eval_param_point(int tet, const QuonMath::Vector3& d, double m, QuonMath::Vector3& point) const;
    QuonMath::Vector3 eval_param_tensor(int tet, const QuonMath::Vector3& p, double m) const;

    // Whether the direction has no real surface point in the tetrahedron for mode_value.
    bool in_complex_region(int tet, const QuonMath::Vector3& v) const;
    // The direction-grid quads of one tetrahedron, appended.
    void sample_tet_quads(int tet, std::vector<TetQuad>& quads) const;
    // The quads of every tetrahedron (all), or those with no direction in the complex region.
    std::vector<TetQuad>& collect_tet_quads(std::vector<TetQuad>& out, bool all) const;

    // The complex boundary of a tetrahedron followed by its level sets (boundary variant 1), its
    // direction grid (0) or nothing (other variants), with points, valid flags and normals filled
    // in. Throws what ComplexBoundarySampler throws, leaving the three lists of the last tetrahedron
    // empty.
    std::vector<ModeSurfaceVertex> get_complex_boundary(int tet);
    // The eight mirrored arcs of the complex boundary (kind 4, vertex bsize + j the antipode of and
    // partnered with j), or n+, −n+, n−, −n− for the mode value 0; appends the arcs' positions.
    std::vector<ModeSurfaceVertex> sample_complex_boundary(int tet);
    // The 3·a + 1 first-octant samples (x, y, z) of the complex-boundary arc, crowded to both ends.
    void sample_complex_arc(int tet, std::vector<Eigen::Vector3d>& out) const;
    // The directions of the tetrahedron's direction grid outside the complex region, ring by ring.
    std::vector<ModeSurfaceVertex> sample_direction_grid(int tet) const;
    // The closed contours of the level conics of the given levels (the default levels when none),
    // level by level; with fill, the kind-0 directions that carry a point get it with its normal.
    std::vector<ModeSurfaceVertex> trace_level_sets(int tet, const std::vector<double>& levels, bool fill) const;

    // The tetrahedron's complex-boundary and level-set directions projected stereographically from
    // its n+; a direction at the pole is not a number (the triangulation leaves it out).
    std::vector<QuonMath::Vector2> boundary_plane_points(int tet) const;
    // Triangulates those points, the tetrahedron's vertices being the last of region_verts; appends
    // index triangles into region_verts to triangles and the clipped ones to clipped_triangles.
    void triangulate_boundary_region(int tet, std::vector<ModeSurfaceTriangle>& triangles);
    // A triangle of region_verts with one or two corners that map to points, cut where its edges
    // leave through infinity: appends to clipped_triangles and far_verts; nothing when a corner off
    // the complex boundary lies in the complex region.
    void clip_triangle_at_infinity(int tet, int c1, int c2, int c3);

private:
    // What one element of a pass made: its new vertices, numbered from the pass's start count as if
    // they were the only ones, and the tetrahedra its failures name.
    struct PassOutput {
        int element = -1;
        std::vector<ModeSurfaceVertex> verts;
        std::vector<int> problematic;
        // The tetrahedron pass's triangles, and its normal contributions to vertices made before
        // the pass (added in element order by the merge, so the sums do not depend on threads).
        std::vector<ModeSurfaceTriangle> triangles;
        std::vector<SharedNormal> normals;
        // The tetrahedron pass made the element's patch on a subdivision of that many steps.
        int divisions = 0;
        bool off_surface = false;
    };

    void set_up_tet(int t);
    // Whether the surface meets an edge of tetrahedron t: an edge crossing, corners on both sides
    // of the mode value, or a corner exactly on it.
    bool surface_meets_edges(int t) const;
    // A corner of tetrahedron t exactly on the surface that no vertex of its patch reaches (the
    // surface there is missing), or −1.
    int corner_missed(int t, const std::vector<ModeSurfaceVertex>& worker,
                      const std::vector<ModeSurfaceTriangle>& triangles) const;
    // The mode's level function inside tetrahedron t.
    TetLevelFunction level_function(int t) const;
    // The patch of a tetrahedron with dependent vertex tensors, or whose tracing failed, on the
    // fewest steps of at least `fewest` that follow the surface, the rims of `unthinnedRims` not
    // thinned (TetLevelFunction::finest_needed_patch).
    SubdividedPatch redone_patch(int t, int fewest = tetSubdivisions, unsigned unthinnedRims = 0) const;
    // The redone patch as the tetrahedron's output, its vertices the tracer's own.
    void subdivide_tet(int t, PassOutput& output) const;
    // Forgets the traced patch of tetrahedron t: its boundary pieces and triangles over them.
    void clear_traced_records(int t);
    // Where a face's curve passes an orientation change exactly at an edge point, the face pass
    // makes a complex-boundary point on top of the edge point; the triangles take the edge point,
    // which the tetrahedra around the edge share, so that one vertex there carries one normal.
    void merge_orientation_changes_at_edge_points();
    // Joins the subdivided patches to their neighbours (join_patches), redoing a traced neighbour
    // where they do not join.
    void join_redone_patches();
    // The last step: the vertex lists split into the surface's (exactly the triangles' vertices:
    // mode_tets_verts when traced, else region_verts) and record_verts, every index renumbered;
    // records of a vertex that is not a number lose it.
    void compact_output(bool traced);
    // One console line naming what is still wrong: parts still off the surface, patches not joined,
    // and, when the tetrahedra were not traced, the problematic ones left without their part (their
    // "[Error]" lines go to standard output). A traced tetrahedron whose work failed is redone.
    void report_named_tets(bool traced) const;
    // The "[Error]" line of a tetrahedron whose vertex tensors are linearly dependent.
    std::string dependent_tet_message(int t) const;
    // The complex boundary and its triangulation for every tetrahedron.
    void build_complex_boundary_region();
    // Fills the point, valid flag and normal of the vertices: complex-boundary directions get their
    // boundary point, kind-0 directions their point when they have one, other kinds nothing.
    void fill_surface_points(int tet, std::vector<ModeSurfaceVertex>& verts) const;
    void compute_vertex_invariants();
    // Runs work(e, output) for every element on all threads, then appends the outputs in element
    // order; renumber(e, shift, start) adds shift to element e's vertex numbers not below start.
    template <class Work, class Renumber>
    void run_pass(size_t count, Work&& work, Renumber&& renumber);
    // mode_direction_tensor with the tetrahedron's normal tensor.
    Eigen::Matrix3d direction_tensor(int tet, const Eigen::Vector3d& d, double m, double angle, bool boundary,
                                     bool* real = nullptr) const;
    Eigen::Vector4d weights_of_tensor(int tet, const Eigen::Matrix3d& T) const;
    // The unit spatial gradient of the mode of the tetrahedron's field at tensor T.
    QuonMath::Vector3 gradient_normal(int tet, const Eigen::Matrix3d& T) const;
};

// The 6×6 pencil (M, N) of the segment between end tensors A and B for a mode value x ≠ 0: for
// T = A − λ·B, det(M − λ·N) = det(T² − (k/2)·⟨T, T⟩·I), zero where T has mode ±x (among others).
// Throws std::logic_error "wrong coefficients for edge intersections" when an end tensor is zero
// or the two are too nearly parallel.
struct ModePencil {
    using Matrix6d = Eigen::Matrix<double, 6, 6>;
    Matrix6d M;
    Matrix6d N;
};
ModePencil mode_pencil(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B, double x);

// The two surface points (for +v and −v) of a query direction d in tetrahedron 0; false, with no
// records, when they do not exist or d (or its in-plane direction) is zero.
bool solve_same_frame_points(std::vector<SameFramePoint>& out, const QuonMath::Vector3& d,
                             const ModeSurfaceTracer& tracer, double m);
