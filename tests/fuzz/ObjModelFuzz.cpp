// ObjModel::load on any OBJ with one MTL library beside it (the input holds both, the MTL after
// a "~~~~" line, written as "model.mtl"), then the triangle import of the same file. A failed
// load leaves the model empty and says why; a successful one refers only to what it holds: every
// face index in its list, every material index among the materials.

#include "FileIO/ObjModel.h"
#include "FuzzSupport.h"
#include "ShapeObjects/SurfaceMeshFiles.h"

using QuonMath::GPVector;

namespace {

bool indexIn(int index, size_t count, bool optional)
{
    return (optional && index == -1) || (index >= 0 && static_cast<size_t>(index) < count);
}

void checkModel(const ObjModel& m)
{
    for (const ObjFace& f : m.faces) {
        FUZZ_CHECK(f.vertexCount >= 0 && f.vertexCount <= objMaxFaceCorners);
        for (int k = 0; k < f.vertexCount; ++k) {
            FUZZ_CHECK(indexIn(f.vertexIndex[k], m.vertices.size(), false));
            FUZZ_CHECK(indexIn(f.textureIndex[k], m.textureCoords.size(), true));
            FUZZ_CHECK(indexIn(f.normalIndex[k], m.normals.size(), true));
        }
        FUZZ_CHECK(indexIn(f.materialIndex, m.materials.size(), true));
    }
    for (const ObjMaterial& material : m.materials) {
        FUZZ_CHECK(material.name.size() <= objMaterialNameMax);
        FUZZ_CHECK(material.textureFilename.size() <= objTextureNameMax);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> files = splitFuzzFiles(data, size, 2);
    // The reader opens whatever an "mtllib" line names; devices could block or never end.
    if (mentionsSystemFiles(files[0]))
        return 0;
    writeFuzzFile("model.mtl", files[1]);
    const std::string path = writeFuzzFile("model.obj", files[0]);
    FuzzConsole console;

    ObjModel model;
    model.vertices.emplace_back(1, 2, 3);
    model.error = "from an earlier load";
    if (!model.load(path.c_str())) {
        FUZZ_CHECK(!model.error.empty() && model.error != "from an earlier load");
        FUZZ_CHECK(model.vertices.empty() && model.faces.empty() && model.materials.empty());
        return 0;
    }
    FUZZ_CHECK(model.error.empty());
    checkModel(model);

    size_t triangles = 0;
    for (const ObjFace& f : model.faces)
        triangles += f.vertexCount >= 3 ? 1 : 0;
    GPVector<Vertex> vertices;
    GPVector<Triangle> made;
    FUZZ_CHECK(readObjTriMesh(path.c_str(), vertices, made));
    FUZZ_CHECK(made.size() == triangles && vertices.size() == 3 * triangles);
    vertices.deleteAll();
    made.deleteAll();
    return 0;
}
