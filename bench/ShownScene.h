#pragma once
// The default scene in a shown 800 × 800 GL window, and one temporary folder for what a benchmark
// writes: the fixture of the benchmarks of the File menu's and the mode panel's series commands,
// which check its shaders first (ShadersLoaded.h).

#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "ShadersLoaded.h"
#include "ShapeObjects/TetMesh.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

constexpr int windowSize = 800;

inline GLTestContext& context()
{
    static GLTestContext window(windowSize, windowSize);
    return window;
}

// The default scene, GL set up; with tets, its tetrahedra shown.
struct ShownScene {
    explicit ShownScene(bool tets = false)
        : canvas(&context(), windowSize, windowSize), scene(&canvas, windowSize, windowSize, windowSize, windowSize)
    {
        scene.makeCurrent();
        if (tets) {
            scene.tetMesh->showTets = true;
            scene.tetMesh->updateVisibility();
        }
    }
    SceneTestCanvas canvas;
    Scene scene;
};

inline TempFolder& folder()
{
    static TempFolder f;
    return f;
}
