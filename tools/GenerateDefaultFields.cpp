// Writes the program's default fields for its default mesh: the linear field the program loads at
// start (".lintens3d") and a line field with elementary singularities on the mesh's boundary
// surface (".rosy", DefaultLineField.h), in the boundary-vertex order the program gets when it
// loads the same ".tetobj".

#include "DefaultLineField.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/FieldFiles.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

// The field's built-in default table with the constant term made the degenerate (linear) tensor
// diag(0.5, −0.25, −0.25): a degenerate curve then passes through the origin, the centroid of the
// reference tetrahedron, and the determinant changes sign between its corners, so the neutral
// surface and the mode surface of mode 0 cross it too. (x, y, z, constant) per component.
constexpr QuonMath::LinearCoefficients defaultLinearField = {{2.0,  -1.0, -1.0, 0.5,   //
                                                               0.0,  0.5,  -1.0, 0.0,   //
                                                               1.0,  0.0,  0.0,  0.0,   //
                                                               -1.0, 2.0,  -1.0, -0.25, //
                                                               0.5,  1.0,  0.0,  0.0}};

// Writes through a temporary file, so an interrupted build leaves no half-written data.
template <class Write>
bool writeAtomically(const char* path, Write write)
{
    const std::string partial = std::string(path) + ".partial";
    if (!write(partial.c_str()) || std::rename(partial.c_str(), path) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    return true;
}

void setDefaultLineField(BoundSurfTensorField& surfaceField)
{
    for (Vertex* v : surfaceField.mesh->vertices) {
        const std::array<double, 2> value = default_line_field::valueInFrame(v->tangentU, v->tangentV);
        surfaceField.setVertexValue(v, value[0], value[1]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s mesh.tetobj output.lintens3d output.rosy\n", argv[0]);
        return 1;
    }
    TetMesh mesh(argv[1]);
    std::unique_ptr<TensorField3D> field = TensorField3D::create(&mesh);
    if (!field) {
        std::fprintf(stderr, "cannot read the mesh %s\n", argv[1]);
        return 1;
    }
    field->linCoeffs = defaultLinearField;
    BoundSurfTensorField surfaceField(mesh.boundarySurface);
    setDefaultLineField(surfaceField);
    if (!writeAtomically(argv[2], [&](const char* path) { return writeLinearFieldFile(path, *field); }) ||
        !writeAtomically(argv[3], [&](const char* path) { return writeRosyFile(path, surfaceField); }))
        return 1;
    std::printf("%s, %s: %u boundary vertices\n", argv[2], argv[3], mesh.boundarySurface->vertices.size());
    return 0;
}
