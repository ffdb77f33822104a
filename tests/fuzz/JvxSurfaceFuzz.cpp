// The JavaView surface reader on any bytes, for a mesh of two triangles. A failed read prints at
// most the one message and leaves the outputs as they were; a successful one gives a vector and
// three matchings per triangle.

#include "FileIO/ExportFormats.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = writeFuzzFile("input.jvx", std::string(reinterpret_cast<const char*>(data), size));
    const std::vector<TriangleIndices> faces = {{0, 1, 2}, {2, 1, 3}};
    std::vector<QuonMath::Vector3> vectors(1);
    std::vector<TriangleIndices> matchings;
    FuzzConsole console;
    if (!readJvxSurfaceArrays(path.c_str(), faces, vectors, matchings)) {
        FUZZ_CHECK(vectors.size() == 1 && matchings.empty());
        return 0;
    }
    FUZZ_CHECK(vectors.size() == faces.size() && matchings.size() == faces.size());
    return 0;
}
