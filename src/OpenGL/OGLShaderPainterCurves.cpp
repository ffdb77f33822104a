// The painter's one-dimensional results: degenerate curves of the traced and of the linear
// field, streamlines of the background tracer, segment and point markers and the axes.

#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PainterColours.h"

#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/DiscreteField.h"
#include "Fields/DisplaySwitches.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceState.h"
#include "math/GeometryHelpers.h"
#include "math/Quaternion.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

// A plain RGB triple, because drawTube takes its end colours as Vector3 rather than as the
// palette's Rgba values.
const Vector3 yellowRgb{1.0, 1.0, 0.0};
// Consecutive curve points whose dot product is at most this lie on opposite sides: the curve
// runs through infinity between them.
constexpr double oppositeSideDot = 1e-13;

// Fill, model view, lighting: the state every tube routine starts from.
void beginTubeState()
{
    // Fill mode is forced so that a line polygon mode left by another pass does not turn the tubes
    // into outlines.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
}

} // namespace

// The colour is kept in markerColor, which drawSphere and drawArrow copy into the recorder, and is
// also sent to the Phong program. Every caller here sets it between that program's begin and end.
void OGLShaderPainter::setMarkerColor(float r, float g, float b, float a)
{
    markerColor = {r, g, b, a};
    phongColorProgram->setUniform4f("color", r, g, b, a);
}

// Colours come from the last setMarkerColor call. When a recorder is attached, the sphere is
// recorded before it is drawn. The unit sphere primitive is scaled by radius about p, and the
// push/pop restores the model-view matrix.
void OGLShaderPainter::drawSphere(double radius, const Vector3& p)
{
    if (recorder)
        recorder->spheres.push_back({p, radius, markerColor});
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(p.x, p.y, p.z);
    glScaled(radius, radius, radius);
    primitives->primSphere->draw();
    glPopMatrix();
    checkGLErrors(__LINE__);
}

// Nothing is drawn here. The segment is queued in pendingTubes and reaches the screen only at the
// next endTubes, so calls belong between beginTubes and endTubes. The recorder copy is taken at
// once.
void OGLShaderPainter::drawTube(const Vector3& p0, const Vector3& p1, const Vector3& color0, const Vector3& color1,
                                double radius)
{
    if (recorder)
        recorder->tubes.push_back({p0, p1, color0, color1, radius});
    pendingTubes.push_back({p0, p1, color0, color1, radius});
}

// Drops segments queued but never flushed, so each batch starts empty.
void OGLShaderPainter::beginTubes()
{
    pendingTubes.clear();
}

void OGLShaderPainter::endTubes()
{
    // One instance vertex per tube. The first four attributes take three components (p0, p1,
    // color0, color1) and the rest take one; the fifth carries the radius. The vertex position is
    // a dummy zero, because the template mesh supplies the shape.
    const auto upload = [](OGLVertexBuffer& batch, const std::vector<TubeSegment>& tubes) {
        batch.begin();
        for (int k = 0; k < tubeAttribCount; ++k)
            batch.addAttrib(firstTubeAttrib + k, k < 4 ? 3 : 1);
        for (const TubeSegment& t : tubes) {
            const Vector3* values[] = {&t.p0, &t.p1, &t.color0, &t.color1};
            for (int k = 0; k < 4; ++k)
                batch.setAttrib(firstTubeAttrib + k, float(values[k]->x), float(values[k]->y), float(values[k]->z),
                                0.0f);
            batch.setAttrib(firstTubeAttrib + 4, static_cast<float>(t.radius), 0.0f, 0.0f, 0.0f);
            batch.vertex(0.0f, 0.0f, 0.0f);
        }
        batch.end();
    };
    // One shader program draws every batch; only the template and the instance buffer change
    // between levels.
    streamtubeDegenNewProgram->begin();
    // The capped tubes are closed: their far sides are hidden, so they need not be shaded.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // With sizedDetail, tubesByDetail splits the queue by currentScreenMeasure into
    // movingTubeLevels groups. Every group except the last uses its own moving template and
    // buffer, and the last uses the capped template with tubeInstances.
    if (sizedDetail) {
        const std::array<std::vector<TubeSegment>, movingTubeLevels> levels =
            tubesByDetail(pendingTubes, currentScreenMeasure());
        for (size_t level = 0; level < movingTubeLevels; ++level) {
            const bool full = level + 1 == movingTubeLevels;
            OGLVertexBuffer& instances = full ? *tubeInstances : *movingTubeInstances[level];
            upload(instances, levels[level]);
            (full ? *cappedTubeTemplate : *movingTubeTemplates[level]).drawInstanced(instances);
        }
    } else {
        upload(*tubeInstances, pendingTubes);
        cappedTubeTemplate->drawInstanced(*tubeInstances);
    }
    // Culling is switched off again so it does not stay on for later drawing.
    glDisable(GL_CULL_FACE);
    streamtubeDegenNewProgram->end();
    // Emptying the queue here means a second endTubes with no new drawTube calls draws nothing.
    pendingTubes.clear();
}

