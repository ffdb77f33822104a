// Cancelling a wedge/trisector pair of the boundary-surface field on a sphere cap of more than
// 10^5 vertices, phase by phase: the marches (repulsion, cost, path descent, region keys), region
// growing, the colours, the reference-field solve, the region solve, and the finish (back to
// lines, the region count and the new singularity search over the whole surface). The pair
// distance sets the region's size. A larger cap with the same edge length (three times the
// vertices) holds the same regions: the region solve follows the region, not the mesh. Beside
// it, the same region solve posed over the whole mesh (every vertex outside the region fixed),
// the way a solve without the region restriction would run. The solves' own loops go parallel
// from 4096 rows.

#include "../tests/ShapeObjects/TriMeshFixtures.h"
#include "SurfaceFieldMesh.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/SingularityEdit.h"
#include "gui/console/ConsoleLog.h"
#include "math/GeometryHelpers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// Frequency 110 on the unit sphere: 121 002 vertices, 108 759 of them on the cap. The large cap
// has radius 190/110 and about three times the vertices, which keeps it under 2.5 GB.
constexpr int baseFrequency = 110;
constexpr int largeFrequency = 190;
// The cap keeps the triangles above this fraction of the radius below the equator.
constexpr double capBottom = -0.8;
// Height of the pair above the equator, off the lattice's symmetry lines.
constexpr double pairHeight = 0.1;

