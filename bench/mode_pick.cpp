// The right-click pick on the mode surface (Scene::pickModeSurfacePoint) over a surface of
// 131,072 triangles beside a plain ray–triangle loop (Möller–Trumbore) over the same triangles
// and the same ray, in the same run. The surface is a 256 × 256 grid of squares at z = 0.5 split
// into triangles, seen through the view's centre pixel. Needs an X display (xvfb-run) and runs
// from src/, where the default data and shaders are.

#include "Fields/TensorField3D.h"
#include "OpenGL/RayPicker.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/ModeTracerFixture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using QuonMath::Vector3;

namespace {

// The view is square, and both benchmarks aim through its centre pixel at (256, 256).
constexpr int viewSize = 512;
// Each of the 256 × 256 squares becomes two triangles, giving 131,072 triangles over 257 × 257 =
// 66,049 vertices.
constexpr int gridSquares = 256;

// The GL context is declared first, so the canvas is built after it; the scene is created only
// when the context is valid and stays null otherwise.
struct PickFixture {
    PickFixture() : context(viewSize, viewSize), canvas(&context, viewSize, viewSize)
    {
        if (!context.isValid())
            return;
        ConsoleCapture quiet;
        scene = std::make_unique<Scene>(&canvas, viewSize, viewSize, viewSize, viewSize);
        scene->makeCurrent();
        scene->setModelView(true);
        TensorField3D& field = *scene->field;
        // The tracer is swapped for an empty one so that the grid below is the only surface to
        // pick from.
        field.mode_surface_tracer = emptyModeTracer();
        ModeSurfaceTracer& tracer = *field.mode_surface_tracer;
        const int n = gridSquares + 1;
        // Vertices run row by row with index j·n + i, and x = −1 + 2i/256 spans [−1, 1]; for
        // example, i = 128 gives x = 0.
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                tracer.mode_tets_verts.push_back(
                    modeVertex(Vector3(-1.0 + 2.0 * i / gridSquares, -1.0 + 2.0 * j / gridSquares, 0.5),
                               Vector3(0, 0, 1), 3));
        for (int j = 0; j < gridSquares; ++j)
            for (int i = 0; i < gridSquares; ++i) {
                // a is a square's lower-left corner, b its right neighbour, c the corner above a
                // and d the one diagonal to it; for i = j = 0 these are 0, 1, 257 and 258.
                const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
                // The two triangles share the diagonal a–d, so together they cover the square
                // exactly.
                for (const std::array<int, 3>& corners : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
                    ModeSurfaceTriangle t;
                    t.vertices = corners;
                    tracer.mode_triangles.push_back(t);
                }
            }
        field.pickFromModeSurface = true;
        field.showTwoModeSurfacesAll = false;
        field.showTwoModeSurfacesInTet = false;
    }

    GLTestContext context;
    SceneTestCanvas canvas;
    std::unique_ptr<Scene> scene;
};

PickFixture& fixture()
{
    // The fixture is a function-local static, built once on first use, so both benchmarks share
    // one context, scene and surface.
    static PickFixture shared;
    return shared;
}

Scene* ready(benchmark::State& state)
{
    // Without a display the run is skipped with the context's reason rather than touching a null
    // scene.
    if (!fixture().context.isValid()) {
        state.SkipWithError(fixture().context.reason().c_str());
        return nullptr;
    }
    return fixture().scene.get();
}

void BM_PickModeSurfacePoint(benchmark::State& state)
{
    Scene* scene = ready(state);
    if (!scene)
        return;
    ConsoleCapture quiet;
    for (auto _ : state) {
        scene->pickModeSurfacePoint(viewSize / 2, viewSize / 2);
        benchmark::DoNotOptimize(scene->field->pickedPoint);
    }
    state.counters["triangles"] = static_cast<double>(scene->field->mode_surface_tracer->mode_triangles.size());
    // The pick's result state is reported as the "hit" counter, so a run that missed the surface
    // shows it.
    state.counters["hit"] = scene->field->midPointState;
}

// The reference: the nearest hit of the same ray, by Möller–Trumbore over every triangle.
void BM_PlainRayTriangleLoop(benchmark::State& state)
{
    Scene* scene = ready(state);
    if (!scene)
        return;
    Vector3 origin, direction;
    // The same centre pixel is turned into window coordinates: the viewport offsets are removed
    // and y is counted from the window height.
    scene->rayPicker->unitRay(viewSize / 2 - scene->viewportOffsetX,
                              scene->windowHeight - scene->viewportOffsetY - viewSize / 2, origin, direction);
    const ModeSurfaceTracer& tracer = *scene->field->mode_surface_tracer;
    for (auto _ : state) {
        // best starts at 1e10, so it stays at that value when the ray misses every triangle.
        double best = 1e10;
        for (const ModeSurfaceTriangle& tri : tracer.mode_triangles) {
            const Vector3& p0 = tracer.mode_tets_verts[tri.vertices[0]].position;
            const Vector3 e1 = tracer.mode_tets_verts[tri.vertices[1]].position - p0;
            const Vector3 e2 = tracer.mode_tets_verts[tri.vertices[2]].position - p0;
            const Vector3 p = Vector3::cross(direction, e2);
            const double det = Vector3::dot(e1, p);
            // A determinant within ±1e-12 means the ray runs parallel to the triangle's plane, so
            // there is no single hit.
            if (det > -1e-12 && det < 1e-12)
                continue;
            const Vector3 s = origin - p0;
            const double u = Vector3::dot(s, p) / det;
            if (u < 0.0 || u > 1.0)
                continue;
            const Vector3 q = Vector3::cross(s, e1);
            const double v = Vector3::dot(direction, q) / det;
            // Together with u, this rejects points outside the triangle, where v < 0 or u + v > 1.
            if (v < 0.0 || u + v > 1.0)
                continue;
            const double t = Vector3::dot(e2, q) / det;
            // Only hits in front of the origin (t > 0) count, and the nearest of them is kept.
            if (t > 0.0 && t < best)
                best = t;
        }
        benchmark::DoNotOptimize(best);
    }
}

BENCHMARK(BM_PickModeSurfacePoint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRayTriangleLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
