#pragma once
// The fields the surface extractors are checked on: the ones people type, design or load, where
// the extractors have failed. Each case is a tetrahedral mesh with tensors at its vertices; the
// single-tetrahedron cases are linear fields on the field's reference tetrahedron, so the field's
// own drivers can extract them too.

#include "math/LinearCoefficients.h"
#include "support/SurfaceChecker.h"

#include <optional>
#include <string>
#include <vector>

namespace surface_corpus {

struct CorpusCase {
    std::string name;
    // Tensors at the mesh vertices; values are left empty.
    surface_check::FieldMesh field;
    // The linear field, for the single-tetrahedron cases (the mesh is then its reference tetrahedron).
    std::optional<QuonMath::LinearCoefficients> linear;
    // The mode values the mode surfaces are extracted at.
    std::vector<double> modes;
};

// The corners of the reference tetrahedron the field hands its extractors.
std::array<QuonMath::Vector3, 4> referenceTetCorners();

// A linear field from its tensors T0, TX, TY, TZ, each as (T11, T12, T13, T22, T23) (the
// ".lintens3d" rows).
QuonMath::LinearCoefficients linearField(const std::array<std::array<double, 5>, 4>& rows);

// The linear field over the reference tetrahedron.
CorpusCase linearCase(const std::string& name, const QuonMath::LinearCoefficients& c, std::vector<double> modes);

// The 156 well-posed sparse linear fields of a fixed-seed generator (see the definition there).
std::vector<CorpusCase> sparseSweep();

// The fields with a structure: degenerate points on an edge and at a vertex, mode ±1 degenerate
// curves through the tetrahedron, dependent tensors, the fields the issue names, the default field.
std::vector<CorpusCase> structuredCases();

// Meshes of many tetrahedra: a globally linear field on a cube of 384 tetrahedra, a random smooth
// field interpolated linearly over 3072, and on a cube of 162 degenerate curves through a mesh edge,
// dependent tensors, and the smooth field with degenerate points on an edge and at a vertex; and the
// seam ball of 5472 tetrahedra (read from the neutral tracer tests' data, as seen from src/).
std::vector<CorpusCase> meshCases();

// All of them: the structured cases, the mesh cases, then the sweep.
std::vector<CorpusCase> fullCorpus();

} // namespace surface_corpus
