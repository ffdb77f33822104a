/*
 * Connects the field file formats to the tensor field objects. Each reader parses into a plain
 * record through FileIO and checks it against the field: vertex count, root-mesh index, symmetry
 * order, or corners that do not span a volume. Only after the checks pass does it change the
 * field, so a rejected file leaves the field as it was. Vertex tensor edits run inside
 * writeTensors. Each writer gathers the field's values into the matching record. A linear field is
 * read either as four coefficient rows, or as five values at each of four corners that are solved
 * for the coefficients.
 */
#include "Fields/FieldFiles.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/ExportFiles.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/ReferenceTetMoves.h"
#include "Fields/TensorField3D.h"
#include "FileIO/FieldFormats.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "gui/console/ConsoleLog.h"
#include "math/DenseSolvers.h"
#include "math/ParallelPass.h"
#include "math/TensorForms.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>

using QuonMath::Matrix33;
using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

constexpr const char* tetFieldExtension = ".tetfield";

bool isTetFieldPath(const char* path)
{
    const size_t n = std::strlen(path), e = std::strlen(tetFieldExtension);
    // The match is case-sensitive, and a path shorter than the extension fails the n >= e test
    // before any comparison.
    return n >= e && std::strcmp(path + n - e, tetFieldExtension) == 0;
}

bool readTetField(const char* path, TensorField3D& field)
{
    TetFieldRecord record;
    if (!readTetFieldArrays(path, record))
        return false;
    Eigen::Matrix<double, 3, 4> corners;
    for (int i = 0; i < 4; ++i)
        corners.col(i) << record.corners[i].x, record.corners[i].y, record.corners[i].z;
    // With tetFieldOffset the corners are shifted so their centroid sits at the origin, and the
    // coefficients are solved for those shifted corners.
    if (field.tetFieldOffset)
        corners.colwise() -= corners.rowwise().mean();
    // Rows (x_i, y_i, z_i, 1): the coefficients R solve H·R = V, so the field takes the file's
    // values exactly at the corners.
    Eigen::Matrix4d H;
    // Row i of H is (x_i, y_i, z_i, 1), so column c of R holds component c's x, y, z and constant
    // coefficients.
    H.leftCols<3>() = corners.transpose();
    H.col(3).setOnes();
    Eigen::Matrix<double, 4, 5> V;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 5; ++c)
            V(i, c) = record.values[i][c];
    Eigen::Matrix<double, 4, 5> R;
    // Four corners in one plane make H singular, so the solve either fails or gives non-finite
    // values; the field is untouched in that case.
    if (!QuonMath::fullPivLuSolve(H, V, R) || !R.allFinite()) {
        consoleError("%s: the four corners lie in one plane", path);
        return false;
    }
    field.tetCornerPoints = corners;
    // R is 4×5 with one column per component; the coefficients take it as 5×4.
    field.linCoeffs.setMatrix(R.transpose());
    resetTetVertices(field, true);
    return true;
}

// A vertex's index in the root mesh: its own in a root mesh (or a mesh without parent indices),
// else the stored parent index.
int rootIndexOf(const TetMesh& mesh, const TetVert* v)
{
    // Parent indices are used only when there is one for every vertex; a sub-mesh with an empty
    // parentIndices falls back to the vertex's own index.
    const bool hasParents = !mesh.isRoot && mesh.parentIndices.size() == mesh.vertices.size();
    return hasParents ? mesh.parentIndices[v] : v->index;
}

// The mesh vertex of each root-mesh index the field's mesh holds.
std::unordered_map<int, TetVert*> verticesByRootIndex(const TetMesh& mesh)
{
    std::unordered_map<int, TetVert*> byIndex;
    for (TetVert* v : mesh.vertices)
        byIndex.emplace(rootIndexOf(mesh, v), v);
    return byIndex;
}

} // namespace

