#include "OpenGL/PeelSceneCallback.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"

OGLShaderPainter* gPeelPainter = nullptr;

void peelSceneCallback()
{
    if (!gPeelPainter)
        return;
    OGLShaderPainter& painter = *gPeelPainter;
    const TensorField3D* f = painter.peelField;
    OGLShaderPainter::setLitFillState();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (f && f->showTransPlane)
        sendCutPlaneQuad(f->cutPlaneMarker);
    if (f && painter.showIntersectionTetTrans)
        painter.drawMeshFaces(&f->tetSurface, f->markedTetFace, false);
    if (f && painter.showIntersectionTetTransGrey)
        painter.drawMeshFaces(&f->tetSurface, f->markedTetFace, true);
    if (f && f->showTetFaceTransparent)
        painter.drawMeshFace(&f->tetSurface, f->selectedTetFace);
    painter.checkGLErrors(__LINE__);
    glPopMatrix();
}
