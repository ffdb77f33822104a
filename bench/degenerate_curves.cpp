// The degenerate curves of a non-linear field on the ball of a million tetrahedra: the tracer's
// whole run by phase (face seeds, tracing, connection, classification) on one thread and on all,
// and beside it the other finder of the same curves, the subdivision finder, on the same field.
// And what a user waits for when opening that field from files: the ".tetobj" mesh read and built,
// the field made on it, its ".tens3d" tensors read, the curves traced, phase by phase, with the
// bytes per tetrahedron that the built mesh and the field hold.

#include "BallFixture.h"
#include "Fields/DegeneracyEquations.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/FieldFiles.h"
#include "Fields/TensorField3D.h"
#include "support/ResidentMemory.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "support/ThreadCount.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

using QuonMath::Matrix33;
using QuonMath::Vector3;

// Two nearly equal eigenvalues split by a smooth perturbation: degenerate where the perturbation's
// in-plane deviator vanishes (g1 = g2 = 0 to first order), which crosses the ball in several
// curves; the xz and yz terms keep every degeneracy function alive.
Matrix33 wavyTensor(const Vector3& p)
{
    const double g1 = std::sin(3.0 * p.x + 1.0) * std::cos(2.0 * p.y) + 0.3 * p.z;
    const double g2 = std::sin(2.0 * p.z - p.y + 0.5) * std::cos(p.x);
    const double g3 = 0.5 * std::sin(2.0 * p.x + 3.0 * p.y);
    const double g4 = 0.5 * std::cos(3.0 * p.z - p.x);
    const double s = 0.6;
    return {1.0 + s * g1, s * g2, s * g3, s * g2, 1.0 - s * g1, s * g4, s * g3, s * g4, -2.0};
}

std::vector<std::string>& consoleLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void captureConsole()
{
    static std::string pending;
    setConsoleSink([](const std::string& text, bool endsLine) {
        pending += text;
        if (endsLine) {
            consoleLines().push_back(pending);
            pending.clear();
        }
    });
}

TensorField3D& wavyField()
{
    static std::unique_ptr<TensorField3D> field = [] {
        TetMesh* mesh = bench_ball::ball().mesh.get();
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        auto f = TensorField3D::create(mesh);
        for (TetVert* v : mesh->vertices)
            f->vertexTensors[v] = wavyTensor(v->position);
        f->updateTensorInfos();
        setConsoleSink(previous);
        return f;
    }();
    return *field;
}

// The phase times the tracer logs, in seconds ("hh:mm:s.ss" lines, in run order).
std::vector<double> loggedTimes()
{
    std::vector<double> times;
    for (const std::string& line : consoleLines()) {
        const size_t at = line.rfind(' ') == std::string::npos ? 0 : line.rfind(' ') + 1;
        int h = 0, m = 0;
        double s = 0.0;
        if (std::sscanf(line.c_str() + at, "%d:%d:%lf", &h, &m, &s) == 3)
            times.push_back(3600.0 * h + 60.0 * m + s);
    }
    return times;
}

int threadsOf(const benchmark::State& state)
{
    return state.range(0) == 0 ? availableThreads() : static_cast<int>(state.range(0));
}

void BM_traceAllCurves(benchmark::State& state)
{
    TensorField3D& field = wavyField();
    const ThreadCount threads(threadsOf(state));
    for (auto _ : state) {
        consoleLines().clear();
        captureConsole();
        field.degenerateCurves().degenCurveTracer->traceAllCurves();
    }
    // Seeds, sections, open curves, loops, finishing (from the loops' start), whole run.
    const std::vector<double> t = loggedTimes();
    if (t.size() == 6) {
        state.counters["seeds_s"] = t[0];
        state.counters["tracing_s"] = t[1];
        state.counters["connection_s"] = t[2] + t[3];
        state.counters["classification_s"] = t[4] - t[3];
    }
    const DegenCurveTracer& tracer = *field.degenerateCurves().degenCurveTracer;
    long points = 0;
    for (const DegenerateCurve* c : tracer.curves)
        points += c->count;
    state.counters["curves"] = static_cast<double>(tracer.curves.size());
    state.counters["points"] = static_cast<double>(points);
    state.counters["threads"] = threadsOf(state);
    state.counters["tets"] = static_cast<double>(field.mesh->tets.size());
}

// Second argument 1: the tested run; 0: the untested run, whose trees are single leaves, so it
// shows the cost of the run's fixed part (the mesh edges it records).
void BM_subdivisionFinder(benchmark::State& state)
{
    TensorField3D& field = wavyField();
    const ThreadCount threads(threadsOf(state));
    for (auto _ : state) {
        consoleLines().clear();
        captureConsole();
        field.degenCurveTreeFinder->findAllCurves(state.range(1) != 0);
    }
    long trees = 0;
    for (const DegenTetTree& tree : field.degenCurveTreeFinder->tetTrees)
        trees += tree.root != nullptr;
    state.counters["tets_with_cells"] = static_cast<double>(trees);
    state.counters["threads"] = threadsOf(state);
}

