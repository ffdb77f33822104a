#pragma once
// Tracer input arrays for the tests and the benchmark: from tetrahedra given by their corner
// indices (faces found and numbered here), a single tetrahedron, or a Kuhn-subdivided grid of
// cubes, with a tensor field evaluated at every vertex.

#include "math/TensorForms.h"
#include "math/Vector3.h"
#include "neutral_tracer/SubdividedTetSurface.h"
#include "neutral_tracer/TracerMeshInput.h"
#include "support/DefaultLinearField.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace mode_mesh {

using TensorAt = std::function<QuonMath::Vector5d(const QuonMath::Vector3&)>;

struct ModeMesh {
    std::vector<MeshVertexRecord> vertices;
    std::vector<MeshFaceRecord> faces;
    std::vector<MeshTetRecord> tets;
};

inline ModeMesh fromTets(const std::vector<QuonMath::Vector3>& positions,
                         const std::vector<std::array<int, 4>>& corners, const TensorAt& tensorAt)
{
    ModeMesh mesh;
    for (const QuonMath::Vector3& p : positions)
        mesh.vertices.push_back({p, tensorAt(p)});
    std::map<std::array<int, 3>, int> faceIndex;
    for (size_t t = 0; t < corners.size(); ++t) {
        MeshTetRecord tet;
        tet.id = static_cast<int>(t) + 100;
        tet.vertices = corners[t];
        for (int k = 0; k < 4; ++k) {
            std::array<int, 3> f{corners[t][(k + 1) % 4], corners[t][(k + 2) % 4], corners[t][(k + 3) % 4]};
            std::array<int, 3> key = f;
            std::sort(key.begin(), key.end());
            const auto [at, added] = faceIndex.emplace(key, static_cast<int>(mesh.faces.size()));
            if (added)
                mesh.faces.push_back({f});
            tet.faces[k] = at->second;
        }
        mesh.tets.push_back(tet);
    }
    return mesh;
}

// A mesh whose vertices carry the given tensors, every tetrahedron's id its index (so a console line
// naming either names the same one).
inline ModeMesh withVertexTensors(const std::vector<QuonMath::Vector3>& positions,
                                  const std::vector<std::array<int, 4>>& corners,
                                  const std::vector<QuonMath::Vector5d>& tensors)
{
    ModeMesh mesh =
        fromTets(positions, corners, [](const QuonMath::Vector3&) { return QuonMath::Vector5d::Zero().eval(); });
    for (size_t v = 0; v < tensors.size(); ++v)
        mesh.vertices[v].coeffs = tensors[v];
    for (size_t t = 0; t < mesh.tets.size(); ++t)
        mesh.tets[t].id = static_cast<int>(t);
    return mesh;
}

// One tetrahedron with the given corner positions and tensors.
inline ModeMesh singleTet(const std::array<QuonMath::Vector3, 4>& positions,
                          const std::array<QuonMath::Vector5d, 4>& tensors)
{
    ModeMesh mesh = fromTets({positions.begin(), positions.end()}, {{0, 1, 2, 3}},
                             [](const QuonMath::Vector3&) { return QuonMath::Vector5d::Zero().eval(); });
    for (int k = 0; k < 4; ++k)
        mesh.vertices[k].coeffs = tensors[k];
    return mesh;
}

// Tetrahedron t of the mesh as a subdivision takes it.
inline SubdivisionTet subdivisionTetOf(const ModeMesh& mesh, int t)
{
    SubdivisionTet tet;
    for (int k = 0; k < 4; ++k) {
        const MeshVertexRecord& v = mesh.vertices[mesh.tets[t].vertices[k]];
        tet.points[k] = v.position;
        tet.coeffs[k] = v.coeffs;
        tet.ids[k] = mesh.tets[t].vertices[k];
    }
    return tet;
}

inline std::array<QuonMath::Vector3, 4> unitTetCorners()
{
    return {QuonMath::Vector3(0, 0, 0), QuonMath::Vector3(1, 0, 0), QuonMath::Vector3(0, 1, 0),
            QuonMath::Vector3(0, 0, 1)};
}

// Five components with entries uniform in [−1, 1].
inline QuonMath::Vector5d randomTensor(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    QuonMath::Vector5d t;
    for (int i = 0; i < 5; ++i)
        t(i) = unit(random);
    return t;
}

