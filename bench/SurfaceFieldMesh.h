#pragma once
// Surfaces for the boundary-surface field benchmarks, built with only what the field reads:
// corners, frames, tangent frames and weight sums (the full build also smooths curvature line
// fields, which costs far more than the field itself at these sizes).

#include "ShapeObjects/TriMesh.h"
#include "math/ParallelPass.h"

#include <memory>

inline std::unique_ptr<TriMesh> surfaceForField(std::unique_ptr<TriMesh> mesh)
{
    mesh->build(false);
    QuonMath::parallelFor(mesh->triangles.size(), [&](int i) { mesh->triangles[i]->computeGeometry(); });
    QuonMath::parallelFor(mesh->vertices.size(), [&](int i) {
        mesh->vertices[i]->buildTangentFrame();
        mesh->vertices[i]->accumulateWeightSums();
    });
    return mesh;
}
