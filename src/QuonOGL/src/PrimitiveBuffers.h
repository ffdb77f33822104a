#pragma once
// The unit shapes that glyphs, arrows and markers are drawn from: an open cylinder and cone along
// x, a unit sphere and a colour cube. GL contexts share nothing, so every painter holds its own
// set, built and destroyed with its own context current.

#include "QuonOGL/src/OGLVertexBuffer.h"
#include "math/Vector3.h"

#include <memory>
#include <vector>

// The tessellation of the marker sphere (primSphere).
constexpr int unitSphereBands = 10;
constexpr int unitSphereSteps = 20;

// A corner of a unit sphere's quad: its position, which is also its normal, and its texture
// coordinates (step / steps, band / bands).
struct SphereCorner {
    QuonMath::Vector3 position;
    double s, t;
};
// The corners of a unit sphere's quads with the y axis as pole, bands × steps, four per quad,
// clockwise seen from outside.
std::vector<SphereCorner> unitSphereQuadCorners(int bands, int steps);

// Those quads, white; with sharedCorners each distinct corner is shaded once
// (OGLVertexBuffer::endShared).
std::unique_ptr<OGLVertexBuffer> makeUnitSphere(int bands, int steps, bool sharedCorners);

class PrimitiveBuffers {
public:
    // Builds the four shapes in the current context.
    PrimitiveBuffers();
    PrimitiveBuffers(const PrimitiveBuffers&) = delete;
    PrimitiveBuffers& operator=(const PrimitiveBuffers&) = delete;

    // Rebuilds the shapes in the current context, replacing the ones there were.
    void createPrimitiveBuffers();

    // Triangles, 60 vertices: x from 0 to 1, radius 0.5, 10 segments, white.
    std::unique_ptr<OGLVertexBuffer> primCylinder;
    // Triangles, 30 vertices: base radius 0.5 at x = 0, apex (1, 0, 0), 10 segments, white.
    std::unique_ptr<OGLVertexBuffer> primCone;
    // Quads, 800 vertices: unit sphere with the y axis as pole, 10 bands × 20 steps, white.
    std::unique_ptr<OGLVertexBuffer> primSphere;
    // Quads, 24 vertices: corners at ±1, red faces on ±x, green on ±y, blue on ±z.
    std::unique_ptr<OGLVertexBuffer> primCube;
};
