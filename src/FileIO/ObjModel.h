#pragma once
// A Wavefront OBJ file with its MTL material libraries, plus the scene records some OBJ scenes
// carry (spheres, planes, lights, a camera). Every index is 0-based; -1 marks an absent one.

#include "math/Vector3.h"

#include <memory>
#include <string>
#include <vector>

constexpr int objMaxFaceCorners = 4;

struct ObjFace {
    int vertexIndex[objMaxFaceCorners] = {-1, -1, -1, -1};
    int normalIndex[objMaxFaceCorners] = {-1, -1, -1, -1};
    int textureIndex[objMaxFaceCorners] = {-1, -1, -1, -1};
    int vertexCount = 0;
    int materialIndex = -1;
};

// Spheres and planes share this record.
struct ObjSphere {
    int positionIndex = -1;
    int upNormalIndex = -1;
    int equatorNormalIndex = -1;
    int textureIndex[3] = {-1, -1, -1};
    int materialIndex = -1;
};

struct ObjPointLight {
    int positionIndex = -1;
    int materialIndex = -1;
};

struct ObjDiscLight {
    int positionIndex = -1;
    int normalIndex = -1;
    int materialIndex = -1;
};

struct ObjQuadLight {
    int vertexIndex[4] = {-1, -1, -1, -1};
    int materialIndex = -1;
};

struct ObjCamera {
    int positionIndex = -1;
    int lookAtIndex = -1;
    int upNormalIndex = -1;
};

constexpr size_t objMaterialNameMax = 255;
constexpr size_t objTextureNameMax = 500;

struct ObjMaterial {
    std::string name;
    std::string textureFilename;
    QuonMath::Vector3 ambient{0.2, 0.2, 0.2};
    QuonMath::Vector3 diffuse{0.8, 0.8, 0.8};
    QuonMath::Vector3 specular{1.0, 1.0, 1.0};
    double reflection = 0.0;
    double refraction = 0.0;
    double transparency = 1.0;
    double shininess = 0.0;
    double glossiness = 98.0;
    double refractionIndex = 1.0;
};

class ObjModel {
public:
    std::vector<QuonMath::Vector3> vertices;
    std::vector<QuonMath::Vector3> normals;
    std::vector<QuonMath::Vector3> textureCoords;
    std::vector<ObjFace> faces;
    std::vector<ObjSphere> spheres;
    std::vector<ObjSphere> planes;
    std::vector<ObjPointLight> pointLights;
    std::vector<ObjDiscLight> discLights;
    std::vector<ObjQuadLight> quadLights;
    std::vector<ObjMaterial> materials;
    std::unique_ptr<ObjCamera> camera;
    // Why the last load failed.
    std::string error;

    // Parses the OBJ file (and the MTL files it names). Returns 1 and fills the model on success;
    // 0 with `error` set and the model left empty when the file cannot be read, a line holds a
    // word where a number or an index belongs (named with its line), or a face refers to a vertex,
    // normal or texture coordinate the file does not have. A material file's word where a number
    // belongs is named in a console line and leaves the material's value.
    int load(const char* path);
};

// Appends the materials of an MTL file. 0 when it cannot be read ("Error reading file: %s", with
// FileBytes' reason).
int mtl_parse_file(const char* path, std::vector<ObjMaterial>& materials);
