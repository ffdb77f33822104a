// Writes the two views of the Veronese sphere the mode panel's level series loads: the front view
// (the sphere as the view starts) and the side view (turned a quarter about the y axis, as the
// view's own y turn does), in the ".trans" view-file format. Arguments: front path, side path.

#include "FileIO/ViewFile.h"

#include <cstdio>
#include <string>

namespace {

// The Veronese view's start camera: zoom 0.9, three units before the sphere.
ViewFileRecord startView()
{
    ViewFileRecord view;
    view.zoom = 0.9;
    view.translation = {0.0, 0.0, -3.0};
    view.rotation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return view;
}

bool writeThroughTemporary(const char* path, const ViewFileRecord& view)
{
    const std::string partial = std::string(path) + ".partial";
    if (!writeViewFile(partial.c_str(), view) || std::rename(partial.c_str(), path) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s front.trans side.trans\n", argv[0]);
        return 1;
    }
    ViewFileRecord side = startView();
    // Column-major: the turn by 90 degrees about y, the sphere's +x side facing the viewer.
    side.rotation = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    return writeThroughTemporary(argv[1], startView()) && writeThroughTemporary(argv[2], side) ? 0 : 1;
}
