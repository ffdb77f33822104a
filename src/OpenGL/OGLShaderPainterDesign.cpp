// The design elements with the handles the main view's editing tools grab: curve elements with
// their orientation constraints, the surface field's point elements and painted region elements.
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignState.h"
#include "Fields/DisplaySwitches.h"
#include "Fields/SelectedElement.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PainterColours.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"

#include <cmath>

using QuonMath::Vector3;

namespace {

// A unit vector normal to the unit vector d.
Vector3 normalTo(const Vector3& d)
{
    // Crosses d with x unless d lies close to x (|d.x| ≥ 0.9), in which case it uses y, so the
    // cross product stays well away from zero. For example, d = (1,0,0) uses (0,1,0) and gives
    // (0,0,1).
    const Vector3 other = std::fabs(d.x) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return Vector3::cross(d, other).normalized();
}

} // namespace

// Sends only two vertices, so the caller must already be inside glBegin(GL_LINES). Alpha is not
// passed to glColor3f but is kept in the record.
void OGLShaderPainter::drawDesignLine(const Vector3& p0, const Vector3& p1, const Rgba& color)
{
    if (recorder)
        recorder->lines.push_back({p0, p1, color});
    glColor3f(color[0], color[1], color[2]);
    sendPosition(p0);
    sendPosition(p1);
}

