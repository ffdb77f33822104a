#pragma once
// The neutral surface by parameterisation over the sphere of directions: inside a tetrahedron the
// field is linear, so each direction d gives at most one point x with T(x)·d = 0 and the surface is
// the image of a region of the sphere. The passes find where the surface crosses the mesh edges,
// then its curves on the faces, then chain each tetrahedron's curves into loops and triangulate
// the region they enclose. Vertices and triangles are computed without GL; the painter draws them.

#include "math/DataGeneration.h"
#include "math/DenseSolvers.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/PatchSeams.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <Eigen/Core>

#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

struct NeutralParamVertex {
    enum Kind { Interior = 0, Singular = 1, EdgeCrossing = 2, FaceSample = 3 };

    QuonMath::Vector3 pos;
    // The unit direction d with T(pos)·d = 0.
    QuonMath::Vector3 dir;
    // Summed, then normalised.
    QuonMath::Vector3 normal;
    int kind = Interior;
    // Interior: tetrahedron; singular and face sample: face; edge crossing: the edge's smaller
    // vertex (ref1 the larger).
    int ref0 = 0;
    int ref1 = 0;
};

// The crossings of one mesh edge, in the order of the pencil's roots.
struct NeutralParamEdgeInfo {
    struct Entry {
        int vertex = 0;
        // Weights of the key's first and second vertex, non-negative, summing to 1.
        double w0 = 0.0;
        double w1 = 0.0;
    };
    std::array<Entry, 3> entries;
    int count = 0;
};

class NeutralSurfaceParamTracer : public TracerMeshInput {
public:
    // A point of a face curve.
    struct CurvePoint {
        int vertex = 0;
        std::array<double, 3> bary{};
        // A singular point: 2·(slot of its tetrahedron in the face's tets) + (0 for n+, 1 for n−).
        int side = 0;
    };
    using FaceCurve = std::vector<CurvePoint>;

    struct NeutralParamFaceInfo {
        std::array<int, 2> tets{};
        int num_tets = 0;
        std::vector<FaceCurve> curves;
        // False when its tracing threw: its curves are incomplete.
        bool traced = true;
    };

    // An entry of a tetrahedron's boundary loops.
    struct BoundaryPoint {
        int vertex = 0;
        // A singular pair: the vertex at the segment's other end; else −1.
        int pair = -1;
        // A singular pair: the position of the loop's following entry.
        int next = -1;
        int unused0 = -1;
        int unused1 = -1;
    };

    struct NeutralParamTetInfo {
        Eigen::Matrix3d inv_edges = Eigen::Matrix3d::Zero();
        // Eigenvectors of the dual tensor S, ascending eigenvalues, right-handed.
        Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
        Eigen::Vector3d eigenvalues = Eigen::Vector3d::Zero();
        QuonMath::ColPivQR<5, 4> coeff_qr;
        // n+ = frame·(a, 0, b) and n− = frame·(−a, 0, b).
        std::array<QuonMath::Vector3, 2> sing_dir;
        // Dependent vertex tensors make the dual tensor noise: the tetrahedron is done on a
        // subdivision, and its singular directions are not sought on its faces.
        double rank_ratio = 1.0;
        bool dependent = false;
        // Two sheets of the surface cross along a line (NeutralTetInfo::sheets_cross): done on a
        // subdivision too.
        bool sheets_cross = false;
        // The steps per edge of the subdivision its part was made on; 0 when traced.
        int divisions = 0;
        std::vector<int> boundary_ends;
        std::vector<BoundaryPoint> boundary_points;
    };

    using EdgeKey = std::pair<int, int>;

    NeutralSurfaceParamTracer(const std::vector<MeshVertexRecord>& vertices, const std::vector<MeshFaceRecord>& faces,
                              const std::vector<MeshTetRecord>& tets, int curve_resolution, int theta_resolution,
                              int phi_resolution, double max_sphere_edge);

    int curve_resolution;
    int theta_resolution;
    int phi_resolution;
    double max_sphere_edge;
    bool refine_on_sphere = false;
    bool accept_interior = true;

