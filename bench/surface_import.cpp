// Importing public surfaces as a user does: CGAL's demo meshes (Debian's libcgal-demo, unpacked
// from its data archive) and a 1.42 M-triangle surface made from its elephant by four midpoint
// subdivisions, written as binary PLY. The read beside VTK's PLY reader and the normals beside
// vtkPolyDataNormals when VTK is installed; the whole import (read, checks, TetGen, TetMesh
// build) stage by stage beside TetGen's own run on the same surface, with the peak memory of this
// process, during each stage and in all, and of the TetGen child.

#include "BackgroundLoad.h"
#include "FileIO/SurfaceMeshFormats.h"
#include "support/ResidentMemory.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/WorkStatus.h"

#include <benchmark/benchmark.h>

#ifdef VELTRANE_VTK_REFERENCE
#include <vtkNew.h>
#include <vtkOBJReader.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#endif

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using QuonMath::Vector3;

constexpr const char* demoArchive = "/usr/share/doc/libcgal-dev/data.tar.gz";
constexpr const char* baseMesh = "data/meshes/elephant.off";
constexpr int subdivisions = 4;

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

std::filesystem::path workFolder()
{
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / "veltrane-bench-surface-import";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// A file of the demo data, unpacked once.
std::string demoFile(const std::string& member)
{
    const std::filesystem::path path = workFolder() / member;
    if (!std::filesystem::exists(path)) {
        const std::string command =
            "tar xzf " + std::string(demoArchive) + " -C " + workFolder().string() + " " + member;
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "cannot unpack %s from %s (install libcgal-demo)\n", member.c_str(), demoArchive);
    }
    return path.string();
}

// Every triangle into four by its edge midpoints (one new vertex per edge).
MeshArrays subdivide(const MeshArrays& in)
{
    MeshArrays out;
    out.positions = in.positions;
    std::map<std::pair<int, int>, int> midpoints;
    auto midpoint = [&](int a, int b) {
        const auto key = std::minmax(a, b);
        auto [it, added] = midpoints.emplace(key, static_cast<int>(out.positions.size()));
        if (added)
            out.positions.push_back((out.positions[a] + out.positions[b]) * 0.5);
        return it->second;
    };
    for (const auto& t : in.triangles) {
        const int ab = midpoint(t[0], t[1]), bc = midpoint(t[1], t[2]), ca = midpoint(t[2], t[0]);
        out.triangles.push_back({t[0], ab, ca});
        out.triangles.push_back({ab, t[1], bc});
        out.triangles.push_back({ca, bc, t[2]});
        out.triangles.push_back({ab, bc, ca});
    }
    return out;
}

// The triangles of a polygon record whose polygons are all triangles.
MeshArrays asTriangles(const MeshArrays& polygons)
{
    MeshArrays out;
    out.positions = polygons.positions;
    for (size_t p = 0; p < polygons.polygonEnds.size(); ++p) {
        const int* c = polygons.polygonCorners.data() + polygons.polygonStart(p);
        out.triangles.push_back({c[0], c[1], c[2]});
    }
    return out;
}

struct LargeSurface {
    std::string path;
    size_t triangles = 0;
    long long bytes = 0;
};