void OGLShaderPainter::drawArrow(const Vector3& position, const Vector3& direction, double radius, double length)
{
    const double n = direction.length();
    // A zero direction is not divided, avoiding a division by zero, and the frame then falls back
    // to e1 = y.
    const Vector3 d = n > 0.0 ? direction / n : direction;
    if (recorder)
        recorder->arrows.push_back({position, d, radius, length, markerColor});
    // The x axis onto d; the roll does not matter, both shapes being round about it.
    const Vector3 e1 = n > 0.0 ? normalTo(d) : Vector3(0, 1, 0);
    const Vector3 e2 = Vector3::cross(d, e1);
    // In column-major order the columns are d, e1 and e2, so local x, along which the cylinder and
    // cone are drawn here, lands on d.
    const double frame[16] = {d.x, d.y, d.z, 0, e1.x, e1.y, e1.z, 0, e2.x, e2.y, e2.z, 0, 0, 0, 0, 1};
    // A negative length keeps the shaft length |length| but turns the cone 180° about y, so it
    // points back along the shaft.
    const double L = std::fabs(length);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(position.x, position.y, position.z);
    glMultMatrixd(frame);
    glPushMatrix();
    // The shaft has its own push/pop so the cone's transform starts again from the frame.
    glScaled(L, radius, radius);
    primitives->primCylinder->draw();
    glPopMatrix();
    // The cone sits at the shaft's end and is twice the shaft radius in every direction.
    glTranslated(L, 0, 0);
    glScaled(2 * radius, 2 * radius, 2 * radius);
    if (length < 0)
        glRotated(180.0, 0, 1, 0);
    primitives->primCone->draw();
    glPopMatrix();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawCurveDesignElements(double sphereScale, const DesignState& design,
                                               const DisplaySwitches& switches)
{
    glDisable(GL_LIGHTING);
    glLineWidth(3.0f);
    for (const TensorCurveElem* element : design.curveElements) {
        const Hyperstreamline& curve = *element->curve;
        glColor3f(0, 0, 0);
        glBegin(GL_LINE_STRIP);
        for (const StreamPoint* p = curve.head; p; p = p->next)
            sendPosition(p->position);
        glEnd();

        phongColorProgram->begin();
        // Elements with singType 4 get blue point spheres; all others get yellow.
        if (element->singType == 4)
            setMarkerColor(0, 0, 1, 1);
        else
            setMarkerColor(1, 1, 0, 1);
        for (const StreamPoint* p = curve.head; p; p = p->next)
            drawSphere(sphereScale * 0.02, p->position);
        phongColorProgram->end();

        // Each point's frame is drawn as lines of 0.04 times LX, LY and LZ, in red, green and
        // blue, all in one GL_LINES block.
        glBegin(GL_LINES);
        for (const StreamPoint* p = curve.head; p; p = p->next) {
            drawDesignLine(p->position, p->position + p->LX * 0.04, red);
            drawDesignLine(p->position, p->position + p->LY * 0.04, green);
            drawDesignLine(p->position, p->position + p->LZ * 0.04, blue);
        }
        glEnd();

        // Constraints appear only on the current element, and only after the frame lines' glEnd,
        // because drawOrientationConstraints opens its own blocks.
        if (element == design.currentCurveElem && switches.showOrientConstraints)
            drawOrientationConstraints(*element);

        // Orientations are shown only with exactly one value per curve point, since they are
        // looked up by point.
        if (element->pointOrientations.values.size() == static_cast<size_t>(curve.count)) {
            const double length = zoom * 0.08;
            glBegin(GL_LINES);
            for (const StreamPoint* p = curve.head; p; p = p->next) {
                Vector3 X, Y, Z;
                element->pointOrientations[p].getAxes(X, Y, Z);
                // Expresses a frame vector in the orientation's axes; for example, a = (1,0,0)
                // becomes X.
                auto turned = [&](const Vector3& a) { return X * a.x + Y * a.y + Z * a.z; };
                drawDesignLine(p->position, p->position + turned(p->LX) * length, grey);
                drawDesignLine(p->position, p->position + turned(p->LY) * length, red);
                drawDesignLine(p->position, p->position + turned(p->LZ) * length, green);
            }
            glEnd();
        }
    }
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawOrientationConstraints(const TensorCurveElem& element)
{
    const double h = zoom * 0.1;
    // Constraints without a bound point are skipped.
    for (OConst* c = element.oConstHead; c; c = c->next) {
        if (!c->boundPoint)
            continue;
        const Vector3 P = c->boundPoint->position;
        const Vector3 &u = c->frame[0], &v = c->frame[1], &w = c->frame[2];
        // The square has half-side h in the u-v plane around P, and the handles lie 3h out along u
        // and v. At zoom 1 the square is 0.2 wide and the handles sit 0.3 from P.
        const Vector3 H1 = P + u * (3 * h), H2 = P + v * (3 * h);
        const Vector3 square[4] = {P - u * h - v * h, P + u * h - v * h, P + u * h + v * h, P - u * h + v * h};
        glLineWidth(3.0f);
        glBegin(GL_LINES);
        for (int k = 0; k < 4; ++k)
            drawDesignLine(square[k], square[(k + 1) % 4], pink);
        drawDesignLine(P + u * h, H1, pink);
        drawDesignLine(P + v * h, H2, pink);
        drawDesignLine(P, P + u * h, red);
        drawDesignLine(P, P + v * h, green);
        glEnd();

        phongColorProgram->begin();
        setMarkerColor(0, 0, 1, 1);
        drawSphere(zoom * 0.03, H1);
        drawSphere(zoom * 0.03, H2);
        // The pair of the grabbed ring handle is white.
        const struct {
            Vector3 at, d;
            int handle;
        } pairs[] = {{H1, w, 1}, {H1, v, 2}, {H2, w, 0}};
        for (const auto& pair : pairs) {
            if (c == gActiveOConst && gGrabbedHandle == pair.handle)
                setMarkerColor(1, 1, 1, 1);
            else
                setMarkerColor(1, 0, 0, 1);
            drawArrow(pair.at, pair.d, zoom * 0.02, zoom * 0.08);
            drawArrow(pair.at, pair.d * -1.0, zoom * 0.02, zoom * 0.08);
        }
        phongColorProgram->end();
    }
}

void drawSurfaceDesignElements(OGLShaderPainter& painter, const BoundSurfTensorField* field)
{
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glPointSize(10.0f);
    glLineWidth(6.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Outlines, lines and the main handles are raised by 0.05 times the triangle normal. A grey
    // line and a half-size grey sphere mark the unraised position.
    auto lift = [](const TensorElem2D* e) { return e->triangle->normal * 0.05; };

    // The corners are drawn as quads, which line mode turns into green outlines.
    glColor4f(0, 1, 0, 1);
    for (const TensorElem2D* e : field->elements) {
        glBegin(GL_QUADS);
        for (const Vector3& corner : e->corners)
            sendPosition(corner + lift(e));
        glEnd();
    }
    for (const TensorElem2D* e : field->elements) {
        const Vector3 o = lift(e);
        const Vector3 lifted = e->position + o;
        const Vector3 &U = e->triangle->axisU, &V = e->triangle->axisV;
        glBegin(GL_LINES);
        painter.drawDesignLine(e->axisTip + o, e->axisHandle + o, green);
        painter.drawDesignLine(lifted, e->position, grey);
        if (e->type == TensorElem2D::regular) {
            glColor3f(0, 1, 0);
            painter.drawArrowInPlane(lifted, U, V, e->angle, e->size);
        } else {
            // The spokes are 0.7 times the size long, at spokeAngle(k) for k from 1 to spokeCount.
            // They are yellow for a type above zero and cyan otherwise.
            const double length = 0.7f * e->size;
            for (int k = 1; k <= e->spokeCount(); ++k) {
                const double a = e->spokeAngle(k);
                painter.drawDesignLine(lifted, lifted + (U * std::cos(a) + V * std::sin(a)) * length,
                                       e->type > 0 ? yellow : cyan);
            }
        }
        glEnd();
    }
    glColor3f(1, 0, 0);
    for (const TensorElem2D* e : field->elements)
        if (e->type != TensorElem2D::regular) {
            glBegin(GL_LINE_STRIP);
            // Each element that is not regular also gets a red circle of 0.9 times its size.
            painter.drawCircleInPlane(e->position + lift(e), e->triangle->axisU, e->triangle->axisV, 0.9 * e->size);
            glEnd();
        }

    // The handles, lit and filled; the painter's sphere stands in for a solid sphere.
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPointSize(5.0f);
    painter.phongColorProgram->begin();
    // Per element: a lifted sphere in its kind's colour, a half-size grey sphere on the surface, a
    // red axis handle and a black first-corner handle. Only non-regular elements add a blue
    // rotation handle.
    for (const TensorElem2D* e : field->elements) {
        const Vector3 o = lift(e);
        const Rgba kind = e->type == TensorElem2D::regular ? green : e->type > 0 ? yellow : cyan;
        painter.setMarkerColor(kind[0], kind[1], kind[2], 1);
        painter.drawSphere(e->handleSize, e->position + o);
        painter.setMarkerColor(0.5f, 0.5f, 0.5f, 1);
        painter.drawSphere(e->handleSize / 2, e->position);
        painter.setMarkerColor(1, 0, 0, 1);
        painter.drawSphere(e->handleSize, e->axisHandle + o);
        painter.setMarkerColor(0, 0, 0, 1);
        painter.drawSphere(e->handleSize, e->corners[0] + o);
        if (e->type != TensorElem2D::regular) {
            painter.setMarkerColor(0, 0, 1, 1);
            painter.drawSphere(e->handleSize, e->rotationHandle + o);
        }
    }
    painter.phongColorProgram->end();
    glDisable(GL_LIGHTING);
    painter.checkGLErrors(__LINE__);
}

// Maps the unit sphere by a column-major matrix whose columns are the axes, each scaled by its own
// component of scale, with position as the translation.
void OGLShaderPainter::drawEllipsoid(const Vector3& position, const std::array<Vector3, 3>& axes, const Vector3& scale)
{
    recordGlyph(position, axes, scale);
    const double m[16] = {axes[0].x * scale.x, axes[0].y * scale.x, axes[0].z * scale.x, 0,
                          axes[1].x * scale.y, axes[1].y * scale.y, axes[1].z * scale.y, 0,
                          axes[2].x * scale.z, axes[2].y * scale.z, axes[2].z * scale.z, 0,
                          position.x,          position.y,          position.z,          1};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(m);
    primitives->primSphere->draw();
    glPopMatrix();
}

void OGLShaderPainter::drawSurfaceRegionElements(const BoundSurfTensorField* field, int toolMode)
{
    // Texturing is on, with blending off and depth testing on, for both kinds of ellipsoid.
    setLitBlendedFillState();
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    phongColorProgram->begin();
    setMarkerColor(0, 0, 0, 1);
    // A vertex's size is its mean distance to its neighbours.
    for (const BoundSurfTensorRegionElem* e : field->regionElems)
        for (size_t i = 0; i < e->strokePoints.size(); ++i) {
            // size is summed over the triangle's vertices and then divided by three. Distances
            // 0.1, 0.2 and 0.3 give s = 0.75 × 0.2 = 0.15, and the ellipsoid is twice as long
            // along the stroke as across it.
            const Triangle* t = e->strokeTriangles[i];
            double size = 0.0;
            for (const Vertex* v : t->vertices)
                size += v->meanNeighborDistance;
            const double s = 0.75 * size / 3.0;
            drawEllipsoid(e->strokePoints[i], {e->strokeDirections3D[i], e->strokePerps3D[i], t->normal},
                          Vector3(2 * s, s, s));
        }
    for (const BoundSurfTensorRegionElem* e : field->regionElems) {
        // The selected element's discs are yellow; the others are blue.
        if (e == gSelectedElement)
            setMarkerColor(1, 1, 0, 1);
        else
            setMarkerColor(0, 0, 1, 1);
        // coveredVertices, coveredDirections3D and coveredPerps3D are indexed together.
        for (size_t i = 0; i < e->coveredVertices.size(); ++i) {
            const Vertex* v = e->coveredVertices[i];
            // While the volume is edited only the marked vertices get a disc.
            if (toolMode == 3 && !v->flag)
                continue;
            // Each covered vertex gets a flat disc in its tangent plane. A mean distance of 0.2
            // gives a radius of 0.15 and a thickness of 0.0075.
            const double d = 0.75 * v->meanNeighborDistance;
            drawEllipsoid(v->position, {e->coveredDirections3D[i], e->coveredPerps3D[i], v->normal},
                          Vector3(d, d, 0.05 * d));
        }
    }
    phongColorProgram->end();
    // Lighting is left off afterwards.
    glDisable(GL_LIGHTING);
    checkGLErrors(__LINE__);
}