// Reference: the least any face search must do, one pass over all faces reading the three
// vertex tensors and taking the discriminant of their mean, on the same threads.
void BM_faceLoopReference(benchmark::State& state)
{
    TensorField3D& field = wavyField();
    const ThreadCount threads(threadsOf(state));
    const TetMesh& mesh = *field.mesh;
    std::vector<char> small(mesh.faces.size());
    for (auto _ : state) {
        QuonMath::parallelFor(mesh.faces.size(), [&](int i) {
            const TetFace* f = mesh.faces[i];
            const Matrix33 mean = (field.vertexTensors[f->vertices[0]] + field.vertexTensors[f->vertices[1]] +
                                   field.vertexTensors[f->vertices[2]]) *
                                  (1.0 / 3.0);
            small[i] = tracelessDiscriminant(mean * (1.0 / field.tetMaxNorm[f->tets[0]])) < 1e-3;
        });
        benchmark::DoNotOptimize(small.data());
    }
    state.counters["threads"] = threadsOf(state);
}

// The wavy field's mesh and tensors as ".tetobj" and ".tens3d" files, written once and removed at
// exit.
struct FieldFiles {
    std::string folder;
    std::string mesh;
    std::string tensors;

    FieldFiles()
    {
        TensorField3D& field = wavyField();
        char name[] = "/tmp/vt_field_filesXXXXXX";
        folder = mkdtemp(name);
        mesh = folder + "/ball.tetobj";
        tensors = folder + "/ball.tens3d";
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        if (!writeTetMeshFile(mesh.c_str(), *field.mesh, TetMeshFileFormat::tetObj) ||
            !writeTens3dFile(tensors.c_str(), field))
            std::fprintf(stderr, "cannot write the field's files in %s\n", folder.c_str());
        setConsoleSink(previous);
    }
    ~FieldFiles()
    {
        std::remove(mesh.c_str());
        std::remove(tensors.c_str());
        rmdir(folder.c_str());
    }
};

double secondsSince(std::chrono::steady_clock::time_point& start)
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
}

// The field opened from its files as a user opens it: the mesh read and built, the field made on
// it, the tensors read (and analysed), the degenerate curves traced; all threads or one (the
// argument). The counters give each phase and what the mesh and the field hold after the trace.
void BM_fieldFilesToCurves(benchmark::State& state)
{
    static const FieldFiles files;
    const ThreadCount threads(threadsOf(state));
    double phases[4] = {0.0, 0.0, 0.0, 0.0};
    double heldBytesPerTet = 0.0;
    double tets = 0.0;
    for (auto _ : state) {
        const ConsoleSink previous = setConsoleSink([](const std::string&, bool) {});
        malloc_trim(0);
        const double before = residentMegabytes();
        const auto begin = std::chrono::steady_clock::now();
        auto start = begin;
        auto mesh = std::make_unique<TetMesh>(files.mesh.c_str());
        phases[0] += secondsSince(start);
        auto field = TensorField3D::create(mesh.get());
        phases[1] += secondsSince(start);
        const bool read = readTens3dFile(files.tensors.c_str(), *field);
        phases[2] += secondsSince(start);
        traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
        phases[3] += secondsSince(start);
        state.SetIterationTime(std::chrono::duration<double>(start - begin).count());
        setConsoleSink(previous);
        if (!read) {
            state.SkipWithError("the tensors did not read");
            return;
        }
        tets = static_cast<double>(mesh->tets.size());
        malloc_trim(0);
        heldBytesPerTet = (residentMegabytes() - before) * 1024.0 * 1024.0 / tets;
        // Freeing them is not part of opening them.
        field.reset();
        mesh.reset();
    }
    const double iterations = static_cast<double>(state.iterations());
    const char* names[4] = {"mesh_s", "field_s", "tensors_s", "trace_s"};
    for (int k = 0; k < 4; ++k)
        state.counters[names[k]] = phases[k] / iterations;
    state.counters["heldBytesPerTet"] = heldBytesPerTet;
    state.counters["tets"] = tets;
    state.counters["threads"] = threadsOf(state);
}

// Each run takes seconds on a million tetrahedra: one iteration each, wall time.
BENCHMARK(BM_traceAllCurves)->Arg(1)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fieldFilesToCurves)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_faceLoopReference)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// Three runs each: the first also pays for the recorder's lists growing to the mesh's edges, the
// repeated ones show the search.
BENCHMARK(BM_subdivisionFinder)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