// The elephant subdivided `levels` times as binary little-endian PLY, written once per run.
const LargeSurface& largeSurface(int levels = subdivisions)
{
    static std::map<int, LargeSurface> made;
    auto [it, added] = made.try_emplace(levels);
    if (added) {
        LargeSurface& s = it->second;
        MeshArrays read;
        if (!readOffArrays(demoFile(baseMesh).c_str(), read))
            return s;
        MeshArrays mesh = asTriangles(read);
        for (int k = 0; k < levels; ++k)
            mesh = subdivide(mesh);
        s.path = (workFolder() / ("elephant-subdivided-" + std::to_string(levels) + ".ply")).string();
        s.triangles = mesh.triangles.size();
        FILE* out = std::fopen(s.path.c_str(), "wb");
        std::fprintf(out,
                     "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
                     "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                     mesh.positions.size(), mesh.triangles.size());
        for (const Vector3& p : mesh.positions) {
            const float xyz[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            std::fwrite(xyz, sizeof xyz, 1, out);
        }
        for (const auto& t : mesh.triangles) {
            const uint8_t three = 3;
            const int32_t corners[3] = {t[0], t[1], t[2]};
            std::fwrite(&three, 1, 1, out);
            std::fwrite(corners, sizeof corners, 1, out);
        }
        std::fclose(out);
        s.bytes = static_cast<long long>(std::filesystem::file_size(s.path));
    }
    return it->second;
}

// The mesh written as text in one of the three formats, coordinates as the float they were read
// as (nine significant digits give it back exactly).
enum class TextFormat { Off, Obj, Ply };

std::string writeText(const MeshArrays& mesh, const std::string& stem, TextFormat format)
{
    static const char* const extensions[] = {".off", ".obj", ".ply"};
    const std::string path = (workFolder() / (stem + extensions[static_cast<int>(format)])).string();
    FILE* out = std::fopen(path.c_str(), "w");
    if (format == TextFormat::Off)
        std::fprintf(out, "OFF\n%zu %zu 0\n", mesh.positions.size(), mesh.triangles.size());
    if (format == TextFormat::Ply)
        std::fprintf(out,
                     "ply\nformat ascii 1.0\nelement vertex %zu\nproperty float x\nproperty float y\n"
                     "property float z\nelement face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                     mesh.positions.size(), mesh.triangles.size());
    for (const Vector3& p : mesh.positions)
        std::fprintf(out, format == TextFormat::Obj ? "v %.9g %.9g %.9g\n" : "%.9g %.9g %.9g\n",
                     static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    for (const auto& t : mesh.triangles) {
        if (format == TextFormat::Obj)
            std::fprintf(out, "f %d %d %d\n", t[0] + 1, t[1] + 1, t[2] + 1);
        else
            std::fprintf(out, "3 %d %d %d\n", t[0], t[1], t[2]);
    }
    std::fclose(out);
    return path;
}

// The large surface in the three text formats, written once per run.
const std::string& largeText(TextFormat format)
{
    static const std::vector<std::string> paths = [] {
        MeshArrays read;
        std::vector<std::string> written;
        if (!largeSurface().path.empty() && readPlyArrays(largeSurface().path.c_str(), read)) {
            const MeshArrays mesh = asTriangles(read);
            for (TextFormat f : {TextFormat::Off, TextFormat::Obj, TextFormat::Ply})
                written.push_back(writeText(mesh, "elephant-subdivided-text", f));
        }
        written.resize(3);
        return written;
    }();
    return paths[static_cast<int>(format)];
}

// A demo OFF surface as ascii PLY: VTK has no OFF reader, so its PLY reader of the same numbers is
// the reference for OFF.
std::string demoOffAsPly(const std::string& member)
{
    MeshArrays read;
    if (!readOffArrays(demoFile(member).c_str(), read))
        return {};
    const std::string stem = std::filesystem::path(member).stem().string() + "-as-ply";
    return writeText(asTriangles(read), stem, TextFormat::Ply);
}

// What each read benchmark runs on: the file we read and the file VTK's reader reads (the same
// file, but for OFF, which VTK cannot read).
struct ReadCase {
    const char* label;
    std::string (*ours)();
    std::string (*vtk)();
};

const ReadCase readCases[] = {
    {"large binary PLY", [] { return largeSurface().path; }, [] { return largeSurface().path; }},
    {"large ascii PLY", [] { return largeText(TextFormat::Ply); }, [] { return largeText(TextFormat::Ply); }},
    {"large OBJ", [] { return largeText(TextFormat::Obj); }, [] { return largeText(TextFormat::Obj); }},
    {"large OFF (VTK: ascii PLY)", [] { return largeText(TextFormat::Off); },
     [] { return largeText(TextFormat::Ply); }},
    // CGAL's ascii PLY surfaces (its other PLY files are point clouds, which the import refuses).
    {"demo sphere.ply", [] { return demoFile("data/meshes/sphere.ply"); },
     [] { return demoFile("data/meshes/sphere.ply"); }},
    {"demo colored_tetra.ply", [] { return demoFile("data/meshes/colored_tetra.ply"); },
     [] { return demoFile("data/meshes/colored_tetra.ply"); }},
    {"demo refined_elephant.off (VTK: ascii PLY)", [] { return demoFile("data/meshes/refined_elephant.off"); },
     [] { return demoOffAsPly("data/meshes/refined_elephant.off"); }},
    {"demo bunny00.off (VTK: ascii PLY)", [] { return demoFile("data/meshes/bunny00.off"); },
     [] { return demoOffAsPly("data/meshes/bunny00.off"); }},
};
constexpr int readCaseCount = static_cast<int>(sizeof readCases / sizeof readCases[0]);

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

#ifdef VELTRANE_VTK_REFERENCE
// VTK's reader of the file's format into its polygon data; the cell count keeps the work.
long long vtkRead(const std::string& path)
{
    const bool obj = path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0;
    if (obj) {
        vtkNew<vtkOBJReader> reader;
        reader->SetFileName(path.c_str());
        reader->Update();
        return reader->GetOutput()->GetNumberOfCells();
    }
    vtkNew<vtkPLYReader> reader;
    reader->SetFileName(path.c_str());
    reader->Update();
    return reader->GetOutput()->GetNumberOfCells();
}
#endif

// The file into the polygon soup and, in the same iteration, VTK's reader of the same file: the
// time is the soup's, the counters give the record alone (the file parsed into arrays, before the
// soup's elements), the import's read (the record made into the triangles TetGen takes), VTK's
// time and the soup's over VTK's.
void BM_Read(benchmark::State& state)
{
    silenceConsole();
    const ReadCase& c = readCases[state.range(0)];
    const std::string path = c.ours();
    state.SetLabel(c.label);
#ifdef VELTRANE_VTK_REFERENCE
    const std::string vtkPath = c.vtk();
#endif
    double record = 0.0, importRead = 0.0, ours = 0.0, vtk = 0.0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            MeshArrays arrays;
            readMeshArrays(path.c_str(), arrays);
            benchmark::DoNotOptimize(arrays.polygonCorners.data());
        }
        record += secondsSince(start);
        start = Clock::now();
        {
            MeshArrays surface;
            double radius = 1.0;
            PolygonSoup::readTriangles(path.c_str(), surface, radius);
            benchmark::DoNotOptimize(surface.triangles.data());
        }
        importRead += secondsSince(start);
        start = Clock::now();
        {
            const PolygonSoup soup(path.c_str());
            benchmark::DoNotOptimize(soup.polygons.size());
        }
        const double soup = secondsSince(start);
        ours += soup;
        state.SetIterationTime(soup);
#ifdef VELTRANE_VTK_REFERENCE
        start = Clock::now();
        benchmark::DoNotOptimize(vtkRead(vtkPath));
        vtk += secondsSince(start);
#endif
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["record_ms"] = 1e3 * record / n;
    state.counters["import_read_ms"] = 1e3 * importRead / n;
    state.counters["soup_ms"] = 1e3 * ours / n;
#ifdef VELTRANE_VTK_REFERENCE
    state.counters["vtk_ms"] = 1e3 * vtk / n;
    state.counters["ours/vtk"] = ours / vtk;
#endif
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}

// The user's wait before the TetGen step: the soup, converted into a TriMesh with its geometry.
void BM_ReadAndBuildTriMesh(benchmark::State& state)
{
    silenceConsole();
    const std::string path = readCases[state.range(0)].ours();
    state.SetLabel(readCases[state.range(0)].label);
    for (auto _ : state) {
        const PolygonSoup soup(path.c_str());
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        benchmark::DoNotOptimize(mesh->triangles.size());
    }
}

#ifdef VELTRANE_VTK_REFERENCE
void BM_VtkReadPlyAndNormals(benchmark::State& state)
{
    const std::string path = readCases[state.range(0)].vtk();
    state.SetLabel(readCases[state.range(0)].label);
    for (auto _ : state) {
        vtkNew<vtkPLYReader> reader;
        reader->SetFileName(path.c_str());
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputConnection(reader->GetOutputPort());
        normals->Update();
        benchmark::DoNotOptimize(normals->GetOutput()->GetNumberOfCells());
    }
}
BENCHMARK(BM_VtkReadPlyAndNormals)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
#endif

// The stages the import names on its WorkStatus, timed from another thread, with the most the
// process held during each: the import itself runs as File > Open runs it.
class StageWatch {
public:
    explicit StageWatch(const QuonMath::WorkStatus& status) : status(status), watcher([this] { watch(); }) {}
    ~StageWatch() { stop(); }
    StageWatch(const StageWatch&) = delete;
    StageWatch& operator=(const StageWatch&) = delete;

    void stop()
    {
        done = true;
        if (watcher.joinable())
            watcher.join();
    }
    // Seconds from the first of the stages to the first of `next` (the end when null), and the most
    // held meanwhile.
    double seconds(const char* first, const char* next) const { return at(next) - at(first); }
    double peakMegabytes(const char* first, const char* next) const
    {
        double most = 0.0;
        for (const Sample& s : samples)
            if (s.seconds >= at(first) && s.seconds <= at(next))
                most = std::max(most, s.megabytes);
        return most;
    }

private:
    struct Sample {
        double seconds;
        double megabytes;
    };
    // How often the stage and the resident memory are looked at.
    static constexpr std::chrono::milliseconds interval{2};

    double at(const char* stage) const
    {
        if (!stage)
            return ended;
        for (const auto& [name, seconds] : starts)
            if (name == stage)
                return seconds;
        return ended;
    }
    void watch()
    {
        const Clock::time_point start = Clock::now();
        std::string current;
        while (!done) {
            const double now = secondsSince(start);
            if (status.stage() != current) {
                current = status.stage();
                starts.emplace_back(current, now);
            }
            samples.push_back({now, residentMegabytes()});
            std::this_thread::sleep_for(interval);
        }
        ended = secondsSince(start);
        samples.push_back({ended, residentMegabytes()});
    }

    const QuonMath::WorkStatus& status;
    std::atomic<bool> done{false};
    std::vector<std::pair<std::string, double>> starts;
    std::vector<Sample> samples;
    double ended = 0.0;
    std::thread watcher;
};

// The whole import of the elephant subdivided range(0) times (4: 1.42 M triangles) once, through
// the import function File > Open runs (tetrahedralizeSurfaceFile), its stages timed with the
// most the process held during each; then TetGen alone on the same surface, the reference,
// under the same load (range(1) 1: one spinning process per core). The peaks are the process's
// so far: run one size per process.
void BM_WholeImport(benchmark::State& state)
{
    silenceConsole();
    const LargeSurface& large = largeSurface(static_cast<int>(state.range(0)));
    const BackgroundLoad load(bench_load::spinnersOf(state.range(1)));
    constexpr const char* read = "Reading the surface";
    constexpr const char* check = "Checking the surface";
    constexpr const char* tetgen = "Tetrahedralising (TetGen)";
    constexpr const char* build = "Measuring the tetrahedra";
    for (auto _ : state) {
        state.counters["startMB"] = residentMegabytes();
        QuonMath::WorkStatus status;
        auto mark = Clock::now();
        std::unique_ptr<TetMesh> mesh;
        {
            StageWatch watch(status);
            mesh = tetrahedralizeSurfaceFile(large.path.c_str(), 0.01, &status);
            watch.stop();
            state.counters["wholeImport"] = secondsSince(mark);
            state.counters["read"] = watch.seconds(read, check);
            state.counters["readMB"] = watch.peakMegabytes(read, check);
            state.counters["check"] = watch.seconds(check, tetgen);
            state.counters["tetrahedralize"] = watch.seconds(tetgen, build);
            state.counters["tetrahedralizeMB"] = watch.peakMegabytes(tetgen, build);
            state.counters["tetMeshBuild"] = watch.seconds(build, nullptr);
            state.counters["tetMeshBuildMB"] = watch.peakMegabytes(build, nullptr);
        }
        if (!mesh) {
            state.SkipWithError("the import failed");
            break;
        }
        state.counters["tetMeshMB"] = residentMegabytes();
        state.counters["tets"] = mesh->tets.size();
        const double peak = peakMegabytes(RUSAGE_SELF);
        state.counters["peakMB"] = peak;
        state.counters["tetgenChildPeakMB"] = peakMegabytes(RUSAGE_CHILDREN);
        state.counters["peakBytesPerTet"] = peak * 1024.0 * 1024.0 / mesh->tets.size();
        mesh.reset();
        // The reference's input: the surface TetGen got in the import.
        MeshArrays input;
        double radius = 1.0;
        PolygonSoup::readTriangles(large.path.c_str(), input, radius);
        state.counters["triangles"] = input.triangles.size();
        MeshArrays out;
        std::string error;
        mark = Clock::now();
        tetgenTetrahedralize(input, out, error);
        const double tetgenAlone = secondsSince(mark);
        state.counters["tetgenAlone"] = tetgenAlone;
        state.counters["ratio_to_tetgen"] = state.counters["wholeImport"] / tetgenAlone;
    }
    bench_load::reportLoad(state, state.range(1));
}

BENCHMARK(BM_Read)->DenseRange(0, readCaseCount - 1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndBuildTriMesh)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
// 2 subdivisions (89 k triangles) stay within a few hundred megabytes, 3 (356 k) within about 1.2 GB;
// 4 is the full-size import (about 4.5 GB, and 2.5 GB in TetGen's process).
BENCHMARK(BM_WholeImport)
    ->ArgsProduct({{2, 3, subdivisions}, {0, 1}})
    ->ArgNames({"subdivisions", "loaded"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
