// The icosphere tube scene of the neutral surface's parameterisation.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/NeutralSurfaceState.h"
#include "ShapeObjects/TetMesh.h"

#include <array>
#include <vector>

using QuonMath::Vector3;

void OGLShaderPainter::drawTubeScene(const NeutralSurfaceState& neutral)
{
    glDisable(GL_LINE_SMOOTH);
    setLitBlendedFillState();
    clearToBackground();
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 1.0f);
    // The samples lie on the sphere of directions: a direction is its own normal there.
    const std::vector<NeutralSampleTriangle>& triangles = neutral.neutralIcosParameterization;
    glColor4f(0.7f, 0.7f, 0.7f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (const NeutralSampleTriangle& t : triangles)
        for (const NeutralSample& s : t.s) {
            glNormal3d(s.dir.x, s.dir.y, s.dir.z);
            glVertex3d(s.dir.x, s.dir.y, s.dir.z);
        }
    glEnd();
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Outlines in black; the singular samples are marked with red spheres.
    std::vector<Vector3> singular;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.0f);
    glDisable(GL_LIGHTING);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    for (const NeutralSampleTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const Vector3 &a = t.s[k].dir, &b = t.s[(k + 1) % 3].dir;
            glVertex3d(a.x, a.y, a.z);
            glVertex3d(b.x, b.y, b.z);
            if (t.s[k].kind == NeutralSample::Singular)
                singular.push_back(a);
        }
    glEnd();

    // Triangles at an edge crossing of the surface get their edges as yellow tubes.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    const Vector3 yellow(1, 1, 0);
    beginTubes();
    for (const NeutralSampleTriangle& t : triangles) {
        if (t.s[0].kind != NeutralSample::EdgeCrossing && t.s[1].kind != NeutralSample::EdgeCrossing &&
            t.s[2].kind != NeutralSample::EdgeCrossing)
            continue;
        for (int k = 0; k < 3; ++k)
            drawTube(t.s[k].dir, t.s[(k + 1) % 3].dir, yellow, yellow, zoom * 0.01);
    }
    endTubes();
    phongColorProgram->begin();
    setMarkerColor(1.0f, 0.0f, 0.0f, 1.0f);
    for (const Vector3& p : singular)
        drawSphere(zoom * 0.025, p);
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}