double seconds(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The part of a geodesic sphere of the given radius above capBottom·radius.
std::unique_ptr<TriMesh> sphereCap(int frequency, double radius)
{
    std::vector<Vector3> points;
    std::vector<trimesh_fixtures::Triple> faces;
    {
        const std::unique_ptr<TriMesh> sphere = trimesh_fixtures::makeGeodesicSphere(frequency);
        std::vector<int> kept(sphere->vertices.size(), -1);
        for (const Triangle* t : sphere->triangles) {
            const bool inside = std::all_of(t->vertices.begin(), t->vertices.end(),
                                            [](const Vertex* v) { return v->position.z > capBottom; });
            if (!inside)
                continue;
            trimesh_fixtures::Triple face;
            for (int k = 0; k < 3; ++k) {
                const Vertex* v = t->vertices[k];
                if (kept[v->index] < 0) {
                    kept[v->index] = static_cast<int>(points.size());
                    points.push_back(v->position * radius);
                }
                face[k] = kept[v->index];
            }
            faces.push_back(face);
        }
    }
    return surfaceForField(trimesh_fixtures::makeMesh(points, faces));
}

struct CapField {
    std::unique_ptr<TriMesh> mesh;
    std::unique_ptr<BoundSurfTensorField> field;
    double radius;

    CapField(int frequency, double radius_) : mesh(sphereCap(frequency, radius_)), radius(radius_)
    {
        field = std::make_unique<BoundSurfTensorField>(mesh.get());
    }

    // The pair's two points, `separation` apart along the circle at pairHeight.
    Vector3 pairPoint(double separation, int side) const
    {
        const double z = pairHeight;
        const double r = std::sqrt(radius * radius - z * z);
        const double phi = side * 0.5 * separation / r;
        return {r * std::cos(phi), r * std::sin(phi), z};
    }

    // Lines turning by +1/2 about the first point and −1/2 about the second, in the east/north
    // frame of the sphere; then the singularity search.
    void setPair(double separation)
    {
        const Vector3 a = pairPoint(separation, -1);
        const Vector3 b = pairPoint(separation, 1);
        for (Vertex* v : mesh->vertices) {
            const Vector3& p = v->position;
            const Vector3 east = Vector3::cross(Vector3(0, 0, 1), p).normalized();
            const Vector3 north = Vector3::cross(p, east).normalized();
            auto turnAbout = [&](const Vector3& x) {
                const Vector3 w = v->projectToTangentPlane(p - x);
                return std::atan2(Vector3::dot(w, north), Vector3::dot(w, east));
            };
            const double theta = 0.5 * (turnAbout(a) - turnAbout(b));
            const Vector3 line = east * std::cos(theta) + north * std::sin(theta);
            const double angle = 2.0 * polarAngle(v, line);
            const double length = line.length();
            field->setVertexValue(v, length * std::cos(angle), length * std::sin(angle));
        }
        field->findSingularities();
    }

    // The polar-frame angle at v of a world direction, read in v's first corner's triangle.
    double polarAngle(const Vertex* v, const Vector3& direction) const
    {
        const Corner* c = v->corners[0];
        const Triangle* t = c->triangle;
        const double alpha = std::atan2(Vector3::dot(direction, t->axisV), Vector3::dot(direction, t->axisU));
        const double beta = QuonMath::angleDifference(alpha, field->cornerNextEdgeAngle[c]);
        return beta / field->vertexAngleScale[v] + field->cornerPolarStart[c];
    }

    BoundSurfSingularity* singularityNear(const Vector3& p, int index) const
    {
        BoundSurfSingularity* best = nullptr;
        for (BoundSurfSingularity* s : field->singularities)
            if (s->index == index && (!best || (s->position - p).length() < (best->position - p).length()))
                best = s;
        return best;
    }
};

// One cap at a time: the large cap takes about two gigabytes.
CapField& cap(int frequency)
{
    static int madeFrequency = 0;
    static std::unique_ptr<CapField> made;
    if (frequency != madeFrequency) {
        made.reset();
        made = std::make_unique<CapField>(frequency, static_cast<double>(frequency) / baseFrequency);
        madeFrequency = frequency;
    }
    return *made;
}

// Counts the console's "Success!" lines.
int successes = 0;

void watchConsole()
{
    setConsoleSink([](const std::string& text, bool) {
        if (text.find("Success!") != std::string::npos)
            ++successes;
    });
}

// Arguments: cap frequency, pair separation in thousandths of a unit.
void BM_CancelPairByPhase(benchmark::State& state)
{
    watchConsole();
    CapField& c = cap(static_cast<int>(state.range(0)));
    BoundSurfTensorField& f = *c.field;
    const double separation = 0.001 * static_cast<double>(state.range(1));
    double whole = 0.0, marches = 0.0, growing = 0.0, colouring = 0.0, reference = 0.0, region = 0.0, finish = 0.0, wholeMesh = 0.0;
    double largestDifference = 0.0;
    size_t regionTriangles = 0, unknowns = 0;
    int cancelled = 0;
    successes = 0;
    std::vector<char> everywhere(c.mesh->vertices.size(), 1);
    for (auto _ : state) {
        double phases = 0.0;
        auto timed = [&phases](double& total, std::chrono::steady_clock::time_point begin) {
            const double t = seconds(begin);
            total += t;
            phases += t;
        };
        // The operation as the view runs it.
        c.setPair(separation);
        BoundSurfSingularity* a = c.singularityNear(c.pairPoint(separation, -1), 1);
        BoundSurfSingularity* b = c.singularityNear(c.pairPoint(separation, 1), -1);
        if (!a || !b) {
            state.SkipWithError("the pair was not found");
            return;
        }
        auto begin = std::chrono::steady_clock::now();
        f.cancelSingularities(a, b);
        whole += seconds(begin);

        // The same steps one by one.
        c.setPair(separation);
        a = c.singularityNear(c.pairPoint(separation, -1), 1);
        b = c.singularityNear(c.pairPoint(separation, 1), -1);
        SingularityEdit edit(f);
        begin = std::chrono::steady_clock::now();
        edit.computeRepulsion(a->triangle, b->triangle);
        edit.computeCost(a->triangle, b->triangle);
        const bool found = edit.descendPath(b->triangle);
        const double limit = SingularityEdit::cancelRadius(edit.pathLength);
        edit.markRegionKeys(limit);
        timed(marches, begin);
        if (!found) {
            state.SkipWithError("no path");
            return;
        }
        begin = std::chrono::steady_clock::now();
        edit.growRegion(limit);
        timed(growing, begin);
        begin = std::chrono::steady_clock::now();
        edit.colourRegion();
        timed(colouring, begin);
        begin = std::chrono::steady_clock::now();
        edit.toVectorForm(a->triangle, false);
        timed(reference, begin);

        const std::vector<Vector2> start = f.vertexValue.values;
        begin = std::chrono::steady_clock::now();
        f.solveRegion(edit.interiorVertices, edit.interiorFlags, nullptr);
        timed(region, begin);
        std::vector<Vector2> solved;
        for (const Vertex* v : edit.interiorVertices)
            solved.push_back(f.vertexValue[v]);

        // The whole-mesh form of the same solve, from the same start.
        for (Vertex* v : edit.interiorVertices)
            f.setVertexValue(v, start[v->index].x, start[v->index].y);
        std::vector<char> fixed(c.mesh->vertices.size(), 1);
        for (const Vertex* v : edit.interiorVertices)
            fixed[v->index] = 0;
        begin = std::chrono::steady_clock::now();
        f.solveRegion(c.mesh->vertices, everywhere, &fixed);
        wholeMesh += seconds(begin);
        for (unsigned i = 0; i < edit.interiorVertices.size(); ++i)
            largestDifference =
                std::max(largestDifference, (f.vertexValue[edit.interiorVertices[i]] - solved[i]).length());

        begin = std::chrono::steady_clock::now();
        edit.toLineForm(false);
        cancelled += f.countSingularities(edit.region) == 0;
        f.findSingularities();
        timed(finish, begin);
        regionTriangles = edit.region.size();
        unknowns = edit.interiorVertices.size();
        state.SetIterationTime(phases);
    }
    const double runs = static_cast<double>(state.iterations());
    auto ms = [runs](double total) { return 1000.0 * total / runs; };
    state.counters["mesh_vertices"] = c.mesh->vertices.size();
    state.counters["region_triangles"] = regionTriangles;
    state.counters["region_unknowns"] = unknowns;
    state.counters["cancel_ms"] = ms(whole);
    state.counters["marches_ms"] = ms(marches);
    state.counters["growing_ms"] = ms(growing);
    state.counters["colouring_ms"] = ms(colouring);
    state.counters["reference_ms"] = ms(reference);
    state.counters["region_solve_ms"] = ms(region);
    state.counters["finish_ms"] = ms(finish);
    state.counters["whole_mesh_solve_ms"] = ms(wholeMesh);
    state.counters["whole_mesh_over_region"] = wholeMesh / region;
    state.counters["solve_difference"] = largestDifference;
    state.counters["succeeded"] = successes / runs;
    state.counters["cancelled"] = cancelled / runs;
}

} // namespace

BENCHMARK(BM_CancelPairByPhase)
    ->Args({baseFrequency, 60})
    ->Args({baseFrequency, 120})
    ->Args({baseFrequency, 200})
    ->Args({baseFrequency, 260})
    ->Args({largeFrequency, 60})
    ->Args({largeFrequency, 120})
    ->Args({largeFrequency, 200})
    ->Args({largeFrequency, 260})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
