#include "OpenGL/PeelSceneCallback.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"

OGLShaderPainter* gPeelPainter = nullptr;

void peelSceneCallback()
{
    if (!gPeelPainter)
        return;
    OGLShaderPainter& painter = *gPeelPainter;
    TensorField3D* f = painter.peelField;
    OGLShaderPainter::setLitFillState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    // The peeler's passes max-blend and ignore the factors; drawn without the peeler, the
    // geometry takes the opacity its caller sets as the blend colour's alpha.
    glEnable(GL_BLEND);
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (f && f->showTransPlane)
        sendCutPlaneQuad(f->cutPlaneMarker);
    if (f && painter.showIntersectionTetTrans)
        painter.drawMeshFaces(&f->tetSurface, f->pickedIntersectionFace, false);
    if (f && painter.showIntersectionTetTransGrey)
        painter.drawMeshFaces(&f->tetSurface, f->pickedIntersectionFace, true);
    if (f && f->showTetFaceTransparent)
        painter.drawMeshFace(&f->tetSurface, f->selectedTetFace);
    painter.checkGLErrors(__LINE__);
    if (f && f->showModeSurfaceTransparent) {
        if (f->showModeSurface || f->showTwoModeSurfacesAll)
            painter.drawModeSurfacePeel(f, painter.peelUnitBall, 0);
        if (f->showModeSurfaceInTet || f->showTwoModeSurfacesInTet)
            painter.drawModeSurfacePeel(f, painter.peelUnitBall, 1);
    }
    painter.checkGLErrors(__LINE__);
    glPopMatrix();
}
