#include "ShapeObjects/TetMeshFiles.h"

#include "FileIO/TetMeshFormats.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/TetMesh.h"

bool readTetObjFile(const char* path, QuonMath::GPVector<TetVert>& vertices, QuonMath::GPVector<TetFace>& faces,
                    QuonMath::GPVector<Tet>& tets)
{
    MeshArrays arrays;
    if (!readTetObjArrays(path, static_cast<int>(vertices.size()), arrays))
        return false;
    appendTetElements(arrays, vertices, faces, tets);
    return true;
}

bool readTetObjFile(const char* path, TetMesh& mesh, QuonMath::WorkStatus* status)
{
    MeshArrays arrays;
    if (!readTetObjArrays(path, static_cast<int>(mesh.vertices.size()), arrays, status))
        return false;
    // The mesh's build makes its faces anew (connect deletes any it has), so the file's faces are
    // not made: a file the program saved lists two faces per tetrahedron, millions of records
    // made and freed for nothing.
    std::vector<std::array<int, 3>>().swap(arrays.triangles);
    mesh.appendArrays(arrays);
    return true;
}

bool writeTetObjFile(const char* path, const QuonMath::GPVector<TetVert>& vertices,
                     const QuonMath::GPVector<TetFace>& faces, const QuonMath::GPVector<Tet>& tets)
{
    return writeTetObjArrays(path, tetElementArrays(vertices, faces, tets));
}

bool readTetGenFiles(const char* path, TetMesh& mesh, QuonMath::WorkStatus* status)
{
    MeshArrays arrays;
    if (!readTetGenArrays(path, arrays, status))
        return false;
    // Edges and faces would point at the deleted vertices; the mesh's build makes new ones.
    mesh.deleteElements();
    mesh.appendArrays(arrays);
    return true;
}

bool writeTetGenFiles(const char* path, const TetMesh& mesh)
{
    return writeTetGenArrays(path, tetElementArrays(mesh.vertices, QuonMath::GPVector<TetFace>(), mesh.tets));
}

bool writeTetMeshFile(const char* path, const TetMesh& mesh, TetMeshFileFormat format)
{
    const bool tetObj = format == TetMeshFileFormat::tetObj;
    // TetGen's files carry no faces.
    const QuonMath::GPVector<TetFace> noFaces;
    MeshArrays arrays = tetElementArrays(mesh.vertices, tetObj ? mesh.faces : noFaces, mesh.tets);
    for (QuonMath::Vector3& p : arrays.positions)
        p = p * mesh.radius + mesh.center;
    return tetObj ? writeTetObjArrays(path, arrays) : writeTetGenArrays(path, arrays);
}
