// What a Veronese frame draws: the axes, the sphere of directions in the shading its switches
// select, the translucent shell and the picked and selected directions.

#include "OpenGL/VeroneseManifoldScene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/PlyMesh.h"
#include "math/VectorN.h"

#include <cmath>

using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

constexpr double markerRadius = 0.05;
constexpr double axisLength = 1.2;
// T0 counts as outside the span of TX, TY, TZ when a component along the completing basis is above this.
constexpr double spanTolerance = 1e-13;

// A basis tensor as the five components (T11, T22, T12, T13, T23).
VectorN spanComponents(const QuonMath::Matrix33& t)
{
    VectorN v(5);
    v[0] = t.m00;
    v[1] = t.m11;
    v[2] = t.m01;
    v[3] = t.m02;
    v[4] = t.m12;
    return v;
}

// Three lines from −1.2 to 1.2, black at the negative end; lighting stays off.
void drawSphereAxes()
{
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        double end[3] = {0.0, 0.0, 0.0};
        end[axis] = axisLength;
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3d(-end[0], -end[1], -end[2]);
        glColor3f(axis == 0, axis == 1, axis == 2);
        glVertex3d(end[0], end[1], end[2]);
    }
    glEnd();
    glDisable(GL_LINE_SMOOTH);
}

// Every sphere triangle as its own batch, each vertex in the colour color(v).
template <class Color>
void drawSphereMesh(const PlyMesh& sphere, bool positionAsNormal, Color color)
{
    for (const PlyMeshTriangle* t : sphere.tlist) {
        glBegin(GL_TRIANGLES);
        for (const PlyMeshVertex* v : t->verts) {
            const Vector3& n = positionAsNormal ? v->position : v->normal;
            const Vector3 c = color(v);
            glNormal3d(n.x, n.y, n.z);
            glColor3d(c.x, c.y, c.z);
            glVertex3d(v->position.x, v->position.y, v->position.z);
        }
        glEnd();
    }
}

} // namespace

bool VeroneseManifoldScene::isT0OutsideGradientSpan() const
{
    const std::array<double, 20>& c = mainScene->field->linCoeffs;
    const VectorN tx = spanComponents(basisTensor(c, 0)), ty = spanComponents(basisTensor(c, 1)),
                  tz = spanComponents(basisTensor(c, 2)), t0 = spanComponents(basisTensor(c, 3));
    if (!areTensorsIndependent(tx, ty, tz))
        return false;
    for (const VectorN& n : completeOrthonormalBasis5(tx, ty, tz)) {
        double along = 0.0;
        for (int i = 0; i < 5; ++i)
            along += n.values[i] * t0.values[i];
        if (std::abs(along) > spanTolerance)
            return true;
    }
    return false;
}

void VeroneseManifoldScene::drawScene()
{
    checkGLErrors(__LINE__);
    if (!makeCurrent())
        return;
    const TensorField3D& field = *mainScene->field;
    const BoundSurfTensorField& surfaceField = *mainScene->surfaceField;
    TriMesh* sphereSurface = mainScene->boundarySurface;
    if (showAxes)
        drawSphereAxes();
    glShadeModel(GL_SMOOTH);

    if (field.showNormalMap && mainScene->sphereMesh) {
        drawSphereMesh(*mainScene->sphereMesh, true, [](const PlyMeshVertex* v) {
            return Vector3(std::abs(v->position.x), std::abs(v->position.y), std::abs(v->position.z));
        });
    } else if (field.showWedgeTrisectorMap && mainScene->sphereMesh) {
        drawSphereMesh(*mainScene->sphereMesh, false, [](const PlyMeshVertex* v) { return v->color; });
    } else if (field.showNeutralSurfaceLic) {
        if (field.showNeutralLevelSets) {
            painter->drawNeutralLevelSetSphere(sphereSurface, &field);
            const float colors[3][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
            painter->phongColorProgram->begin();
            for (int i = 0; i < 3; ++i) {
                painter->setMarkerColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
                painter->drawSphere(markerRadius, field.tBarPrimeEigenvectors[i]);
            }
            painter->phongColorProgram->end();
        } else {
            painter->drawNSymFieldLIC(sphereSurface, surfaceField.vertexDirection, surfaceField.symmetryOrder, true);
        }
    } else if (field.showMesLic) {
        painter->drawMedianEigenvectorSphereLIC(sphereSurface, surfaceField.vertexDirection,
                                                surfaceField.vertexPerpDirection, &field);
        checkGLErrors(__LINE__);
    }

    if (!field.showProjectedCriticalPoints && field.showMesTransparent) {
        painter->drawTranslucentSphereShell(sphereSurface);
        checkGLErrors(__LINE__);
    }

    if (field.pickFromModeSurface) {
        checkGLErrors(__LINE__);
        painter->phongColorProgram->begin();
        painter->setMarkerColor(1, 0, 0, 1);
        painter->drawSphere(markerRadius, field.pickedMid);
        if (field.showOppositePicked)
            painter->drawSphere(markerRadius, field.pickedMidOpposite);
        painter->phongColorProgram->end();
        checkGLErrors(__LINE__);
    }

    checkGLErrors(__LINE__);
    if (field.showSelectEVs) {
        painter->drawNSymFieldLIC(sphereSurface, surfaceField.vertexDirection, surfaceField.symmetryOrder, true);
        const Vector3 &a = field.selectEvDirs[0], &b = field.selectEvDirs[1];
        const std::pair<std::array<float, 4>, Vector3> markers[] = {{{1, 0, 0, 1}, a},
                                                                    {{1, 0, 0, 1}, a * -1.0},
                                                                    {{1, 1, 0, 1}, field.pickedMid},
                                                                    {{1, 1, 0, 1}, field.pickedMid * -1.0},
                                                                    {{0, 1, 0, 1}, b},
                                                                    {{0, 1, 0, 1}, b * -1.0}};
        painter->phongColorProgram->begin();
        for (const auto& [color, position] : markers) {
            painter->setMarkerColor(color[0], color[1], color[2], color[3]);
            painter->drawSphere(markerRadius, position);
        }
        painter->phongColorProgram->end();
    }
    checkGLErrors(__LINE__);
}
