// Line integral convolution of N-symmetry direction fields: field, normals and advection images
// in the 512 × 512 targets, then one draw of the surface that looks the images up; the surface
// field's singularities and separatrices drawn over it.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldPicks.h"
#include "QuonOGL/src/FullScreenQuad.h"
#include "QuonOGL/src/OGLOutput.h"
#include "ShapeObjects/Corner.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/Constants.h"

#include <cmath>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// Passes per direction: N for odd N, N/2 for even N (the symmetric kernel covers d and −d).
int licPassCount(int N)
{
    // For example, N = 3 gives 3 passes and N = 4 gives 2 passes.
    return N % 2 == 1 ? N : N / 2;
}

void clearTo(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void sendVertex(const Vertex* v)
{
    glVertex3d(v->position.x, v->position.y, v->position.z);
}

} // namespace

void restoreLicState()
{
    // This undoes the changes made by advectNoise and the compose step: the blend constant goes
    // back to opaque white, blending is turned off, the depth test is turned on, and texture unit
    // 0 is made active. drawNSymFieldLIC calls it on its early return as well, so callers see the
    // same state either way.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
}

bool OGLShaderPainter::fieldFitsMesh(const TriMesh* mesh, const VertexDirections& field)
{
    const std::array<size_t, 2> sizes = {field.size(), mesh->vertices.size()};
    if (sizes[0] == sizes[1])
        return true;
    // A stale field after a mesh change: one line, not one per repaint.
    if (sizes != reportedFieldMismatch)
        oglPrintError("Direction field of %zu entries does not fit a mesh of %zu vertices: no LIC drawn.", sizes[0],
                      sizes[1]);
    // The pair is stored after printing, so a later mismatch of different sizes prints once more.
    reportedFieldMismatch = sizes;
    return false;
}

void OGLShaderPainter::drawNormalsImage(const TriMesh* mesh)
{
    // Face normals are written flat, one per triangle, into the normals target. rotateFieldImage
    // reads this image as its "normals" texture.
    normalsImageFbo.bind();
    clearTo(0.0f, 0.0f, 0.0f, 1.0f);
    normalsProgram->begin();
    glBegin(GL_TRIANGLES);
    for (const Triangle* t : mesh->triangles) {
        glNormal3d(t->normal.x, t->normal.y, t->normal.z);
        for (const Vertex* v : t->vertices)
            sendVertex(v);
    }
    glEnd();
    normalsProgram->end();
    normalsImageFbo.unbind();
}

void OGLShaderPainter::drawFieldImage(RenderTarget& target, const TriMesh* mesh, const VertexDirections& field, int N,
                                      float angle)
{
    // Example: N = 4 and k = 1 give an angle of π/4, so globalDir becomes (cos π/4, sin π/4).
    const float globalDir[2] = {std::cos(angle), std::sin(angle)};
    if (recorder)
        recorder->licDirections.push_back({globalDir[0], globalDir[1]});
    target.bind();
    clearTo(0.5f, 0.5f, 0.5f, 1.0f);
    nsymInitProgram->begin();
    nsymInitProgram->setUniform2f("globalDir", globalDir[0], globalDir[1]);
    nsymInitProgram->setUniform1i("N", N);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_TRIANGLES);
    for (const Triangle* t : mesh->triangles) {
        glNormal3d(t->normal.x, t->normal.y, t->normal.z);
        for (const Vertex* v : t->vertices) {
            // The field is indexed by the vertex index. The caller has already checked that the
            // field size equals the mesh's vertex count.
            const Vector2& k = field.values[v->index];
            // The shader receives each vertex's 2D direction value together with its tangentU and
            // tangentV vectors.
            glVertexAttrib2f(attribK, static_cast<float>(k.x), static_cast<float>(k.y));
            glVertexAttrib3f(attribLX, static_cast<float>(v->tangentU.x), static_cast<float>(v->tangentU.y),
                             static_cast<float>(v->tangentU.z));
            glVertexAttrib3f(attribLY, static_cast<float>(v->tangentV.x), static_cast<float>(v->tangentV.y),
                             static_cast<float>(v->tangentV.z));
            sendVertex(v);
        }
    }
    glEnd();
    nsymInitProgram->end();
    target.unbind();
}

void OGLShaderPainter::advectNoise(int k, const OGLTexture& noise, const OGLTexture& field, int pass)
{
    if (recorder)
        ++recorder->licAdvections;
    licImageFbo[k].bind();
    // The colour accumulates over the passes: only depth is cleared.
    glClear(GL_DEPTH_BUFFER_BIT);
    nlicProgram->begin();
    nlicProgram->setTexture2D("noise", noise, 0);
    nlicProgram->setTexture2D("field", field, 1);
    // Running mean: pass i enters with weight 1/(i+1), so the first replaces what was there.
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    // Example: pass 0 blends with alpha 1 and so replaces the target. Pass 1 mixes half new with
    // half old. Pass 2 takes one third new and two thirds old, which leaves the three passes
    // weighted equally.
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f / static_cast<float>(pass + 1));
    // The depth test is turned off so the full-screen quad is never rejected by depth left over
    // from earlier draws.
    glDisable(GL_DEPTH_TEST);
    drawFullScreenQuad();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
    nlicProgram->end();
    licImageFbo[k].unbind();
}

