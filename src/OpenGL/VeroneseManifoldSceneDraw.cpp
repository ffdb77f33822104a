// What a Veronese frame draws: the axes, the sphere of directions in the shading its switches
// select, the translucent shell, the mode- and neutral-surface results on the sphere and the
// picked and selected directions, and the normal of the picked degenerate point's plane.

#include "OpenGL/VeroneseManifoldScene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegeneratePoint.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "QuonOGL/src/PrimitiveBuffers.h"
#include "ShapeObjects/PlyMesh.h"
#include "ShapeObjects/TetMesh.h"
#include "math/VectorN.h"

#include <algorithm>
#include <cmath>

using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

constexpr double markerRadius = 0.05;
// Half length of each axis line, so the axes reach past the unit sphere of directions.
constexpr double axisLength = 1.2;
// T0 counts as outside the span of TX, TY, TZ when a component along the completing basis is above this.
constexpr double spanTolerance = 1e-13;

// A basis tensor as the five components (T11, T22, T12, T13, T23).
VectorN spanComponents(const QuonMath::Matrix33& t)
{
    // The diagonal entries m00 and m11 and the upper off-diagonal entries m01, m02 and m12 fill
    // the five slots; m22 is left out.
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
    // Lighting goes off so glColor sets the line colour directly. Line smoothing is switched off
    // again at the end, but lighting stays off and the 3-pixel width stays set.
    glDisable(GL_LIGHTING);
    glEnable(GL_LINE_SMOOTH);
    glLineWidth(3.0f);
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        double end[3] = {0.0, 0.0, 0.0};
        end[axis] = axisLength;
        glColor3f(0.0f, 0.0f, 0.0f);
        glVertex3d(-end[0], -end[1], -end[2]);
        // The positive end takes the axis's own colour: x red, y green, z blue, since each bool
        // converts to 0 or 1.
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
    // Each triangle gets its own glBegin/glEnd pair. Vertex colours come from the callback, so the
    // same loop draws both the normal map and the wedge-trisector map.
    for (const PlyMeshTriangle* t : sphere.tlist) {
        glBegin(GL_TRIANGLES);
        for (const PlyMeshVertex* v : t->verts) {
            // With positionAsNormal the vertex position itself is sent as the normal, instead of
            // the mesh's stored normal.
            const Vector3& n = positionAsNormal ? v->position : v->normal;
            const Vector3 c = color(v);
            glNormal3d(n.x, n.y, n.z);
            glColor3d(c.x, c.y, c.z);
            glVertex3d(v->position.x, v->position.y, v->position.z);
        }
        glEnd();
    }
}

// Tubes along a polyline in its colours: one per pair of consecutive points (of those with a
// colour).
void appendPolylineTubes(std::vector<PainterRecord::Tube>& tubes, const std::vector<Vector3>& points,
                         const std::vector<Vector3>& colors)
{
    // Only points that have a colour form tubes. With 4 points and 3 colours, count is 3 and two
    // tubes are added. Fewer than 2 gives none, and the i + 1 test keeps the unsigned count from
    // wrapping at 0.
    const size_t count = std::min(points.size(), colors.size());
    for (size_t i = 0; i + 1 < count; ++i)
        tubes.push_back({points[i], points[i + 1], colors[i], colors[i + 1], markerRadius});
}

// A degenerate point's position counts as the origin when every coordinate is below this.
constexpr double zeroPosition = 1e-13;

// Guards spherePosition, which divides by the length and so cannot take the origin.
bool isZeroVector(const Vector3& p)
{
    return std::abs(p.x) < zeroPosition && std::abs(p.y) < zeroPosition && std::abs(p.z) < zeroPosition;
}

// The direction of a point on the sphere of directions.
Vector3 spherePosition(const DegeneratePoint& p)
{
    // Scales the position to unit length.
    return p.position * (1.0 / p.position.length());
}

Vector3 pointColor(const DegeneratePoint& p)
{
    return Vector3(p.color()[0], p.color()[1], p.color()[2]);
}

