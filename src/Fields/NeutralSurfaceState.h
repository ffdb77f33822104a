#pragma once
// The neutral surface of the linear field over the reference tetrahedron: the clipping tracer and
// the parameterised one, the meshes and lists kept for drawing, and how the parameterised
// surface is coloured.

#include "ShapeObjects/TriMesh.h"
#include "math/BoundDelete.h"
#include "math/Vector3.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"

#include <memory>
#include <vector>

struct NeutralSurfaceState {
    QuonMath::BoundPtr<NeutralSurfaceTracer> neutralTracer;
    // End points of the segments where the neutral surface's clip triangles meet the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allClipSingVerts;
    QuonMath::BoundPtr<NeutralSurfaceParamTracer> neutral_surface_param_tracer;
    // End points of up to two segments where the parameterised surface meets the singular
    // directions: two per triangle with exactly two singular vertices.
    std::vector<QuonMath::Vector3> allParaSingVerts;
    std::unique_ptr<TriMesh> neutralParamSurfaceMesh;
    // The classified tracer's quads and icosphere triangles, kept for drawing.
    std::vector<NeutralSurfaceQuad> neutralQuads;
    std::vector<NeutralSampleTriangle> neutralIcosParameterization;
    // How the parameterised surface is coloured: by normal, in neutralColor, else by direction.
    bool neutralUseNormalColor = false;
    bool neutralUseUniformColor = false;
    QuonMath::Vector3 neutralColor = QuonMath::Vector3(1.0, 1.0, 0.0);
};
