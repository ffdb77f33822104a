#pragma once
// Many placed copies of a few textured objects: per type a triangle mesh with an RGB texture
// (turned into a vertex buffer and a GL texture), and per type the items placed with a 4 × 4
// transform. Fitted into the unit sphere and clipped by the mesh's display box and cut plane.

#include "math/Vector3.h"

#include <array>
#include <memory>
#include <vector>

class OGLTexture;
class OGLVertexBuffer;
class TetMesh;
class TriMesh;

struct ArrangementItem {
    ArrangementItem(int typeIndex, int second, const std::array<float, 16>& transform)
        : transform(transform), typeIndex(typeIndex), second(second)
    {
    }

    // Column-major 4 × 4, as read from the placement file.
    std::array<float, 16> transform;
    int typeIndex;
    // The item line's second integer, kept unchanged.
    int second;
    // Inside the mesh's display box and on the kept side of its cut plane.
    bool visible = true;
    // The normalised position, set by normalize.
    QuonMath::Vector3 position;
};

class Arrangement {
public:
    explicit Arrangement(TetMesh* mesh);
    // Its GL objects go with it: the owner makes their context current first.
    ~Arrangement();
    Arrangement(const Arrangement&) = delete;
    Arrangement& operator=(const Arrangement&) = delete;

    // Appends one type: its mesh and its texture of width × height RGB pixels.
    void addType(std::unique_ptr<TriMesh> mesh, std::vector<unsigned char> image, int width, int height);
    // In a current GL context: every held mesh becomes a vertex buffer and every image a texture.
    void createGpuObjects();
    // Fits the items' translations into the unit sphere about their box's centre; a radius of 0
    // (all items at one place) counts as 1. Nothing happens without items.
    void normalize();
    // Hides the items outside the mesh's display box or on the cut-away side of its cut plane.
    void clipToTetMesh();

    double radius = 0.0;
    QuonMath::Vector3 center;
    // Per type; null once createGpuObjects has used them.
    std::vector<std::unique_ptr<TriMesh>> meshes;
    std::vector<std::vector<unsigned char>> images;
    std::vector<int> widths;
    std::vector<int> heights;
    std::vector<std::unique_ptr<OGLVertexBuffer>> vertexBuffers;
    std::vector<std::unique_ptr<OGLTexture>> textures;
    // Per type index, the placed items.
    std::vector<std::vector<ArrangementItem>> items;
    TetMesh* tetMesh;
};
