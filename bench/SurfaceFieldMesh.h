#pragma once
// Surfaces for the boundary-surface field benchmarks, built with only what the field reads:
// corners, frames, tangent frames and weight sums (the full build also smooths curvature line
// fields, which costs far more than the field itself at these sizes).

#include "ShapeObjects/TriMesh.h"

#include <memory>

inline std::unique_ptr<TriMesh> surfaceForField(std::unique_ptr<TriMesh> mesh)
{
    mesh->build(false);
    const int triangles = static_cast<int>(mesh->triangles.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < triangles; ++i)
        mesh->triangles[i]->computeGeometry();
    const int vertices = static_cast<int>(mesh->vertices.size());
#pragma omp parallel for schedule(static)
    for (int i = 0; i < vertices; ++i) {
        mesh->vertices[i]->buildTangentFrame();
        mesh->vertices[i]->accumulateWeightSums();
    }
    return mesh;
}
