// Mouse editing of the volume field: sketching, bending and moving curve elements, turning their
// orientation constraints, and the eraser.
#include "OpenGL/Scene.h"

#include "Fields/DesignOperations.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"

#include <GL/glew.h>

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Quaternion;
using QuonMath::Vector3;

namespace {

constexpr double sketchSpacing = 0.02;
constexpr double sketchCornerTolerance = 10.0;

// The first three components of m · (x, y, z, w).
Vector3 apply(const Matrix44& m, double x, double y, double z, double w)
{
    const double v[4] = {x, y, z, w};
    double out[4];
    transform4(m, v, out);
    return Vector3(out[0], out[1], out[2]);
}

// a, given in the frame of the curve point p, in world space.
Vector3 toWorld(const StreamPoint& p, const Vector3& a)
{
    return p.LX * a.x + p.LY * a.y + p.LZ * a.z;
}

} // namespace

Vector3 Scene::sketchPoint(int vx, int vy)
{
    const Matrix44 eyeToWorld = inverse44(fromColumnMajor(appliedModelView.data()));
    const Vector3 N = transformDirection(eyeToWorld, Vector3(0.0, 0.0, tetMesh->cutOffset));
    // With the cut plane through the centre (d = 0) the plane still faces the viewer, through the
    // origin; N alone gives it no normal, and the ray's origin lies far outside the mesh.
    Vector3 n = tetMesh->cutOffset != 0.0 ? N : transformDirection(eyeToWorld, Vector3(0.0, 0.0, 1.0));
    n.normalize();
    Vector3 o, r;
    rayPicker->pixelToRay(vx, vy, o, r);
    const double nr = Vector3::dot(n, r);
    // Without a usable plane the point is taken at the parameter N.x.
    const double t = std::fabs(nr) >= rayPlaneParallel ? Vector3::dot(N - o, n) / nr : N.x;
    return o + r * t;
}

bool Scene::pressVolumeSketch(int vx, int vy, int pressed)
{
    TensorField3D& f = *field;
    TensorCurveElem* current = f.currentCurveElem;
    if (!pressed) {
        if (current && current->editState <= 2) {
            if (current->editState != 2)
                current->curve->resample(sketchSpacing, sketchCornerTolerance);
            if (current->editState == 1) {
                const StreamPoint* first = current->curve->head;
                if (first && first->next) {
                    const Matrix44 PMi = viewUnprojectMatrix();
                    Vector3 v(PMi(0, 2), PMi(1, 2), PMi(2, 2));
                    v.normalize();
                    current->curve->propagateFrames(Vector3::cross(v, first->next->position - first->position));
                }
                current->addOConst(current->curve->head);
                current->addOConst(current->curve->tail);
            } else if (current->editState == 0) {
                current->attachOConsts();
            }
            current->interpolateOrientations();
            current->editState = 3;
            updateDesign(f, f, f, f.boundSurfField);
            painter->layerDirty[2] = true;
            painter->layerDirty[1] = true;
        }
        gGrabbedHandle = -1;
        redraw();
        return false;
    }
    pressX = vx;
    pressY = vy;
    if (shiftDown) {
        const Vector3 start = sketchPoint(vx, vy);
        if (current)
            current->editState = 4;
        auto* element = new TensorCurveElem(start);
        f.curveElements.add(element);
        f.currentCurveElem = element;
        element->editState = 1;
        element->singType = f.newElemSingType;
        element->lpFactor = f.newElemLpFactor;
        element->influenceDist = f.newElemInfluenceDist;
        element->constraintRotAboutCurve = f.newElemRotation;
        element->falloff = f.newElemSetting1;
        element->auxParameter = f.newElemSetting2;
        painter->layerDirty[2] = true;
        return true;
    }
    double tc;
    StreamPoint* q = nullptr;
    TensorCurveElem* hit = rayPicker->pickCurveElement(vx, vy, f, tc, q, zoom);
    if (current && f.showOrientConstraints) {
        double to;
        // The constraint wins only when it lies nearer than any curve hit.
        OConst* K = rayPicker->pickOConstHandle(vx, vy, *current, to, zoom);
        if (K && tc > to) {
            gActiveOConst = K;
            current->editState = 2;
            if (gGrabbedHandle >= 0 && gGrabbedHandle <= 2) {
                static const char* const names[3] = {"RX", "RY", "RZ"};
                consolePrintLine("%s", names[gGrabbedHandle]);
                K->rot.getAxes(pressAxes[0], pressAxes[1], pressAxes[2]);
            }
            return true;
        }
    }
    if (hit) {
        if (altDown) {
            hit->addOConst(q);
            return false;
        }
        if (current)
            current->editState = 4;
        f.currentCurveElem = hit;
        hit->editState = 0;
        hit->cursorPoint = q;
        sketchPressPoint = q->position;
        hit->setEditSpan(0.4 * f.editSize * f.editSize);
        painter->layerDirty[2] = true;
        return true;
    }
    if (current) {
        current->editState = 4;
        gActiveOConst = nullptr;
        f.currentCurveElem = nullptr;
        updateDesign(f, f, f, f.boundSurfField);
        painter->layerDirty[2] = true;
    }
    return false;
}