// The unit tetrahedron with its corners moved by up to jitter along each axis, and random tensors.
inline ModeMesh randomTet(std::mt19937& random, double jitter)
{
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::array<QuonMath::Vector3, 4> corners = unitTetCorners();
    for (QuonMath::Vector3& p : corners)
        p += QuonMath::Vector3(unit(random), unit(random), unit(random)) * jitter;
    return singleTet(corners, {randomTensor(random), randomTensor(random), randomTensor(random), randomTensor(random)});
}

// randomTet with its jitter of 0.2, from a fresh generator of the seed.
inline ModeMesh randomTet(unsigned seed)
{
    std::mt19937 random(seed);
    return randomTet(random, 0.2);
}

// The diagonal tensor diag(a, b, −a − b) in five components.
inline QuonMath::Vector5d diagonal(double a, double b)
{
    QuonMath::Vector5d t = QuonMath::Vector5d::Zero();
    t(0) = a;
    t(3) = b;
    return t;
}

// The unit cube cut into n³ cubes of six tetrahedra each around the main diagonal.
inline ModeMesh kuhnGrid(int n, const TensorAt& tensorAt)
{
    std::vector<QuonMath::Vector3> positions;
    auto index = [n](int i, int j, int k) { return (k * (n + 1) + j) * (n + 1) + i; };
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                positions.emplace_back(double(i) / n, double(j) / n, double(k) / n);
    static const int paths[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::vector<std::array<int, 4>> corners;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                for (const auto& path : paths) {
                    int c[3] = {i, j, k};
                    std::array<int, 4> tet{index(c[0], c[1], c[2]), 0, 0, 0};
                    for (int s = 0; s < 3; ++s) {
                        ++c[path[s]];
                        tet[s + 1] = index(c[0], c[1], c[2]);
                    }
                    corners.push_back(tet);
                }
    return fromTets(positions, corners, tensorAt);
}

// A generic linear field T0 + x·TX + y·TY + z·TZ with coefficients drawn from the seed.
inline TensorAt randomLinearField(unsigned seed)
{
    std::mt19937 random(seed);
    std::array<QuonMath::Vector5d, 4> c;
    for (QuonMath::Vector5d& x : c)
        x = randomTensor(random);
    return [c](const QuonMath::Vector3& p) { return QuonMath::Vector5d(c[0] + p.x * c[1] + p.y * c[2] + p.z * c[3]); };
}

// A linear field from its coefficients: per component the x, y, z and constant coefficients.
inline TensorAt linearFieldOf(const QuonMath::LinearCoefficients& c)
{
    return [c](const QuonMath::Vector3& p) {
        QuonMath::Vector5d t;
        for (int i = 0; i < 5; ++i)
            t(i) = c[4 * i] * p.x + c[4 * i + 1] * p.y + c[4 * i + 2] * p.z + c[4 * i + 3];
        return t;
    };
}

// The default linear field the program loads at start-up ("10.lintens3d").
inline TensorAt defaultLinearField()
{
    return linearFieldOf(defaultLinearCoefficients);
}

// The field's reference tetrahedron, a regular one in the cube [−1, 1]³, with the field's tensors.
inline ModeMesh referenceTetOf(const TensorAt& field)
{
    const std::array<QuonMath::Vector3, 4> corners = {QuonMath::Vector3(-1, -1, -1), QuonMath::Vector3(1, 1, -1),
                                                      QuonMath::Vector3(1, -1, 1), QuonMath::Vector3(-1, 1, 1)};
    return singleTet(corners, {field(corners[0]), field(corners[1]), field(corners[2]), field(corners[3])});
}

// The message of what f throws, or "" when it does not throw.
template <class F>
std::string thrownMessage(F&& f)
{
    try {
        f();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// A smooth field whose mode varies non-linearly over the unit cube.
inline QuonMath::Vector5d wavyTensor(const QuonMath::Vector3& p)
{
    QuonMath::Vector5d t;
    t << std::sin(3.0 * p.x) + 0.3, std::cos(2.0 * p.y + p.z), 0.5 * p.z - 0.2, std::cos(3.0 * p.x * p.y) - 0.5,
        std::sin(2.0 * p.z + p.x);
    return t;
}

} // namespace mode_mesh
