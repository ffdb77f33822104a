#include "OpenGL/PeelSceneCallback.h"

#include "Fields/DisplaySwitches.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/ReferenceTet.h"
#include "OpenGL/OGLShaderPainter.h"

OGLShaderPainter* gPeelPainter = nullptr;

void peelSceneCallback()
{
    // With no painter named, each peel pass draws nothing.
    if (!gPeelPainter)
        return;
    OGLShaderPainter& painter = *gPeelPainter;
    const ReferenceTet* tet = painter.peelTet;
    const DisplaySwitches* shown = painter.peelSwitches;
    OGLShaderPainter::setLitFillState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    // The peeler's passes max-blend and ignore the factors; drawn without the peeler, the
    // geometry takes the opacity its caller sets as the blend colour's alpha.
    glEnable(GL_BLEND);
    // The same blend state is set on every call, whether or not the peeler's program is bound.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The tet geometry needs both the tet and the switches; either being null skips all four tet
    // draws.
    if (tet && shown) {
        if (shown->showTransPlane)
            sendCutPlaneQuad(tet->cutPlaneMarker);
        // The two intersection-face switches can both be on, and then the picked faces are drawn
        // twice, once coloured and once grey.
        if (painter.showIntersectionTetTrans)
            painter.drawMeshFaces(&tet->tetSurface, tet->pickedIntersectionFace, false);
        if (painter.showIntersectionTetTransGrey)
            painter.drawMeshFaces(&tet->tetSurface, tet->pickedIntersectionFace, true);
        if (shown->showTetFaceTransparent)
            painter.drawMeshFace(&tet->tetSurface, tet->selectedTetFace);
    }
    // The line number is passed so a reported GL error can be traced to the group drawn just
    // before it.
    painter.checkGLErrors(__LINE__);
    const ModeSurfaceState* surfaces = painter.peelSurfaces;
    // The mode surfaces need the switches as well as the surface state, but not the tet.
    if (surfaces && shown && surfaces->showModeSurfaceTransparent) {
        // The last argument is 0 for the whole-surface switches and 1 for the in-tet ones; both
        // can be on and draw in the same pass.
        if (surfaces->showModeSurface || surfaces->showTwoModeSurfacesAll)
            painter.drawModeSurfacePeel(*surfaces, painter.peelUnitBall, 0);
        if (surfaces->showModeSurfaceInTet || surfaces->showTwoModeSurfacesInTet)
            painter.drawModeSurfacePeel(*surfaces, painter.peelUnitBall, 1);
    }
    painter.checkGLErrors(__LINE__);
    // The pop pairs with the push above, so every pass leaves the model-view matrix as it found
    // it.
    glPopMatrix();
}
