// One surface file through the scene's import, in a process of its own: a scene on the default
// data without a GL context loads the file as a user's "Mesh Formats" choice does. The console
// goes to standard output, after a line "== import" that ends the scene's start-up. Exit code 0:
// the file's mesh is installed; 2: it was refused (the current mesh kept); anything else, or a
// signal, is a fault.

#include "OpenGL/Scene.h"
#include "OpenGL/SceneCanvas.h"
#include "ShapeObjects/TetMesh.h"

#include <cstdio>

namespace {

class HeadlessCanvas : public SceneCanvas {
public:
    bool makeContextCurrent() override { return false; }
    void getClientSize(int& width, int& height) const override
    {
        width = 100;
        height = 100;
    }
    void refreshNow() override {}
};

constexpr int refused = 2;
constexpr int misuse = 3;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <surface file>\n", argv[0]);
        return misuse;
    }
    HeadlessCanvas canvas;
    Scene scene(&canvas, 100, 100, 100, 100);
    const TetMesh* before = scene.tetMesh.get();
    std::puts("== import");
    std::fflush(stdout);
    if (!scene.loadSurfaceMesh(argv[1]))
        return scene.tetMesh.get() == before ? refused : misuse;
    return scene.tetMesh.get() != before && scene.tetMesh->isValid() ? 0 : misuse;
}