double pointNorm(const DegeneratePoint& p)
{
    // A point without tensor information counts as norm 0, so in the magnitude map it takes the
    // ramp's black end.
    return p.tensorInfo ? p.tensorInfo->norm : 0.0;
}

} // namespace

Vector3 heatRampColor(double v)
{
    const float f = static_cast<float>(v);
    if (f < 0.0f)
        return Vector3();
    if (f < 0.33f)
        return Vector3(f / 0.33f, 0.0, 0.0);
    if (f < 0.66f)
        return Vector3(1.0, (f - 0.33f) / 0.33f, 0.0);
    if (f <= 1.0f)
        return Vector3(1.0, 1.0, (f - 0.66f) / 0.33f);
    return Vector3(1.0, 1.0, 1.0);
}

// T0 is outside the span when some vector of an orthonormal basis completing TX, TY and TZ in five
// dimensions has a non-negligible dot product with T0. Dependent TX, TY, TZ return false before
// that test runs.
bool VeroneseManifoldScene::isT0OutsideGradientSpan() const
{
    const QuonMath::LinearCoefficients& c = mainScene->field->linCoeffs;
    const VectorN tx = spanComponents(c.TX()), ty = spanComponents(c.TY()), tz = spanComponents(c.TZ()),
                  t0 = spanComponents(c.T0());
    if (!areTensorsIndependent(tx, ty, tz))
        return false;
    // One dot product above spanTolerance against any completing vector is enough. A T0 inside the
    // span has a zero component along each of them, up to rounding.
    for (const VectorN& n : completeOrthonormalBasis5(tx, ty, tz)) {
        double along = 0.0;
        for (int i = 0; i < 5; ++i)
            along += n.values[i] * t0.values[i];
        if (std::abs(along) > spanTolerance)
            return true;
    }
    return false;
}

