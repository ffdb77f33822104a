// One field-file reader (the extension FUZZ_FIELD_EXTENSION picks it) on any text. A failed read
// prints exactly one error line naming the file and leaves the record as it was; a successful one
// holds finite numbers (and the vertex count the header announced), and what it read, written
// again, reads back the same up to the format's six decimals. A ".rosy" file is also read into
// the field of a small closed surface, as the program reads it onto its boundary: the singularity
// search and separatrix directions run on whatever the file holds.

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "FileIO/FieldFormats.h"
#include "FuzzSupport.h"
#include "ShapeObjects/TriMeshFixtures.h"

#include <cmath>
#include <string>

using QuonMath::Vector3;

namespace {

// Six decimals written, single precision read: both round.
bool close(double a, double b)
{
    return std::abs(a - b) <= 1e-6 + 1e-6 * std::abs(a);
}

template <class Array>
bool closeArrays(const Array& a, const Array& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!close(a[i], b[i]))
            return false;
    return true;
}

template <class Array>
bool finite(const Array& a)
{
    for (double x : a)
        if (!std::isfinite(x))
            return false;
    return true;
}

// Reads the file, checks the promise of each outcome and writes a successful read back.
template <class Record, class Read, class Write, class Check>
void checkReader(const std::string& path, Record sentinel, Read read, Write write, Check same)
{
    Record record = sentinel;
    bool readOk;
    {
        FuzzConsole console;
        readOk = read(path.c_str(), record);
        if (!readOk) {
            FUZZ_CHECK(console.errorLines() == 1 && console.contains(path));
            FUZZ_CHECK(same(record, sentinel, true));
            return;
        }
    }
    const std::string written = fuzzFilePath("written." FUZZ_FIELD_EXTENSION);
    FUZZ_CHECK(write(written.c_str(), record));
    Record back = sentinel;
    FUZZ_CHECK(read(written.c_str(), back));
    FUZZ_CHECK(same(record, back, false));
}

// The icosahedron's field: a file of twelve vectors sets it (unit values, singularities found with
// their separatrix directions by ascending angle, a console line exactly when the indices miss
// the Euler characteristic); any other file is refused and changes nothing.
void checkRosyModel(const std::string& path)
{
    // One mesh for every input: its build dominates the time.
    static const std::unique_ptr<TriMesh> mesh = [] {
        FuzzConsole quiet;
        std::unique_ptr<TriMesh> icosahedron = trimesh_fixtures::makeIcosphere(0);
        icosahedron->build(true);
        return icosahedron;
    }();
    FuzzConsole console;
    BoundSurfTensorField field(mesh.get());
    const std::vector<QuonMath::Vector2> before = field.vertexValue.values;
    if (!readRosyFile(path.c_str(), field)) {
        const std::vector<QuonMath::Vector2>& after = field.vertexValue.values;
        for (size_t i = 0; i < before.size(); ++i)
            FUZZ_CHECK(after[i].x == before[i].x && after[i].y == before[i].y);
        FUZZ_CHECK(field.singularities.empty());
        return;
    }
    for (const QuonMath::Vector2& z : field.vertexValue.values)
        FUZZ_CHECK(std::abs(z.length() - 1.0) < 1e-9);
    int windingSum = 0;
    for (const BoundSurfSingularity* s : field.singularities) {
        windingSum += s->index;
        FUZZ_CHECK(s->directions2D.size() <= 3 && s->directions3D.size() == s->directions2D.size());
        double previous = -1.0;
        for (const QuonMath::Vector2& d : s->directions2D) {
            FUZZ_CHECK(std::abs(d.length() - 1.0) < 1e-12);
            const double angle = std::atan2(d.y, d.x) < 0.0 ? std::atan2(d.y, d.x) + 2.0 * M_PI : std::atan2(d.y, d.x);
            FUZZ_CHECK(angle >= previous - 1e-12);
            previous = angle;
        }
    }
    FUZZ_CHECK(console.contains("Singularity indices sum to") == (windingSum != 2 * mesh->eulerCharacteristic));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = writeFuzzFile("input." FUZZ_FIELD_EXTENSION, text);
    const std::string extension = FUZZ_FIELD_EXTENSION;
    if (extension == "tens3d") {
        checkReader(
            path, std::vector<SymmetricTensor6>{{7, 7, 7, 7, 7, 7}},
            [](const char* p, std::vector<SymmetricTensor6>& tensors) { return readTens3dArrays(p, tensors); },
            writeTens3dArrays,
            [](const auto& a, const auto& b, bool exact) {
                if (a.size() != b.size())
                    return false;
                for (size_t i = 0; i < a.size(); ++i)
                    if (!finite(a[i]) || (exact ? a[i] != b[i] : !closeArrays(a[i], b[i])))
                        return false;
                return true;
            });
    } else if (extension == "lintens3d") {
        LinearFieldRows sentinel = {};
        sentinel[2][3] = 7;
        checkReader(path, sentinel, readLinTens3dArrays, writeLinTens3dArrays,
                    [](const LinearFieldRows& a, const LinearFieldRows& b, bool exact) {
                        for (int r = 0; r < 4; ++r)
                            if (!finite(a[r]) || (exact ? a[r] != b[r] : !closeArrays(a[r], b[r])))
                                return false;
                        return true;
                    });
    } else if (extension == "tetfield") {
        TetFieldRecord sentinel;
        sentinel.values[1][1] = 7;
        // Twenty significant digits keep every double exactly.
        checkReader(path, sentinel, readTetFieldArrays, writeTetFieldArrays,
                    [](const TetFieldRecord& a, const TetFieldRecord& b, bool) {
                        for (int i = 0; i < 4; ++i)
                            if (!(a.corners[i] == b.corners[i]) || a.values[i] != b.values[i] || !finite(a.values[i]))
                                return false;
                        return true;
                    });
    } else if (extension == "rosy") {
        struct Rosy {
            int order = 5;
            std::vector<Vector3> vectors{Vector3(7, 7, 7)};
        };
        checkReader(
            path, Rosy(), [](const char* p, Rosy& r) { return readRosyArrays(p, r.order, r.vectors); },
            [](const char* p, const Rosy& r) { return writeRosyArrays(p, r.vectors); },
            [](const Rosy& a, const Rosy& b, bool exact) {
                if (a.vectors.size() != b.vectors.size() || (exact && a.order != b.order))
                    return false;
                for (size_t i = 0; i < a.vectors.size(); ++i) {
                    const Vector3 &x = a.vectors[i], &y = b.vectors[i];
                    if (!std::isfinite(x.x) || !std::isfinite(x.y) || !std::isfinite(x.z))
                        return false;
                    if (exact ? !(x == y) : !(close(x.x, y.x) && close(x.y, y.y) && close(x.z, y.z)))
                        return false;
                }
                return true;
            });
        checkRosyModel(path);
    } else {
        VertConstRecord sentinel;
        sentinel.meshFlag = 7;
        checkReader(path, sentinel, readVertConstArrays, writeVertConstArrays,
                    [](const VertConstRecord& a, const VertConstRecord& b, bool exact) {
                        if (a.constraints.size() != b.constraints.size() || a.meshFlag != b.meshFlag)
                            return false;
                        for (size_t i = 0; i < a.constraints.size(); ++i) {
                            const VertexConstraintRecord &x = a.constraints[i], &y = b.constraints[i];
                            if (x.vertex != y.vertex || !finite(x.tensor) ||
                                (exact ? x.tensor != y.tensor : !closeArrays(x.tensor, y.tensor)))
                                return false;
                        }
                        return true;
                    });
    }
    return 0;
}
