/*
 * Builds the octahedron's six axis vertices and eight faces, then each level replaces every
 * triangle by four through its edge midpoints, pushed out onto the unit sphere. The midpoint map
 * lives for one level only, so each edge made at that level gets one vertex shared by both
 * triangles on it, and the mesh stays closed with no duplicate vertices.
 */
#include "SphereSubdivision.h"

#include <algorithm>
#include <map>
#include <utility>

using QuonMath::Vector3;

MeshArrays subdividedOctahedronSphere(int levels)
{
    MeshArrays mesh;
    mesh.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // One face per octant; the corner order flips with the octant's handedness to stay outward.
    for (int sx = 0; sx < 2; ++sx)
        for (int sy = 0; sy < 2; ++sy)
            for (int sz = 0; sz < 2; ++sz) {
                // The corners are the x, y and z vertices with the octant's signs; an odd count of
                // negative signs, as for sx = 1, sy = 0, sz = 0, mirrors the octant, so two
                // corners swap.
                std::array<int, 3> t = {sx, 2 + sy, 4 + sz};
                if ((sx + sy + sz) % 2 == 1)
                    std::swap(t[1], t[2]);
                mesh.triangles.push_back(t);
            }
    for (int level = 0; level < levels; ++level) {
        // Each edge's midpoint is made once and shared by both triangles on it.
        std::map<std::pair<int, int>, int> midpoints;
        auto midpoint = [&mesh, &midpoints](int a, int b) {
            const std::pair<int, int> key = std::minmax(a, b);
            const auto found = midpoints.find(key);
            if (found != midpoints.end())
                return found->second;
            mesh.positions.push_back((mesh.positions[a] + mesh.positions[b]).normalized());
            const int index = static_cast<int>(mesh.positions.size()) - 1;
            midpoints.emplace(key, index);
            return index;
        };
        std::vector<std::array<int, 3>> finer;
        finer.reserve(4 * mesh.triangles.size());
        for (const std::array<int, 3>& t : mesh.triangles) {
            const int ab = midpoint(t[0], t[1]), bc = midpoint(t[1], t[2]), ca = midpoint(t[2], t[0]);
            finer.push_back({t[0], ab, ca});
            finer.push_back({ab, t[1], bc});
            finer.push_back({ca, bc, t[2]});
            // The middle triangle keeps the parent's winding, as do the three corner triangles.
            finer.push_back({ab, bc, ca});
        }
        mesh.triangles = std::move(finer);
    }
    return mesh;
}
