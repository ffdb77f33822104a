// Start-up of the main scene on the default data, by phase, up to a finished initGL (the
// painter with its programs and targets), and the direction-sphere colouring of the 65538-vertex
// sphere beside a plain single loop doing the same classification. Needs an X display
// (xvfb-run) and runs from src/, where the default data and shaders are found.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "ShapeObjects/PlyMesh.h"
#include "ShapeObjects/TetMesh.h"
#include "support/GLTestContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int windowSize = 800;

GLTestContext& context()
{
    static GLTestContext window(windowSize, windowSize);
    return window;
}

// The default mesh read and built.
void BM_MeshLoad(benchmark::State& state)
{
    for (auto _ : state) {
        TetMesh mesh(Scene::defaultTetMeshPath);
        benchmark::DoNotOptimize(mesh.tets.size());
    }
}

// The field, then the surface field with the default ".rosy", on a loaded mesh.
void BM_FieldOnDefaultMesh(benchmark::State& state)
{
    TetMesh mesh(Scene::defaultTetMeshPath);
    for (auto _ : state)
        benchmark::DoNotOptimize(TensorField3D::create(&mesh));
}

void BM_SurfaceFieldWithDefaultDirections(benchmark::State& state)
{
    TetMesh mesh(Scene::defaultTetMeshPath);
    for (auto _ : state) {
        BoundSurfTensorField surfaceField(mesh.boundarySurface);
        readRosyFile(defaultSurfaceFieldPath, surfaceField);
    }
}

void BM_SpherePly(benchmark::State& state)
{
    for (auto _ : state) {
        PlyMesh sphere(std::fopen(Scene::sphereMeshPath, "rb"));
        sphere.initialize();
        sphere.calc_face_normals();
        sphere.calc_vertex_normals();
    }
}

// Reading the default linear field and analysing it, then the analysis alone (it also runs
// once when the mesh is installed).
void BM_DefaultLinearField(benchmark::State& state)
{
    TetMesh mesh(Scene::defaultTetMeshPath);
    auto field = TensorField3D::create(&mesh);
    for (auto _ : state)
        loadDefaultLinearField(*field);
}

void BM_LinearFieldAnalysis(benchmark::State& state)
{
    TetMesh mesh(Scene::defaultTetMeshPath);
    auto field = TensorField3D::create(&mesh);
    loadDefaultLinearField(*field);
    for (auto _ : state)
        analyzeLinearField(*field);
}

// The scene constructor: all of the above in the scene's order, no GL.
void BM_SceneConstruction(benchmark::State& state)
{
    SceneTestCanvas canvas(nullptr, windowSize, windowSize);
    for (auto _ : state)
        Scene scene(&canvas, windowSize, windowSize, windowSize, windowSize);
}

// initGL alone on a constructed scene: GLEW, the painter (18 programs, targets, noise,
// templates), the face batch, the frame targets, projection, view reset, jitter.
void BM_SceneInitGL(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    SceneTestCanvas canvas(&context(), windowSize, windowSize);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(&canvas, windowSize, windowSize, windowSize, windowSize);
        state.ResumeTiming();
        scene->makeCurrent();
        glFinish();
        state.PauseTiming();
        // Without its shaders the set-up compiles nothing.
        if (!shadersLoaded(scene->painter.get(), state))
            break;
        scene.reset();
        state.ResumeTiming();
    }
}

// The whole start-up: construction and initGL.
void BM_SceneStartUp(benchmark::State& state)
{
    if (!context().isValid()) {
        state.SkipWithError(context().reason().c_str());
        return;
    }
    SceneTestCanvas canvas(&context(), windowSize, windowSize);
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(&canvas, windowSize, windowSize, windowSize, windowSize);
        scene->makeCurrent();
        glFinish();
        state.PauseTiming();
        if (!shadersLoaded(scene->painter.get(), state))
            break;
        scene.reset();
        state.ResumeTiming();
    }
}

// The scene's colouring of the sphere of directions (a parallel pass) ...
void BM_ColorSphereVertices(benchmark::State& state)
{
    SceneTestCanvas canvas(nullptr, windowSize, windowSize);
    Scene scene(&canvas, windowSize, windowSize, windowSize, windowSize);
    for (auto _ : state)
        scene.colorSphereVertices();
    state.SetItemsProcessed(state.iterations() * scene.sphereMesh->vlist.size());
}

// ... and the reference: the same classification in one plain loop on the calling thread.
void BM_ColorSphereVerticesPlainLoop(benchmark::State& state)
{
    SceneTestCanvas canvas(nullptr, windowSize, windowSize);
    Scene scene(&canvas, windowSize, windowSize, windowSize, windowSize);
    const auto& c = scene.field->linCoeffs;
    for (auto _ : state) {
        const QuonMath::Matrix33 TX = c.TX(), TY = c.TY(), TZ = c.TZ();
        for (PlyMeshVertex* v : scene.sphereMesh->vlist) {
            const double delta = directionDiscriminant(v->position.normalized(), TX, TY, TZ);
            v->color = delta > 1e-13    ? QuonMath::Vector3(0, 1, 1)
                       : delta < -1e-13 ? QuonMath::Vector3(1, 0, 1)
                                        : QuonMath::Vector3(1, 1, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * scene.sphereMesh->vlist.size());
}

BENCHMARK(BM_MeshLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FieldOnDefaultMesh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SurfaceFieldWithDefaultDirections)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpherePly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DefaultLinearField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LinearFieldAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneConstruction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SceneInitGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SceneStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ColorSphereVertices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorSphereVerticesPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