// The calls below run in drawing order: axes, at most one sphere shading, shells and surfaces,
// curves, picked markers, then the linear-field curves and the point steps.
void VeroneseManifoldScene::drawScene()
{
    checkGLErrors(__LINE__);
    // When no context can be made current, nothing is built or drawn this frame.
    if (!makeCurrent())
        return;
    // The model results are built before anything below reads them, and only for the switches that
    // show them.
    buildShownSurfaces();
    const TensorField3D& field = *mainScene->field;
    const BoundSurfTensorField& surfaceField = *mainScene->surfaceField;
    TriMesh* sphereSurface = mainScene->boundarySurface;
    if (showAxes)
        drawSphereAxes();
    glShadeModel(GL_SMOOTH);

    // The four sphere shadings form one chain, so only the first switch that is on draws. The two
    // mesh maps also need the main scene's sphere mesh.
    if (field.showNormalMap && mainScene->sphereMesh) {
        drawSphereMesh(*mainScene->sphereMesh, true, [](const PlyMeshVertex* v) {
            // Colours by the absolute direction components, so a direction and its opposite share
            // a colour: (0.6, −0.8, 0) becomes (0.6, 0.8, 0).
            return Vector3(std::abs(v->position.x), std::abs(v->position.y), std::abs(v->position.z));
        });
    } else if (field.showWedgeTrisectorMap && mainScene->sphereMesh) {
        drawSphereMesh(*mainScene->sphereMesh, false, [](const PlyMeshVertex* v) { return v->color; });
    } else if (field.showNeutralSurfaceLic) {
        if (field.showNeutralLevelSets) {
            painter->drawNeutralLevelSetSphere(sphereSurface, field);
            // Eigenvectors 0, 1 and 2 are marked red, yellow and green, with the phong program
            // bound once around all three.
            const float colors[3][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
            painter->phongColorProgram->begin();
            for (int i = 0; i < 3; ++i) {
                painter->setMarkerColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
                painter->drawSphere(markerRadius, field.tBarPrimeEigenvectors[i]);
            }
            painter->phongColorProgram->end();
        } else {
            painter->drawNSymFieldLIC(sphereSurface, surfaceField.vertexDirection, surfaceField.symmetryOrder, true);
            painter->drawSpherePoints(field);
        }
    } else if (field.showMesLic) {
        painter->drawMedianEigenvectorSphereLIC(sphereSurface, surfaceField.vertexDirection,
                                                surfaceField.vertexPerpDirection, field, field, field.modeValue);
        painter->drawSpherePoints(field);
        checkGLErrors(__LINE__);
    }

    // The projected critical points replace the translucent shell: only one of the two is drawn.
    if (field.showProjectedCriticalPoints) {
        painter->drawPointSpheres(field, true, false);
    } else if (field.showMesTransparent) {
        painter->drawTranslucentSphereShell(sphereSurface);
        checkGLErrors(__LINE__);
    }
    if (field.showModeSurfaceTetMesh)
        drawTriangleListWireframe(field.tetMeshModeSurface.get());
    // This must match the first clause of modeShown in buildShownSurfaces, which builds the mode
    // surface under the same condition.
    const bool modeSurfaceShown = (field.showModeSurface || field.showTwoModeSurfacesAll) && painter->showWireframe;
    if (modeSurfaceShown)
        painter->drawModeSurfaceWireframe(field);
    if (field.showMesTetRegions)
        painter->drawModeSurface(*mainScene->field, true, painter->showWireframe, false, false);

    // The neutral surfaces on the sphere of directions.
    if (field.neutralSurface().showClippingNeutralSurface && field.neutralSurface().neutralTracer)
        painter->drawTranslucentTriangles(field.neutralSurface().neutralTracer->triangles);
    if (field.neutralSurface().showParamNeutralSurface)
        painter->drawNeutralParamSphereTranslucent(field.neutralSurface());
    if (field.neutralSurface().showNeutralSurfaceQuads)
        drawQuadListWireframeOffset(field.neutralSurface().neutralQuads);
    drawModeSurfaceSteps();

    drawDegenerateCurvesOnSphere();
    if (field.showInfiniteDualVerts)
        painter->drawFieldPointSpheres(field, false, true);

    // Marks the picked mid direction in red, plus its opposite when asked; pickMidOnSphere sets
    // both.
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
    // The normal of the cut plane built last, while the picked degenerate point's plane is shown.
    if (pickedCurvePlaneShown(field)) {
        painter->phongColorProgram->begin();
        painter->setMarkerColor(0, 0, 1, 1);
        painter->drawSphere(markerRadius, field.planeNormal);
        painter->phongColorProgram->end();
        checkGLErrors(__LINE__);
    }

    checkGLErrors(__LINE__);
    // The select-eigenvector view redraws the symmetry-field LIC and marks both ends of three
    // directions: a in red, the picked mid in yellow and b in green.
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
    // The linear-field curves and the point steps come last, after everything drawn before them.
    drawLinearFieldCurves();
    drawModePointSteps();
}

// Each step runs only while something shown needs it. ensureModeProducts and the same-frame step
// are handed the switch values themselves.
void VeroneseManifoldScene::buildShownSurfaces()
{
    TensorField3D& f = *mainScene->field;
    // The mode surface is needed by the wireframe and by every mode-surface switch that
    // drawModeSurfaceSteps or drawModePointSteps reads. The wireframe clause matches the one in
    // drawScene.
    const bool modeShown = ((f.showModeSurface || f.showTwoModeSurfacesAll) && painter->showWireframe) ||
                           f.showMesTetRegions || f.showComplexBoundaries || f.showColoredComplexBoundaries ||
                           f.showModeFaceIntersections || f.showModeEdgeIntersections || f.showModeComplexSection ||
                           f.showModeComplexFaceIntersections || f.showGammaLevelsets;
    if (modeShown)
        f.buildModeSurface(modeSurfaceInput(f, f, f, f.panelText), false);
    if (f.neutralSurface().showParamNeutralSurface)
        f.neutralSurface().buildNeutralParamSurface(neutralSurfaceInput(f.neutralSurface(), f, f, f.panelText), false);
    ensureModeProducts(f, f, f, f.panelText,
                       {f.showQuadVertices, f.showMesQuadMesh, f.showGammaLevelsets, f.showInfiniteDualVerts});
    SameFramePoints& sameFrame = f.sameFramePoints();
    const SameFramePointsShown sameFrameShown{sameFrame.showSameFrameVerts, sameFrame.showGammaRZeroPoints};
    if (sameFrame.needsFinding(sameFrameShown))
        sameFrame.ensureSameFramePoints(sameFramePointsInput(sameFrame, f, f, f, f.panelText), sameFrameShown, f);
    // The sphere-intersection curves are made here for drawModeSurfaceSteps, which draws them
    // under the same tet-mesh switch.
    if (mainScene->tetMesh->showInfinityIntersection)
        ensureSphereIntersectionCurves(f, f, f, f);
    if (f.showSelectEVs)
        ensureSelectEvDirections(f, f, f);
}

// The quad mesh, quad vertices and infinity intersections go first, then the table of curve and
// point switches in its listed order.
void VeroneseManifoldScene::drawModeSurfaceSteps()
{
    TensorField3D* field = mainScene->field.get();
    if (field->showMesQuadMesh)
        drawQuadListWireframeWide(field->modeTetQuads);
    if (field->showQuadVertices)
        painter->drawSampleSpheres(field->complexBoundaryVerts, true);
    if (mainScene->tetMesh->showInfinityIntersection)
        painter->drawSegmentTubes(field->sphereIntersectionSegments, false);
    // Each entry pairs a switch with its draw call. The two complex-boundary entries differ only
    // in their last argument.
    const std::pair<bool, std::function<void()>> steps[] = {
        {field->showComplexBoundaries, [&] { painter->drawCurveTubesAndPoints(*field, true, false, true); }},
        {field->showColoredComplexBoundaries, [&] { painter->drawCurveTubesAndPoints(*field, true, false, false); }},
        {field->showModeFaceIntersections, [&] { painter->drawModeCurveTubes(*field, true); }},
        {field->showModeEdgeIntersections, [&] { painter->drawModeDegeneratePoints(*field, true); }},
        {field->showModeComplexSection, [&] { painter->drawModeCurveKind4Tubes(*field, true); }},
        {field->showModeComplexFaceIntersections, [&] { painter->drawModeCurvePoints(*field, true); }}};
    for (const auto& [on, draw] : steps)
        if (on)
            draw();
}

void VeroneseManifoldScene::drawModePointSteps()
{
    TensorField3D* field = mainScene->field.get();
    const SameFramePoints& sameFrame = field->sameFramePoints();
    // Each same-frame record gets two spheres of radius 0.06. All query directions are drawn
    // first, then all own directions, so each colour is set only once.
    if (sameFrame.showSameFrameVerts) {
        // The query direction red, the surface point's own direction light blue.
        painter->phongColorProgram->begin();
        painter->setMarkerColor(1.0f, 0.0f, 0.0f, 1.0f);
        for (const SameFramePoint& p : sameFrame.sameFrameVerts)
            painter->drawSphere(0.06, p.query_direction);
        painter->setMarkerColor(0.0f, 0.5f, 1.0f, 1.0f);
        for (const SameFramePoint& p : sameFrame.sameFrameVerts)
            painter->drawSphere(0.06, p.direction);
        painter->phongColorProgram->end();
        checkGLErrors(__LINE__);
    }
    if (sameFrame.showGammaRZeroPoints)
        painter->drawConstraintSpheres(sameFrame, true);
    if (field->showGammaLevelsets)
        painter->drawModeTracerSpheres(*field, true);
    checkGLErrors(__LINE__);
}

void VeroneseManifoldScene::drawDegenerateCurvesOnSphere()
{
    const TensorField3D& field = *mainScene->field;
    // Returns early unless an old-curve switch is on and a tracer exists.
    if (!(field.degenerateCurves().showOldDegenerateCurves ||
          field.degenerateCurves().showOldDegenerateCurvesMagnitude) ||
        !field.degenerateCurves().degenCurveTracer)
        return;
    const auto& curves = field.degenerateCurves().degenCurveTracer->curves.items;
    // Visits each point from head to tail inclusive; a list that never reaches the tail stops at a
    // null next.
    auto forEachPoint = [&curves](auto visit) {
        for (const DegenerateCurve* curve : curves)
            for (const DegeneratePoint* p = curve->head; p; p = p->next) {
                visit(*p);
                if (p == curve->tail)
                    break;
            }
    };
    // When T0 lies in the span, the curve points are drawn as antipodal marker pairs instead of
    // tubes, and the magnitude map is not used.
    if (!isT0OutsideGradientSpan()) {
        // Only the origin has no direction: (1, 0, 0) is drawn.
        painter->phongColorProgram->begin();
        forEachPoint([this](const DegeneratePoint& p) {
            if (isZeroVector(p.position))
                return;
            const Vector3 c = pointColor(p), s = spherePosition(p);
            painter->setMarkerColor(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z), 1.0f);
            painter->drawSphere(markerRadius, s);
            painter->drawSphere(markerRadius, s * -1.0);
        });
        painter->phongColorProgram->end();
        checkGLErrors(__LINE__);
        return;
    }
    // Magnitude colouring applies only when the plain old-curve switch is off; with both on, the
    // points' own colours win.
    const bool magnitude = !field.degenerateCurves().showOldDegenerateCurves;
    double largest = 0.0;
    // The largest norm over all points scales the ramp: norms 2 and 4 map to ramp inputs 0.5 and
    // 1.
    if (magnitude)
        forEachPoint([&largest](const DegeneratePoint& p) { largest = std::max(largest, pointNorm(p)); });
    // All norms 0: the ramp's input is 0, black, instead of 0/0.
    auto color = [&](const DegeneratePoint& p) {
        return magnitude ? heatRampColor(largest > 0.0 ? pointNorm(p) / largest : 0.0) : pointColor(p);
    };
    std::vector<PainterRecord::Tube> tubes;
    for (const DegenerateCurve* curve : curves)
        for (const DegeneratePoint* p = curve->head; p && p != curve->tail && p->next; p = p->next) {
            const DegeneratePoint& q = *p->next;
            if (isZeroVector(p->position) || isZeroVector(q.position))
                continue;
            const Vector3 sp = spherePosition(*p), sq = spherePosition(q), cp = color(*p), cq = color(q);
            tubes.push_back({sp, sq, cp, cq, markerRadius});
            // Each segment's antipodal copy, drawn in the same colours.
            tubes.push_back({sp * -1.0, sq * -1.0, cp, cq, markerRadius});
        }
    painter->drawTubeSegments(tubes);
    checkGLErrors(__LINE__);
}

