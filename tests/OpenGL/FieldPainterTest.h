/*
 * Gives each test a built one-cube tetrahedral mesh, a tensor field on it and a shader painter on
 * a live context. When GLTest skips, SetUp returns early.
 */
#pragma once
// A painter on a real context beside a field on a one-cube tetrahedral mesh.

#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <memory>

class FieldPainterTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        mesh = cubeTetMesh(1);
        ConsoleCapture quiet;
        mesh->build();
        field = TensorField3D::create(mesh.get());
        ASSERT_TRUE(field);
        painter = std::make_unique<OGLShaderPainter>();
    }
    void TearDown() override
    {
        // The painter and field go first, before the base class's teardown.
        painter.reset();
        field.reset();
        GLTest::TearDown();
    }

    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, recordRawText};
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
    std::unique_ptr<OGLShaderPainter> painter;
};