void OGLShaderPainter::rotateFieldImage(int source, int N)
{
    if (recorder)
        ++recorder->licRotations;
    // The field images ping-pong: this reads image source and writes the other target. Pass i
    // reads fieldImage(i % 2), and the rotation after it fills the image that pass i + 1 reads.
    RenderTarget& target = fieldImageFbo[1 - source];
    target.bind();
    clearTo(0.5f, 0.5f, 0.5f, 1.0f);
    nsymRotProgram->begin();
    nsymRotProgram->setUniform1i("N", N);
    nsymRotProgram->setTexture2D("field", fieldImage(source), 0);
    nsymRotProgram->setTexture2D("normals", normalsImage(), 1);
    drawFullScreenQuad();
    nsymRotProgram->end();
    target.unbind();
}

void OGLShaderPainter::drawNSymFieldLIC(const TriMesh* mesh, const VertexDirections& field, int N, bool colored)
{
    // An empty field, an N below 1 (which licPassCount and π/N cannot handle), or a field that
    // does not match the mesh only restores the state.
    if (field.size() == 0 || N < 1 || !fieldFitsMesh(mesh, field)) {
        restoreLicState();
        return;
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_MODELVIEW);

    drawNormalsImage(mesh);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const int passes = licPassCount(N);
    const double step = QuonMath::pi / N;
    // Two LIC images are built, at angles 0 and π/N. Each starts from a fresh field image in
    // fieldImageFbo[0].
    for (int k = 0; k < 2; ++k) {
        drawFieldImage(fieldImageFbo[0], mesh, field, N, static_cast<float>(k * step));
        for (int i = 0; i < passes; ++i) {
            advectNoise(k, *colorNoiseTex, fieldImage(i % 2), i);
            // There is no rotation after the last pass, because no further pass would read it.
            if (i + 1 < passes)
                rotateFieldImage(i % 2, N);
        }
    }

    // Gray composing is used when coloredLicNoise is off, and only that path applies mesh colours.
    // When it is on, colored chooses between the shaded and unshaded colour programs.
    OGLShaderProgram* compose = !coloredLicNoise ? nsymComposeGrayProgram
                                : colored        ? nsymComposeColorProgram
                                                 : nsymComposeNoShadeColorProgram;
    compose->begin();
    compose->setTexture2D("img0", licImage(0), 0);
    compose->setTexture2D("img1", licImage(1), 1);
    compose->setTexture2D("blend", fieldImage(0), 2);
    compose->setUniform1i("N", N);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The offset pushes the surface back in depth, so lines and markers drawn later on the surface
    // win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const Corner* c : mesh->corners) {
        const Vertex* v = c->vertex;
        if (!coloredLicNoise) {
            // meshColorMode 0, 1 and 2 take the vertex, triangle or corner colour. Any other value
            // sends no colour, so the current one carries over: white, or the previous corner's
            // colour.
            const double* color = meshColorMode == 0   ? v->color()
                                  : meshColorMode == 1 ? c->triangle->color()
                                  : meshColorMode == 2 ? c->color()
                                                       : nullptr;
            if (color)
                glColor4dv(color);
        }
        glNormal3d(v->normal.x, v->normal.y, v->normal.z);
        sendVertex(v);
    }
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);
    compose->end();
    restoreLicState();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSurfaceLICWithMatrix(const std::array<float, 16>& matrix, const TriMesh* mesh,
                                                const VertexDirections& directions)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // glMultMatrixf reads the matrix column by column. The surface is drawn with
    // BoundSurfTensorField's line symmetry and without shading.
    glMultMatrixf(matrix.data());
    drawNSymFieldLIC(mesh, directions, BoundSurfTensorField::lineSymmetry, false);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OGLShaderPainter::drawFieldSurfaceLIC(const FieldPicks& picks)
{
    if (picks.slicePlaneEnabled && picks.slicePlaneMesh)
        drawSurfaceLICWithMatrix(picks.curvePlaneMatrix, picks.slicePlaneMesh.get(), picks.curvePlaneDirections);
}

void OGLShaderPainter::drawPickedCurvePlaneDisk(const FieldPicks& picks)
{
    if (!picks.slicePlaneMesh)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(picks.curvePlaneMatrix.data());
    // Saving these attribute groups keeps the two-sided lighting and fill changes from leaking
    // past this draw.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
    setLitFillState();
    glDisable(GL_TEXTURE_2D);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    drawMeshFaces(picks.slicePlaneMesh.get(), -1, true);
    glPopAttrib();
    glPopMatrix();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSurfaceSingularities(const BoundSurfTensorField* surfaceField)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    phongColorProgram->begin();
    const double radius = zoom * 0.03;
    for (const BoundSurfSingularity* s : surfaceField->singularities) {
        // A singularity with positive index gets yellow; zero or negative index gets cyan.
        if (s->index > 0)
            setMarkerColor(1.0f, 1.0f, 0.0f, 1.0f);
        else
            setMarkerColor(0.0f, 1.0f, 1.0f, 1.0f);
        drawSphere(radius, s->position);
    }
    phongColorProgram->end();
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (const BoundSurfSingularity* s : surfaceField->singularities)
        for (const Vector3& d : s->directions3D) {
            // Each direction is drawn as a line from the singularity, of length zoom · 0.06 times
            // d's own length.
            const Vector3 end = s->position + d * (zoom * 0.06);
            glVertex3d(s->position.x, s->position.y, s->position.z);
            glVertex3d(end.x, end.y, end.z);
        }
    glEnd();
    checkGLErrors(__LINE__);
}

void drawSurfaceSeparatrices(const BoundSurfTensorField* surfaceField)
{
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    // The points go out as one stream across all segments and lines. GL_LINES then joins the first
    // and second points of that stream, the third and fourth, and so on.
    for (const TensorLine2D* line : surfaceField->separatrixLines)
        for (const TensorLineSegment2D* segment : line->segments)
            for (const TensorLinePoint2D* p : segment->points)
                glVertex3d(p->position.x, p->position.y, p->position.z);
    glEnd();
}
