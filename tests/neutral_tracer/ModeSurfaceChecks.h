#pragma once
// The arrays the surface checker reads, from the mode tracer's input and from its result.

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/SurfaceChecker.h"

namespace mode_mesh {

// Of any mesh held as lists of vertex and tetrahedron records, as the tracers take it.
template <class Mesh>
surface_check::FieldMesh fieldMeshOf(const Mesh& mesh)
{
    surface_check::FieldMesh field;
    for (const MeshVertexRecord& v : mesh.vertices) {
        field.positions.push_back(v.position);
        field.tensors.push_back(v.coeffs);
    }
    for (const MeshTetRecord& t : mesh.tets)
        field.tets.push_back(t.vertices);
    return field;
}

// The triangles of the tracer over the vertex list they index, each with its tetrahedron.
inline surface_check::Surface tracedSurface(const ModeSurfaceTracer& tracer)
{
    surface_check::Surface s;
    for (const ModeSurfaceVertex& v : tracer.triangle_vertices()) {
        s.positions.push_back(v.position);
        s.directions.push_back(v.direction);
        s.normals.push_back(v.normal);
    }
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles) {
        s.triangles.push_back(t.vertices);
        s.triangleTets.push_back(t.tet);
    }
    return s;
}

} // namespace mode_mesh
