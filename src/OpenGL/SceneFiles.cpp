#include "OpenGL/SceneFiles.h"

#include "FileIO/ViewFile.h"
#include "OpenGL/Scene.h"

#include <algorithm>

bool writeSceneViewFile(const char* path, const Scene& scene)
{
    ViewFileRecord record;
    record.spare = scene.viewFileSpare;
    record.zoom = scene.zoom;
    record.translation = {scene.translation.x, scene.translation.y, scene.translation.z};
    std::copy_n(scene.lastPointerNdc, 2, record.pointer.begin());
    std::copy_n(scene.rotation, 16, record.rotation.begin());
    return writeViewFile(path, record);
}

bool readSceneViewFile(const char* path, Scene& scene)
{
    ViewFileRecord record;
    if (!readViewFile(path, record))
        return false;
    scene.viewFileSpare = record.spare;
    scene.zoom = record.zoom;
    scene.translation = QuonMath::Vector3(record.translation[0], record.translation[1], record.translation[2]);
    std::copy_n(record.pointer.begin(), 2, scene.lastPointerNdc);
    std::copy_n(record.rotation.begin(), 16, scene.rotation);
    return true;
}