// Replays recorded tubes through the normal queue. With a recorder attached, drawTube records them
// again.
void OGLShaderPainter::drawTubeSegments(const std::vector<PainterRecord::Tube>& tubes)
{
    beginTubeState();
    beginTubes();
    for (const PainterRecord::Tube& t : tubes)
        drawTube(t.p0, t.p1, t.color0, t.color1, t.radius);
    endTubes();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSegmentPairTubes(const std::vector<Vector3>& points)
{
    beginTubeState();
    beginTubes();
    // Points are taken in pairs (0,1), (2,3) and so on, and an odd last point gets no tube.
    // Writing i + 1 < size avoids size_t underflow on an empty vector. The radius follows zoom: at
    // zoom 2 it is 0.016.
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        drawTube(points[i], points[i + 1], yellowRgb, yellowRgb, zoom * 0.008);
    endTubes();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSpherePoints(const LinearFieldResults& results)
{
    // Four spheres sit at a, b, -a and -b. Those with a positive dot product with a are bright
    // yellow and the rest are dim. So a is bright, -a is dim, and b is bright only if it makes an
    // acute angle with a.
    const Vector3 &a = results.sectionDirs[0], &b = results.sectionDirs[1];
    phongColorProgram->begin();
    for (const Vector3& p : {a, b, a * -1.0, b * -1.0}) {
        if (Vector3::dot(p, a) > 0.0)
            setMarkerColor(1.0f, 1.0f, 0.0f, 1.0f);
        else
            setMarkerColor(0.5f, 0.5f, 0.0f, 1.0f);
        drawSphere(zoom * 0.03, p);
    }
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawMarkerSpheres(const std::vector<Vector3>& points, const std::vector<Vector3>& colors)
{
    // Only min(points, colors) spheres are drawn. The radius is a fixed 0.02 and is not scaled by
    // zoom.
    for (size_t i = 0; i < points.size() && i < colors.size(); ++i) {
        phongColorProgram->begin();
        setMarkerColor(static_cast<float>(colors[i].x), static_cast<float>(colors[i].y),
                       static_cast<float>(colors[i].z), 1.0f);
        drawSphere(0.02, points[i]);
        phongColorProgram->end();
    }
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawDesignPoints(const ModeSurfaceState& surfaces)
{
    setLitFillState();
    phongColorProgram->begin();
    for (const APatchControlPoint& point : surfaces.aPatchControlPoints) {
        // A sign below 1 (for example 0 or -1) gives blue; 1 or more gives red.
        const Rgba& c = point.sign < 1 ? blue : red;
        setMarkerColor(c[0], c[1], c[2], c[3]);
        drawSphere(zoom * 0.02, point.position);
    }
    phongColorProgram->end();
    // In line mode each GL_POLYGON is drawn as its black outline. Fill mode is restored afterwards
    // so later passes are not wireframe.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(0.5f);
    glColor3d(0.0, 0.0, 0.0);
    for (const APatchPolygon& polygon : surfaces.aPatchPolygons) {
        glBegin(GL_POLYGON);
        glNormal3d(polygon.normal.x, polygon.normal.y, polygon.normal.z);
        for (const Vector3& p : polygon.points)
            glVertex3d(p.x, p.y, p.z);
        glEnd();
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    checkGLErrors(__LINE__);
}

// After the pair tubes, every point, paired or not, gets a yellow sphere five times the tube
// radius (0.04 against 0.008).
void OGLShaderPainter::drawPickedPointTubes(const std::vector<Vector3>& points)
{
    drawSegmentPairTubes(points);
    phongColorProgram->begin();
    setMarkerColor(yellow[0], yellow[1], yellow[2], yellow[3]);
    for (const Vector3& p : points)
        drawSphere(zoom * 0.04, p);
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}

// Only queues tubes, so callers wrap it in beginTubes and endTubes. It uses min(points, colors)
// points, each passed through mapToUnitBall when unitBall is set.
void OGLShaderPainter::drawLinearFieldCurves(const LinearFieldResults& results, const std::vector<Vector3>& colors,
                                             bool unitBall, double radius)
{
    const std::vector<Vector3>& points = results.degenPoints;
    const size_t count = std::min(points.size(), colors.size());
    auto mapped = [unitBall](const Vector3& p) { return unitBall ? QuonMath::mapToUnitBall(p) : p; };
    // Case 1 is a polyline. Neighbours are joined unless their dot product is at most
    // oppositeSideDot; for example, mapped points (1,0,0) and (-1,0,0) give -1 and are skipped.
    if (results.spatialGradientCase == 1) {
        for (size_t i = 0; i + 1 < count; ++i) {
            const Vector3 a = mapped(points[i]);
            const Vector3 b = mapped(points[i + 1]);
            if (Vector3::dot(a, b) > oppositeSideDot)
                drawTube(a, b, colors[i], colors[i + 1], radius);
        }
        return;
    }
    // Any other case draws one single-coloured ray per point, from the mapped negated constantFit
    // to the point scaled by degenerateRayLength.
    const Vector3 start = mapped(-results.constantFit);
    for (size_t i = 0; i < count; ++i)
        drawTube(start, mapped(points[i] * degenerateRayLength), colors[i], colors[i], radius);
}

// The colours of the linear field's curves for the switch that is on (the plain switch first);
// null when neither is on.
static const std::vector<Vector3>* linearCurveColors(const LinearFieldResults& results, const DisplaySwitches& switches)
{
    if (switches.showNewDegenerateCurves)
        return &results.degenPointKindColors;
    if (switches.showNewDegenerateCurvesWT)
        return &results.degenPointSignColors;
    return nullptr;
}

void OGLShaderPainter::drawDegenerateCurveTubes(const DegenerateCurvesState& curves, const LinearFieldResults& results,
                                                const DisplaySwitches& switches)
{
    beginTubeState();
    glColor3d(0.5, 0.5, 0.5);
    const double radius = zoom * 0.015;
    beginTubes();
    // Unless an old-curve switch is on, both tube ends get the zero vector as their colour.
    const bool ownColors = curves.showOldDegenerateCurvesMagnitude || curves.showOldDegenerateCurves;
    auto colorOf = [ownColors](const DegeneratePoint* p) {
        return ownColors ? Vector3(p->color()[0], p->color()[1], p->color()[2]) : Vector3();
    };
    for (const DegenerateCurve* curve : curves.degenCurveTracer->curves) {
        int k = 0;
        // Draws at most count - 1 segments. Both k + 1 < count and a null next stop the walk, so a
        // curve with count 1 or a null head draws nothing.
        for (const DegeneratePoint* p = curve->head; p && p->next && k + 1 < curve->count; p = p->next, ++k)
            drawTube(p->position, p->next->position, colorOf(p), colorOf(p->next), radius);
    }
    // The linear field's curves join the same batch, so the single endTubes below draws both sets.
    if (const std::vector<Vector3>* colors = linearCurveColors(results, switches))
        drawLinearFieldCurves(results, *colors, false, radius);
    endTubes();

    // After the tubes, curve ends with boundaryCode 2 get a sphere 1.7 times the tube radius, in
    // the end point's own colour. Both head and tail are checked.
    phongColorProgram->begin();
    for (const DegenerateCurve* curve : curves.degenCurveTracer->curves)
        for (const DegeneratePoint* end : {curve->head, curve->tail})
            if (end && end->boundaryCode == 2) {
                setMarkerColor(end->color()[0], end->color()[1], end->color()[2], 1.0f);
                drawSphere(1.7 * radius, end->position);
            }
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawDirectionRayTubes(const LinearFieldResults& results, const DisplaySwitches& switches,
                                             bool unitBall)
{
    // Draws only the linear field's curves. The batch stays empty when neither switch is on.
    beginTubeState();
    beginTubes();
    if (const std::vector<Vector3>* colors = linearCurveColors(results, switches))
        drawLinearFieldCurves(results, *colors, unitBall, zoom * 0.015);
    endTubes();
    checkGLErrors(__LINE__);
}

// Works like the case-1 branch of drawLinearFieldCurves, but it always joins neighbours whatever
// spatialGradientCase is, and it colours by degenPointTypeColors.
void OGLShaderPainter::drawSpherePolylineTubes(const LinearFieldResults& results, bool unitBall)
{
    beginTubeState();
    beginTubes();
    const std::vector<Vector3>& points = results.degenPoints;
    const std::vector<Vector3>& colors = results.degenPointTypeColors;
    const size_t count = std::min(points.size(), colors.size());
    for (size_t i = 0; i + 1 < count; ++i) {
        const Vector3 a = unitBall ? QuonMath::mapToUnitBall(points[i]) : points[i];
        const Vector3 b = unitBall ? QuonMath::mapToUnitBall(points[i + 1]) : points[i + 1];
        if (Vector3::dot(a, b) > oppositeSideDot)
            drawTube(a, b, colors[i], colors[i + 1], zoom * 0.015);
    }
    endTubes();
    checkGLErrors(__LINE__);
}

// Unlit blue line strips of the traced curves, skipping hidden ones, with at most count points per
// strip. Lighting is left off afterwards.
void drawDegenerateCurveLines(const DegenerateCurvesState& curves)
{
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor3d(0.0, 0.0, 1.0);
    for (const DegenerateCurve* curve : curves.degenCurveTracer->curves) {
        if (curve->hidden)
            continue;
        glBegin(GL_LINE_STRIP);
        int k = 0;
        for (const DegeneratePoint* p = curve->head; p && k < curve->count; p = p->next, ++k)
            glVertex3d(p->position.x, p->position.y, p->position.z);
        glEnd();
    }
}

// Each pair of consecutive points is its own segment inside one GL_LINES block, so a one-point
// line draws nothing. Lighting is left off.
void drawTracerStreamlineLines(const FieldAnalysers& analysers)
{
    glDisable(GL_LIGHTING);
    glLineWidth(6.0f);
    glColor3d(0.0, 0.0, 1.0);
    glBegin(GL_LINES);
    for (const Hyperstreamline* line : analysers.streamTracer->readPublishedLines())
        for (const StreamPoint* p = line->head; p && p->next; p = p->next) {
            glVertex3d(p->position.x, p->position.y, p->position.z);
            glVertex3d(p->next->position.x, p->next->position.y, p->next->position.z);
        }
    glEnd();
}

void OGLShaderPainter::drawStreamlineTubes(const FieldAnalysers& analysers, const DiscreteField& field)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GLfloat m[16];
    // The model-view matrix is column-major, so elements 12 to 14 are its translation, which is
    // passed as the camera uniform.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    OGLShaderProgram& program = *streamtubeSquareProgram;
    program.begin();
    const TetMesh* mesh = field.mesh;
    // The mesh's cut plane goes to the shader as a normal and an offset.
    program.setUniformVector3("cutPlaneNormal", mesh->cutNormal);
    program.setUniform1f("cutPlanePos", static_cast<float>(mesh->cutOffset));
    program.setUniform3f("camera", m[12], m[13], m[14]);
    // Sets one end of a segment: the scale is the point's fade times k, the rotation is the
    // quaternion of the matrix built from the frame LX, LY, LZ, and the position is the point
    // itself.
    auto setEnd = [&program](const char* scale, const char* rot, const char* position, const StreamPoint* p, double k) {
        program.setUniform1f(scale, static_cast<float>(p->fade * k));
        const QuonMath::Quaternion q = QuonMath::Quaternion::fromMatrix(
            QuonMath::Matrix33(p->LX.x, p->LY.x, p->LZ.x, p->LX.y, p->LY.y, p->LZ.y, p->LX.z, p->LY.z, p->LZ.z));
        program.setUniform4f(rot, static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                             static_cast<float>(q.w));
        program.setUniformVector3(position, p->position);
    };
    const HyperstreamlineTracer& tracer = *analysers.streamTracer;
    for (const Hyperstreamline* line : tracer.readPublishedLines()) {
        // k grows with the line's length relative to the tracer separation. A length of 50 with a
        // separation of 0.5 gives k = 0.01 × 100 = 1.
        const double k = 0.01 * line->length / tracer.separation;
        for (const StreamPoint* p = line->head; p && p->next; p = p->next) {
            setEnd("scaleX0", "rot0", "p0", p, k);
            setEnd("scaleX1", "rot1", "p1", p->next, k);
            // One draw call per segment, made after both ends' uniforms are set.
            squareTubeTemplate->draw();
        }
    }
    program.end();
    glPopMatrix();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawAxes()
{
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    // Each axis runs from -1 to +1. The negative end is black, and the positive end is red, green
    // or blue for x, y or z, set per vertex.
    for (int axis = 0; axis < 3; ++axis) {
        double end[3] = {0.0, 0.0, 0.0};
        glColor3d(0.0, 0.0, 0.0);
        end[axis] = -1.0;
        glVertex3dv(end);
        glColor3d(axis == 0, axis == 1, axis == 2);
        end[axis] = 1.0;
        glVertex3dv(end);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
    // The origin marker is a grey sphere whose radius follows zoom.
    if (showOrigin) {
        phongColorProgram->begin();
        setMarkerColor(0.5f, 0.5f, 0.5f, 1.0f);
        drawSphere(zoom * 0.05, Vector3());
        phongColorProgram->end();
    }
    checkGLErrors(__LINE__);
}
