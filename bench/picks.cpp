// The main view's picks on the default scene, each beside a plain Möller–Trumbore loop over the
// boundary surface's triangles in flat arrays, and the triangle pick on a geodesic sphere of
// about a million triangles beside the same loop. The view looks down −z through the centre.

#include "../tests/ShapeObjects/TriMeshFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/RayPicker.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using QuonMath::Vector3;

namespace {

// 20·224² ≈ 1.0 M triangles.
constexpr int largeFrequency = 224;
// The viewport is 1000 pixels on each side, so the picks at (500.37, 500.21) sit just off its
// centre.
constexpr int viewport = 1000;

// An orthographic view of [−1, 1]² from (0, 0, 5) down −z.
void lookDownZ(RayPicker& picker)
{
    // Column-major, as OpenGL reads it: the last column moves the scene 5 back, so a point at
    // world z = 0 lands at eye z = −5.
    const double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    const double n = 1, f = 10;
    // Orthographic with near 1 and far 10: x and y pass through unscaled, and eye z = −5 maps to
    // NDC z = −2/9·(−5) − 11/9 = −1/9, inside [−1, 1].
    const double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2 / (f - n), 0, 0, 0, -(f + n) / (f - n), 1};
    picker.width = picker.height = viewport;
    picker.setMatrices(modelView, projection);
}

// The triangles' corners side by side, as a plain loop reads them.
struct FlatTriangles {
    // Parallel arrays: entry i holds the corners of mesh.triangles[i], so the index nearest
    // returns follows the mesh's order.
    std::vector<Vector3> a, b, c;
    explicit FlatTriangles(const TriMesh& mesh)
    {
        for (const Triangle* t : mesh.triangles) {
            a.push_back(t->vertices[0]->position);
            b.push_back(t->vertices[1]->position);
            c.push_back(t->vertices[2]->position);
        }
    }
    // The nearest hit in front along the unit ray: the classic Möller–Trumbore test per triangle.
    int nearest(const Vector3& O, const Vector3& D, double& best) const
    {
        int found = -1;
        // 1e15 serves as "no hit yet"; if it is still there, found is −1.
        best = 1e15;
        for (size_t i = 0; i < a.size(); ++i) {
            const Vector3 e1 = b[i] - a[i], e2 = c[i] - a[i];
            const Vector3 p = Vector3::cross(D, e2);
            const double det = Vector3::dot(e1, p);
            // Near-zero determinants, where the ray runs parallel to the plane, are skipped.
            // Because fabs is taken, hits on either side of a face count and nothing is culled.
            if (std::fabs(det) < 1e-13)
                continue;
            const double inv = 1.0 / det;
            const Vector3 s = O - a[i];
            const double u = Vector3::dot(s, p) * inv;
            if (u < 0.0 || u > 1.0)
                continue;
            const Vector3 q = Vector3::cross(s, e1);
            const double v = Vector3::dot(D, q) * inv;
            if (v < 0.0 || u + v > 1.0)
                continue;
            const double t = Vector3::dot(e2, q) * inv;
            // Only hits in front of the origin count. With strict <, an exact tie keeps the lower
            // index. Since D is unit, t is the distance along the ray.
            if (t > 0.0 && t < best) {
                best = t;
                found = static_cast<int>(i);
            }
        }
        return found;
    }
};

struct DefaultScene {
    // The canvas gets no context; this file only picks and never renders.
    SceneTestCanvas canvas{nullptr, viewport, viewport};
    std::unique_ptr<Scene> scene;
    DefaultScene()
    {
        // The sink is swapped for one that drops every message before the Scene is built, so setup
        // output never reaches the benchmark's report.
        setConsoleSink([](const std::string&, bool) {});
        scene = std::make_unique<Scene>(&canvas, viewport, viewport, viewport, viewport);
        lookDownZ(*scene->rayPicker);
        TensorField3D& field = *scene->field;
        // Design elements to pick among: ten curves of fifty points, each with a constraint, and
        // ten surface elements.
        for (int k = 0; k < 10; ++k) {
            // Curve k runs along y = −0.9 + 0.18k, from y = −0.9 at k = 0 to 0.72 at k = 9. Its
            // head is at x = −0.9, and 49 more points step by 0.036 out to 0.864.
            auto* element = new TensorCurveElem(Vector3(-0.9, -0.9 + 0.18 * k, 0));
            for (int i = 1; i < 50; ++i)
                element->curve->addPoint(Vector3(-0.9 + 0.036 * i, -0.9 + 0.18 * k, 0));
            // The constraint sits on each curve's second point.
            element->addOConst(element->curve->head->next);
            field.curveElements.add(element);
        }
        BoundSurfTensorField& surface = *scene->surfaceField;
        for (int k = 0; k < 10; ++k) {
            // Triangles 0, 97, …, 873 are used, so the boundary mesh needs at least 874 triangles.
            Triangle* t = surface.mesh->triangles[k * 97];
            surface.elements.add(new TensorElem2D(t, TensorElem2D::wedge, t->localCentroid.x, t->localCentroid.y, 0.1));
        }
        // The degenerate curves are traced once during setup, so the timed picks never include
        // tracing.
        traceDegenerateCurves(field.degenerateCurves(), field, field, field);
    }
};

DefaultScene& defaultScene()
{
    static DefaultScene scene;
    return scene;
}

