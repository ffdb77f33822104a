/*
 * Holds per-type triangle meshes and RGB images on the CPU until createGpuObjects turns them into
 * vertex buffers and textures, along with per-type lists of placed items. The four per-type
 * vectors filled by addType are read with one shared index, so they must stay the same length.
 * normalize derives each item's position from its transform's translation and rescales the
 * transform. clipToTetMesh tests that normalised position, so it must run after normalize. GL
 * objects are created only in createGpuObjects, in whatever context is current.
 */
#include "OpenGL/Arrangement.h"

#include "OpenGL/MeshBatches.h"
#include "QuonOGL/src/OGLTexture.h"
#include "QuonOGL/src/OGLVertexBuffer.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

using QuonMath::Vector3;

Arrangement::Arrangement(TetMesh* mesh) : tetMesh(mesh)
{
}

Arrangement::~Arrangement() = default;

void Arrangement::addType(std::unique_ptr<TriMesh> mesh, std::vector<unsigned char> image, int width, int height)
{
    meshes.push_back(std::move(mesh));
    images.push_back(std::move(image));
    widths.push_back(width);
    heights.push_back(height);
}

void Arrangement::createGpuObjects()
{
    // A null mesh or an empty image is skipped, so a second call adds nothing. After skips,
    // vertexBuffers and textures can be shorter than meshes.
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (meshes[i]) {
            vertexBuffers.push_back(createVertexBatch(*meshes[i]));
            // The CPU copy is released once uploaded, which leaves the per-type entry null.
            meshes[i].reset();
        }
        if (!images[i].empty()) {
            textures.push_back(std::make_unique<OGLTexture>(widths[i], heights[i], images[i].data(), GL_RGB, GL_RGB,
                                                            GL_UNSIGNED_BYTE, GL_LINEAR, GL_LINEAR, GL_TEXTURE_2D,
                                                            GL_REPEAT, GL_REPEAT));
            images[i] = {};
        }
    }
}

void Arrangement::normalize()
{
    // The bounds start inverted (lower at +max, upper at −max), so the first item sets both.
    Vector3 lower(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max());
    Vector3 upper = lower * -1.0;
    bool any = false;
    for (std::vector<ArrangementItem>& list : items)
        for (ArrangementItem& item : list) {
            item.position = Vector3(item.transform[12], item.transform[13], item.transform[14]);
            lower = Vector3(std::min(lower.x, item.position.x), std::min(lower.y, item.position.y),
                            std::min(lower.z, item.position.z));
            upper = Vector3(std::max(upper.x, item.position.x), std::max(upper.y, item.position.y),
                            std::max(upper.z, item.position.z));
            any = true;
        }
    if (!any)
        return;
    center = (lower + upper) * 0.5;
    // For example, items at x = 0 and x = 4 (y = z = 0) give a centre of (2, 0, 0) and a radius of
    // 2, and the positions become −1 and 1.
    radius = static_cast<float>((center - lower).length());
    // All items at one place: keep their scale instead of dividing by zero.
    const double scale = radius > 0.0 ? radius : 1.0;
    for (std::vector<ArrangementItem>& list : items)
        for (ArrangementItem& item : list) {
            item.position = (item.position - center) / scale;
            // diag(1/r, 1/r, 1/r, 1) · T scales the first three rows of every column.
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    item.transform[4 * column + row] = static_cast<float>(item.transform[4 * column + row] / scale);
        }
}

void Arrangement::clipToTetMesh()
{
    // The box is read as xmin, xmax, ymin, ymax, zmin, zmax, and it is compared with normalised
    // positions.
    const double* box = tetMesh->clipBox;
    for (std::vector<ArrangementItem>& list : items)
        for (ArrangementItem& item : list) {
            const Vector3& p = item.position;
            const bool inBox =
                p.x >= box[0] && p.x <= box[1] && p.y >= box[2] && p.y <= box[3] && p.z >= box[4] && p.z <= box[5];
            // A point exactly on the cut plane gives 0 and stays visible.
            item.visible = inBox && Vector3::dot(tetMesh->cutNormal, p) + tetMesh->cutOffset >= 0.0;
        }
}