void Scene::dragVolumeSketch(int vx, int vy)
{
    const Matrix44 PM = viewProjectMatrix();
    const Matrix44 PMi = inverse44(PM);
    painter->layerDirty[2] = true;
    TensorCurveElem* current = field->currentCurveElem;
    if (!current)
        return;
    const double W = viewportWidth, H = viewportHeight;
    const double xN = 2.0 * vx / W - 1.0, yN = 2.0 * vy / H - 1.0;
    const double x0 = 2.0 * pressX / W - 1.0, y0 = 2.0 * pressY / H - 1.0;
    switch (current->editState) {
    case 1: current->curve->addPoint(sketchPoint(vx, vy)); break;
    case 0: {
        StreamPoint* e = current->cursorPoint;
        // No perspective divide: exact for the orthographic view, and the press point follows
        // the mouse closely enough in perspective.
        const Vector3 s = apply(PM, sketchPressPoint.x, sketchPressPoint.y, sketchPressPoint.z, 1.0);
        const Vector3 ep = apply(PM, e->position.x, e->position.y, e->position.z, 1.0);
        const Vector3 D = apply(PMi, s.x + (xN - x0) - ep.x, s.y + (yN - y0) - ep.y, 0.0, 0.0);
        if (!field->transformCurvesRigidly && !controlDown) {
            e->position += D;
            current->reshapeEditSpan();
            current->attachOConsts();
        } else {
            for (StreamPoint* p = current->curve->head; p; p = p->next)
                p->position += D;
        }
        break;
    }
    case 2:
        if (gActiveOConst && gGrabbedHandle >= 0 && gGrabbedHandle <= 2)
            turnActiveConstraint(gGrabbedHandle, xN - x0, yN - y0, PM, PMi);
        break;
    default: break;
    }
}

void Scene::turnActiveConstraint(int k, double dx, double dy, const Matrix44& PM, const Matrix44& PMi)
{
    OConst& c = *gActiveOConst;
    if (!c.boundPoint)
        return;
    const StreamPoint& F = *c.boundPoint;
    const Vector3& p = F.position;
    const std::array<Vector3, 3>& a = pressAxes;
    // The ring piece's centre as the picker places it: on axis 1 for handle 0, on axis 0 otherwise.
    const Vector3 Ph = p + toWorld(F, a[k == 0 ? 1 : 0]) * (0.3 * zoom);
    const double h[4] = {Ph.x, Ph.y, Ph.z, 1.0};
    double hs[4];
    transform4(PM, h, hs);
    const Vector3 moved = apply(PMi, hs[0] + dx, hs[1] + dy, hs[2], hs[3]);
    const Vector3 view = apply(PMi, 0.0, 0.0, -1.0, 0.0);
    double t;
    if (!rayPlaneIntersection(moved, view, p, toWorld(F, a[k]), t))
        return;
    const Vector3 X = moved + view * t - p;
    const Vector3 w(Vector3::dot(X, F.LX), Vector3::dot(X, F.LY), Vector3::dot(X, F.LZ));
    const Vector3& first = a[(k + 1) % 3];
    const Vector3& second = a[(k + 2) % 3];
    double u = Vector3::dot(w, first), v = Vector3::dot(w, second);
    const double length = std::sqrt(u * u + v * v);
    if (length <= 1e-10)
        return;
    const Vector3 b = first * (u / length) + second * (v / length);
    std::array<Vector3, 3> columns;
    if (k == 0)
        columns = {a[0], b, Vector3::cross(a[0], b)};
    else if (k == 1)
        columns = {b, a[1], Vector3::cross(b, a[1])};
    else
        columns = {b, Vector3::cross(a[2], b), a[2]};
    const Matrix33 R(columns[0].x, columns[1].x, columns[2].x, columns[0].y, columns[1].y, columns[2].y, columns[0].z,
                     columns[1].z, columns[2].z);
    // The largest-pivot conversion stays finite at a half turn from the curve point's frame.
    c.rot = Quaternion::fromMatrix(R);
    field->currentCurveElem->interpolateOrientations();
    c.updateFrame();
}

bool Scene::pressEraser(int vx, int vy, int pressed)
{
    if (!pressed)
        return false;
    eraseUnder(vx, vy);
    return true;
}

void Scene::dragEraser(int vx, int vy)
{
    eraseUnder(vx, vy);
}

void Scene::eraseUnder(int vx, int vy)
{
    TensorField3D& f = *field;
    Vector3 P, direction;
    if (f.brushShape == 1) {
        double t;
        Vector3 b;
        const TetFace* face = rayPicker->pickTetFace(vx, vy, *tetMesh, t, &b);
        if (!face)
            return;
        P = face->vertices[0]->position * b.x + face->vertices[1]->position * b.y + face->vertices[2]->position * b.z;
    } else if (f.brushShape == 0) {
        const Matrix44 Mi = viewUnprojectMatrix();
        const double ndc[4] = {2.0 * vx / viewportWidth - 1.0, 2.0 * vy / viewportHeight - 1.0, 0.0, 1.0};
        double h[4];
        transform4(Mi, ndc, h);
        // Divided by w, the point stays on the viewing ray in perspective too (w is 1 orthographic).
        P = Vector3(h[0], h[1], h[2]) / h[3];
        // Into the screen: depth grows from the near plane (−1) to the far plane (+1).
        direction = apply(Mi, 0.0, 0.0, 1.0, 0.0);
    } else {
        return;
    }
    eraseAt(f, f, f, P, direction);
    painter->layerDirty[1] = true;
}
