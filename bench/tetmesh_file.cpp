// A tetrahedral mesh of about a million tetrahedra (the grid cube of 55³ cells) read from its
// TetGen files and from a ".tetobj" file into a built TetMesh, on one thread and all, quiet and
// loaded; the file parse is timed on its own too. Where VTK is installed, the reference reads the
// same mesh into a vtkUnstructuredGrid with vtkUnstructuredGridReader (an ASCII legacy file of
// the same numbers) and builds its point-to-cell links (BuildLinks), and, with the parse taken
// out, fills the grid from our parsed arrays and builds the links; each build of ours is also
// followed by VTK's read under the same conditions, for the ratio.

#include "BackgroundLoad.h"
#include "FileIO/TetMeshFormats.h"
#include "MemoryPressure.h"
#include "support/ResidentMemory.h"
#include "ShapeObjects/Corner.h"
#include "ShapeObjects/Edge.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <malloc.h>
#include <unistd.h>

#ifdef VELTRANE_VTK_REFERENCE
#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkSMPTools.h>
#include <vtkUnstructuredGrid.h>
#include <vtkUnstructuredGridReader.h>
#include <vtkUnstructuredGridWriter.h>
#endif

namespace {

constexpr int gridCells = 55;
// What the tight-memory runs leave free.
constexpr double tightFreeGigabytes = 1.0;

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

// The mesh's files in a folder of their own, written once and removed at exit.
struct MeshFiles {
    std::string folder;
    std::string ele;
    std::string tetObj;
    std::string vtk;
    MeshArrays arrays;

