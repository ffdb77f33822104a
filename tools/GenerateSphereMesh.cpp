// Writes the unit sphere of directions: an octahedron subdivided seven times (65538 vertices),
// as a binary little-endian PLY with float x, y, z and uchar/int vertex_indices.

#include "SphereSubdivision.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int sphereLevels = 7;

// Least significant byte first, whatever the host order.
void putLittleEndian(std::string& out, uint32_t bits, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
}

void putFloat(std::string& out, double value)
{
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putLittleEndian(out, bits, 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.ply\n", argv[0]);
        return 1;
    }
    const MeshArrays sphere = subdividedOctahedronSphere(sphereLevels);
    std::string bytes = "ply\nformat binary_little_endian 1.0\ncomment unit sphere: octahedron subdivided " +
                        std::to_string(sphereLevels) + " times\nelement vertex " +
                        std::to_string(sphere.positions.size()) +
                        "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                        std::to_string(sphere.triangles.size()) +
                        "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const QuonMath::Vector3& v : sphere.positions) {
        putFloat(bytes, v.x);
        putFloat(bytes, v.y);
        putFloat(bytes, v.z);
    }
    for (const auto& t : sphere.triangles) {
        putLittleEndian(bytes, 3, 1);
        for (int i : t)
            putLittleEndian(bytes, static_cast<uint32_t>(i), 4);
    }
    // Written aside and renamed, so a reader (or a second build tree) never sees half a file.
    const std::string partial = std::string(argv[1]) + ".partial";
    FILE* file = std::fopen(partial.c_str(), "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!file || std::fclose(file) != 0 || !written || std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
