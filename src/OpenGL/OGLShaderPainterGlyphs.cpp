// The painter's tensor glyphs at the mesh vertices and the glyph tubes of the traced degenerate
// curves, all placed by a model-view transform built from each tensor's eigen-analysis.

#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PainterColours.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DesignState.h"
#include "Fields/DiscreteField.h"
#include "Fields/DisplaySwitches.h"
#include "Fields/FieldAnalysers.h"
#include "math/Quaternion.h"

#include <algorithm>
#include <cmath>

using QuonMath::Tensor3DInfo;
using QuonMath::Vector3;

namespace {

// Tensors below this norm get no glyph.
constexpr double minimumGlyphNorm = 1e-12;
// No glyph axis shrinks below this extent.
constexpr double minimumGlyphExtent = 0.001;

// A vertex's glyph size: half its mean edge length, so that glyphs of neighbours stay apart at
// the field's glyph scale.
double glyphSize(const TetVert* v)
{
    return 0.5 * v->meanEdgeLength;
}

// Translates to p and turns the x, y, z axes onto the three columns.
void placeGlyph(const Vector3& p, const std::array<Vector3, 3>& axes)
{
    // Translating first means the rotation below turns the glyph about p, not about the origin.
    // The caller must push the model-view matrix beforehand and pop it afterwards.
    glTranslated(p.x, p.y, p.z);
    // OpenGL reads this array column by column, so axes[k] fills column k. A local unit vector
    // along axis k therefore lands on axes[k], and a column of length other than one also scales
    // the glyph along that axis.
    const GLfloat m[16] = {float(axes[0].x),
                           float(axes[0].y),
                           float(axes[0].z),
                           0,
                           float(axes[1].x),
                           float(axes[1].y),
                           float(axes[1].z),
                           0,
                           float(axes[2].x),
                           float(axes[2].y),
                           float(axes[2].z),
                           0,
                           0,
                           0,
                           0,
                           1};
    glMultMatrixf(m);
}

// The eigenvectors are reordered by info.order. superquadricExtents reads the eigenvalues through
// the same order, so each extent stays paired with its own axis.
std::array<Vector3, 3> magnitudeOrderedAxes(const Tensor3DInfo& info)
{
    return {info.eigenvectors[info.order[0]], info.eigenvectors[info.order[1]], info.eigenvectors[info.order[2]]};
}

// The superquadric's extents: twice each eigenvalue's magnitude over the norm, in magnitude order.
Vector3 superquadricExtents(const Tensor3DInfo& info)
{
    // Worked example: with norm 2 and ordered eigenvalue magnitudes 3, 1 and 0, the extents come
    // out as 3, 1 and 0.001. The last one is clamped so that a flat tensor still gives a glyph of
    // some thickness. The caller must ensure the norm is nonzero, because it is the divisor.
    Vector3 s;
    for (int k = 0; k < 3; ++k)
        s[k] = std::max(minimumGlyphExtent, 2.0 * std::abs(info.eigenvalues[info.order[k]]) / info.norm);
    return s;
}

// The point's tube frame as a quaternion (x, y, z, w).
void setFrameUniform(OGLShaderProgram& program, const char* name, const DegeneratePoint* p)
{
    // The rotation matrix is built from the point's normal, binormal and tangent. The tube shader
    // then receives it as four floats, in the order given above.
    const Vector3 &a = p->frameNormal, &b = p->frameBinormal, &t = p->frameTangent;
    const QuonMath::Quaternion q =
        QuonMath::Quaternion::fromMatrix(QuonMath::Matrix33(a.x, b.x, t.x, a.y, b.y, t.y, a.z, b.z, t.z));
    program.setUniform4f(name, float(q.x), float(q.y), float(q.z), float(q.w));
}

std::array<float, 4> tubeColor(const DegeneratePoint* p)
{
    // Type 0 gets orange for a positive wedge sign and red otherwise. Type 1 gets light blue or
    // deep blue in the same way. Any other type is black.
    const bool positive = p->wedgeSign > 0;
    switch (p->type) {
    case 0: return positive ? std::array<float, 4>{1, 0.7f, 0, 1} : std::array<float, 4>{1, 0, 0, 1};
    case 1: return positive ? std::array<float, 4>{0, 0.7f, 1, 1} : std::array<float, 4>{0, 0, 1, 1};
    default: return {0, 0, 0, 1};
    }
}

std::array<float, 4> pointColor(const DegeneratePoint* p)
{
    // The point colours are not the tube colours. Type 0 points take the blue shades, and type 1
    // points are red whatever their sign.
    switch (p->type) {
    case 0: return p->wedgeSign > 0 ? std::array<float, 4>{0, 0.7f, 1, 1} : std::array<float, 4>{0, 0, 1, 1};
    case 1: return {1, 0, 0, 1};
    default: return {0, 0, 0, 1};
    }
}

} // namespace

