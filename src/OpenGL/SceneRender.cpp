// The main view's frame: fixed state, the view mode's drawing into the scene's frame (the slowly
// changing groups through the painter's cached layers), SSAO, late geometry, then the copy to the
// window or dual depth peeling over it.

#include "OpenGL/Scene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/LinearFieldAnalysis.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ModeProducts.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/PeelSceneCallback.h"
#include "QuonOGL/src/FullScreenQuad.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetMesh.h"

#include <cmath>

namespace {

// The panels number the faces 1 … 4 (0: none); the one-face curves show one face, never all.
bool oneTetFaceSelected(const TensorField3D& f)
{
    return f.selectedTetFace >= 1 && f.selectedTetFace <= 4;
}

// Texturing on, lighting and blending off, fill: the state of every full-window pass.
void beginWindowPass()
{
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glBlendColor(1, 1, 1, 1);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void endWindowPass()
{
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE0);
}

} // namespace

void Scene::render()
{
    // Without a context there is no painter yet: nothing may be drawn.
    if (!makeCurrent())
        return;
    ++renderCount;
    buildShownSurfaces();
    painter->viewMoving = canvas && canvas->viewMoving() && !savingImage;
    // The still frame and the saved image keep full detail.
    painter->sizedDetail = painter->viewMoving;
    checkGLErrors(__LINE__);

    beginViewFrame(*painter);
    glPushMatrix();
    checkGLErrors(__LINE__);

    frameFbo.bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    checkGLErrors(__LINE__);
    const bool ssao = painter->ssaoEnabled;
    if (ssao) {
        // Nested: its unbind returns to frameFbo.
        painter->sceneFbo.bind();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    drawViewMode();
    if (showAxes)
        painter->drawAxes();
    if (showPickedPointsOnIbfvPlane && field->midPointState != -1)
        drawPickedSlicePlanes();
    // The plane through the picked degenerate point, with its convolution while that switch is on.
    if (pickedCurvePlaneShown(*field)) {
        if (field->showPickedCurvePlaneLic)
            painter->drawFieldSurfaceLIC(*field);
        else
            painter->drawPickedCurvePlaneDisk(*field);
    }

    if (ssao) {
        painter->sceneFbo.unbind();
        applySsao();
    }
    if (tetMesh->showTransparentTets && tetMesh->showTets) {
        checkGLErrors(__LINE__);
        painter->drawTetCells(tetMesh.get());
    }
    // Both replace everything drawn into the frame so far.
    if (field->neutralSurface().showIcosParameterization && field->neutralSurface().neutralTracer) {
        painter->drawTubeScene(field->neutralSurface());
        painter->drawSegmentTubes(field->sphereIntersectionSegments, true);
        checkGLErrors(__LINE__);
    }
    if (field->showInfiniteSphereXyz)
        painter->drawInfiniteSphere(*field, boundarySurface);
    if (field->showProjectedCriticalPoints) {
        painter->drawPointSpheres(*field, false, true);
        checkGLErrors(__LINE__);
    }
    frameFbo.unbind();

    if (peelingRequested()) {
        peelOverFrame();
    } else {
        checkGLErrors(__LINE__);
        composite(frameDepthTex(), frameColorTex());
    }

    checkGLErrors(__LINE__);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    checkGLErrors(__LINE__);
}

void Scene::drawViewMode()
{
    // Mode 0 "Shaded" draws nothing of its own.
    if (viewMode == 1) {
        drawSurfaceFieldView();
        if (surfaceField->showElements) {
            drawSurfaceDesignElements(*painter, surfaceField.get());
            painter->drawSurfaceRegionElements(surfaceField.get(), designDimension);
        }
        checkGLErrors(__LINE__);
        return;
    }
    if (viewMode == 4) {
        painter->drawStreamlineTubes(*field, *field);
        drawCurveSteps();
        return;
    }
    if (viewMode != 2 && viewMode != 3)
        return;
    checkGLErrors(__LINE__);
    const bool shadedTets = viewMode == 2;
    if (shadedTets && tetMesh->showTets && !tetMesh->showTransparentTets &&
        !field->neutralSurface().showIcosParameterization) {
        checkGLErrors(__LINE__);
        refreshLayer(0, [this] { painter->drawTetCells(tetMesh.get()); });
    }
    if (shadedTets && tetMesh->showIntersectionTet)
        painter->drawMeshFaces(&field->tetSurface, field->pickedIntersectionFace, false);
    if (shadedTets && painter->showIntersectionTetWire)
        painter->drawMeshEdges(&field->tetSurface);
    if (shadedTets && field->showTetFace)
        painter->drawMeshFace(&field->tetSurface, field->selectedTetFace);
    checkGLErrors(__LINE__);
    if (!shadedTets)
        painter->drawSolidTextureSurface(tetMesh.get());
    if (shadedTets && field->showTensorElements)
        refreshLayer(2, [this] {
            painter->drawCurveDesignElements(zoom, *field, *field);
            if (surfaceField)
                painter->drawSurfaceRegionElements(surfaceField.get(), designDimension);
        });
    if (field->showTensorGlyphs)
        refreshLayer(1, [this] { drawGlyphs(); });
    // The tracer's lines join the view with their switch.
    if (field->showHyperstreamlines)
        drawTracerStreamlineLines(*field);
    if (field->showMatchingTetsNeutralSurface || field->showModeSurfaceMarchingTets) {
        painter->drawTriangleRegions(field->isoSurfaces().isoSurface.triangles, useStereographicProjection);
        checkGLErrors(__LINE__);
    }
    if (field->showModeSurfaceTetMesh) {
        painter->drawRegionSurface(field->tetMeshModeSurface.get(), useStereographicProjection);
        checkGLErrors(__LINE__);
    }
    drawModeSurfaceSteps();
    if (field->neutralSurface().showNeutralSurfaceCurvatureLic) {
        if (field->neutralSurface().neutralParamSurfaceMesh)
            drawCurvatureLIC(field->neutralSurface().neutralParamSurfaceMesh.get());
    }
    if (field->pickFromModeSurface && field->midPointState != -1)
        drawPickedMidPoints();
    drawModeResultSteps();
    drawNeutralSteps();
    if (field->showMagnitudeSurface) {
        painter->drawTriangleRegions(field->isoSurfaces().normIsoSurface.triangles, useStereographicProjection);
        checkGLErrors(__LINE__);
    }
    drawCurveSteps();
}

void Scene::drawPickedMidPoints()
{
    const TensorField3D& f = *field;
    checkGLErrors(__LINE__);
    if (f.midPointState != 1 && !f.showTwoModeSurfacesAll)
        return;
    const auto shown = [this](const QuonMath::Vector3& p) {
        return useStereographicProjection ? p * (1.0 / (std::sqrt(p.lengthSquared() + 1.0) + 1.0)) : p;
    };
    painter->phongColorProgram->begin();
    painter->setMarkerColor(1.0f, 0.0f, 0.0f, 1.0f);
    checkGLErrors(__LINE__);
    painter->drawSphere(0.05 * zoom, shown(f.pickedPoint));
    checkGLErrors(__LINE__);
    if (f.showOppositePicked) {
        painter->drawSphere(0.05 * zoom, shown(f.pickedOppositePoint));
        checkGLErrors(__LINE__);
    }
    painter->phongColorProgram->end();
    checkGLErrors(__LINE__);
}

void Scene::buildShownSurfaces()
{
    visitShownSurfaces(field->panelText, [](const std::function<void()>& build) { build(); });
}

void Scene::buildShownSurfacesAhead()
{
    if (!field)
        return;
    bool shown = false;
    visitShownSurfaces(field->panelText, [&shown](const std::function<void()>&) { shown = true; });
    if (!shown)
        return;
    // The worker reads the panes' texts as they are now: the toolkit's controls are this thread's.
    const PanelTextValues texts = field->panelText.frozen();
    runRefreshStage(field->longWork, "Building the shown surfaces",
                    [&] { visitShownSurfaces(texts, [](const std::function<void()>& build) { build(); }); });
}

void Scene::visitShownSurfaces(const PanelTextValues& texts,
                               const std::function<void(const std::function<void()>&)>& visit)
{
    TensorField3D& f = *field;
    NeutralSurfaceState& neutral = f.neutralSurface();
    // Each step that shows a surface ensures it: built once, with the mode surface's mesh only for
    // the curvature convolution.
    const auto buildMode = [&](bool mesh) {
        if (f.modeSurfaceMissing(modeSurfaceInput(f, f, f, texts), mesh))
            visit([&f, &texts, mesh] { f.buildModeSurface(modeSurfaceInput(f, f, f, texts), mesh); });
    };
    const auto buildNeutralParam = [&](bool mesh) {
        if (neutral.neutralParamSurfaceMissing(mesh))
            visit([&f, &neutral, &texts, mesh] {
                neutral.buildNeutralParamSurface(neutralSurfaceInput(neutral, f, f, texts), mesh);
            });
    };
    const bool surfaceShown =
        f.showModeSurface || f.showTwoModeSurfacesAll || f.showModeSurfaceInTet || f.showTwoModeSurfacesInTet;
    if (viewMode == 2 || viewMode == 3) {
        if ((surfaceShown && !f.showModeSurfaceTransparent) || f.showGammaLevelsets)
            buildMode(false);
        if (f.showModeSurfaceLic)
            buildMode(true);
        if (neutral.showNeutralSurfaceCurvatureLic)
            buildNeutralParam(true);
        if (f.showModeEdgeIntersections || f.showModeFaceIntersections || f.showModeSubFaceInfo ||
            f.showModeComplexSection || f.showModeComplexFaceIntersections || f.showComplexBoundaries ||
            f.showColoredComplexBoundaries)
            buildMode(false);
        if (neutral.showParamFaceIntersections || (neutral.showParamOneFaceIntersection && oneTetFaceSelected(f)) ||
            neutral.showParamNeutralSurface)
            buildNeutralParam(false);
        const ModeProductsShown products{f.showQuadVertices, false, f.showGammaLevelsets, f.showInfiniteDualVerts};
        if (modeProductsStale(f, products))
            visit([&f, &texts, products] { ensureModeProducts(f, f, f, texts, products); });
        InvariantIsoSurfaces& iso = f.isoSurfaces();
        using Invariant = InvariantIsoSurfaces::Invariant;
        const auto cut = [&](Invariant invariant,
                             void (InvariantIsoSurfaces::*extract)(const InvariantIsoSurfacesInput&)) {
            const InvariantIsoSurfacesInput input = invariantIsoSurfacesInput(f, f, f, f);
            if (iso.needsCut(input, invariant))
                visit([&iso, extract, input] { (iso.*extract)(input); });
        };
        if (f.showMagnitudeSurface)
            cut(Invariant::squaredNorm, &InvariantIsoSurfaces::extractNormIsoSurface);
        // The determinant's and the mode's share isoSurface; with both shown the mode's is drawn.
        if (f.showModeSurfaceMarchingTets)
            cut(Invariant::mode, &InvariantIsoSurfaces::extractModeIsoSurface);
        else if (f.showMatchingTetsNeutralSurface)
            cut(Invariant::determinant, &InvariantIsoSurfaces::extractDetIsoSurface);
    }
    SameFramePoints& sameFrame = f.sameFramePoints();
    const SameFramePointsShown sameFrameShown{sameFrame.showSameFrameVerts, sameFrame.showGammaRZeroPoints};
    if (sameFrame.needsFinding(sameFrameShown))
        visit([&f, &sameFrame, &texts, sameFrameShown] {
            sameFrame.ensureSameFramePoints(sameFramePointsInput(sameFrame, f, f, f, texts), sameFrameShown, f);
        });
    if (neutral.showIcosParameterization && neutral.neutralTracer &&
        (tetMesh->showIntersectionTet || tetMesh->showInfinityIntersection) && f.sphereIntersectionStale)
        visit([&f] { ensureSphereIntersectionCurves(f, f, f, f); });
    if (surfaceShown && f.showModeSurfaceTransparent && peelingRequested())
        buildMode(false);
}

void Scene::drawNeutralSteps()
{
    TensorField3D* f = field.get();
    if (f->neutralSurface().showClippingNeutralSurface) {
        painter->drawNeutralSurface(f->neutralSurface());
        checkGLErrors(__LINE__);
    }
    if (f->neutralSurface().showParamFaceIntersections)
        painter->drawNeutralParamCurves(f->neutralSurface(), -1);
    if (f->neutralSurface().showParamOneFaceIntersection) {
        if (oneTetFaceSelected(*f))
            painter->drawNeutralParamCurves(f->neutralSurface(), f->selectedTetFace - 1);
        checkGLErrors(__LINE__);
    }
    if (f->neutralSurface().showParamNeutralSurface) {
        painter->drawNeutralParamSurface(f->neutralSurface());
        checkGLErrors(__LINE__);
    }
    if (f->neutralSurface().showNeutralSurfaceQuads) {
        drawQuadListWireframe(f->neutralSurface().neutralQuads);
        checkGLErrors(__LINE__);
    }
}

void Scene::drawModeSurfaceSteps()
{
    TensorField3D* f = field.get();
    const bool s = useStereographicProjection;
    // Translucent, they go through the depth peeling instead.
    if (!f->showModeSurfaceTransparent) {
        if (f->showModeSurface || f->showTwoModeSurfacesAll)
            painter->drawModeSurfaceShaded(*f, s);
        // "Show MS inside TET Wire" outlines the surfaces inside the tetrahedron without the
        // wire frame of every other surface.
        const bool wire = painter->showWireframe || f->showModeSurfaceInTetWire;
        if (f->showModeSurfaceInTet)
            painter->drawModeSurface(*f, false, wire, s, false);
        if (f->showTwoModeSurfacesInTet) {
            painter->drawModeSurface(*f, false, wire, s, false);
            painter->drawModeSurface(*f, false, wire, s, true);
        }
    }
    const SameFramePoints& sameFrame = f->sameFramePoints();
    if (sameFrame.showSameFrameVerts) {
        painter->phongColorProgram->begin();
        painter->setMarkerColor(1.0f, 0.0f, 0.0f, 1.0f);
        for (const SameFramePoint& p : sameFrame.sameFrameVerts)
            if (p.valid)
                painter->drawSphere(0.02, p.point);
        painter->phongColorProgram->end();
        checkGLErrors(__LINE__);
    }
    if (sameFrame.showGammaRZeroPoints) {
        painter->drawConstraintSpheres(sameFrame, false);
        checkGLErrors(__LINE__);
    }
    if (f->showGammaLevelsets) {
        painter->drawModeTracerSpheres(*f, false);
        checkGLErrors(__LINE__);
    }
    if (f->showModeSurfaceLic) {
        if (f->modeSurfaceMesh)
            drawCurvatureLIC(f->modeSurfaceMesh.get());
    }
}

void Scene::drawModeResultSteps()
{
    TensorField3D* f = field.get();
    const bool s = useStereographicProjection;
    const std::pair<bool, std::function<void()>> steps[] = {
        {f->showInfiniteDualVerts, [&] { painter->drawFieldPointSpheres(*f, s, false); }},
        {f->showQuadVertices, [&] { painter->drawSampleSpheres(f->complexBoundaryVerts); }},
        {f->showModeEdgeIntersections, [&] { painter->drawModeDegeneratePoints(*f, false); }},
        {f->showModeFaceIntersections, [&] { painter->drawModeCurveTubes(*f, false); }},
        {f->showModeSubFaceInfo, [&] { painter->drawModeCurveLines(*f); }},
        {f->showModeComplexSection, [&] { painter->drawModeCurveKind4Tubes(*f, false); }},
        {f->showModeComplexFaceIntersections, [&] { painter->drawModeCurvePoints(*f, false); }},
        {f->showComplexBoundaries, [&] { painter->drawCurveTubesAndPoints(*f, false, s, true); }},
        {f->showColoredComplexBoundaries, [&] { painter->drawCurveTubesAndPoints(*f, false, s, false); }}};
    for (const auto& [on, draw] : steps)
        if (on) {
            draw();
            checkGLErrors(__LINE__);
        }
}

void Scene::drawGlyphs()
{
    switch (field->glyphKind) {
    case 0: painter->drawSuperquadricGlyphs(*field, *field); break;
    case 1: painter->drawCubeGlyphs(*field, *field); break;
    case 2: painter->drawCrossedEllipsoidGlyphs(*field, *field); break;
    default: break;
    }
}

void Scene::drawCurveSteps()
{
    const TensorField3D& f = *field;
    const bool oldCurves = f.degenerateCurves().showOldDegenerateCurves;
    const bool magnitude = f.degenerateCurves().showOldDegenerateCurvesMagnitude;
    const bool newCurves = f.showNewDegenerateCurves || f.showNewDegenerateCurvesWT;
    const bool classified = f.showNewDegenerateCurvesPL;
    // Not in the streamtube mode.
    const bool paramSingular = viewMode != 4 && f.neutralSurface().showParamSingularities;
    const bool clipSingular = viewMode != 4 && f.neutralSurface().showClippingSingularities;
    checkGLErrors(__LINE__);
    if (!oldCurves && !magnitude && !newCurves && !classified && !paramSingular && !clipSingular)
        return;
    // One layer holds every curve step: it is redrawn with all of them when stale.
    refreshLayer(3, [&] {
        if (oldCurves) {
            if (viewMode == 4)
                painter->drawCutPlaneGlyphs(f.degenerateCurves(), f);
            else
                painter->drawDegenerateCurveTubes(f.degenerateCurves(), f, f);
            drawDegenerateCurveLines(f.degenerateCurves());
        }
        if (paramSingular)
            painter->drawPickedPointTubes(f.neutralSurface().allParaSingVerts);
        if (clipSingular) {
            painter->drawSegmentPairTubes(f.neutralSurface().allClipSingVerts);
            checkGLErrors(__LINE__);
        }
        if (magnitude) {
            painter->drawDegenerateCurveTubes(f.degenerateCurves(), f, f);
            drawDegenerateCurveLines(f.degenerateCurves());
        }
        if (newCurves) {
            painter->drawDirectionRayTubes(f, f, useStereographicProjection);
            drawDegenerateCurveLines(f.degenerateCurves());
        }
        if (classified) {
            painter->drawSpherePolylineTubes(f, useStereographicProjection);
            drawDegenerateCurveLines(f.degenerateCurves());
        }
        checkGLErrors(__LINE__);
    });
}

void Scene::renderAhead()
{
    // Before the first paint there is no painter: that paint draws every layer in any case.
    if (!painter || !makeCurrent())
        return;
    painter->markAllLayersDirty();
    render();
    frameDrawnAhead = true;
}

void Scene::refreshLayer(int layer, const std::function<void()>& draw)
{
    if (painter->viewMoving) {
        // Every frame of a moving view finds the layers stale: drawn straight into the frame they
        // need no clear, depth readback or composite, and stay stale for the frame once it stops.
        draw();
        painter->layerDirty[layer] = true;
        beginWindowPass();
        endWindowPass();
        return;
    }
    RenderTarget& target = painter->layerFbo[layer];
    // A snapshot's pass draws every layer anew (the jitter moves the camera): reading the drawn
    // tiles back would cost more than compositing the whole layer, which gives the same image.
    const bool tilesRead = !savingImage;
    if (painter->layerDirty[layer]) {
        target.bind();
        const std::array<float, 4>& background = painter->backgroundColor;
        glClearColor(background[0], background[1], background[2], background[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        if (tilesRead)
            painter->layerTiles[layer] =
                readTilesNearerThanFar(target.width(), target.height(), painter->layerDepthReadback).rects(true);
        target.unbind();
        painter->layerDirty[layer] = !tilesRead;
        if (afterLayer) {
            afterLayer();
            makeCurrent();
        }
    }
    // A layer's far pixels never pass a GL_LESS test, so only its drawn tiles can change the
    // target; under any other depth state the whole layer is composited.
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    const bool tiled = tilesRead && glIsEnabled(GL_DEPTH_TEST) && depthFunc == GL_LESS;
    composite(painter->layerDepthTex(layer), painter->layerColorTex(layer),
              tiled ? &painter->layerTiles[layer] : nullptr);
}

void Scene::composite(const OGLTexture& depth, const OGLTexture& color, const std::vector<ScreenRect>* tiles)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    beginWindowPass();
    OGLShaderProgram& program = *painter->composeLayerProgram;
    program.begin();
    program.setTexture2D("depthTex", depth, 0);
    program.setTexture2D("colorTex", color, 1);
    checkGLErrors(__LINE__);
    if (tiles)
        drawScreenRects(*tiles, viewport[2], viewport[3]);
    else
        drawFullScreenQuad();
    checkGLErrors(__LINE__);
    program.end();
    endWindowPass();
    checkGLErrors(__LINE__);
}

void Scene::applySsao()
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The frame was just cleared: it takes the scene's depth, copied (both targets have one
    // layout). The SSAO quad lies on the far plane and passes only in front of that depth, so
    // only the scene's own pixels are shaded (its neighbourhood reads are the frame's main cost)
    // and the background keeps the cleared colour.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, painter->sceneFbo.frameBuffer().getId());
    glBlitFramebuffer(0, 0, viewport[2], viewport[3], 0, 0, viewport[2], viewport[3], GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, OGLFrameBuffer::current());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthMask(GL_FALSE);
    beginWindowPass();
    OGLShaderProgram& program = *painter->ssaoProgram;
    program.begin();
    program.setTexture2D("texture0", painter->sceneDepthTex(), 0);
    program.setTexture2D("texture1", painter->sceneColorTex(), 1);
    program.setUniform1f("near", static_cast<float>(painter->nearPlane));
    program.setUniform1f("far", static_cast<float>(painter->farPlane));
    program.setUniform1i("displayType", painter->ssaoDisplayType);
    drawFullScreenQuad();
    program.end();
    endWindowPass();
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    checkGLErrors(__LINE__);
}

bool Scene::peelingRequested() const
{
    return field->showTransPlane || painter->showIntersectionTetTrans || painter->showIntersectionTetTransGrey ||
           field->showTetFaceTransparent || field->showModeSurfaceTransparent;
}

void Scene::peelOverFrame()
{
    DualDepthPeeler& peeler = painter->depthPeeler();
    // A saved image takes the final pass into its own target.
    peeler.finalIntoCurrentTarget = savingImage;
    gPeelPainter = painter.get();
    painter->peelTet = field.get();
    painter->peelSurfaces = field.get();
    painter->peelSwitches = field.get();
    painter->peelUnitBall = useStereographicProjection;
    if (!peeler.isUsable()) {
        drawTranslucentUnpeeled();
        return;
    }
    peeler.opaqueColorTexture = frameColorTex().getId();
    peeler.opaqueDepthTexture = frameDepthTex().getId();
    peeler.sceneDraw = peelSceneCallback;
    peeler.alpha = static_cast<float>(transparencyAlpha);
    peeler.render();
    glActiveTexture(GL_TEXTURE0);
    painter->checkGLErrors(__LINE__);
}

void Scene::drawTranslucentUnpeeled()
{
    // The frame with its depth, then the translucent geometry over it unsorted, at the view's
    // opacity: without depth writes no translucent layer hides another.
    composite(frameDepthTex(), frameColorTex());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBlendColor(0, 0, 0, static_cast<float>(transparencyAlpha));
    peelSceneCallback();
    glBlendColor(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    painter->checkGLErrors(__LINE__);
}