// Each switch that is on reruns the linear-field analysis before its lists are read, so the
// direction lists match the current field.
void VeroneseManifoldScene::drawLinearFieldCurves()
{
    TensorField3D& field = *mainScene->field;
    struct CurveSwitch {
        bool on;
        // The colour lists of the first and of the second polyline.
        const std::vector<Vector3>* first;
        const std::vector<Vector3>* second;
        // Kind 2 draws markers in the first list's colours (sign glyphs for the plain switch).
        bool markers;
    };
    const CurveSwitch switches[] = {
        {field.showNewDegenerateCurvesWT, &field.degenDirSignColors, &field.degenOppSignColors, true},
        {field.showNewDegenerateCurvesPL, &field.degenDirTypeColors, &field.degenOppTypeColors, false},
        {field.showNewDegenerateCurves, &field.degenDirKindColors, &field.degenOppKindColors, false},
        {field.showNewDegenerateCurvesMagnitude, &field.scalarColorsA, &field.scalarColorsB, true}};
    for (const CurveSwitch& s : switches) {
        if (!s.on)
            continue;
        mainScene->updateLinearField();
        // The scalar colour lists are filled only for the magnitude switch, which is recognised by
        // its colour-list pointer.
        if (s.first == &field.scalarColorsA)
            field.colorizeScalarLists();
        // Case 1 always gives polylines, and the type-colour switch gives polylines in every case.
        // In case 2 the other switches draw markers or sign glyphs; any other case draws nothing
        // for them.
        const bool polylines = field.spatialGradientCase == 1 || s.first == &field.degenDirTypeColors;
        if (polylines) {
            std::vector<PainterRecord::Tube> tubes;
            appendPolylineTubes(tubes, field.degenDirections, *s.first);
            appendPolylineTubes(tubes, field.degenOppositeDirections, *s.second);
            painter->drawTubeSegments(tubes);
        } else if (field.spatialGradientCase == 2 && s.markers) {
            const std::vector<Vector3>& colors = *s.first;
            painter->phongColorProgram->begin();
            // Markers stop at the shorter of the colour and direction lists.
            for (size_t i = 0; i < std::min(colors.size(), field.degenDirections.size()); ++i) {
                painter->setMarkerColor(static_cast<float>(colors[i].x), static_cast<float>(colors[i].y),
                                        static_cast<float>(colors[i].z), 1.0f);
                painter->drawSphere(markerRadius, field.degenDirections[i]);
            }
            painter->phongColorProgram->end();
        } else if (field.spatialGradientCase == 2) {
            drawSignGlyphs();
        }
        checkGLErrors(__LINE__);
    }
}

