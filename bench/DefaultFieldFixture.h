#pragma once
// The default mesh with the default linear field on it, built once per benchmark program; console
// output is dropped. Run from src/, where the default data lies at ../data.

#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TensorField3D.h"
#include "gui/console/ConsoleLog.h"

#include <memory>

struct DefaultField {
    DefaultField()
    {
        setConsoleSink([](const std::string&, bool) {});
        mesh = std::make_unique<TetMesh>("../data/common_models/sphere_vec.tetobj");
        field = TensorField3D::create(mesh.get());
        if (field)
            loadDefaultLinearField(*field);
    }
    std::unique_ptr<TetMesh> mesh;
    // Null when the default mesh is missing.
    std::unique_ptr<TensorField3D> field;
};

inline DefaultField& defaultField()
{
    static DefaultField instance;
    return instance;
}
