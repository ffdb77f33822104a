// Reading a binary little-endian PLY of 1 002 001 vertices and 2 000 000 triangles (a 1000 × 1000
// grid): a plain fread of the same bytes into arrays as the baseline, the PLY reader library
// alone (instance by instance, and element by element), the import into a polygon soup, and the
// import converted into a TriMesh.

#include "FileIO/PlyReader.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int gridCells = 1000;

struct GridFile {
    std::string path;
    long long bytes = 0;
    int vertices = 0;
    int faces = 0;
};

void putBytes(std::string& out, const void* value, size_t size)
{
    out.append(static_cast<const char*>(value), size);
}

// Written once per run into the temporary folder; the host is little-endian like the file.
const GridFile& gridFile()
{
    static const GridFile file = [] {
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the grid is written in host order");
        GridFile f;
        f.path = (std::filesystem::temp_directory_path() / "veltrane-bench-grid.ply").string();
        constexpr int side = gridCells + 1;
        f.vertices = side * side;
        f.faces = 2 * gridCells * gridCells;
        std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(f.vertices) +
                            "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                            std::to_string(f.faces) + "\nproperty list uchar int vertex_indices\nend_header\n";
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                const float p[3] = {static_cast<float>(i) / gridCells, static_cast<float>(j) / gridCells, 0.0f};
                putBytes(bytes, p, sizeof p);
            }
        for (int j = 0; j < gridCells; ++j)
            for (int i = 0; i < gridCells; ++i) {
                const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
                const int32_t faces[2][3] = {{a, b, d}, {a, d, c}};
                for (const auto& t : faces) {
                    const uint8_t three = 3;
                    putBytes(bytes, &three, 1);
                    putBytes(bytes, t, sizeof t);
                }
            }
        FILE* out = std::fopen(f.path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        f.bytes = static_cast<long long>(bytes.size());
        return f;
    }();
    return file;
}

void silenceConsole()
{
    setConsoleSink([](const std::string&, bool) {});
}

#pragma pack(push, 1)
struct PackedFace {
    uint8_t count;
    int32_t v[3];
};
#pragma pack(pop)

// The floor: skip the header line by line, then one fread per block into arrays.
void BM_PlainFread(benchmark::State& state)
{
    const GridFile& f = gridFile();
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        char line[4096];
        while (std::fgets(line, sizeof line, in) && std::strcmp(line, "end_header\n") != 0) {
        }
        std::vector<float> positions(3 * static_cast<size_t>(f.vertices));
        std::vector<PackedFace> faces(f.faces);
        std::fread(positions.data(), sizeof(float), positions.size(), in);
        std::fread(faces.data(), sizeof(PackedFace), faces.size(), in);
        std::fclose(in);
        benchmark::DoNotOptimize(faces.data());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

struct VertexRecord {
    float x, y, z;
};
struct FaceRecord {
    unsigned char count;
    int* verts;
};

// The reader library into the same arrays: records per instance, one list allocation per face.
void BM_PlyReaderIntoArrays(benchmark::State& state)
{
    const GridFile& f = gridFile();
    const PlyPropertyInfo vertexProps[] = {
        {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
        {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
        {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0}};
    const PlyPropertyInfo faceProp = {"vertex_indices", PLY_INT32, PLY_INT32, offsetof(FaceRecord, verts),
                                      PLY_LIST,         PLY_UINT8, PLY_UINT8, offsetof(FaceRecord, count)};
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        std::string error;
        std::unique_ptr<PlyInput> ply = ply_read_header(in, error);
        std::vector<float> positions;
        std::vector<int> corners;
        ply_select_element(*ply, 0);
        for (const PlyPropertyInfo& p : vertexProps)
            ply_get_property(*ply, p);
        positions.reserve(3 * static_cast<size_t>(f.vertices));
        for (int i = 0; i < f.vertices; ++i) {
            VertexRecord v;
            ply_read_instance(*ply, &v);
            positions.insert(positions.end(), {v.x, v.y, v.z});
        }
        ply_select_element(*ply, 1);
        ply_get_property(*ply, faceProp);
        corners.reserve(3 * static_cast<size_t>(f.faces));
        for (int i = 0; i < f.faces; ++i) {
            FaceRecord r;
            ply_read_instance(*ply, &r);
            corners.insert(corners.end(), r.verts, r.verts + r.count);
            std::free(r.verts);
        }
        std::fclose(in);
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The reader library into the same arrays, each element read whole: vertex records straight
// into the position array, face corners into one item array.
void BM_PlyReaderWholeElementsIntoArrays(benchmark::State& state)
{
    const GridFile& f = gridFile();
    const PlyPropertyInfo vertexProps[] = {
        {"x", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, x), PLY_SCALAR, 0, 0, 0},
        {"y", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, y), PLY_SCALAR, 0, 0, 0},
        {"z", PLY_FLOAT32, PLY_FLOAT32, offsetof(VertexRecord, z), PLY_SCALAR, 0, 0, 0}};
    // Corners go to the item array; the record keeps only the count.
    const PlyPropertyInfo faceProp = {"vertex_indices", PLY_INT32, PLY_INT32, 0, PLY_LIST, PLY_UINT8, PLY_UINT8, 0};
    for (auto _ : state) {
        FILE* in = std::fopen(f.path.c_str(), "rb");
        std::string error;
        std::unique_ptr<PlyInput> ply = ply_read_header(in, error);
        std::vector<VertexRecord> positions(f.vertices);
        std::vector<unsigned char> counts(f.faces);
        std::vector<unsigned char> corners;
        ply_select_element(*ply, 0);
        for (const PlyPropertyInfo& p : vertexProps)
            ply_get_property(*ply, p);
        ply_read_element_records(*ply, positions.data(), sizeof(VertexRecord), corners);
        ply_select_element(*ply, 1);
        ply_get_property(*ply, faceProp);
        ply_read_element_records(*ply, counts.data(), 1, corners);
        std::fclose(in);
        benchmark::DoNotOptimize(corners.data());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// The importer: checked indices, then one Vertex and one SoupPolygon per file record.
void BM_ImportPolygonSoup(benchmark::State& state)
{
    silenceConsole();
    const GridFile& f = gridFile();
    for (auto _ : state) {
        const PolygonSoup soup(f.path.c_str());
        benchmark::DoNotOptimize(soup.polygons.size());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

// What the user waits for: the file imported and built into a TriMesh with its geometry.
void BM_ImportTriMesh(benchmark::State& state)
{
    silenceConsole();
    const GridFile& f = gridFile();
    for (auto _ : state) {
        const PolygonSoup soup(f.path.c_str());
        const std::unique_ptr<TriMesh> mesh(soup.toTriMesh());
        benchmark::DoNotOptimize(mesh->triangles.size());
    }
    state.SetBytesProcessed(state.iterations() * f.bytes);
}

} // namespace

BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyReaderIntoArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlyReaderWholeElementsIntoArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPolygonSoup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportTriMesh)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
