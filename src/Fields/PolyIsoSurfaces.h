#pragma once
// Where the three components of grad(det T) × grad(|T|²) of the field's linear tensor field take
// chosen values: the polynomials are sampled at the mesh vertices and cut by marching
// tetrahedra (yellow at 0.2, cyan at 0, magenta at 0.2). The scene builds one at start-up.

#include "Fields/BernsteinTetEvaluator.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetOctSubdivision.h"
#include "math/BernsteinBasis.h"
#include "math/GPVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TensorField3D;
class TetMesh;
class TetVert;

class PolyIsoSurfaces {
public:
    // Prepares the subdivision and evaluators, sizes the values to the mesh and extracts.
    explicit PolyIsoSurfaces(TensorField3D* field);

    // Samples the polynomials at every vertex and re-extracts the surfaces.
    void update();

    static constexpr int32_t levelCount = 5;
    // The reference tetrahedron refined to levelCount levels, prepared for Bernstein evaluation.
    std::unique_ptr<TetOctSubdivision> subdivision;
    // Degree 3 over an edge, a triangle and a tetrahedron.
    std::array<std::unique_ptr<QuonMath::BernsteinBasis>, 3> bases;
    std::array<std::unique_ptr<BernsteinTetEvaluator>, levelCount> evaluators;
    // Working storage of Bernstein coefficients, one entry per cubic tetrahedron function.
    std::array<std::vector<double>, 4> coefficients;
    TetMesh* mesh;
    TensorField3D* field;
    // Weight of the third polynomial in combined mode.
    double combineWeight = 1.0;
    // 0: three surfaces; 1: the first shows p1 + combineWeight·p3 and the third is not extracted.
    int32_t combineMode = 0;
    std::array<QuonMath::GPAttribute<TetVert, double>, 3> values;
    std::array<std::unique_ptr<IsoSurface>, 3> surfaces;
};
