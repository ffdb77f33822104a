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
};

struct SubdividedPatch {
    std::vector<SubdivisionPoint> points;
    // Wound towards increasing values of the function; none with two corners at one point.
    std::vector<std::array<int, 3>> triangles;
};

// Sub-edges per tetrahedron edge.
constexpr int tetSubdivisions = 12;

// The function's value at a tensor (mode − level, or det).
double tensor_level_value(const TensorLevel& level, const QuonMath::Vector5d& t);

// Marching tetrahedra over the divisions³ sub-tetrahedra of the Kuhn subdivision of the tetrahedron.
SubdividedPatch subdivided_tet_surface(const SubdivisionTet& tet, const TensorLevel& level,
                                       int divisions = tetSubdivisions);

// How far a patch's triangles may lie from the level set, relative to the tetrahedron's longest
// edge: the chord of a part sampled too coarsely cuts across a bend or a narrow neck of the surface.
constexpr double patchSag = 0.01;

// The level's function over one tetrahedron, for judging a patch made inside it.
class TetLevelFunction {
public:
    TetLevelFunction(const SubdivisionTet& tet, const TensorLevel& level);
    // How far a point may lie from a patch: patchSag of the tetrahedron's longest edge.
    double reach_distance() const { return reach; }
    // Whether a triangle whose corners lie on the level set follows it: from its centre and its
    // edges' midpoints the set lies within patchSag of the tetrahedron's longest edge along the
    // function's gradient (the triangle's normal where the gradient vanishes), and, unless the
    // triangle is a sliver, it faces increasing values.
    bool follows(const std::array<QuonMath::Vector3, 3>& corners) const;
    bool follows(const SubdividedPatch& patch) const;
    // Points of the level set's curve on the face opposite corner k: a root on every edge of a
    // regular lattice on the face whose ends the set separates.
    std::vector<QuonMath::Vector3> face_curve_points(int k) const;
    // The patch on the fewest divisions of 12, 24 and 48 that follows the level set, or on 48.
    SubdividedPatch finest_needed_patch() const;

private:
    QuonMath::Vector5d tensor_at(const Eigen::Vector3d& x) const;
    double value_at(const Eigen::Vector3d& x) const { return tensor_level_value(level, tensor_at(x)); }

    SubdivisionTet tet;
    TensorLevel level;
    // Rows: the gradients of the weights of corners 1..3.
    Eigen::Matrix3d weightGradients;
    double reach = 0.0;
};
