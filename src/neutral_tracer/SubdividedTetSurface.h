#pragma once
// The surface of a tensor function's level inside one tetrahedron of a piecewise-linear field by
// marching tetrahedra on a regular subdivision of it: what the surface tracers draw where their
// own algorithm cannot work (a tetrahedron whose vertex tensors are linearly dependent, or whose
// traced patch failed). Every point is the root of the function on its sub-edge, found from the
// end that comes first by the global vertex ids of the corners, so tetrahedra that share a face
// make the same points there, to the bit.

#include "math/TensorForms.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <optional>
#include <string>
#include <vector>

// One tetrahedron: corner positions, corner tensors (T11, T12, T13, T22, T23) and the corners'
// vertex ids in the mesh.
struct SubdivisionTet {
    std::array<QuonMath::Vector3, 4> points;
    std::array<QuonMath::Vector5d, 4> coeffs;
    std::array<int, 4> ids{0, 1, 2, 3};
};

// The function whose zero set is wanted: mode(T) − value (the mode of the zero tensor counted as
// 0), or det T (the neutral surface).
struct TensorLevel {
    enum Kind { Mode, Determinant };
    Kind kind = Mode;
    double value = 0.0;
};

struct SubdivisionPoint {
    QuonMath::Vector3 position;
    // The unit middle eigenvector of the tensor there (the null direction on the neutral surface).
    QuonMath::Vector3 direction;
    // The unit spatial gradient of the function there.
    QuonMath::Vector3 normal;
    // The faces of the tetrahedron it lies on: bit k for the face opposite corner k (from the
    // lattice, not from its rounded position).
    unsigned faces = 0;
};

struct SubdividedPatch {
    std::vector<SubdivisionPoint> points;
    // Wound towards increasing values of the function; none with two corners at one point.
    std::vector<std::array<int, 3>> triangles;
    // Sub-edges per tetrahedron edge.
    int divisions = 0;
    // Whether it passed TetLevelFunction's judge (finest_needed_patch); otherwise it is off the
    // surface, or short of it, by more than patchSag even on the finest subdivision.
    bool follows = true;
};

// Sub-edges per tetrahedron edge: the coarsest subdivision, and the finest a patch is redone on
// (beyond 48 about the surface only: its cost grows with the square of the steps, not their cube).
constexpr int tetSubdivisions = 12;
constexpr int finestTetSubdivisions = 16 * tetSubdivisions;

// The function's value at a tensor (mode − level, or det).
double tensor_level_value(const TensorLevel& level, const QuonMath::Vector5d& t);

// Marching tetrahedra over the divisions³ sub-tetrahedra of the Kuhn subdivision of the tetrahedron.
SubdividedPatch subdivided_tet_surface(const SubdivisionTet& tet, const TensorLevel& level,
                                       int divisions = tetSubdivisions);

// How far a patch's triangles may lie from the level set, relative to the tetrahedron's longest
// edge: the chord of a part sampled too coarsely cuts across a bend or a narrow neck of the surface.
// Half a per cent is about what a user sees.
constexpr double patchSag = 0.005;
// The judges sample a triangle at its centre and its edges' midpoints, where the bulge of a
// quadratic surface over corners on it comes to at least 8/9 of its largest: they keep those
// points within this, so that no point of the triangle lies further than patchSag.
constexpr double judgedSag = patchSag * 8.0 / 9.0;

