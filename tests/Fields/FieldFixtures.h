#pragma once
// Built cube meshes for the field tests, with the console of their builds captured.

#include "ShapeObjects/TetGridFixture.h"
#include "support/ConsoleCapture.h"

#include <memory>

inline std::unique_ptr<TetMesh> builtCubeMesh(int n)
{
    ConsoleCapture quiet;
    auto mesh = cubeTetMesh(n);
    mesh->build();
    return mesh;
}