    MeshFiles()
    {
        char name[] = "/tmp/vt_tetmesh_fileXXXXXX";
        folder = mkdtemp(name);
        ele = folder + "/grid.ele";
        tetObj = folder + "/grid.tetobj";
        vtk = folder + "/grid.vtk";
        auto mesh = cubeTetMesh(gridCells);
        arrays = tetElementArrays(mesh->vertices, QuonMath::GPVector<TetFace>(), mesh->tets);
        writeTetGenArrays(ele.c_str(), arrays);
        writeTetObjArrays(tetObj.c_str(), arrays);
#ifdef VELTRANE_VTK_REFERENCE
        const auto grid = gridOf(arrays);
        vtkNew<vtkUnstructuredGridWriter> writer;
        writer->SetFileName(vtk.c_str());
        writer->SetInputData(grid);
        writer->SetFileTypeToASCII();
        writer->Write();
#endif
    }
    ~MeshFiles()
    {
        for (const char* suffix : {"/grid.node", "/grid.ele", "/grid.tetobj", "/grid.vtk"})
            std::remove((folder + suffix).c_str());
        rmdir(folder.c_str());
    }

#ifdef VELTRANE_VTK_REFERENCE
    static vtkSmartPointer<vtkUnstructuredGrid> gridOf(const MeshArrays& a)
    {
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        points->SetNumberOfPoints(static_cast<vtkIdType>(a.positions.size()));
        for (size_t i = 0; i < a.positions.size(); ++i)
            points->SetPoint(static_cast<vtkIdType>(i), a.positions[i].x, a.positions[i].y, a.positions[i].z);
        vtkNew<vtkCellArray> cells;
        cells->AllocateExact(static_cast<vtkIdType>(a.tets.size()), 4 * static_cast<vtkIdType>(a.tets.size()));
        for (const auto& c : a.tets) {
            const vtkIdType ids[4] = {c[0], c[1], c[2], c[3]};
            cells->InsertNextCell(4, ids);
        }
        auto grid = vtkSmartPointer<vtkUnstructuredGrid>::New();
        grid->SetPoints(points);
        grid->SetCells(VTK_TETRA, cells);
        return grid;
    }
#endif
};

// Written before the first timing starts.
const MeshFiles& files()
{
    static const MeshFiles f;
    return f;
}

void reportRun(benchmark::State& state, int threads, int64_t loaded, double tets)
{
    state.counters["tets"] = tets;
    state.counters["threads"] = threads;
    bench_load::reportLoad(state, loaded);
}

#ifdef VELTRANE_VTK_REFERENCE
// vtkUnstructuredGridReader of the mesh's legacy file and BuildLinks, on VTK's SMP threads as
// last initialised; returns the number of cells read.
double vtkReadWithLinks()
{
    vtkNew<vtkUnstructuredGridReader> reader;
    reader->SetFileName(files().vtk.c_str());
    reader->Update();
    vtkUnstructuredGrid* grid = reader->GetOutput();
    grid->BuildLinks();
    return static_cast<double>(grid->GetNumberOfCells());
}
#endif

// TetMesh(path) of the TetGen pair (first argument 0) or the ".tetobj" file (1): read, elements,
// connectivity, normals, boundary distance, visibility, boundary surface and point index, with
// what the built mesh holds (heldBytesPerTet, the process's growth over the first build). Where
// VTK is installed, each run is paired with VTK's read with links on as many threads under the
// same load (both run once untimed first, then take turns at going first), and the counters give
// its mean time and our ratio to it. With the fourth argument 1
// each run (ours and VTK's) starts with little memory free (MemoryPressure); the counters give the
// kernel's compaction stalls during ours and whether the allocator's huge-page setting was on.
void BM_TetMeshFromFile(benchmark::State& state)
{
    silenceConsole();
    files();
    const std::string& path = state.range(0) == 0 ? files().ele : files().tetObj;
    const int threads = bench_load::threadsOf(state.range(1));
    const ThreadCount count(threads);
    const BackgroundLoad load(bench_load::spinnersOf(state.range(2)));
    double tets = 0.0;
    double ours = 0.0;
#ifdef VELTRANE_VTK_REFERENCE
    vtkSMPTools::Initialize(threads);
    double reference = 0.0;
#endif
    const bool tight = state.range(3) != 0;
    double heldMegabytes = 0.0;
    double stalls = 0.0;
#ifdef VELTRANE_VTK_REFERENCE
    const auto vtkRun = [&] {
        const MemoryPressure pressure(tight ? tightFreeGigabytes : 1e9);
        const auto vtkBegin = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vtkReadWithLinks());
        reference += std::chrono::duration<double>(std::chrono::steady_clock::now() - vtkBegin).count();
    };
    // Neither side runs cold: each once untimed, then they take turns at going first.
    {
        const std::unique_ptr<TetMesh> warm = std::make_unique<TetMesh>(path.c_str());
    }
    benchmark::DoNotOptimize(vtkReadWithLinks());
    bool vtkFirst = false;
#endif
    for (auto _ : state) {
#ifdef VELTRANE_VTK_REFERENCE
        if (vtkFirst)
            vtkRun();
#endif
        // Freed memory back to the system, so the growth is what the mesh holds.
        malloc_trim(0);
        const double before = residentMegabytes();
        auto pressure = std::make_unique<MemoryPressure>(tight ? tightFreeGigabytes : 1e9);
        const double stallsBefore = MemoryPressure::compactionStalls();
        const auto begin = std::chrono::steady_clock::now();
        auto mesh = std::make_unique<TetMesh>(path.c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        stalls += MemoryPressure::compactionStalls() - stallsBefore;
        state.SetIterationTime(seconds);
        ours += seconds;
        tets = mesh->tets.size();
        if (heldMegabytes == 0.0) {
            malloc_trim(0);
            heldMegabytes = residentMegabytes() - before;
        }
        // Freeing the mesh is not part of reading it.
        mesh.reset();
        pressure.reset();
#ifdef VELTRANE_VTK_REFERENCE
        if (!vtkFirst)
            vtkRun();
        vtkFirst = !vtkFirst;
#endif
    }
#ifdef VELTRANE_VTK_REFERENCE
    state.counters["vtk_ms"] = 1000.0 * reference / static_cast<double>(state.iterations());
    state.counters["ratio_to_vtk"] = ours / reference;
#endif
    state.counters["heldBytesPerTet"] = heldMegabytes * 1024.0 * 1024.0 / tets;
    state.counters["tight"] = tight ? 1.0 : 0.0;
    state.counters["compactionStalls"] = stalls / static_cast<double>(state.iterations());
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    state.counters["hugetlbSetting"] = tunables && std::strstr(tunables, "hugetlb=1") ? 1.0 : 0.0;
    reportRun(state, threads, state.range(2), tets);
}

// Bytes a list's pointers take.
template <class List>
double pointerBytes(const List& list)
{
    return 8.0 * list.size();
}

// What the built ".tetobj" mesh holds, part by part, in bytes per tetrahedron: each kind of
// element record (its size times its count), the vertices' lists (the only ones not held in place;
// the edges' lists are found when read), the mesh's lists of elements, the packed walk arrays and
// the boundary surface; "held" is the process's growth over the build, which also counts the
// allocator's slack. One iteration.
void BM_TetMeshBytesByPart(benchmark::State& state)
{
    silenceConsole();
    files();
    double held = 0.0;
    std::unique_ptr<TetMesh> mesh;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMegabytes();
        mesh = std::make_unique<TetMesh>(files().tetObj.c_str());
        malloc_trim(0);
        held = (residentMegabytes() - before) * 1024.0 * 1024.0;
    }
    const TetMesh& m = *mesh;
    const double tets = m.tets.size();
    double vertexLists = 0.0;
    for (const TetVert* v : m.vertices)
        vertexLists += pointerBytes(v->neighbors) + pointerBytes(v->edges) + pointerBytes(v->faces) + pointerBytes(v->tets);
    const PackedTetMesh& packed = m.packedTets();
    const TriMesh* surface = m.boundarySurface;
    double surfaceBytes = 0.0;
    if (surface) {
        surfaceBytes = sizeof(Vertex) * double(surface->vertices.size()) +
                       sizeof(Triangle) * double(surface->triangles.size()) +
                       sizeof(Edge) * double(surface->edges.size()) + sizeof(Corner) * double(surface->corners.size());
        for (const Vertex* v : surface->vertices)
            surfaceBytes += pointerBytes(v->neighbors) + pointerBytes(v->edges) + pointerBytes(v->triangles) +
                            pointerBytes(v->corners);
    }
    const std::pair<const char*, double> parts[] = {
        {"tetRecords", sizeof(Tet) * tets},
        {"faceRecords", sizeof(TetFace) * double(m.faces.size())},
        {"edgeRecords", sizeof(TetEdge) * double(m.edges.size())},
        {"vertexRecords", sizeof(TetVert) * double(m.vertices.size())},
        {"vertexLists", vertexLists},
        {"elementLists", pointerBytes(m.vertices) + pointerBytes(m.edges) + pointerBytes(m.faces) + pointerBytes(m.tets)},
        {"visibleLists", pointerBytes(m.visibleVertices) + pointerBytes(m.visibleEdges) + pointerBytes(m.visibleFaces) +
                             pointerBytes(m.cutTets)},
        {"packedWalks", sizeof(PackedTet) * double(packed.tets.size()) + 4.0 * double(packed.tetsAround.size()) +
                            4.0 * double(packed.tetsAroundStart.size()) + 24.0 * double(packed.positions.size())},
        {"boundarySurface", surfaceBytes},
        {"held", held},
    };
    for (const auto& [name, bytes] : parts)
        state.counters[name] = bytes / tets;
    state.counters["tets"] = tets;
    state.counters["facesPerTet"] = double(m.faces.size()) / tets;
    state.counters["edgesPerTet"] = double(m.edges.size()) / tets;
    state.counters["verticesPerTet"] = double(m.vertices.size()) / tets;
}

