/*
 * Builds the unit shapes as static vertex batches. Each shape sets the current normal, texture
 * coordinate and colour before each vertex, so every vertex keeps its own copy, and then ends the
 * batch, which uploads it. The cylinder and cone are rings of segments around the x axis. The
 * sphere comes from a public list of quad corners, so its tessellation can be reused outside this
 * file. The cube comes from a table of faces. PrimitiveBuffers builds all four shapes in the
 * current context.
 */
#include "QuonOGL/src/PrimitiveBuffers.h"

#include "math/Constants.h"

#include <cmath>

namespace {

constexpr int roundSegments = 10;
constexpr double roundRadius = 0.5;

// White is set once, before any vertex. Every later vertex copies it, because the shape functions
// change only the normal and the texture coordinate.
std::unique_ptr<OGLVertexBuffer> startShape(GLenum primitive)
{
    auto shape = std::make_unique<OGLVertexBuffer>(primitive, GL_STATIC_DRAW);
    shape->begin();
    shape->color(1, 1, 1, 1);
    return shape;
}

// One vertex given as normal, texture coordinate and position, as the shapes list them.
void emit(OGLVertexBuffer& shape, double nx, double ny, double nz, double s, double t, double x, double y, double z)
{
    shape.normal(float(nx), float(ny), float(nz));
    shape.texCoord(float(s), float(t), 0.0f);
    shape.vertex(float(x), float(y), float(z));
}

// Angle of segment boundary j. For example, j = 3 gives 3 · 2π / 10 = 0.6π. j = roundSegments
// gives 2π, which closes the ring.
double segmentAngle(int j)
{
    return j * QuonMath::twoPi / roundSegments;
}

// Each segment is one quad between x = 0 and x = 1, split into two triangles: (0, a0), (1, a0),
// (1, a1) and (0, a0), (1, a1), (0, a1). That is 6 vertices × 10 segments = 60. The normal (0, sin
// a, cos a) points straight out from the axis. The texture coordinate is (a / 2π, x), so the last
// segment ends at s = 1, not at 0.
std::unique_ptr<OGLVertexBuffer> cylinder()
{
    auto shape = startShape(GL_TRIANGLES);
    for (int j = 0; j < roundSegments; ++j) {
        const double a0 = segmentAngle(j), a1 = segmentAngle(j + 1);
        const double s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const double u0 = a0 / QuonMath::twoPi, u1 = a1 / QuonMath::twoPi;
        const double r = roundRadius;
        emit(*shape, 0, s0, c0, u0, 0, 0, r * s0, r * c0);
        emit(*shape, 0, s0, c0, u0, 1, 1, r * s0, r * c0);
        emit(*shape, 0, s1, c1, u1, 1, 1, r * s1, r * c1);
        emit(*shape, 0, s0, c0, u0, 0, 0, r * s0, r * c0);
        emit(*shape, 0, s1, c1, u1, 1, 1, r * s1, r * c1);
        emit(*shape, 0, s1, c1, u1, 0, 0, r * s1, r * c1);
    }
    shape->end();
    return shape;
}

std::unique_ptr<OGLVertexBuffer> cone()
{
    auto shape = startShape(GL_TRIANGLES);
    // The exact normal of a cone of height 1 and base radius 0.5.
    const double slope = std::atan2(1.0, roundRadius);
    const double along = std::cos(slope), across = std::sin(slope);
    for (int j = 0; j < roundSegments; ++j) {
        const double a0 = segmentAngle(j), a1 = segmentAngle(j + 1);
        const double s0 = std::sin(a0), c0 = std::cos(a0), s1 = std::sin(a1), c1 = std::cos(a1);
        const double u0 = a0 / QuonMath::twoPi, u1 = a1 / QuonMath::twoPi;
        const double r = roundRadius;
        emit(*shape, along, across * s0, across * c0, u0, 0, 0, r * s0, r * c0);
        // The apex (1, 0, 0) is emitted once per triangle. It takes the normal and s of the
        // segment's second edge, so the apex vertices differ from each other.
        emit(*shape, along, across * s1, across * c1, u1, 1, 1, 0, 0);
        emit(*shape, along, across * s1, across * c1, u1, 0, 0, r * s1, r * c1);
    }
    shape->end();
    return shape;
}

// Colour and normal change once per face, before its four corners, so each corner copies its
// face's values: 6 × 4 = 24 vertices. Unlike the other shapes, it does not go through startShape.
std::unique_ptr<OGLVertexBuffer> cube()
{
    struct Face {
        float color[3];
        float normal[3];
        float corners[4][3];
    };
    static constexpr Face faces[] = {
        {{1, 0, 0}, {1, 0, 0}, {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}},
        {{1, 0, 0}, {-1, 0, 0}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{0, 1, 0}, {0, 1, 0}, {{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}},
        {{0, 1, 0}, {0, -1, 0}, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}},
        {{0, 0, 1}, {0, 0, 1}, {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}}},
        {{0, 0, 1}, {0, 0, -1}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
    };
    auto shape = std::make_unique<OGLVertexBuffer>(GL_QUADS, GL_STATIC_DRAW);
    shape->begin();
    for (const Face& face : faces) {
        shape->color(face.color[0], face.color[1], face.color[2], 1);
        shape->normal(face.normal[0], face.normal[1], face.normal[2]);
        for (const auto& p : face.corners)
            shape->vertex(p[0], p[1], p[2]);
    }
    shape->end();
    return shape;
}

} // namespace