// The level's function over one tetrahedron, for judging a patch made inside it.
class TetLevelFunction {
public:
    TetLevelFunction(const SubdivisionTet& tet, const TensorLevel& level);
    // How far a point may lie from a patch: judgedSag of the tetrahedron's longest edge.
    double reach_distance() const { return reach; }
    // The function's unit spatial gradient at x (zero where it has none).
    QuonMath::Vector3 unit_gradient(const QuonMath::Vector3& x) const;
    // Whether a triangle whose corners lie on the level set follows it: from its centre and its
    // edges' midpoints the set lies within judgedSag of the tetrahedron's longest edge along the
    // function's gradient (the triangle's normal where the gradient vanishes), or within it of an
    // edge of the tetrahedron on the set, and, unless the triangle is a sliver, it faces increasing
    // values.
    bool follows(const std::array<QuonMath::Vector3, 3>& corners) const;
    // Points of the level set's curve on the face opposite corner k: the roots on the edges of the
    // triangles of a regular lattice on the face that the curve crosses or that have a corner on
    // the set, split down to twice the reach, so that the points lie about the reach apart along
    // the curve. Found once per face: the judge asks again for every number of steps it tries.
    const std::vector<QuonMath::Vector3>& face_curve_points(int k) const;
    // Whether a part (triangles inside the tetrahedron) reaches the level set's curve on every
    // face: each of face_curve_points lies within the reach of an edge of the part in that face. A
    // strip of surface that chords cut off along a face, or a small piece that a coarse lattice
    // passes by, leaves points of the curve out of reach.
    bool reaches_face_curves(const std::vector<std::array<QuonMath::Vector3, 3>>& part) const;
    // Every triangle follows the level set, and the part reaches its curves on the faces.
    bool judge(const std::vector<std::array<QuonMath::Vector3, 3>>& part) const;
    bool judge(const SubdividedPatch& patch) const;
    // The patch on the fewest divisions of 12, 24, 48, 96 and 192, and at least `fewest`, that
    // passes the judge with no edge of more than two triangles, thinned where it lies flat
    // (simplified_patch) as far as it still passes; else the one on 192, marked as not following.
    // Beyond 48 steps only the cubes about the surface are marched. Each face's rim is thinned by a
    // rule of that face's alone (within a share of its own reach), the same in the thinned patch and
    // in the first less thinned one, so that the tetrahedron beside it on the same steps keeps the
    // same points there; the faces of `unthinnedRims` (bit k: the face opposite corner k) keep their
    // lattice's rim.
    SubdividedPatch finest_needed_patch(int fewest = tetSubdivisions, unsigned unthinnedRims = 0) const;

    // The function's value at x, evaluated from the tensor there.
    double value_at(const Eigen::Vector3d& x) const { return tensor_level_value(level, tensor_at(x)); }
    // The sign (−1, 0 or 1) of value_at(x), always (a NaN counts as above; a mode within its
    // rounding of the level is on it). The judges ask only for signs: for det T, its cubic in the
    // corner weights decides where it lies beyond its rounding from 0, which is nearly everywhere,
    // and the tensor is evaluated elsewhere.
    double sign_at(const Eigen::Vector3d& x) const { return sign_of(weights_at(x)); }

private:
    // det T as a cubic form in the corner weights: the coefficient of w_i·w_j·w_k (i ≤ j ≤ k) in
    // the order of those loops, and a bound on how far its value and the value of det T evaluated
    // from the tensor may each lie from the exact one, per unit of (Σ|w|)³.
    struct DeterminantCubic {
        std::array<double, 20> coefficients{};
        double rounding = 0.0;
        // 1 or −1 where every Bernstein coefficient over the tetrahedron has that sign beyond the
        // rounding (det T keeps it all over the tetrahedron), else 0.
        int sign = 0;
        // How far beyond 0 a Bernstein coefficient lies where it decides the sign.
        double margin = 0.0;
    };

    // What the judge found at the midpoint of an edge, for the other triangle on it: whether the
    // set lies within the reach along the gradient, and within the face (unknown: not looked for).
    struct MidpointSample {
        enum Answer : unsigned char { unknown, yes, no };
        Answer alongGradient = unknown;
        Answer inFace = unknown;
    };