void OGLShaderPainter::recordGlyph(const Vector3& position, const std::array<Vector3, 3>& axes, const Vector3& scale)
{
    // A glyph is recorded only while a recorder is attached. The record keeps the scaled extents
    // and the marker colour current at that moment.
    if (recorder)
        recorder->glyphs.push_back({position, axes, scale, markerColor});
}

void OGLShaderPainter::beginSuperquadricGlyphs()
{
    // This starts a batch. Glyphs added from now on are drawn only by endSuperquadricGlyphs, which
    // also empties the list again.
    pendingGlyphs.clear();
}

void OGLShaderPainter::addSuperquadricGlyph(const Tensor3DInfo& info, const Vector3& position, double size)
{
    const std::array<Vector3, 3> axes = magnitudeOrderedAxes(info);
    const Vector3 extents = superquadricExtents(info);
    recordGlyph(position, axes, extents * size);
    // A negative triple product means the eigenvector frame is a reflection, which reverses the
    // winding of the sphere's faces. Each glyph is tagged with this so it can go into the batch
    // culled the other way. For example, axes x, y and −z give (x × y)·(−z) = −1, so that glyph
    // counts as left-handed.
    const bool leftHanded = Vector3::dot(Vector3::cross(axes[0], axes[1]), axes[2]) < 0.0;
    // The stored axes already carry extent times size, so the shader needs no separate scale. The
    // c_l, c_p and singleton values travel together as one four-component shape attribute.
    pendingGlyphs.push_back(
        {position,
         {axes[0] * (extents[0] * size), axes[1] * (extents[1] * size), axes[2] * (extents[2] * size)},
         {float(info.c_l), float(info.c_p), float(info.singleton1), float(info.singleton2)},
         info.bandCol1,
         info.bandCol2,
         leftHanded});
}

