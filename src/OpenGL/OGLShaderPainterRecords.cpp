// The immediate-mode helpers that send the extractions' triangle and quad records to GL, and the
// black wire frames drawn with them.

#include "OpenGL/OGLShaderPainter.h"

#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"

using QuonMath::Vector3;

namespace {

// Each overload hands the batch templates the fixed-size array of corners one record type holds,
// three for triangles and four for quads, so one loop serves every record; the bare std::array
// overload returns its argument itself.
const std::array<NeutralSurfacePoint, 3>& corners(const NeutralClipTriangle& t) { return t.p; }
const std::array<NeutralSample, 3>& corners(const NeutralSampleTriangle& t) { return t.s; }
const std::array<NeutralSurfacePoint, 4>& corners(const NeutralSurfaceQuad& q) { return q.p; }
const std::array<ModeSurfaceVertex, 3>& corners(const std::array<ModeSurfaceVertex, 3>& t) { return t; }
const std::array<ModeSurfaceVertex, 4>& corners(const TetQuad& q) { return q.verts; }

// Draws a corner where it lies in the scene, sending its stored normal before its position.
void atPosition(const NeutralSurfacePoint& p) { sendNormalAndVertex(p.normal, p.pos); }
void atPosition(const ModeSurfaceVertex& v) { sendNormalAndVertex(v.normal, v.position); }
// On the sphere of directions the direction is normal and position alike.
void onSphere(const NeutralSurfacePoint& p) { sendNormalAndVertex(p.dir, p.dir); }
void onSphere(const NeutralSample& s) { sendNormalAndVertex(s.dir, s.dir); }
void onSphere(const ModeSurfaceVertex& v) { sendNormalAndVertex(v.direction, v.direction); }

// All records go between one glBegin/glEnd pair, corner after corner; the primitive must match the
// corner count (GL_TRIANGLES for three, GL_QUADS for four) or GL groups vertices across records;
// an empty list gives an empty begin/end.
template <class Record>
void batchAtPositions(GLenum primitive, const std::vector<Record>& records)
{
    glBegin(primitive);
    for (const Record& r : records)
        for (const auto& v : corners(r))
            atPosition(v);
    glEnd();
}

// The same single batch as batchAtPositions, but each corner is placed at its unit direction,
// which is also its normal.
template <class Record>
void batchOnSphere(GLenum primitive, const std::vector<Record>& records)
{
    glBegin(primitive);
    for (const Record& r : records)
        for (const auto& v : corners(r))
            onSphere(v);
    glEnd();
}

} // namespace

// Draws whatever the callback sends as one-pixel, unsmoothed, opaque black outlines and restores
// fill mode afterwards; the line width, line smoothing and current colour are left as set here.
void drawAsBlackLines(const std::function<void()>& draw)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    draw();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void drawTriangleRecords(const std::vector<NeutralClipTriangle>& triangles)
{
    batchAtPositions(GL_TRIANGLES, triangles);
}

void drawTriangleRecords(const std::vector<std::array<ModeSurfaceVertex, 3>>& triangles)
{
    batchAtPositions(GL_TRIANGLES, triangles);
}

void drawTriangleRecordsOnSphere(const std::vector<NeutralSampleTriangle>& triangles)
{
    batchOnSphere(GL_TRIANGLES, triangles);
}

void drawTriangleRecordsOnSphere(const std::vector<std::array<ModeSurfaceVertex, 3>>& triangles)
{
    batchOnSphere(GL_TRIANGLES, triangles);
}

void drawQuadRecords(const std::vector<NeutralSurfaceQuad>& quads)
{
    batchAtPositions(GL_QUADS, quads);
}

void drawQuadRecordsOnSphere(const std::vector<NeutralSurfaceQuad>& quads)
{
    batchOnSphere(GL_QUADS, quads);
}

// Each TetQuad contributes its four verts on the sphere of directions.
void drawWideQuadRecordsOnSphere(const std::vector<TetQuad>& quads)
{
    batchOnSphere(GL_QUADS, quads);
}

void drawQuadListWireframe(const std::vector<NeutralSurfaceQuad>& quads)
{
    // The callback runs inside drawAsBlackLines before this returns, so capturing the list by
    // reference is enough.
    drawAsBlackLines([&quads] { drawQuadRecords(quads); });
}

void drawQuadListWireframeOffset(const std::vector<NeutralSurfaceQuad>& quads)
{
    drawAsBlackLines([&quads] { drawQuadRecordsOnSphere(quads); });
}

void drawQuadListWireframeWide(const std::vector<TetQuad>& quads)
{
    drawAsBlackLines([&quads] { drawWideQuadRecordsOnSphere(quads); });
}

// A null mesh draws nothing; otherwise every triangle's corners are sent as positions only,
// without normals, with line-mode polygon offset (1, 1) for the duration; lighting is left
// disabled afterwards.
void drawTriangleListWireframe(const TriMesh* surface)
{
    if (!surface)
        return;
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(1.0f, 1.0f);
    glDisable(GL_LIGHTING);
    drawAsBlackLines([surface] {
        glBegin(GL_TRIANGLES);
        for (const Triangle* t : surface->triangles)
            for (const Vertex* v : t->vertices)
                glVertex3d(v->position.x, v->position.y, v->position.z);
        glEnd();
    });
    glDisable(GL_POLYGON_OFFSET_LINE);
}
