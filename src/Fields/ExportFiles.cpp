/*
 * Writes the 3D field to export formats: a JVX tetrahedral file with face transition codes, tet
 * frames and labelled boundary faces, a tensor grid, and an FLD frame file. It also gives the
 * surface field's per-vertex line vectors. Each writer gathers plain arrays from the mesh and
 * field and hands them to a format writer, and reportWrite turns a false result into one console
 * error. writeJvxTetFile reads the frames and codes already stored on the field, while
 * writeFldFile recomputes and overwrites the field's tet frames.
 */
#include "Fields/ExportFiles.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "FileIO/ExportFormats.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

bool reportWrite(const char* path, bool written)
{
    if (!written)
        consoleError("cannot write \"%s\"", path);
    return written;
}

} // namespace

bool writeJvxTetFile(const char* path, TensorField3D& field)
{
    const TetMesh& mesh = *field.mesh;
    JvxTetRecord record;
    for (const TetVert* v : mesh.vertices)
        record.positions.push_back(v->position);
    for (const Tet* t : mesh.tets) {
        record.tets.push_back(
            {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
        std::array<int, 4> codes;
        // The four codes follow the order of the tet's faces, so entry i describes face i.
        for (int i = 0; i < 4; ++i)
            codes[i] = field.faceTransitionCodes[t->faces[i]];
        record.matchings.push_back(codes);
        for (int k = 0; k < 3; ++k)
            record.directions[k].push_back(field.tetEigenvectors[k][t]);
    }
    // Boundary vertices numbered in list order; −1 marks every other vertex while writing.
    std::vector<int> number(mesh.vertices.size(), -1);
    for (const TetVert* v : mesh.vertices)
        if (v->boundary) {
            number[v->index] = static_cast<int>(record.boundaryPositions.size());
            record.boundaryPositions.push_back(v->position);
        }
    int skipped = 0;
    for (const TetFace* f : mesh.faces) {
        if (!f->boundary)
            continue;
        const TriangleIndices corners = {number[f->vertices[0]->index], number[f->vertices[1]->index],
                                         number[f->vertices[2]->index]};
        // A boundary face with a corner that got no boundary number is counted and left out, so
        // every written index refers to a written position.
        if (corners[0] < 0 || corners[1] < 0 || corners[2] < 0) {
            ++skipped;
            continue;
        }
        record.boundaryFaces.push_back(corners);
        record.boundaryLabels.push_back(field.boundaryFaceAxis[f]);
    }
    if (skipped > 0)
        consoleError("At least one of the verts not on surface! %d boundary faces skipped", skipped);
    return reportWrite(path, writeJvxTetArrays(path, record));
}

bool writeTensGridFile(const char* path, const TensorField3D& field)
{
    const int n = field.regularGridSize;
    // There must be a non-empty grid whose outer size equals regularGridSize.
    if (n <= 0 || static_cast<int>(field.regularGrid.size()) != n) {
        consoleError("no regular grid to write to \"%s\"", path);
        return false;
    }
    return reportWrite(path, writeTensGridText(path, n, [&](int i, int j, int k) {
                           const GridCell& cell = field.regularGrid[i][j][k];
                           // The inside flag is written as 1.0 or 0.0 next to the cell's tensor.
                           return TensGridValue{static_cast<double>(cell.inside), cell.tensor};
                       }));
}

bool writeFldFile(const char* path, TensorField3D& field)
{
    const TetMesh& mesh = *field.mesh;
    std::vector<std::array<Vector3, 2>> frames;
    frames.reserve(mesh.tets.size());
    // The field's tet frames are reset and refilled with these unaligned frames, replacing any
    // frames stored earlier.
    for (auto& attribute : field.tetEigenvectors)
        attribute.init(mesh.tets, Vector3());
    for (const Tet* t : mesh.tets) {
        Matrix33 mean = field.vertexTensors[t->vertices[0]];
        for (int i = 1; i < 4; ++i)
            mean = mean + field.vertexTensors[t->vertices[i]];
        mean = mean * 0.25;
        double l0, l1, l2;
        Vector3 e0, e1, e2;
        mean.getEigenSystem(l0, l1, l2, e0, e1, e2);
        // e2 is rebuilt as e0 × e1 so that each frame is right-handed; only e0 and e1 go to the
        // file.
        e2 = Vector3::cross(e0, e1).normalized();
        e0 = e0.normalized();
        e1 = e1.normalized();
        frames.push_back({e0, e1});
        field.tetEigenvectors[0][t] = e0;
        field.tetEigenvectors[1][t] = e1;
        field.tetEigenvectors[2][t] = e2;
    }
    return reportWrite(path, writeFldArrays(path, frames));
}

std::vector<Vector3> lineFieldVectors(const BoundSurfTensorField& field)
{
    std::vector<Vector3> vectors;
    for (const Vertex* v : field.mesh->vertices) {
        const Vector2& z = field.vertexValue[v];
        // The complex value holds twice the line angle, so halving atan2 gives the line's angle
        // and r gives its length: z = (0, 1) gives r = 1 and a = π/4, which is (cos π/4, sin π/4)
        // in the tangentU, tangentV frame.
        const double r = std::sqrt(z.x * z.x + z.y * z.y), a = 0.5 * std::atan2(z.y, z.x);
        vectors.push_back(v->tangentU * (r * std::cos(a)) + v->tangentV * (r * std::sin(a)));
    }
    return vectors;
}
