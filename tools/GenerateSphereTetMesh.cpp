// Writes the default tetrahedral mesh: the unit sphere (an octahedron subdivided four times)
// tetrahedralised through TetMesh, as a ".tetobj" file.

#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "ShapeObjects/TriMesh.h"
#include "SphereSubdivision.h"

#include <cstdio>
#include <string>

namespace {

// 1026 surface vertices give a few thousand tetrahedra: enough to show a field, small enough
// for the program to read and build at start-up well within a second.
constexpr int sphereLevels = 4;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.tetobj\n", argv[0]);
        return 1;
    }
    const MeshArrays sphere = subdividedOctahedronSphere(sphereLevels);
    QuonMath::GPVector<Vertex> vertices;
    QuonMath::GPVector<Triangle> triangles;
    appendTriangleElements(sphere, vertices, triangles);
    TriMesh surface(vertices, triangles, false, true);

    const TetMesh mesh(0.0, &surface);
    if (!mesh.isValid() || mesh.tets.empty()) {
        std::fprintf(stderr, "could not tetrahedralise the sphere\n");
        return 1;
    }
    // Faces are left out: the mesh derives them from its tetrahedra when it is built.
    const QuonMath::GPVector<TetFace> noFaces;
    const std::string partial = std::string(argv[1]) + ".partial";
    if (!writeTetObjFile(partial.c_str(), mesh.vertices, noFaces, mesh.tets) ||
        std::rename(partial.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %u vertices, %u tetrahedra\n", argv[1], mesh.vertices.size(), mesh.tets.size());
    return 0;
}
