// Flat geometry the model hands over ready-made: coloured triangle regions of the iso-surfaces,
// the grey triangles of a surface, the view box and the cut-plane marker.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/ReferenceTet.h"
#include "QuonOGL/src/OGLOutput.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/GeometryHelpers.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

// One region triangle as the routines draw it: corners, optional corner colours, stored normal.
struct RegionTriangle {
    // Copied from the source triangle so the unit-ball mapping can rewrite them without touching
    // the model.
    Vector3 corners[3];
    // Points at three corner colours owned by the source triangle, valid only while the source is;
    // null means the grey set before the batch.
    const Vector3* colors = nullptr;
    Vector3 normal;
};

// The model view's third row: the direction towards the viewer in model coordinates.
Vector3 viewAxis()
{
    // GL returns the matrix column-major, so elements 2, 6 and 10 form its third row.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    return Vector3(m[2], m[6], m[10]);
}

// triangle(i) gives region triangle i of count; grey is used where it has no colours.
template <class Triangles>
void drawRegions(size_t count, Triangles triangle, bool unitBall, bool wireframe)
{
    // Read once per call; it orients every normal in the fill pass.
    const Vector3 towardsViewer = viewAxis();
    // Applied in both passes so the outlines land on the same mapped corners as the fill.
    auto corners = [&](RegionTriangle& t) {
        if (unitBall)
            for (Vector3& p : t.corners)
                p = QuonMath::mapToUnitBall(p);
    };
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Filled triangles are pushed back in depth by factor 2, units 1.
    glPolygonOffset(2.0f, 1.0f);
    glColor3d(0.5, 0.5, 0.5);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < count; ++i) {
        // The callback is called once per triangle and pass, twice per triangle with the wireframe
        // on, so it must return the same triangle each time.
        RegionTriangle t = triangle(i);
        corners(t);
        const Vector3 n = regionTriangleNormal(t.corners, t.normal, unitBall, towardsViewer);
        glNormal3d(n.x, n.y, n.z);
        for (int k = 0; k < 3; ++k) {
            if (t.colors)
                glColor3d(t.colors[k].x, t.colors[k].y, t.colors[k].z);
            sendPosition(t.corners[k]);
        }
    }
    glEnd();
    // Outline pass: unlit, black, line mode, rebuilding and remapping each triangle; fill mode is
    // restored but lighting stays off afterwards.
    if (wireframe) {
        glDisable(GL_LIGHTING);
        glLineWidth(1.0f);
        glPolygonOffset(1.0f, 1.0f);
        glColor3d(0.0, 0.0, 0.0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBegin(GL_TRIANGLES);
        for (size_t i = 0; i < count; ++i) {
            RegionTriangle t = triangle(i);
            corners(t);
            for (const Vector3& p : t.corners)
                sendPosition(p);
        }
        glEnd();
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace

// Uses the stored normal unless the corners were mapped into the unit ball, where the mapped
// triangle's own edge cross product is taken instead; the result is then turned towards the
// viewer. Example: n = (0, 0, −1) with viewAxis (0, 0, 1) gives a dot of −1, so (0, 0, 1) is
// returned; a zero normal has dot 0 and is returned unchanged.
Vector3 regionTriangleNormal(const Vector3 corners[3], const Vector3& stored, bool unitBall, const Vector3& viewAxis)
{
    Vector3 n = stored;
    if (unitBall) {
        // A degenerate mapped triangle keeps its zero normal rather than one of NaN.
        n = Vector3::cross(corners[1] - corners[0], corners[2] - corners[0]).normalized();
    }
    return Vector3::dot(n, viewAxis) < 0.0 ? -n : n;
}

// Each IsoTriangle becomes a RegionTriangle whose colours point into the source vector; the
// painter's showWireframe decides whether the outline pass runs.
void OGLShaderPainter::drawTriangleRegions(const std::vector<IsoTriangle>& triangles, bool unitBall)
{
    drawRegions(
        triangles.size(),
        [&](size_t i) {
            const IsoTriangle& source = triangles[i];
            return RegionTriangle{{source.points[0], source.points[1], source.points[2]}, source.colors, source.normal};
        },
        unitBall, showWireframe);
    checkGLErrors(__LINE__);
}

// A null mesh draws nothing; the triangles take their vertices' positions and the stored normal,
// and are always grey.
void OGLShaderPainter::drawRegionSurface(const TriMesh* surface, bool unitBall)
{
    if (!surface)
        return;
    const auto& triangles = surface->triangles;
    drawRegions(
        triangles.size(),
        [&](size_t i) {
            const Triangle* source = triangles[i];
            const auto& v = source->vertices;
            return RegionTriangle{{v[0]->position, v[1]->position, v[2]->position}, nullptr, source->normal};
        },
        unitBall, showWireframe);
    checkGLErrors(__LINE__);
}

// The table indexes the eight corners in c: corners 0–3 form the face given normal +y, 4–7 the one
// given −y, and each remaining face mixes both halves. The normals are fixed along the axes
// whatever c holds.
void drawBoxFaces(const std::array<Vector3, 8>& c)
{
    OGLShaderPainter::setLitFillState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glColor3d(0.9, 0.9, 0.9);
    struct Face {
        Vector3 normal;
        int corners[4];
    };
    static const Face faces[6] = {{{0, 1, 0}, {0, 1, 2, 3}},  {{0, -1, 0}, {4, 5, 6, 7}}, {{0, 0, 1}, {3, 2, 6, 7}},
                                  {{0, 0, -1}, {0, 1, 5, 4}}, {{-1, 0, 0}, {3, 0, 4, 7}}, {{1, 0, 0}, {1, 5, 6, 2}}};
    glBegin(GL_QUADS);
    for (const Face& face : faces) {
        glNormal3d(face.normal.x, face.normal.y, face.normal.z);
        for (int k : face.corners)
            sendPosition(c[k]);
    }
    glEnd();
}

// Builds two in-plane vectors from the normal: the helper axis is y when the normal lies within
// about 25° of x, so the cross product never nears zero. Example: n = (1, 0, 0) gives helper (0,
// 1, 0), u = (0, 0, 1), v = (0, −1, 0); the corners centre ± u·a and ± v·a are then sent in turn
// around the centre.
void sendCutPlaneQuad(const CutPlaneMarker& marker)
{
    const Vector3 n = marker.normal.normalized();
    const Vector3 helper = std::abs(n.x) > 0.9 ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    const Vector3 u = Vector3::cross(n, helper);
    const Vector3 v = Vector3::cross(n, u);
    const double a = marker.halfSize;
    if (marker.selected)
        glColor3d(1.0, 0.0, 0.0);
    else
        glColor3d(0.5, 0.0, 0.5);
    glBegin(GL_QUADS);
    glNormal3d(n.x, n.y, n.z);
    for (const Vector3& p :
         {marker.centre + u * a, marker.centre + v * a, marker.centre - u * a, marker.centre - v * a})
        glVertex3f(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    glEnd();
}

// Lit fill state first, then the quad, then a tagged error check.
void drawCutPlaneQuad(const CutPlaneMarker& marker)
{
    OGLShaderPainter::setLitFillState();
    sendCutPlaneQuad(marker);
    checkGLErrors("OpenGL\\OGLShaderPainter", __LINE__);
}
