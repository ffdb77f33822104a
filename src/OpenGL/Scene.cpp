// The scene's construction on the default data, its one-time GL set-up, the viewport-sized
// frame targets, the jitter tables and its destruction.

#include "OpenGL/Scene.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenCurveTracer.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/PolyIsoSurfaces.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Arrangement.h"
#include "OpenGL/MeshBatches.h"
#include "QuonOGL/src/OGLOutput.h"
#include "ShapeObjects/PlyMesh.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/Stopwatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

double millisecondsOf(const QuonMath::Stopwatch& watch)
{
    return 1000.0 * watch.elapsedSeconds();
}

} // namespace

Scene::Scene(SceneCanvas* canvas, int viewportWidth, int viewportHeight, int windowWidth, int windowHeight)
    : ViewCamera(viewportWidth, viewportHeight, windowWidth, windowHeight, QuonMath::Vector3(), 1.0), canvas(canvas)
{
    const QuonMath::Stopwatch whole;
    // The first frame shows neither the sphere of directions nor anything of the degenerate-curve
    // finders' shared subdivision: both are begun after that frame (finishStartUp) or made at
    // their first use.
    sphereMesh.setFile(sphereMeshPath);

    QuonMath::Stopwatch step;
    auto* mesh = new TetMesh(defaultTetMeshPath);
    startTimes.mesh = millisecondsOf(step);
    setTetMesh(mesh);
    // The mesh is installed once: the surface field keeps the directions read here.
    if (surfaceField && std::filesystem::exists(defaultSurfaceFieldPath))
        readRosyFile(defaultSurfaceFieldPath, *surfaceField);
    if (field) {
        field->showMatchingTetsNeutralSurface = false;
        field->neutralSurface().showClippingNeutralSurface = false;
        field->neutralSurface().showNeutralSurfaceQuads = false;
        step.start();
        loadDefaultLinearField(*field);
        startTimes.analysis = millisecondsOf(step);
    }
    pickRecord = std::make_unique<PickRecord>();
    startTimes.fields = millisecondsOf(whole) - startTimes.mesh - startTimes.analysis;
}

void Scene::finishStartUp()
{
    loadSphereMesh();
    if (!degenSubdivisionBuild.valid())
        degenSubdivisionBuild = std::async(std::launch::async, [] { sharedDegenSubdivision(); });
    if (field && !isoSurfaces)
        isoSurfaces = std::make_unique<PolyIsoSurfaces>(field.get());
}

Scene::~Scene()
{
    // GL objects go with the context they were made in; without a context none were made.
    if (glInitialized && canvas->makeContextCurrent())
        releaseGLObjects();
    // The iso-surfaces, field and surface field refer to the mesh: they go first.
    isoSurfaces.reset();
    field.reset();
    surfaceField.reset();
    intersectionPicker.reset();
    rayPicker.reset();
    tetMesh.reset();
}

void Scene::releaseGLObjects()
{
    arrangement.reset();
    painter.reset();
    frameFbo.release();
    faceBatch.reset();
}

bool Scene::makeCurrent()
{
    if (!canvas || !canvas->makeContextCurrent())
        return false;
    if (!glInitialized)
        initGL();
    return true;
}

bool Scene::checkGLErrors(int line)
{
    return ::checkGLErrors("OpenGL\\Scene", line) != 0;
}

void Scene::initGL()
{
    if (glInitialized)
        return;
    glInitialized = true;
    const QuonMath::Stopwatch watch;
    initViewGLState();
    checkGLErrors(__LINE__);

    int w = 0, h = 0;
    canvas->getClientSize(w, h);
    zoom = 1.0;
    elementSize = std::min(0.15 * zoom, 1.0);
    applyElementSize();

    painter = makeViewPainter([this] { canvas->makeContextCurrent(); }, zoom);
    painter->tetMesh = tetMesh.get();
    painter->surfaceMesh = boundarySurface;
    if (tetMesh)
        faceBatch = buildFaceBatch(*tetMesh);

    setViewportSize(w, h);
    // A window without a size yet keeps the constructor's; the viewport is centred in it either way.
    if (w > 0 && h > 0)
        setWindowSize(w, h);
    else
        setWindowSize(windowWidth, windowHeight);
    setProjection();
    checkGLErrors(__LINE__);
    resetView();
    checkGLErrors(__LINE__);
    initJitterTables();
    setModelView(true);
    startTimes.glSetUp = millisecondsOf(watch);
}

void Scene::setViewportSize(int width, int height)
{
    // A zero-sized window would give an infinite aspect and empty targets.
    if (width <= 0 || height <= 0)
        return;
    // The first GL entry point runs initGL before this size is recorded.
    const bool gl = makeCurrent();
    viewportWidth = width;
    viewportHeight = height;
    for (RayPicker* picker : {rayPicker.get(), intersectionPicker.get()})
        if (picker) {
            picker->width = width;
            picker->height = height;
        }
    setProjection();
    if (!gl)
        return;
    painter->resizeRenderTargets();
    frameFbo.resize(width, height);
}

void Scene::initJitterTables()
{
    jitterScale = 0.004;
    fillJitterTables(jitterX, jitterY);
}

FieldPicks& Scene::fieldPicks() const
{
    return *field;
}

const LinearFieldBasis& Scene::fieldBasis() const
{
    return *field;
}

const ModeSurfaceState& Scene::fieldModeSurfaces() const
{
    return *field;
}

const DisplaySwitches& Scene::fieldSwitches() const
{
    return *field;
}