bool readTens3dFile(const char* path, TensorField3D& field)
{
    std::vector<SymmetricTensor6> tensors;
    // The && skips installing when parsing fails, so the field keeps its tensors.
    return readTens3dArrays(path, tensors) && installVertexTensors(path, tensors, field);
}

bool installVertexTensors(const char* path, const std::vector<SymmetricTensor6>& tensors, TensorField3D& field)
{
    // The count is checked before writeTensors, so a mismatched file leaves every vertex tensor
    // unchanged.
    if (tensors.size() != field.mesh->vertices.size()) {
        consolePrintLine("Error: File mismatch! %s: %zu tensors for the mesh's %zu vertices", path, tensors.size(),
                         static_cast<size_t>(field.mesh->vertices.size()));
        return false;
    }
    writeTensors(field, field, [&] {
        QuonMath::parallelFor(tensors.size(), [&](int i) {
            const SymmetricTensor6& t = tensors[i];
            // The six values are M00, M01, M02, M11, M12, M22, the same order writeTens3dFile
            // writes.
            field.vertexTensors.values[i] = Matrix33(t[0], t[1], t[2], t[1], t[3], t[4], t[2], t[4], t[5]);
        });
    });
    return true;
}

bool writeTens3dFile(const char* path, const TensorField3D& field)
{
    std::vector<SymmetricTensor6> tensors;
    for (const Matrix33& T : field.vertexTensors.values)
        tensors.push_back({T.m00, T.m01, T.m02, T.m11, T.m12, T.m22});
    return writeTens3dArrays(path, tensors);
}

bool readLinearFieldFile(const char* path, TensorField3D& field)
{
    if (isTetFieldPath(path))
        return readTetField(path, field);
    LinearFieldRows rows;
    if (!readLinTens3dArrays(path, rows))
        return false;
    // ".lintens3d" rows run T0, TX, TY, TZ.
    for (int r = 0; r < 4; ++r)
        field.linCoeffs.setColumn(QuonMath::LinearCoefficients::basisColumn(r), rows[r]);
    return true;
}

bool writeLinearFieldFile(const char* path, const TensorField3D& field)
{
    if (isTetFieldPath(path)) {
        // The current coefficients are evaluated at the stored corners, so reading the file back
        // solves for the same coefficients.
        const Eigen::Matrix<double, 5, 4> values =
            evalLinearFieldAtTetVertices(field.getCoefficientMatrix(), field.tetCornerPoints);
        TetFieldRecord record;
        for (int i = 0; i < 4; ++i) {
            record.corners[i] =
                Vector3(field.tetCornerPoints(0, i), field.tetCornerPoints(1, i), field.tetCornerPoints(2, i));
            for (int c = 0; c < 5; ++c)
                record.values[i][c] = values(c, i);
        }
        return writeTetFieldArrays(path, record);
    }
    LinearFieldRows rows;
    for (int r = 0; r < 4; ++r)
        rows[r] = field.linCoeffs.column(QuonMath::LinearCoefficients::basisColumn(r));
    return writeLinTens3dArrays(path, rows);
}

bool readRosyFile(const char* path, BoundSurfTensorField& field)
{
    int order = 0;
    std::vector<Vector3> vectors;
    if (!readRosyArrays(path, order, vectors))
        return false;
    // Both the order and the vertex count are checked before any vertex is set, so a mismatch
    // changes nothing.
    if (order != rosySymmetryOrder || vectors.size() != field.mesh->vertices.size()) {
        consolePrintLine("Error: file mismatch.");
        return false;
    }
    for (size_t i = 0; i < vectors.size(); ++i) {
        Vertex* v = field.mesh->vertices[i];
        // The angle is doubled so a direction and its negation give the same value: a vector along
        // tangentV gives 2·(π/2) = π, its opposite gives 2·(−π/2) = −π, and both yield (−1, 0).
        const double a = 2.0 * std::atan2(Vector3::dot(v->tangentV, vectors[i]), Vector3::dot(v->tangentU, vectors[i]));
        field.setVertexValue(v, std::cos(a), std::sin(a));
        field.vertexMean[v] = 0.0;
    }
    // Singularities are searched only after every vertex has its new value.
    field.findSingularities();
    return true;
}