// Draws one small two-coloured sphere per degenerate direction that has a discriminant.
void VeroneseManifoldScene::drawSignGlyphs()
{
    const TensorField3D& field = *mainScene->field;
    // Built on the first call and kept for every later call; each four consecutive corners form
    // one quad.
    static const std::vector<SphereCorner> glyphCorners = unitSphereQuadCorners(unitSphereBands, unitSphereSteps);
    const size_t count = std::min(field.degenDirections.size(), field.degenDiscriminants.size());
    for (size_t i = 0; i < count; ++i) {
        const double v = field.degenDiscriminants[i];
        const Vector3 black, red(1, 0, 0), blue(0, 0, 1), green(0, 1, 0), yellow(1, 1, 0);
        // A negative discriminant gives red and blue, a positive one green and yellow, and zero
        // gives black in both halves.
        const Vector3& c1 = v < 0.0 ? red : v > 0.0 ? green : black;
        const Vector3& c2 = v < 0.0 ? blue : v > 0.0 ? yellow : black;
        const Vector3& p = field.degenDirections[i];
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        // Translating then scaling turns the unit-sphere corners into a sphere of radius
        // markerRadius centred on the direction. The push and pop leave the model-view matrix as
        // it was.
        glTranslatef(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        glScaled(markerRadius, markerRadius, markerRadius);
        // Two colours split by the cone x² + y² − z² = 0.2: the glyph shows the value's sign. On the
        // marker sphere's quads: a glyph a dozen pixels across drawn over the whole sphere of
        // directions (131 072 triangles) took seconds a frame.
        glBegin(GL_QUADS);
        for (const SphereCorner& corner : glyphCorners) {
            const Vector3& q = corner.position;
            // On the unit marker sphere, (0, 0, 1) gives −1.2 and takes c1, while (1, 0, 0) gives
            // 0.8 and takes c2.
            const Vector3& c = q.x * q.x + q.y * q.y - q.z * q.z - 0.2 < 0.0 ? c1 : c2;
            glNormal3d(q.x, q.y, q.z);
            glColor3d(c.x, c.y, c.z);
            glVertex3d(q.x, q.y, q.z);
        }
        glEnd();
        glPopMatrix();
    }
}
