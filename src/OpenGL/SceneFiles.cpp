/*
 * Saves and restores a view's camera (spare value, zoom, translation, last pointer position and
 * the 16-float rotation) through one ViewFileRecord. A single template pair serves both Scene and
 * VeroneseManifoldScene because both read the same member names, and the four public functions
 * only pick the type. Reading fills the record first and copies it into the view only after
 * readViewFile succeeds.
 */
#include "OpenGL/SceneFiles.h"

#include "FileIO/ViewFile.h"
#include "OpenGL/Scene.h"
#include "OpenGL/VeroneseManifoldScene.h"

#include <algorithm>

namespace {

// Both views keep their camera in members of the same names.
template <class View>
bool writeView(const char* path, const View& view)
{
    ViewFileRecord record;
    record.spare = view.viewFileSpare;
    record.zoom = view.zoom;
    record.translation = {view.translation.x, view.translation.y, view.translation.z};
    // Two pointer coordinates and sixteen rotation entries are copied, so the record's arrays must
    // hold at least that many.
    std::copy_n(view.lastPointerNdc, 2, record.pointer.begin());
    std::copy_n(view.rotation, 16, record.rotation.begin());
    return writeViewFile(path, record);
}

template <class View>
bool readView(const char* path, View& view)
{
    ViewFileRecord record;
    // No view member is assigned before this check, so a failed read leaves the view as it was.
    if (!readViewFile(path, record))
        return false;
    view.viewFileSpare = record.spare;
    view.zoom = record.zoom;
    view.translation = QuonMath::Vector3(record.translation[0], record.translation[1], record.translation[2]);
    std::copy_n(record.pointer.begin(), 2, view.lastPointerNdc);
    std::copy_n(record.rotation.begin(), 16, view.rotation);
    return true;
}

} // namespace

bool writeSceneViewFile(const char* path, const Scene& scene)
{
    return writeView(path, scene);
}

bool readSceneViewFile(const char* path, Scene& scene)
{
    return readView(path, scene);
}

bool writeVeroneseViewFile(const char* path, const VeroneseManifoldScene& scene)
{
    return writeView(path, scene);
}

bool readVeroneseViewFile(const char* path, VeroneseManifoldScene& scene)
{
    return readView(path, scene);
}