    // follows, with the answers at the midpoints of the edges (a, b), (b, c) and (c, a) shared
    // through `midpoints` where they are not null.
    bool follows(const std::array<QuonMath::Vector3, 3>& corners, const std::array<MidpointSample*, 3>& midpoints) const;
    // Whether no triangle of the patch (but one with next to no area, or whose corners' gradients
    // cancel) faces against the sum of its corners' unit gradients: where the lattice folds within
    // a cell, a triangle the judge takes for a sliver may still be turned.
    bool faces_up(const SubdividedPatch& patch) const;
    // Whether each of the points (of the level set, so no bulge between samples to allow for) lies
    // within patchSag of the tetrahedron's longest edge of a triangle of the patch.
    bool reaches_points(const SubdividedPatch& patch, const std::vector<QuonMath::Vector3>& points) const;
    // The tolerances of the rims on the faces: the share of each face's reach, 0 (unthinned) for
    // the faces of unthinnedRims.
    std::array<double, 4> rim_tolerances(double share, unsigned unthinnedRims) const;
    // The lattice (which follows) thinned less where its thinned patch fails the judge: inside within
    // a quarter of the share, the rims first as the thinned patch has them, so that a neighbour
    // whose thinned patch passes keeps the same points on their face, then within a quarter of their
    // share too (a subset of the lattice's rim points that holds those); the first that passes, else
    // the lattice.
    SubdividedPatch less_thinned_patch(const SubdividedPatch& lattice, unsigned unthinnedRims) const;
    // Whether x lies within the reach of an edge of the tetrahedron that lies wholly on the set.
    // Beside such an edge the function may only touch the level (det T ≥ 0 vanishing along it): no
    // sign tells the judge of the set there, though a triangle beside it lies that near it.
    bool beside_level_edge(const Eigen::Vector3d& x) const;
    // Whether the point of corner weights w lies on an edge of levelEdges. Any point there is on the
    // set, so a lattice point there that a simplex crossed is no sign of a sheet of this
    // tetrahedron ending on it (a neighbour's may).
    bool on_level_edge(const Eigen::Vector4d& w) const;
    // The weights of the corners at x.
    Eigen::Vector4d weights_at(const Eigen::Vector3d& x) const;
    // The unit normal of the face opposite corner k.
    Eigen::Vector3d face_normal(int k) const;
    QuonMath::Vector5d tensor_at(const Eigen::Vector3d& x) const { return tensor_of_weights(weights_at(x)); }
    QuonMath::Vector5d tensor_of_weights(const Eigen::Vector4d& w) const;
    // The function's value at tensor t as the judges take it: a mode within its rounding of the
    // level is on the level. A point on the set (a mesh vertex or edge, with simple coefficients)
    // is then on it however its tensor is summed: the rounding's sign would put it above the set
    // for the judge where the lattice took it as below, and no steps would follow there.
    double judged_value(const QuonMath::Vector5d& t) const;
    // The sign at the point of corner weights w, as sign_at.
    double sign_of(const Eigen::Vector4d& w) const;
    const DeterminantCubic& determinant_cubic() const;
    // The search face_curve_points runs on a face.
    class FaceCurveSearch;

    SubdivisionTet tet;
    TensorLevel level;
    // The corners' tensors as matrices, for the gradient.
    std::array<Eigen::Matrix3d, 4> cornerTensors;
    // Rows: the gradients of the weights of corners 1..3.
    Eigen::Matrix3d weightGradients;
    double reach = 0.0;
    // The corners of the edges on which the judges take the function as on the level all along.
    std::vector<std::array<int, 2>> levelEdges;
    // judgedSag of the longest edge of the face opposite each corner: the same bits from both
    // tetrahedra on the face.
    std::array<double, 4> faceReach{};
    // face_curve_points of each face once found. Each pass makes its own level function (they are
    // values), so no two threads share the cache.
    mutable std::array<std::optional<std::vector<QuonMath::Vector3>>, 4> faceCurvePoints;
    // Made when a sign is first asked for.
    mutable std::optional<DeterminantCubic> determinantCubic;
};

// Tetrahedra named together on a surface's console line, with what was done with them.
struct NamedTets {
    const char* what;
    std::vector<int> tets;
};

// "<surface>: <what> in tets 3, 5; <what> in tets 8", the groups without tetrahedra left out.
std::string named_tets_line(const char* surface, const std::vector<NamedTets>& groups);

// What the extractors did with the tetrahedra they name.
// A tetrahedron redone on a subdivision that follows the surface is right and goes unnamed.
namespace redo_text {
constexpr const char* failed = "parts that failed, left out";
constexpr const char* offSurface = "off the surface by more than 0.5 % of the tetrahedron's size even on 192 steps";
constexpr const char* notJoined = "patches not joined to their neighbours";
} // namespace redo_text
