/*
 * Loads an arrangement in stages. readDiscrElemFile names each type's OBJ geometry and PPM texture
 * plus one placement file. All of these are read into a scratch Arrangement that shares the
 * target's tet mesh. Only when every read succeeds are the per-type vectors moved into the target,
 * which is then uploaded to the GPU, normalised and clipped, in that order.
 * readArrangementTransforms checks every record before appending any, so a bad type index adds no
 * items.
 */
#include "OpenGL/ArrangementFiles.h"

#include "FileIO/ArrangementFormats.h"
#include "FileIO/PPMFiles.h"
#include "OpenGL/Arrangement.h"
#include "ShapeObjects/SurfaceMeshFiles.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

bool readArrangementTransforms(const std::string& path, Arrangement& arrangement)
{
    std::vector<PlacementRecord> records;
    if (!readPlacementFile(path, records))
        return false;
    // Every index is validated first. This keeps a failure from leaving some records appended.
    for (const PlacementRecord& r : records)
        if (r.typeIndex < 0 || r.typeIndex >= static_cast<int>(arrangement.items.size())) {
            consoleError("%s: no element type %d", path.c_str(), r.typeIndex);
            return false;
        }
    for (const PlacementRecord& r : records)
        arrangement.items[r.typeIndex].emplace_back(r.typeIndex, r.second, r.transform);
    return true;
}

bool readArrangementFile(const std::string& path, Arrangement& arrangement)
{
    ArrangementRecord record;
    if (!readDiscrElemFile(path, record))
        return false;
    // The scratch object owns whatever has been read so far, so an early return frees those meshes
    // with it. No GL objects exist yet at that point.
    Arrangement loaded(arrangement.tetMesh);
    for (const ArrangementTypeRecord& type : record.types) {
        consolePrintLine("Type%d: geom=%s | tex=%s", type.typeIndex, type.geometryPath.c_str(),
                         type.texturePath.c_str());
        QuonMath::GPVector<Vertex> vertices;
        QuonMath::GPVector<Triangle> triangles;
        RGBImage texture;
        if (!readObjTriMesh(type.geometryPath.c_str(), vertices, triangles) || triangles.empty()) {
            consoleError("%s: no triangles in \"%s\"", path.c_str(), type.geometryPath.c_str());
            // No TriMesh has been built from these vectors yet, so they are released here.
            vertices.deleteAll();
            triangles.deleteAll();
            return false;
        }
        auto mesh = std::make_unique<TriMesh>(vertices, triangles, false, false);
        if (!readPPM(texture, type.texturePath))
            return false;
        loaded.addType(std::move(mesh), std::move(texture.pixels), texture.width, texture.height);
    }
    // One item list per type, so the bounds check accepts exactly the loaded indices. For example,
    // 3 types accept 0, 1 and 2.
    loaded.items.resize(loaded.meshes.size());
    consolePrintLine("trans: %s", record.placementPath.c_str());
    if (!readArrangementTransforms(record.placementPath, loaded))
        return false;
    // Everything read: the arrangement takes it over.
    arrangement.meshes = std::move(loaded.meshes);
    arrangement.images = std::move(loaded.images);
    arrangement.widths = std::move(loaded.widths);
    arrangement.heights = std::move(loaded.heights);
    arrangement.items = std::move(loaded.items);
    // clipToTetMesh reads the positions that normalize sets, so this order is required.
    arrangement.createGpuObjects();
    arrangement.normalize();
    arrangement.clipToTetMesh();
    return true;
}
