// The pick of a point on the main view's mode surface (the mid point), its direction and opposite,
// and the cut planes the field lays through them.
#include "OpenGL/Scene.h"

#include "Fields/DisplaySwitches.h"
#include "Fields/FieldPicks.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/ModeSurfaceState.h"
#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PickModeSurface.h"
#include "gui/console/ConsoleLog.h"

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Writes an identity with (x, y, z) at indices 3, 7 and 11, which is the last column when read
// row-major, as rotateFrameByTransform reads X and Y.
void setTranslation(double m[16], double x, double y, double z)
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

} // namespace

// Forms X·T·Y from 3×3 blocks, reading X and Y row-major (4r+c) and T column-major (4c+r).
// setTranslation's offsets lie outside that block, so its matrices add only identity.
Matrix33 rotateFrameByTransform(const float T[16], const double X[16], const double Y[16])
{
    Matrix33 x, tt, y;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            x.at(r, c) = X[4 * r + c];
            tt.at(r, c) = T[4 * c + r];
            y.at(r, c) = Y[4 * r + c];
        }
    return x * tt * y;
}

void Scene::projectToScreen(int& sx, int& sy, double x, double y, double z)
{
    // The matrices and viewport the view last gave GL, applied here rather than read back.
    const Eigen::Vector4d clip =
        projectionMatrix() * appliedModelView *
        Eigen::Vector4d(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 1.0);
    // Maps normalized coordinates into the viewport, then flips y against viewportHeight. With
    // offset 0, height 600 and NDC y 0, winY is 300 and sy is 300.
    const double winX = viewportOffsetX + (clip.x() / clip.w() + 1.0) * 0.5 * viewportWidth;
    const double winY = viewportOffsetY + (clip.y() / clip.w() + 1.0) * 0.5 * viewportHeight;
    sx = static_cast<int>(winX);
    sy = static_cast<int>(viewportHeight - winY);
}

int Scene::pickMid(int sx, int sy, bool opposite)
{
    // Returns 0 and changes nothing while picked points are hidden on the plane; otherwise it
    // returns 1.
    if (!showPickedPointsOnIbfvPlane)
        return 0;
    // With elementTransform reset to identity, the chosen plane rotation also becomes identity,
    // because sx and sy enter only as translations.
    for (int i = 0; i < 16; ++i)
        elementTransform[i] = i % 5 == 0 ? 1.0f : 0.0f;
    FieldPicks& picks = fieldPicks();
    picks.planeOffset = 0.0;
    double X[16], Y[16];
    setTranslation(X, -sx, -sy, 0.0);
    setTranslation(Y, sx, sy, 0.0);
    (opposite ? picks.oppositePlaneRotation : picks.planeRotation) = rotateFrameByTransform(elementTransform, X, Y);
    picks.updateSlicePlanes(fieldBasis().linCoeffs, opposite, useStereographicProjection);
    redraw();
    return 1;
}

int Scene::repickMid()
{
    const FieldPicks& picks = fieldPicks();
    // Under stereographic projection the ball-mapped point is projected instead of the raw one.
    const Vector3 p = useStereographicProjection ? ballMapped(picks.pickedPoint) : picks.pickedPoint;
    int sx = 0, sy = 0;
    projectToScreen(sx, sy, p.x, p.y, p.z);
    int result = pickMid(sx, sy, false);
    if (picks.showOppositePicked) {
        const Vector3& q = picks.pickedOppositePoint;
        projectToScreen(sx, sy, q.x, q.y, q.z);
        result = pickMid(sx, sy, true);
    }
    return result;
}

void Scene::pickModeSurfacePoint(int x, int y)
{
    // -1 marks no hit. It stays -1 when there is no ray picker, and pickMidFromModeSurface reports
    // that as nothing picked.
    fieldPicks().midPointState = -1;
    if (!rayPicker)
        return;
    // Converts window coordinates, with y running down, to viewport coordinates with y running up.
    const int vx = x - viewportOffsetX, vy = windowHeight - viewportOffsetY - y;
    Vector3 origin, direction;
    rayPicker->unitRay(vx, vy, origin, direction);
    pickModeSurface(fieldPicks(), fieldModeSurfaces(), fieldSwitches(), origin, direction, useStereographicProjection);
}

void Scene::pickMidFromModeSurface(int x, int y)
{
    if (!makeCurrent())
        return;
    FieldPicks& f = fieldPicks();
    const LinearFieldBasis& basis = fieldBasis();
    const ModeSurfaceState& surfaces = fieldModeSurfaces();
    pickModeSurfacePoint(x, y);
    if (f.midPointState == -1) {
        consoleStatus("Nothing picked: no mode surface is under the pointer");
        return;
    }
    // The direction parameter of the surface that was hit at the picked point.
    const ModeSurfaceTracer& tracer = f.midPointState == 1 ? *surfaces.mode_surface_tracer : *surfaces.modeTracer2;
    // midPointState 1 selects the first surface's tracer; any other hit selects modeTracer2.
    f.pickedMid = tracer.eval_param_tensor(0, f.pickedPoint, tracer.mode_value);
    f.pickedMidOpposite = f.pickedMid * -1.0;
    // The opposite point comes from mapping the negated direction at the same mode value.
    basis.mapSpherePointToSpace(surfaces.modeValue, f.pickedOppositePoint, nullptr, nullptr, f.pickedMidOpposite);
    consolePrintLine("mode tracer mid(%f,%f,%f)", f.pickedMid.x, f.pickedMid.y, f.pickedMid.z);
    f.reportPickedPoint(basis.linCoeffs);
    f.reportMidPointRegion(basis, surfaces.modeValue);
    // Both planes are laid at the pointer position itself, not at a reprojected point.
    pickMid(x, y, false);
    if (f.showOppositePicked)
        pickMid(x, y, true);
    redraw();
    consoleStatus("Picked the mode surface point (%.4f, %.4f, %.4f)", f.pickedPoint.x, f.pickedPoint.y,
                  f.pickedPoint.z);
}