bool writeRosyFile(const char* path, const BoundSurfTensorField& field)
{
    return writeRosyArrays(path, lineFieldVectors(field));
}

bool readVertConstFile(const char* path, TensorField3D& field)
{
    VertConstRecord record;
    if (!readVertConstArrays(path, record))
        return false;
    if (record.meshFlag != 0) {
        // The companion mesh is only checked for availability, never applied.
        const std::string meshPath = std::string(path) + ".tetobj";
        QuonMath::GPVector<TetVert> vertices;
        QuonMath::GPVector<TetFace> faces;
        QuonMath::GPVector<Tet> tets;
        // The mesh read here is freed right after the check, whether or not the read succeeded.
        if (!readTetObjFile(meshPath.c_str(), vertices, faces, tets))
            consolePrintLine("ERROR: Tetmesh unavailable");
        vertices.deleteAll();
        faces.deleteAll();
        tets.deleteAll();
    }
    // Every constraint is resolved to a vertex before writing, so one unknown index rejects the
    // whole file with no vertex changed.
    const std::unordered_map<int, TetVert*> byIndex = verticesByRootIndex(*field.mesh);
    std::vector<TetVert*> targets;
    for (const VertexConstraintRecord& c : record.constraints) {
        const auto found = byIndex.find(c.vertex);
        if (found == byIndex.end()) {
            consoleError("%s: vertex %d is not a vertex of the mesh", path, c.vertex);
            return false;
        }
        targets.push_back(found->second);
    }
    writeTensors(field, field, [&] {
        for (size_t k = 0; k < targets.size(); ++k) {
            const TensorComponents5& t = record.constraints[k].tensor;
            // The (2,2) entry makes the tensor traceless: t[0] = 0.5 and t[3] = 0.25 give −0.75,
            // computed in float.
            const float t33 = -(static_cast<float>(t[0]) + static_cast<float>(t[3]));
            field.vertexTensors[targets[k]] = Matrix33(t[0], t[1], t[2], t[1], t[3], t[4], t[2], t[4], t33);
            field.fixedFlags[targets[k]] = 1;
        }
    });
    return true;
}

bool writeVertConstFile(const char* path, const TensorField3D& field)
{
    VertConstRecord record;
    const TetMesh& mesh = *field.mesh;
    for (const TetVert* v : mesh.vertices) {
        // Only fixed vertices are written, each under its root-mesh index, so a sub-mesh's file
        // reads back on the root mesh.
        if (!field.fixedFlags[v])
            continue;
        const Matrix33& T = field.vertexTensors[v];
        record.constraints.push_back({rootIndexOf(mesh, v), QuonMath::fiveComponents(T)});
    }
    return writeVertConstArrays(path, record);
}

namespace {

// (x, y, z, constant) per component M00, M01, M02, M11, M12.
// clang-format off
constexpr QuonMath::LinearCoefficients defaultLinearCoefficients = {{
    2.0, -1.0, -1.0, 0.5, //
    0.0, 0.5,  -1.0, 0.0, //
    1.0, 0.0,  0.0,  0.3, //
    -1.0, 2.0, -1.0, 0.0, //
    0.5, 1.0,  0.0,  0.0}};
// clang-format on

} // namespace

void setDefaultLinearCoefficients(TensorField3D& field)
{
    field.linCoeffs = defaultLinearCoefficients;
    // A missing default file leaves the table in force.
    if (std::filesystem::exists(defaultLinearFieldPath))
        readLinearFieldFile(defaultLinearFieldPath, field);
}

void loadDefaultLinearField(TensorField3D& field)
{
    setDefaultLinearCoefficients(field);
    // The analysis runs on whichever coefficients are in force: the table or the default file.
    analyzeLinearField(field);
}