// The centre pixel of the view, nudged so that no pick ends on an edge.
constexpr double px = viewport / 2 + 0.37, py = viewport / 2 + 0.21;

void runPick(benchmark::State& state, const std::function<bool()>& pick)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pick());
}

void BM_Reference_DefaultSurfaceLoop(benchmark::State& state)
{
    Scene& scene = *defaultScene().scene;
    // The flat copy is made outside the loop, so only the search is timed.
    const FlatTriangles flat(*scene.boundarySurface);
    Vector3 O, D;
    // The ray comes from the picker's own matrices, so both searches follow the same ray.
    // Normalising it makes t a distance, as nearest expects.
    scene.rayPicker->pixelToRay(px, py, O, D);
    D.normalize();
    double t;
    runPick(state, [&] { return flat.nearest(O, D, t) >= 0; });
    state.counters["triangles"] = static_cast<double>(flat.a.size());
}

void BM_PickTriangle_Default(benchmark::State& state)
{
    Scene& scene = *defaultScene().scene;
    double t;
    runPick(state, [&] { return scene.rayPicker->pickTriangle(px, py, t) != nullptr; });
}

void BM_PickTetFace_Default(benchmark::State& state)
{
    Scene& scene = *defaultScene().scene;
    double t;
    runPick(state, [&] { return scene.rayPicker->pickTetFace(px, py, *scene.tetMesh, t) != nullptr; });
}

void BM_PickDesignHandles_Default(benchmark::State& state)
{
    Scene& scene = *defaultScene().scene;
    const RayPicker& picker = *scene.rayPicker;
    const TensorField3D& field = *scene.field;
    // The element picks of one press, each over its own candidates.
    const std::vector<std::pair<const char*, std::function<bool()>>> picks = {
        {"corner",
         [&] {
             double t;
             return picker.pickCornerElement(px, py, field, t, 1.0) != nullptr;
         }},
        {"slider",
         [&] {
             int part;
             double t;
             return picker.pickModeSlider(px, py, field, part, t) != nullptr;
         }},
        {"curve",
         [&] {
             double t;
             StreamPoint* p;
             return picker.pickCurveElement(px, py, field, t, p, 1.0) != nullptr;
         }},
        {"constraint",
         [&] {
             double t;
             // The sixth curve lies at y = −0.9 + 0.18·5 = 0, the row that the near-centre ray
             // crosses.
             return picker.pickOConstHandle(px, py, *field.curveElements[5], t, 1.0) != nullptr;
         }},
        {"surfaceElement",
         [&] {
             double t;
             int h;
             return picker.pickSurfaceElementHandle(px, py, t, h, *scene.surfaceField) != nullptr;
         }},
        {"singularity",
         [&] {
             double t;
             return picker.pickSurfaceSingularity(px, py, t, *scene.surfaceField, 0.05) != nullptr;
         }},
        {"degeneratePoint",
         [&] {
             double t;
             // The pick may hand back a point it made. A fresh holder per call frees it at the end
             // of the lambda, so no call sees an earlier one.
             std::unique_ptr<DegeneratePoint> made;
             return picker.pickDegeneratePoint(px, py, *field.degenerateCurves().degenCurveTracer, field, t, 1.0,
                                               made) != nullptr;
         }},
    };
    // state.range(0) runs from 0 to 6 under DenseRange and selects one of the seven picks; the
    // label names that pick in the report.
    const auto& [name, pick] = picks[state.range(0)];
    state.SetLabel(name);
    runPick(state, pick);
}

struct LargeSphere {
    // mesh is declared first, so it exists before the constructor body builds the picker and the
    // flat copy from it.
    std::unique_ptr<TriMesh> mesh = trimesh_fixtures::makeGeodesicSphere(largeFrequency);
    std::unique_ptr<RayPicker> picker;
    std::unique_ptr<FlatTriangles> flat;
    LargeSphere()
    {
        // The mesh is built before the picker and the flat copy are made from it.
        mesh->build(false);
        picker = std::make_unique<RayPicker>(mesh.get());
        lookDownZ(*picker);
        flat = std::make_unique<FlatTriangles>(*mesh);
    }
};

LargeSphere& largeSphere()
{
    static LargeSphere sphere;
    return sphere;
}

void BM_Reference_LargeSurfaceLoop(benchmark::State& state)
{
    LargeSphere& s = largeSphere();
    Vector3 O, D;
    s.picker->pixelToRay(px, py, O, D);
    D.normalize();
    double t;
    runPick(state, [&] { return s.flat->nearest(O, D, t) >= 0; });
    state.counters["triangles"] = static_cast<double>(s.flat->a.size());
}

void BM_PickTriangle_Large(benchmark::State& state)
{
    LargeSphere& s = largeSphere();
    double t;
    runPick(state, [&] { return s.picker->pickTriangle(px, py, t) != nullptr; });
}

} // namespace

BENCHMARK(BM_Reference_DefaultSurfaceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickTriangle_Default)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickTetFace_Default)->Unit(benchmark::kMicrosecond);
// DenseRange(0, 6) registers seven runs, one for each entry in picks.
BENCHMARK(BM_PickDesignHandles_Default)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);
// The million-triangle runs report in milliseconds; the default scene's picks report in
// microseconds.
BENCHMARK(BM_Reference_LargeSurfaceLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickTriangle_Large)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