    // The surface: its vertices, exactly those its triangles use, and its triangles.
    std::vector<NeutralParamVertex> neutral_verts;
    std::vector<std::array<int, 3>> neutral_triangles;
    // The vertices that only the records hold (edge crossings and face-curve points no triangle
    // uses, as around a redone tetrahedron): a record's vertex index is one of neutral_verts below
    // its size, else one of these after it (record_vertex).
    std::vector<NeutralParamVertex> record_verts;
    // Bumped when the two lists change after construction, so the painter's copy follows them.
    QuonMath::DataGeneration generation;
    // The tetrahedra whose tracing failed, in index order: done on a subdivision instead.
    std::vector<NeutralTetProblem> problematic_tets;
    // The tetrahedra done by subdivide_tet, in index order: linearly dependent vertex tensors,
    // crossing sheets, a part the tracing did not make sound, or traced ones redone so that their
    // part joins a subdivided neighbour's. Of those, the redone ones and the ones off the surface
    // by more than patchSag of their size even on the finest subdivision; and the tetrahedra on
    // either side of a face where two parts could not be joined.
    std::vector<int> subdivided_tets;
    std::vector<int> rejoined_tets;
    std::vector<int> off_surface_tets;
    std::vector<int> unjoined_tets;
    // The tetrahedra still wrong, each once, ascending: those the console line names (parts off the
    // surface, patches not joined). A tetrahedron redone right is not among them.
    std::vector<int> still_wrong_tets() const;
    std::vector<NeutralParamTetInfo> tet_infos;
    // Keyed by (smaller, larger) vertex index.
    std::map<EdgeKey, NeutralParamEdgeInfo> edges;
    std::vector<NeutralParamFaceInfo> face_infos;

    // The crossings of every edge: one edge-crossing vertex each, in key order.
    void find_edge_intersections();
    // The curves of the surface on every face, between its edge crossings and the singular
    // directions of the tetrahedra on either side, sampled at 1/curve_resolution of π.
    void find_face_intersections();

    // Each tetrahedron's face curves chained into loops on the sphere of directions, and the
    // region they enclose triangulated; failures list the tetrahedron in problematic_tets.
    void triangulate_tets();
    // Fills info's boundary_points and boundary_ends from the curves of the tetrahedron's faces.
    // Throws std::logic_error when a chain cannot be closed.
    void get_intersection_neighborhood(int t, const MeshTetRecord& tet, NeutralParamTetInfo& info) const;

    // What one tetrahedron adds: its vertices, numbered on from the pass's base, its triangles,
    // and the normal contributions to vertices of the earlier passes, which the pass sums in
    // tetrahedron order after the loop (the same sums for any thread count).
    struct TetOutput {
        std::vector<NeutralParamVertex> verts;
        std::vector<std::array<int, 3>> triangles;
        std::vector<std::pair<int, QuonMath::Vector3>> normals;
        // Null when the tetrahedron was done its own way.
        const char* problem = nullptr;
        // Done on a subdivision of that many steps, which does not follow the surface when off.
        int divisions = 0;
        bool off_surface = false;
    };
    // Points added to a region's triangulation: in the stereographic plane of its triangulation,
    // the points to add, and per triangle of the part the middle of the region triangle it was
    // laid on.
    struct RegionRefinement {
        std::vector<QuonMath::Vector2> added;
        std::vector<QuonMath::Vector2> centres;
    };
    // Whether a traced part is sound: its vertices lie on the surface inside the tetrahedron,
    // every edge of one triangle lies on a face, and it passes the judge of `level`, the
    // tetrahedron's level_function (within patchSag of the surface, reaching its curves on the
    // faces). `first` numbers out.verts.
    bool sound_part(const MeshTetRecord& tet, const TetOutput& out, int first, const TetLevelFunction& level) const;
    // Triangulates the region of directions inside t's loops into out; `first` numbers out.verts.
    // Never throws: a failure marks out as problematic.
    void triangulate_tet(int t, const MeshTetRecord& tet, NeutralParamTetInfo& info, TetOutput& out, int first,
                         RegionRefinement* refinement = nullptr) const;
    // Triangulates t's region into out and judges the part (sound_part); where triangles stray
    // from the surface, the region is triangulated again with the directions at the middles of
    // their region triangles added, a few rounds at most. A part still unsound, or a failed
    // triangulation, marks out as problematic.
    void trace_region(int t, NeutralParamTetInfo& info, TetOutput& out, int first,
                      const TetLevelFunction& level) const;
    // det T inside a tetrahedron.
    TetLevelFunction level_function(const MeshTetRecord& tet) const;
    // The part of the surface inside a tetrahedron with linearly dependent vertex tensors or
    // crossing sheets, or whose tracing failed, by marching tetrahedra on the fewest steps of at
    // least `fewest` that follow the surface, the rims of `unthinnedRims` not thinned (`level`'s
    // finest_needed_patch: t's level_function, whose curves on the faces a judge of the traced part
    // found already); its vertices numbered from `first`. Nothing, and no steps, where the surface
    // misses the tetrahedron.
    void subdivide_tet(int t, const TetLevelFunction& level, TetOutput& out, int first, int fewest = tetSubdivisions,
                       unsigned unthinnedRims = 0) const;

