#pragma once
// Marching tetrahedra: the level set of a scalar given at the vertices of a tetrahedral mesh, as
// independent triangles cut one tetrahedron at a time.

#include "math/GPVector.h"
#include "math/LinearCoefficients.h"
#include "math/Vector3.h"

#include <vector>

class Tet;
class TetMesh;
class TetVert;

struct IsoTriangle {
    // Wound to face increasing value, whatever the orientation of the tetrahedron.
    QuonMath::Vector3 points[3];
    // One RGB colour per point.
    QuonMath::Vector3 colors[3];
    // Unit normal, towards increasing value; zero for a degenerate triangle.
    QuonMath::Vector3 normal;
    // The tetrahedron the triangle was cut from.
    Tet* tet = nullptr;
};

class IsoSurface {
public:
    explicit IsoSurface(TetMesh* mesh = nullptr) : mesh(mesh) {}

    // Replaces the triangles by the level set `iso` of `values` over every tetrahedron of `mesh`,
    // in mesh order, and returns their number (0 without a mesh). `fieldCoefficients` is null or the linear tensor field's
    // coefficients; with a field each point is coloured by the field's medium eigenvector there, otherwise grey.
    int extract(double iso, const QuonMath::GPAttribute<TetVert, double>& values,
                const QuonMath::LinearCoefficients* fieldCoefficients);
    // Appends the 0, 1 or 2 triangles of one tetrahedron at the level isoValue, with normals.
    void polygonizeTet(const QuonMath::Vector3 points[4], const double values[4],
                       const QuonMath::LinearCoefficients* fieldCoefficients, Tet* tet);
    // Deletes the triangles and frees their storage.
    void clear();

    // The level of the last extraction.
    double isoValue = 0.0;
    // Owned by value; an extraction empties the list but keeps its storage.
    std::vector<IsoTriangle> triangles;
    // The mesh the scalar lives on; set by the owner.
    TetMesh* mesh = nullptr;
};