// The parse alone: the TetGen pair (0) or the ".tetobj" file (1) into arrays.
void BM_ParseOnly(benchmark::State& state)
{
    silenceConsole();
    files();
    double tets = 0.0;
    for (auto _ : state) {
        MeshArrays arrays;
        if (state.range(0) == 0)
            readTetGenArrays(files().ele.c_str(), arrays);
        else
            readTetObjArrays(files().tetObj.c_str(), 0, arrays);
        tets = arrays.tets.size();
    }
    state.counters["tets"] = tets;
}

#ifdef VELTRANE_VTK_REFERENCE
// vtkUnstructuredGridReader of the same mesh and BuildLinks, VTK's SMP tools on the threads of
// the first argument (0: all).
void BM_VtkReadWithLinks(benchmark::State& state)
{
    const int threads = bench_load::threadsOf(state.range(0));
    vtkSMPTools::Initialize(threads);
    files();
    const BackgroundLoad load(bench_load::spinnersOf(state.range(1)));
    double tets = 0.0;
    for (auto _ : state)
        tets = vtkReadWithLinks();
    reportRun(state, threads, state.range(1), tets);
}

// Our parse, then the grid filled from its arrays and BuildLinks.
void BM_VtkGridFromParsedArrays(benchmark::State& state)
{
    const int threads = bench_load::threadsOf(state.range(0));
    vtkSMPTools::Initialize(threads);
    files();
    const BackgroundLoad load(bench_load::spinnersOf(state.range(1)));
    double tets = 0.0;
    for (auto _ : state) {
        MeshArrays arrays;
        readTetGenArrays(files().ele.c_str(), arrays);
        const auto grid = MeshFiles::gridOf(arrays);
        grid->BuildLinks();
        tets = static_cast<double>(grid->GetNumberOfCells());
    }
    reportRun(state, threads, state.range(1), tets);
}
#endif

} // namespace

BENCHMARK(BM_ParseOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TetMeshBytesByPart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TetMeshFromFile)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}, {0}})
    // Between one thread and all, so the loaded runs show whether more threads ever lose.
    ->ArgsProduct({{1}, {2, 4}, {0, 1}, {0}})
    // Little memory free, quiet and loaded: run with and without the allocator's huge-page setting.
    ->Args({1, 0, 0, 1})
    ->Args({1, 0, 1, 1})
    ->ArgNames({"tetobj", "threads", "loaded", "tight"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);
#ifdef VELTRANE_VTK_REFERENCE
BENCHMARK(BM_VtkReadWithLinks)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_VtkGridFromParsedArrays)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "loaded"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
#endif
BENCHMARK_MAIN();
