// The scene's line integral convolution views: the surface field in view mode 1, the slice
// disks through the picked point, and the principal directions of a surface.

#include "OpenGL/Scene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Vertex.h"

#include <cmath>

using QuonMath::Vector2;

void Scene::drawSurfaceFieldView()
{
    // Requires surfaceField and painter to be set, since both are used without a check.
    const BoundSurfTensorField& surface = *surfaceField;
    painter->drawNSymFieldLIC(boundarySurface, surface.vertexDirection, surface.symmetryOrder, true);
    if (surface.showSingularities)
        painter->drawSurfaceSingularities(&surface);
    if (surface.showSeparatrices)
        drawSurfaceSeparatrices(&surface);
    checkGLErrors(__LINE__);
}

void Scene::drawPickedSlicePlanes()
{
    const TensorField3D& f = *field;
    painter->drawSurfaceLICWithMatrix(f.planeMatrix, f.slicePlaneMesh.get(), f.planeDirections);
    if (f.showOppositePicked && f.modeValue != 0.0)
        painter->drawSurfaceLICWithMatrix(f.oppositePlaneMatrix, f.slicePlaneMesh.get(),
                                          f.oppositePlaneDirections);
    checkGLErrors(__LINE__);
}

void Scene::drawCurvatureLIC(TriMesh* mesh)
{
    // The mesh is built only once, but the line field is finished on every call before its
    // principal directions are read.
    if (!mesh->geometryReady)
        mesh->build(true);
    mesh->finishLineField();
    VertexDirections directions;
    directions.init(mesh->vertices, Vector2());
    for (const Vertex* v : mesh->vertices) {
        const Vector2& d = v->principalDir1Tangent;
        const double lengthSquared = d.x * d.x + d.y * d.y;
        // Each first principal tangent is scaled to unit length, so (3, 4) becomes (0.6, 0.8). A
        // zero vector is kept as it is, which avoids dividing by zero.
        directions.values[v->index] = lengthSquared > 0.0 ? d * (1.0 / std::sqrt(lengthSquared)) : d;
    }
    // The directions are drawn with the line symmetry order on the given mesh, not on the boundary
    // surface.
    painter->drawNSymFieldLIC(mesh, directions, BoundSurfTensorField::lineSymmetry, true);
}
