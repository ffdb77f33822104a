/*
 * Implements the camera steps. Window pixels become normalised device coordinates for the
 * trackball, whose column-major rotation matrix goes through a quaternion on each step; pan and
 * zoom scale with the current zoom. beginTurn must come before trackballStep, so the first step
 * starts from the press position.
 */
#include "OpenGL/ViewCamera.h"

#include "OpenGL/PickGeometry.h"
#include "OpenGL/Trackball.h"
#include "OpenGL/ViewSupport.h"

#include <algorithm>

ViewCamera::ViewCamera(int viewportWidth, int viewportHeight, int windowWidth, int windowHeight,
                       const QuonMath::Vector3& translation, double zoom)
    : translation(translation), zoom(zoom), viewportWidth(viewportWidth), viewportHeight(viewportHeight),
      windowWidth(windowWidth), windowHeight(windowHeight)
{
}

float ViewCamera::viewportAspect() const
{
    // A zero width gives aspect 0, which is raised to minimumAspect.
    return std::max(static_cast<float>(viewportWidth) / static_cast<float>(viewportHeight), minimumAspect);
}

void ViewCamera::pointerNdc(int x, int y, float ndc[2]) const
{
    pointerToNdc(x, y, windowWidth, windowHeight, ndc);
}

void ViewCamera::beginTurn(int x, int y)
{
    pointerNdc(x, y, lastPointerNdc);
}

void ViewCamera::trackballStep(float rotation[16], int x, int y)
{
    float p[2];
    pointerNdc(x, y, p);
    float q[4], d[4];
    rotMatrixToQuat(reinterpret_cast<const float(*)[4]>(rotation), q);
    trackballRotation(d, lastPointerNdc[0], lastPointerNdc[1], p[0], p[1]);
    // The drag's quaternion is combined with the stored rotation, and the result is written back
    // into the caller's matrix.
    composeQuats(d, q, q);
    quatToRotMatrix(q, reinterpret_cast<float(*)[4]>(rotation));
    lastPointerNdc[0] = p[0];
    lastPointerNdc[1] = p[1];
}

void ViewCamera::panBy(double dx, double dy)
{
    // At zoom 2, a 10-pixel drag moves 2 × 0.005 × 10 = 0.1. The y step is subtracted because
    // window y grows downward.
    translation.x += zoom * panStep * dx;
    translation.y -= zoom * panStep * dy;
}

void ViewCamera::zoomStep(double delta, double maximumZoom)
{
    zoom = std::clamp(zoom * zoomStepFactor(delta), minimumZoom, maximumZoom);
}

void ViewCamera::setWindowSize(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    // Uses integer halves: a window of 801 and a viewport of 512 give offset 144, and a viewport
    // wider than the window gives a negative offset.
    viewportOffsetX = (windowWidth - viewportWidth) / 2;
    viewportOffsetY = (windowHeight - viewportHeight) / 2;
}

void ViewCamera::setModifier(ModifierKey key, bool down)
{
    switch (key) {
    case ModifierKey::Shift: shiftDown = down; break;
    case ModifierKey::Alt: altDown = down; break;
    case ModifierKey::Control: controlDown = down; break;
    }
}
