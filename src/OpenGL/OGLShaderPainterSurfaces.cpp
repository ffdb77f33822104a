// The painter's light block of the surface programs and the drawing of the tetrahedral mesh's
// cells, edges, clean-cut sections and solid-textured boundary, and of small face lists (the
// intersection tetrahedron).

#include "OpenGL/OGLShaderPainter.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/DenseSolvers.h"

#include <algorithm>

namespace {

void normal(const QuonMath::Vector3& n)
{
    glNormal3d(n.x, n.y, n.z);
}

// The solid texture's cube spans the box −1 … 1.
void solidTextureCoordinate(const QuonMath::Vector3& p)
{
    // Maps −1 … 1 onto texture space 0 … 1: x = −1 gives 0, 0 gives 0.5, 1 gives 1; values outside
    // the box are not clamped here.
    glTexCoord3d((p.x + 1.0) / 2.0, (p.y + 1.0) / 2.0, (p.z + 1.0) / 2.0);
}

void color(const double c[4])
{
    glColor4dv(c);
}

// The colour of a face when meshColorMode is 3: its first visible tetrahedron's; null keeps
// the current colour.
const double* tetColor(const TetFace* face)
{
    // Only the first two entries of the face's tetrahedron list are looked at.
    if (face->tets.size() > 0 && face->tets[0]->visible)
        return face->tets[0]->color();
    if (face->tets.size() > 1 && face->tets[1]->visible)
        return face->tets[1]->color();
    return nullptr;
}

// Colours of the intersection tetrahedron's corners by their index.
constexpr float kindColors[4][3] = {{1.0f, 0.5f, 0.5f}, {0.5f, 1.0f, 0.5f}, {0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.5f}};
constexpr float selectedColor[3] = {1.0f, 0.5f, 0.0f};
constexpr float greyColor[3] = {0.8f, 0.8f, 0.8f};

// The state of the face-list routines: blending on, polygon offset (1, 1).
void beginFaceList()
{
    glEnable(GL_BLEND);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
}

void endFaceList()
{
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

} // namespace

// The last column of the inverted model view is the eye point in model coordinates, divided here
// by its w. The sixteen floats are that point with w = 1, four fixed values, the point again, and
// four more fixed values. Eigen's default column-major storage matches the layout GL writes.
std::array<float, 16> OGLShaderPainter::lightBlock() const
{
    Eigen::Matrix4f modelView;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    const Eigen::Vector4f eye = QuonMath::partialPivLuInverse(modelView).col(3);
    const float x = eye[0] / eye[3], y = eye[1] / eye[3], z = eye[2] / eye[3];
    return {x, y, z, 1.0f, 0.4f, 0.4f, 0.4f, 0.0f, x, y, z, 1.0f, 0.4f, 0.4f, 0.6f, 10.0f};
}

// A null mesh draws nothing. Transparent cells are drawn without depth writes, which are restored
// with blending turned off; opaque cells clear to the background first. Colour comes from
// meshColorMode: 1 or 2 the face's colour, 3 its first visible tetrahedron's, 0 per-vertex colours
// or translucent grey, any other value the current colour. Edges and clean-cut sections follow.
void OGLShaderPainter::drawTetCells(const TetMesh* mesh)
{
    if (!mesh)
        return;
    const bool transparent = mesh->showTransparentTets;
    glDisable(GL_LINE_SMOOTH);
    setLitBlendedFillState();
    if (transparent)
        glDepthMask(GL_FALSE);
    else
        clearToBackground();
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const TetFace* face : mesh->visibleFaces) {
        if (meshColorMode == 1 || meshColorMode == 2)
            color(face->color());
        else if (meshColorMode == 3)
            if (const double* c = tetColor(face))
                color(c);
        normal(face->normal);
        for (const TetVert* v : face->vertices) {
            if (meshColorMode == 0) {
                if (transparent)
                    glColor4f(0.5f, 0.5f, 0.5f, 0.3f);
                else
                    color(v->color());
            }
            sendPosition(v->position);
        }
    }
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (transparent) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    if (showWireframe)
        drawMeshEdgesBlack(mesh);
    if (mesh->cleanCut)
        drawTetSectionPolygons(mesh);
    checkGLErrors(__LINE__);
}

// The records are a flat list of a count n followed by n indices; {3, 0, 1, 2, 4, 3, 4, 5, 6}
// yields the triangle 0 1 2, then the quad 3 4 5 6. A negative count or one running past the end
// stops the walk; polygons of five or more corners are skipped but their indices still consumed.
void forEachSectionPolygon(const std::vector<int32_t>& records, const std::function<void(const int32_t*, int)>& draw)
{
    size_t at = 0;
    while (at < records.size()) {
        const int32_t n = records[at++];
        if (n < 0 || static_cast<size_t>(n) > records.size() - at)
            return;
        if (n < 5)
            draw(records.data() + at, n);
        at += static_cast<size_t>(n);
    }
}

