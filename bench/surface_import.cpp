// Importing public surfaces as a user does: CGAL's demo meshes (Debian's libcgal-demo, unpacked
// from its data archive) and a 1.42 M-triangle surface made from its elephant by four midpoint
// subdivisions, written as binary PLY. The read beside VTK's PLY reader and the normals beside
// vtkPolyDataNormals when VTK is installed; the whole import (read, TriMesh build, TetGen,
// TetMesh build) phase by phase beside TetGen's own run on the same surface, with the peak
// memory of this process and of the TetGen child.

#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#ifdef VELTRANE_VTK_REFERENCE
#include <vtkNew.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#endif

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

// The subdivided elephant as binary little-endian PLY, written once per run.
const LargeSurface& largeSurface()
{
    static const LargeSurface surface = [] {
        LargeSurface s;
        MeshArrays read;
        if (!readOffArrays(demoFile(baseMesh).c_str(), read))
            return s;
        MeshArrays mesh = asTriangles(read);
        for (int k = 0; k < subdivisions; ++k)
            mesh = subdivide(mesh);
        s.path = (workFolder() / "elephant-subdivided.ply").string();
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
        return s;
    }();
    return surface;
}

// The files each read benchmark runs on: the large surface, and CGAL's own ascii PLY surfaces (its
// other PLY files are point clouds, which the import refuses).
std::string readCase(int which)
{
    return which == 0 ? largeSurface().path
                      : demoFile(which == 1 ? "data/meshes/sphere.ply" : "data/meshes/colored_tetra.ply");
}

void BM_ReadPly(benchmark::State& state)
{
    silenceConsole();
    const std::string path = readCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MeshArrays arrays;
        readPlyArrays(path.c_str(), arrays);
        benchmark::DoNotOptimize(arrays.polygonCorners.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}

// The user's wait before the TetGen step: the soup, converted into a TriMesh with its geometry.
void BM_ReadAndBuildTriMesh(benchmark::State& state)
{
    silenceConsole();
    const std::string path = readCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const PolygonSoup soup(path.c_str());
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        benchmark::DoNotOptimize(mesh->triangles.size());
    }
}

#ifdef VELTRANE_VTK_REFERENCE
void BM_VtkReadPly(benchmark::State& state)
{
    const std::string path = readCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vtkNew<vtkPLYReader> reader;
        reader->SetFileName(path.c_str());
        reader->Update();
        benchmark::DoNotOptimize(reader->GetOutput()->GetNumberOfCells());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(path)));
}

void BM_VtkReadPlyAndNormals(benchmark::State& state)
{
    const std::string path = readCase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vtkNew<vtkPLYReader> reader;
        reader->SetFileName(path.c_str());
        vtkNew<vtkPolyDataNormals> normals;
        normals->SetInputConnection(reader->GetOutputPort());
        normals->Update();
        benchmark::DoNotOptimize(normals->GetOutput()->GetNumberOfCells());
    }
}
BENCHMARK(BM_VtkReadPly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VtkReadPlyAndNormals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

double megabytes(long kilobytes)
{
    return kilobytes / 1024.0;
}

// The whole import of the large surface once, phase by phase, as Scene::loadSurfaceMesh runs it;
// then TetGen alone on the same surface arrays.
void BM_WholeImport(benchmark::State& state)
{
    silenceConsole();
    const LargeSurface& large = largeSurface();
    for (auto _ : state) {
        auto mark = Clock::now();
        auto lap = [&mark] {
            const auto now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - mark).count();
            mark = now;
            return seconds;
        };
        auto soup = std::make_unique<PolygonSoup>(large.path.c_str());
        state.counters["read"] = lap();
        std::unique_ptr<TriMesh> surface(soup->toTriMesh());
        soup.reset();
        state.counters["triMeshBuild"] = lap();
        auto mesh = std::make_unique<TetMesh>();
        mesh->tetrahedralize(0.01, surface.get());
        state.counters["tetrahedralize"] = lap();
        mesh->build();
        state.counters["tetMeshBuild"] = lap();
        state.counters["tets"] = mesh->tets.size();
        state.counters["triangles"] = surface->triangles.size();
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        state.counters["peakMB"] = megabytes(self.ru_maxrss);
        state.counters["tetgenChildPeakMB"] = megabytes(children.ru_maxrss);
        state.counters["peakBytesPerTet"] = self.ru_maxrss * 1024.0 / mesh->tets.size();
        state.counters["peakBytesPerTriangle"] = self.ru_maxrss * 1024.0 / surface->triangles.size();
        // The reference: TetGen on the same (normalised) surface, through the adapter alone.
        MeshArrays input;
        input.positions.reserve(surface->vertices.size());
        for (const Vertex* v : surface->vertices)
            input.positions.push_back(v->position);
        for (const Triangle* t : surface->triangles)
            input.triangles.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index});
        mesh.reset();
        surface.reset();
        MeshArrays out;
        std::string error;
        lap();
        tetgenTetrahedralize(input, out, error);
        state.counters["tetgenAlone"] = lap();
    }
}

BENCHMARK(BM_ReadPly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndBuildTriMesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeImport)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
