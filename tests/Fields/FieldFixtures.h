#pragma once
// Built cube meshes for the field tests and a field on one, with the console of their builds
// captured.

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetGridFixture.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <memory>

inline std::unique_ptr<TetMesh> builtCubeMesh(int n)
{
    ConsoleCapture quiet;
    auto mesh = cubeTetMesh(n);
    mesh->build();
    return mesh;
}

// A field on the cube [−1, 1]³ cut into cells³ cells.
class FieldOnCube : public testing::Test {
protected:
    void SetUp() override { makeField(2); }

    void makeField(int cells)
    {
        field.reset();
        mesh = builtCubeMesh(cells);
        ConsoleCapture quiet;
        field = TensorField3D::create(nullptr, mesh.get());
        ASSERT_NE(field, nullptr);
    }

    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
};
