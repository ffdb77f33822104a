#pragma once
// The surface of a tensor function's level inside one tetrahedron of a piecewise-linear field by
// marching tetrahedra on a regular subdivision of it: what the surface tracers draw where their
// own algorithm cannot work (a tetrahedron whose vertex tensors are linearly dependent, or whose
// traced patch failed). Every point is the root of the function on its sub-edge, found from the
// end that comes first by the global vertex ids of the corners, so tetrahedra that share a face
// make the same points there, to the bit.

#include "math/TensorForms.h"
#include "math/Vector3.h"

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
