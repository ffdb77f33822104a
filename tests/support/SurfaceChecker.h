#pragma once
// Checks an extracted surface against the zero set it stands for, over a tetrahedral mesh whose
// tensor field is linear inside each tetrahedron: every vertex on the set (and its direction the
// middle eigenvector, its normal the gradient), nothing missing or extra against a dense
// marching-tetrahedra reference whose points lie exactly on the set, and a sound triangle mesh
// (no holes inside the mesh, no edge of three triangles, one orientation, towards increasing value).
// Plain records in, a report out: figures per check and the tetrahedra and edges at fault.

#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <array>
#include <string>
#include <vector>

namespace surface_check {

using QuonMath::Vector3;
using QuonMath::Vector5d;

// The field: tensors (T11, T12, T13, T22, T23) at the vertices, linear inside each tetrahedron.
struct FieldMesh {
    std::vector<Vector3> positions;
    std::vector<Vector5d> tensors;
    std::vector<std::array<int, 4>> tets;
    // Per vertex, only for Condition::VertexValues.
    std::vector<double> values;
};

enum class Condition {
    // mode(T) = 3√6·det T / |T|³ equals the level; towards increasing mode.
    Mode,
    // det T = 0 (the level is not read); towards increasing det.
    Neutral,
    // The linear interpolation of FieldMesh::values equals the level (what marching tetrahedra
    // promise); towards increasing value.
    VertexValues
};

struct SurfaceFunction {
    Condition condition = Condition::Mode;
    double level = 0.0;
};

// What an extractor returned: every position is one a triangle uses. The optional lists
// are empty or hold one entry per position (per triangle for triangleTets, where −1 asks for the
// tetrahedron holding the triangle's centroid).
struct Surface {
    std::vector<Vector3> positions;
    std::vector<std::array<int, 3>> triangles;
    // The tetrahedron each triangle was made in.
    std::vector<int> triangleTets;
    std::vector<Vector3> normals;
    // The middle eigenvector of the tensor at the vertex (the null direction on a neutral surface).
    std::vector<Vector3> directions;
};

// Limits of the checks. Lengths are relative to the diameter of the tetrahedron concerned.
struct Tolerances {
    // |mode − level| (Mode), |mode| (Neutral), |value − level| / the tetrahedron's value range.
    double vertex = 1e-6;
    // |A·d − μ·d| for A = T/|T|, μ = dᵀAd, plus how much nearer μ lies to another eigenvalue.
    double direction = 1e-6;
    double normalDegrees = 1.0;
    // Hausdorff distance both ways to the reference: half a per cent, about what a user sees.
    double distance = 0.005;
    // Area per tetrahedron: relative to the reference's, with a floor of areaFloor · diameter².
    double area = 0.05;
    double areaFloor = 2e-3;
    // A boundary edge lies on a boundary face of the mesh (of its own tetrahedron when the
    // extractor makes independent patches per tetrahedron) within this distance.
    double boundary = 1e-7;
    // Positions closer than this, relative to the mesh's diameter, are one vertex.
    double weld = 1e-9;
    // Tensors below this fraction of their tetrahedron's largest vertex tensor count as zero: the
    // mode is undefined there and every mode surface passes through.
    double zeroTensor = 1e-9;
};

struct Options {
    Tolerances tolerances;
    // Reference subdivisions per tetrahedron edge (n³ sub-tetrahedra per tetrahedron); 0 chooses
    // by the mesh: 24 for one tetrahedron, fewer for many, at least 6. Tetrahedra where the surface
    // disagrees with it are checked again against a reference of refinedDivisions times as many per
    // edge, and again, up to finestDivisions: a coarse reference cuts corners off thin tubes and
    // tight folds, a real fault stays.
    int referenceDivisions = 0;
    int refinedDivisions = 4;
    int finestDivisions = 96;
    // The extractor builds each tetrahedron's patch on its own: boundary edges may end on any
    // face of their tetrahedron, and only within `tolerances.boundary` of it.
    bool patchesPerTet = false;
};

enum class Fault {
    OutsideMesh,
    OffSurface,
    WrongDirection,
    WrongNormal,
    FarFromReference,
    MissingPiece,
    AreaMismatch,
    InteriorBoundaryEdge,
    NonManifoldEdge,
    InconsistentEdge,
    AgainstGradient,
    DuplicateTriangle,
    // The figure is the triangle's index.
    BadIndex,
    // A position no triangle uses, and one with a coordinate that is not finite (its triangles are
    // left out of the other checks); the figure is the position's index, the tetrahedron −1.
    UnusedVertex,
    NonFiniteVertex
};
const char* faultName(Fault fault);

// One failed check: the tetrahedron (−1 when none holds it), the figure that failed, the point
// (a == b) or edge (a, b) concerned, and for a boundary edge on a face between two tetrahedra the
// one across it (else −1).
struct Offence {
    Fault fault;
    int tet = -1;
    double value = 0.0;
    Vector3 a;
    Vector3 b;
    int otherTet = -1;
};

struct Report {
    int vertices = 0;
    int triangles = 0;
    // Worst figures, in the units of Tolerances.
    double vertexResidual = 0.0;
    double directionResidual = 0.0;
    double normalDegrees = 0.0;
    double distanceToReference = 0.0;
    double distanceFromReference = 0.0;
    double area = 0.0;
    double referenceArea = 0.0;
    int boundaryEdges = 0;
    // Triangles whose corners coincide or lie on one line.
    int degenerateTriangles = 0;
    // Tetrahedra the whole of which satisfies the condition: no reference there.
    std::vector<int> undefinedTets;
    std::vector<Offence> offences;

    bool passed() const { return offences.empty(); }
    int count(Fault fault) const;
    // The tetrahedra the offences name (both of an edge's), ascending, without −1.
    std::vector<int> failingTets() const;
    // The figures, the number of offences per fault and the first few offences, one per line.
    std::string summary() const;
};

Report checkSurface(const FieldMesh& field, const SurfaceFunction& function, const Surface& surface,
                    const Options& options = {});

// The offences of a vertex list against the triangles over it: the positions no triangle uses and
// those that are not finite (what checkSurface reports of them; also for a mesh built from a surface).
std::vector<Offence> vertexListOffences(const std::vector<Vector3>& positions,
                                        const std::vector<std::array<int, 3>>& triangles);

// The reference: marching tetrahedra over n³ sub-tetrahedra per tetrahedron (n its entry of
// `divisions`), each point the root of the function on its sub-edge. Triangles are unoriented; each
// names its tetrahedron.
struct ReferenceSurface {
    std::vector<Vector3> points;
    std::vector<int> pointTets;
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> triangleTets;
    std::vector<int> undefinedTets;
};
ReferenceSurface referenceSurface(const FieldMesh& field, const SurfaceFunction& function,
                                  const std::vector<int>& divisions);

// The value whose zero set the function describes (mode − level, det, value − level) at barycentric
// weights b of tetrahedron t; for a zero tensor the mode counts as 0.
double functionValue(const FieldMesh& field, const SurfaceFunction& function, int t, const std::array<double, 4>& b);

} // namespace surface_check