// In-plane polygons all take the reversed cut normal; clipped-face polygons take their normals in
// record order. The face counter advances for every record, drawn or not, so normals stay aligned,
// and records beyond the normal list are skipped. Each drawn polygon's corners are also appended
// to the recorder when one is set.
void OGLShaderPainter::drawSectionList(const TetMesh* mesh, bool inPlane, bool textured)
{
    const std::vector<QuonMath::Vector3>& points = mesh->cutPoints;
    // Indices outside the point list are skipped with their polygon.
    auto inRange = [&](const int32_t* indices, int n) {
        return std::all_of(indices, indices + n,
                           [&](int32_t i) { return i >= 0 && static_cast<size_t>(i) < points.size(); });
    };
    auto polygon = [&](const QuonMath::Vector3& polygonNormal, const int32_t* indices, int n) {
        normal(polygonNormal);
        glBegin(GL_POLYGON);
        for (int k = 0; k < n; ++k) {
            const QuonMath::Vector3& p = points[indices[k]];
            if (textured)
                solidTextureCoordinate(p);
            sendPosition(p);
        }
        glEnd();
        if (recorder) {
            auto& corners = recorder->polygons.emplace_back();
            for (int k = 0; k < n; ++k)
                corners.push_back(points[indices[k]]);
        }
    };
    if (inPlane) {
        const QuonMath::Vector3 planeNormal = -mesh->cutNormal;
        forEachSectionPolygon(mesh->cutPolygons, [&](const int32_t* indices, int n) {
            if (inRange(indices, n))
                polygon(planeNormal, indices, n);
        });
        return;
    }
    size_t face = 0;
    forEachSectionPolygon(mesh->clippedPolygons, [&](const int32_t* indices, int n) {
        if (inRange(indices, n) && face < mesh->clippedFaceNormals.size())
            polygon(mesh->clippedFaceNormals[face], indices, n);
        ++face;
    });
}

void OGLShaderPainter::drawTetSectionPolygons(const TetMesh* mesh)
{
    setLitBlendedFillState();
    glColor3f(0.0f, 1.0f, 0.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 1.0f);
    drawSectionList(mesh, true, false);
    drawSectionList(mesh, false, false);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // Lighting stays off when this returns.
    glDisable(GL_LIGHTING);
    if (showWireframe) {
        // The recorder is detached for the outline pass so the same polygons are not recorded a
        // second time, then restored.
        PainterRecord* kept = recorder;
        recorder = nullptr;
        glColor3f(0.0f, 0.0f, 0.0f);
        glLineWidth(1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        drawSectionList(mesh, false, false);
        drawSectionList(mesh, true, false);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        recorder = kept;
    }
}

// Nothing is drawn without a mesh or a solid texture with a nonzero id; only boundary faces that
// are visible are textured, by their positions in the −1 … 1 cube.
void OGLShaderPainter::drawSolidTextureSurface(const TetMesh* mesh)
{
    if (!mesh || !solidTexture || solidTexture->getId() == 0)
        return;
    glDisable(GL_LINE_SMOOTH);
    setLitFillState();
    glEnable(GL_TEXTURE_3D);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    clearToBackground();
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 1.0f);
    texture3DProgram->begin();
    texture3DProgram->setTexture3D("texture", *solidTexture, 0);
    glBegin(GL_TRIANGLES);
    // Hidden boundary faces are left to the clean cut's sections.
    for (const TetFace* face : mesh->faces) {
        if (!face->boundary || !face->visible)
            continue;
        normal(face->normal);
        for (const TetVert* v : face->vertices) {
            solidTextureCoordinate(v->position);
            sendPosition(v->position);
        }
    }
    glEnd();
    texture3DProgram->end();
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (mesh->cleanCut)
        drawSolidTextureSection(mesh);
    // Fixed-function drawing after this would otherwise take the texture bound on unit 0.
    glDisable(GL_TEXTURE_3D);
    checkGLErrors(__LINE__);
}

// Dereferences solidTexture unchecked; its only caller checks it first.
void OGLShaderPainter::drawSolidTextureSection(const TetMesh* mesh)
{
    setLitFillState();
    glEnable(GL_TEXTURE_3D);
    glDisable(GL_BLEND);
    glColor3f(0.0f, 1.0f, 0.0f);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 1.0f);
    texture3DProgram->begin();
    texture3DProgram->setTexture3D("texture", *solidTexture, 0);
    drawSectionList(mesh, true, true);
    drawSectionList(mesh, false, true);
    texture3DProgram->end();
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_3D);
}

// One black line per tetrahedral edge; lighting is left off.
void OGLShaderPainter::drawMeshEdgesBlack(const TetMesh* mesh)
{
    if (!mesh)
        return;
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (const TetEdge* e : mesh->edges) {
        sendPosition(e->v0->position);
        sendPosition(e->v1->position);
    }
    glEnd();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawMeshFaces(const TriMesh* faces, int selected, bool grey)
{
    if (!faces)
        return;
    beginFaceList();
    for (const Triangle* t : faces->triangles) {
        normal(t->normal);
        for (const Vertex* v : t->vertices) {
            // The selected triangle's corners are all orange, else grey when asked, else each
            // corner takes its vertex index's colour.
            const float* c = t->index == selected ? selectedColor : grey ? greyColor : kindColors[v->index & 3];
            glColor3fv(c);
            sendPosition(v->position);
        }
    }
    endFaceList();
    checkGLErrors(__LINE__);
}

// The index counts from 1 and must lie in 1–4 and within the list: index 1 draws triangles[0].
void OGLShaderPainter::drawMeshFace(const TriMesh* faces, int index)
{
    if (!faces || index < 1 || index > 4 || index > static_cast<int>(faces->triangles.size()))
        return;
    const Triangle* t = faces->triangles[index - 1];
    beginFaceList();
    normal(t->normal);
    glColor3fv(greyColor);
    for (const Vertex* v : t->vertices)
        sendPosition(v->position);
    endFaceList();
    checkGLErrors(__LINE__);
}

// Edges are drawn as smoothed 1.5-pixel black lines; line smoothing stays enabled afterwards.
void OGLShaderPainter::drawMeshEdges(const TriMesh* edges)
{
    if (!edges)
        return;
    glEnable(GL_LINE_SMOOTH);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 0.0f, 0.0f);
    glLineWidth(1.5f);
    glBegin(GL_LINES);
    for (const Edge* e : edges->edges) {
        sendPosition(e->end0->position);
        sendPosition(e->end1->position);
    }
    glEnd();
    checkGLErrors(__LINE__);
}
