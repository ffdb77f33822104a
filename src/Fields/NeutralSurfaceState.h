#pragma once
// The neutral surface of the linear field over the reference tetrahedron: the clipping tracer and
// the parameterised one, the records the latter reads, the meshes and lists kept for drawing, how
// the parameterised surface is coloured, and the neutral panel's display switches. Each tracer is
// built from one NeutralSurfaceInput and dropped until the next build. Bodies in
// NeutralSurfaceState.cpp and, for the builds, SurfaceDrivers.cpp.

#include "ShapeObjects/TriMesh.h"
#include "math/BoundDelete.h"
#include "math/Vector3.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "neutral_tracer/TracerMeshInput.h"

#include <memory>
#include <vector>

// What the neutral tracers are built from (made by neutralSurfaceInput, NeutralSurfaceDrivers.h):
// the linear field at the reference tetrahedron's corners, the sphere field's value (its level
// and sampling count are taken by the build, which reports a clamp) and the icosphere variant of
// the clipping tracer.
struct NeutralSurfaceInput {
    NeutralTetInput tet;
    double sphereValue = 0.0;
    bool icosphere = false;
};

struct NeutralSurfaceState {
    // Replaces the clipping tracer by one built from input now.
    void buildNeutralSurface(const NeutralSurfaceInput& input);
    void deleteNeutralSurfaceTracer();
    // Builds the parameterised tracer from input when it is missing, and with mesh its mesh once
    // per tracer; what exists stays until invalidateNeutralParamSurface, which the field's changes
    // call so that the next build makes it anew.
    void buildNeutralParamSurface(const NeutralSurfaceInput& input, bool mesh);
    // Whether buildNeutralParamSurface with mesh would build anything.
    bool neutralParamSurfaceMissing(bool mesh) const
    {
        return !neutral_surface_param_tracer || (mesh && neutralParamSurfaceMeshStale);
    }
    void invalidateNeutralParamSurface();

    QuonMath::BoundPtr<NeutralSurfaceTracer> neutralTracer;
    // End points of the segments where the neutral surface's clip triangles meet the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allClipSingVerts;
    // The linear field over the reference tetrahedron as the records the parameterised tracer
    // reads; declared first, so they outlive it.
    std::vector<MeshVertexRecord> paramVertexRecords;
    std::vector<MeshFaceRecord> paramFaceRecords;
    std::vector<MeshTetRecord> paramTetRecords;
    QuonMath::BoundPtr<NeutralSurfaceParamTracer> neutral_surface_param_tracer;
    // End points of up to two segments where the parameterised surface meets the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allParaSingVerts;
    std::unique_ptr<TriMesh> neutralParamSurfaceMesh;
    // neutralParamSurfaceMesh is not made from the current parameterised tracer.
    bool neutralParamSurfaceMeshStale = true;
    // The classified tracer's quads and icosphere triangles, kept for drawing.
    std::vector<NeutralSurfaceQuad> neutralQuads;
    std::vector<NeutralSampleTriangle> neutralIcosParameterization;
    // How the parameterised surface is coloured: by normal, in neutralColor, else by direction.
    bool neutralUseNormalColor = false;
    bool neutralUseUniformColor = false;
    QuonMath::Vector3 neutralColor = QuonMath::Vector3(1.0, 1.0, 0.0);

    // The neutral panel's displays of the two extractions and their results.
    bool showClippingNeutralSurface = false;
    bool showNeutralSurfaceQuads = false;
    bool showClippingSingularities = false;
    bool showParamSingularities = false;
    bool showParamNeutralSurface = false;
    bool showParamFaceIntersections = false;
    bool showParamOneFaceIntersection = false;
    bool showNeutralSurfaceCurvatureLic = false;
    // The neutral surface from the icosphere (first variant) instead of the angle grid.
    bool showIcosParameterization = false;

private:
    // The parameterised tracer and its singular end points, from input.
    void buildNeutralParamTracer(const NeutralSurfaceInput& input);
};