    // The vertex of a record's index (an edge crossing or a face-curve point).
    const NeutralParamVertex& record_vertex(int v) const
    {
        return v < static_cast<int>(neutral_verts.size()) ? neutral_verts[v] : record_verts[v - neutral_verts.size()];
    }
    size_t record_vertex_count() const { return neutral_verts.size() + record_verts.size(); }
    // The 44-byte records the painter uploads, one per vertex of neutral_verts, in order.
    std::vector<NeutralSurfaceVertex> vertex_records() const;
    // Frees every result.
    void release();

    // Two branch items at one angle of a face's circle of dual tensors.
    struct FaceSample {
        std::array<CurvePoint, 2> items;
        std::array<bool, 2> present{};
        double alpha = 0.0;
    };

private:
    // Element i's list of new vertices, numbered from the end of neutral_verts as it stands.
    using VertexListOf = std::function<std::vector<NeutralParamVertex>&(int i)>;
    // Appends the lists of elements 0 .. count − 1 to neutral_verts in element order, on all
    // threads, emptying them; returns how far each element's numbers move (its first vertex's
    // number becomes the old end plus its shift). Fresh storage is touched on all threads first:
    // the lists of a large mesh are tens of megabytes, slow to fault in on one.
    std::vector<int> append_vertex_lists(size_t count, const VertexListOf& listOf);
    // Extends positions with those of the vertices of neutral_verts past its end.
    void copy_positions(std::vector<QuonMath::Vector3>& positions) const;
    // One console line naming what is still wrong: parts off the surface even on a subdivision,
    // patches not joined. (Every problematic tetrahedron is redone on a subdivision.)
    void report_named_tets() const;
    // Joins the subdivided parts to their neighbours (join_patches), redoing a traced neighbour
    // where they do not join.
    void join_redone_parts(TetPatches& patches);
    // The last step: neutral_verts split into the triangles' vertices and record_verts, every index
    // renumbered; records of a vertex that is not a number lose it.
    void compact_output();
    // Tetrahedron t's own records (inverse edges, QR, dual frame, singular directions).
    void set_up_tet(int t);
    // Every tetrahedron's edge keys and, in tetrahedron order, its faces' tetrahedra.
    void add_incidences();
    // Appends face f's curves to its info and their new vertices to verts, numbered from `first`;
    // base: where the pass's vertices start. Throws std::logic_error on inconsistent sampling.
    void trace_face(int f, std::vector<NeutralParamVertex>& verts, int first, int base);
    // Appends the crossings of the edge to verts, numbered from `first`, and lists them in info.
    void intersect_edge(const EdgeKey& key, NeutralParamEdgeInfo& info, std::vector<NeutralParamVertex>& verts,
                        int first) const;
};