void OGLShaderPainter::endSuperquadricGlyphs()
{
    // Fills a hand's batch with the glyphs of the given indices, or with all of that hand.
    const auto upload = [this](OGLVertexBuffer& batch, bool leftHanded, const std::vector<size_t>* indices) {
        batch.begin();
        // Attribute k = 4, the shape, takes four components. The other six take three each: the
        // centre, the three scaled axes, and the two band colours.
        for (int k = 0; k < glyphAttribCount; ++k)
            batch.addAttrib(firstGlyphAttrib + k, k == 4 ? 4 : 3);
        const auto add = [&batch](const GlyphInstance& g) {
            const auto set = [&batch](int k, const Vector3& v) {
                batch.setAttrib(firstGlyphAttrib + k, float(v.x), float(v.y), float(v.z), 0.0f);
            };
            set(0, g.center);
            for (int k = 0; k < 3; ++k)
                set(1 + k, g.axes[k]);
            batch.setAttrib(firstGlyphAttrib + 4, g.shape[0], g.shape[1], g.shape[2], g.shape[3]);
            set(5, g.band1);
            set(6, g.band2);
            // Each glyph contributes a single vertex. Its data travels in the attributes set just
            // before it, and drawInstanced expands that vertex into the sphere mesh.
            batch.vertex(0.0f, 0.0f, 0.0f);
        };
        // When an index list is given, only the listed glyphs of this hand are added. Without one,
        // every pending glyph of this hand is added.
        if (indices) {
            for (const size_t i : *indices)
                if (pendingGlyphs[i].leftHanded == leftHanded)
                    add(pendingGlyphs[i]);
        } else {
            for (const GlyphInstance& g : pendingGlyphs)
                if (g.leftHanded == leftHanded)
                    add(g);
        }
        batch.end();
    };
    OGLShaderProgram& program = *superquadricProgram;
    program.begin();
    program.setUniform4f("color", 0.7f, 0.7f, 0.7f, 1.0f);
    program.setUniform1f("gamma", 3.0f);
    // The glyphs are closed, so their far sides need not be drawn. primSphere's quads turn
    // clockwise seen from outside; a left-handed frame turns them the other way.
    glEnable(GL_CULL_FACE);
    // With sizedDetail set, glyphsByDetail sorts the glyphs into movingGlyphLevels lists by
    // on-screen measure. Each level and each hand then gets its own instance buffer and sphere
    // mesh. Otherwise, all glyphs of one hand go into one buffer drawn with primSphere.
    if (sizedDetail) {
        const std::array<std::vector<size_t>, movingGlyphLevels> levels =
            glyphsByDetail(pendingGlyphs, currentScreenMeasure());
        for (int leftHanded = 0; leftHanded < 2; ++leftHanded) {
            // The quads turn clockwise from outside, so OpenGL counts them as back faces. Culling
            // GL_FRONT therefore removes the far sides of right-handed glyphs, and the reflection
            // in left-handed glyphs swaps which side must be culled.
            glCullFace(leftHanded ? GL_BACK : GL_FRONT);
            for (size_t level = 0; level < movingGlyphLevels; ++level) {
                OGLVertexBuffer& batch = *movingGlyphInstances[level][leftHanded];
                upload(batch, leftHanded, &levels[level]);
                movingGlyphSpheres[level]->drawInstanced(batch);
            }
        }
    } else {
        for (int leftHanded = 0; leftHanded < 2; ++leftHanded) {
            upload(*glyphInstances[leftHanded], leftHanded, nullptr);
            glCullFace(leftHanded ? GL_BACK : GL_FRONT);
            primitives->primSphere->drawInstanced(*glyphInstances[leftHanded]);
        }
    }
    // The default cull face is restored before culling is switched off. Later code that enables
    // culling then gets back-face culling as usual.
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    program.end();
    pendingGlyphs.clear();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSuperquadricGlyph(const Tensor3DInfo& info, double scale)
{
    // This check keeps superquadricExtents from dividing by a zero or tiny norm.
    if (info.norm < minimumGlyphNorm)
        return;
    glMatrixMode(GL_MODELVIEW);
    beginSuperquadricGlyphs();
    // The glyph is placed at the origin of the current model-view matrix, so the caller's
    // transform decides where it appears.
    addSuperquadricGlyph(info, Vector3(), static_cast<float>(scale));
    endSuperquadricGlyphs();
}

void OGLShaderPainter::drawSuperquadricGlyphs(const DiscreteField& field, const DesignState& design)
{
    glEnable(GL_LIGHTING);
    glColor3d(0.7, 0.7, 0.7);
    glEnable(GL_NORMALIZE);
    glMatrixMode(GL_MODELVIEW);
    beginSuperquadricGlyphs();
    // Glyph sizes follow the local mean edge length, so glyphs stay small where the mesh is dense.
    for (const TetVert* v : field.mesh->vertices) {
        const Tensor3DInfo& info = field.vertexInfo[v];
        if (info.norm >= minimumGlyphNorm)
            addSuperquadricGlyph(info, v->position, glyphSize(v) * design.glyphScale);
    }
    endSuperquadricGlyphs();
}

void OGLShaderPainter::drawCubeGlyphs(const DiscreteField& field, const DesignState& design)
{
    setLitBlendedFillState();
    // setLitBlendedFillState turns blending on; it is switched back off here so the cubes draw
    // opaque.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glColor3d(0.7, 0.7, 0.7);
    glMatrixMode(GL_MODELVIEW);
    for (const TetVert* v : field.mesh->vertices) {
        const Tensor3DInfo& info = field.vertexInfo[v];
        if (info.norm < minimumGlyphNorm)
            continue;
        // Relative to the norm, as the other kinds: the eigenvalues themselves made cubes many times
        // their size wherever the field is strong.
        Vector3 extents;
        // Unlike the superquadric path, these extents follow the eigenvectors' own order rather
        // than info.order. This matches the info.eigenvectors frame passed to placeGlyph.
        for (int k = 0; k < 3; ++k)
            extents[k] = std::max(minimumGlyphExtent, 2.0 * std::abs(info.eigenvalues[k]) / info.norm);
        const double size = glyphSize(v) * design.glyphScale;
        recordGlyph(v->position, info.eigenvectors, extents * size);
        glPushMatrix();
        placeGlyph(v->position, info.eigenvectors);
        // The cube is scaled in its placed frame, first by the per-axis extents and then uniformly
        // by size. For example, extents (2, 1, 0.001) with size 0.1 give a box 0.2 by 0.1 by
        // 0.0001 times primCube's own size.
        glScaled(extents.x, extents.y, extents.z);
        glScaled(size, size, size);
        primitives->primCube->draw();
        glPopMatrix();
    }
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawCrossedEllipsoidGlyphs(const DiscreteField& field, const DesignState& design)
{
    glMatrixMode(GL_MODELVIEW);
    OGLShaderProgram& program = *phongColorProgram;
    program.begin();
    for (const TetVert* v : field.mesh->vertices) {
        const Tensor3DInfo& info = field.vertexInfo[v];
        if (info.norm < minimumGlyphNorm)
            continue;
        // Only one of a and b is set; the other stays 0. If l0 + l2 is positive, b comes from
        // l1/l0, otherwise a comes from l1/l2. Example: eigenvalues 2, −1 and −0.5 give l0 + l2 =
        // 1.5, so b = −2·(−1)/2 = 1 and a = 0.
        const double l0 = info.eigenvalues[0], l1 = info.eigenvalues[1], l2 = info.eigenvalues[2];
        double a = 0.0, b = 0.0;
        if (l0 + l2 > 0)
            b = -2.0 * l1 / l0;
        else
            a = -2.0 * l1 / l2;
        const double size = glyphSize(v) * design.glyphScale;
        // The recorder receives a and b in the first two scale slots and the size in the third,
        // not extents.
        recordGlyph(v->position, info.eigenvectors, Vector3(a, b, size));
        glPushMatrix();
        placeGlyph(v->position, info.eigenvectors);
        glScaled(size, size, size);
        const struct {
            std::array<float, 4> color;
            Vector3 scale;
        } ellipsoids[2] = {{{1.0f, float((1 - a) / 2), float((1 - a) / 2), 1.0f}, {1.4, 1.1 * a + 0.3, 0.3}},
                           {{float((1 - b) / 2), 1.0f, float((1 - b) / 2), 1.0f}, {0.3, 1.1 * b + 0.3, 1.4}}};
        for (const auto& e : ellipsoids) {
            setMarkerColor(e.color[0], e.color[1], e.color[2], e.color[3]);
            // Each ellipsoid pushes its own matrix, so the second one is not scaled by the first.
            glPushMatrix();
            glScaled(e.scale.x, e.scale.y, e.scale.z);
            primitives->primSphere->draw();
            glPopMatrix();
        }
        glPopMatrix();
    }
    program.end();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawCutPlaneGlyphs(const DegenerateCurvesState& traced, const DiscreteField& field)
{
    // The tube radius, like the sphere radii below, is proportional to zoom rather than to the
    // mesh.
    const double s = zoom * 0.02;
    const auto& curves = traced.degenCurveTracer->curves;
    glMatrixMode(GL_MODELVIEW);

    OGLShaderProgram& tubes = *streamtubeDegenProgram;
    tubes.begin();
    tubes.setUniformVector3("cutPlaneNormal", field.mesh->cutNormal);
    tubes.setUniform1f("cutPlanePos", 4000.0f);
    for (const DegenerateCurve* curve : curves) {
        if (curve->hidden)
            continue;
        int k = 0;
        // A curve of count points has count − 1 segments, and the walk also stops at a null next.
        // Each segment draws one tube from p to p->next, with each end using its own point's
        // frame.
        for (const DegeneratePoint* p = curve->head; p && p->next && k + 1 < curve->count; p = p->next, ++k) {
            const std::array<float, 4> c = tubeColor(p);
            if (recorder)
                recorder->tubes.push_back(
                    {p->position, p->next->position, Vector3(c[0], c[1], c[2]), Vector3(c[0], c[1], c[2]), s});
            tubes.setUniform4f("color", c[0], c[1], c[2], c[3]);
            tubes.setUniform1f("scaleX0", float(s));
            setFrameUniform(tubes, "rot0", p);
            tubes.setUniformVector3("p0", p->position);
            tubes.setUniform1f("scaleX1", float(s));
            setFrameUniform(tubes, "rot1", p->next);
            tubes.setUniformVector3("p1", p->next->position);
            roundTubeTemplate->draw();
        }
    }
    tubes.end();
    checkGLErrors(__LINE__);

    glEnable(GL_LIGHTING);
    phongColorProgram->begin();
    for (const DegenerateCurve* curve : curves) {
        if (curve->hidden)
            continue;
        int k = 0;
        // The point markers walk all count points, stopping early only at a null link.
        for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k) {
            const std::array<float, 4> c = pointColor(p);
            setMarkerColor(c[0], c[1], c[2], c[3]);
            drawSphere(zoom * 0.01, p->position);
        }
    }
    phongColorProgram->end();

    if (traced.showDegenCurveGlyphs) {
        // Glyphs along the curves use the fixed size 0.025. Points without tensor info, or with a
        // tiny norm, are skipped.
        beginSuperquadricGlyphs();
        for (const DegenerateCurve* curve : curves) {
            int k = 0;
            for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k)
                if (p->tensorInfo && p->tensorInfo->norm >= minimumGlyphNorm)
                    addSuperquadricGlyph(*p->tensorInfo, p->position, 0.025);
        }
        endSuperquadricGlyphs();
    }

    // Capped ends: a disc flattened along the curve.
    phongColorProgram->begin();
    for (const DegenerateCurve* curve : curves)
        for (const DegeneratePoint* end : {curve->head, curve->tail}) {
            // Only curve ends whose boundaryCode is 2 are capped. The cap is yellow for a positive
            // wedge sign and cyan otherwise.
            if (!end || end->boundaryCode != 2)
                continue;
            if (end->wedgeSign > 0)
                setMarkerColor(1, 1, 0, 1);
            else
                setMarkerColor(0, 1, 1, 1);
            const Vector3 t = end->frameTangent.normalized();
            // The helper vector h must not be parallel to t. If t.x is 0, t lies in the yz plane,
            // so the x axis is perpendicular to it. Otherwise t cannot lie along y, so the y axis
            // works.
            const Vector3 h = t.x == 0.0 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
            const Vector3 a = Vector3::cross(t, h).normalized();
            // a and t are perpendicular unit vectors, so b is a unit vector too. This gives an
            // orthonormal frame with the tangent as the local z axis.
            const Vector3 b = Vector3::cross(a, t);
            glPushMatrix();
            placeGlyph(end->position, {b, a, t});
            // Halving z squashes the sphere along the tangent, so the cap reads as a disc across
            // the curve.
            glScaled(1.0, 1.0, 0.5);
            drawSphere(zoom * 0.06, Vector3());
            glPopMatrix();
        }
    phongColorProgram->end();
    checkGLErrors(__LINE__);

    // Paired points of opposite sign.
    for (const DegenerateCurve* curve : curves) {
        if (curve->hidden)
            continue;
        int k = 0;
        for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k) {
            // A grey marker is drawn only at points whose partner has a different wedge sign.
            // Points with no partner, or with a same-sign partner, are skipped.
            if (!p->partner || p->partner->wedgeSign == p->wedgeSign)
                continue;
            phongColorProgram->begin();
            setMarkerColor(grey[0], grey[1], grey[2], grey[3]);
            drawSphere(zoom * 0.03, p->position);
            phongColorProgram->end();
        }
    }
    checkGLErrors(__LINE__);
}