// band runs from 0 at latitude −π/2 to bands at +π/2. For example, with 10 bands, band 5 is the
// equator. Each quad lists (k+1, j), (k, j), (k, j+1), (k+1, j+1), so 10 × 20 quads give the 800
// reserved corners.
std::vector<SphereCorner> unitSphereQuadCorners(int bands, int steps)
{
    std::vector<SphereCorner> corners;
    corners.reserve(static_cast<size_t>(4 * bands * steps));
    const auto corner = [&](int band, int step) {
        const double latitude = -QuonMath::halfPi + band * QuonMath::pi / bands;
        // step = steps repeats the first meridian, but its corners get s = 1 instead of 0. The
        // seam therefore stays two sets of vertices, even when merged.
        const double longitude = step * QuonMath::twoPi / steps;
        corners.push_back({QuonMath::Vector3(std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                                             std::cos(latitude) * std::sin(longitude)),
                           double(step) / steps, double(band) / bands});
    };
    for (int k = 0; k < bands; ++k) {
        for (int j = 0; j < steps; ++j) {
            corner(k + 1, j);
            corner(k, j);
            corner(k, j + 1);
            corner(k + 1, j + 1);
        }
    }
    return corners;
}

// On a unit sphere the position is the outward normal, so it is passed twice. One (band, step)
// pair always goes through the same arithmetic, so its corners compare equal, and endShared merges
// them across the up to four quads that share them.
std::unique_ptr<OGLVertexBuffer> makeUnitSphere(int bands, int steps, bool sharedCorners)
{
    auto shape = startShape(GL_QUADS);
    for (const SphereCorner& c : unitSphereQuadCorners(bands, steps)) {
        const QuonMath::Vector3& p = c.position;
        emit(*shape, p.x, p.y, p.z, c.s, c.t, p.x, p.y, p.z);
    }
    if (sharedCorners)
        shape->endShared();
    else
        shape->end();
    return shape;
}

PrimitiveBuffers::PrimitiveBuffers()
{
    createPrimitiveBuffers();
}

// Each assignment destroys the shape it replaces. The context that made the old shapes must
// therefore be the current one.
void PrimitiveBuffers::createPrimitiveBuffers()
{
    primCylinder = cylinder();
    primCone = cone();
    primSphere = makeUnitSphere(unitSphereBands, unitSphereSteps, false);
    primCube = cube();
}
