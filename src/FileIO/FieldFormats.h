#pragma once
// The tensor-field text formats as plain records: ".tens3d" (a symmetric tensor per vertex),
// ".lintens3d" (the linear field's four basis tensors), ".tetfield" (a linear field by its values
// at four corners), ".rosy" (a line field as one vector per surface vertex) and
// ".tens3DVertConst" (fixed vertices with their traceless tensors).
//
// Readers are transactional: a file that cannot be read (FileBytes says why) or is malformed (a
// line with too few, too many or non-finite numbers, a missing line, a bad count) prints one
// console line naming the file, and the line where one is at fault, returns false and leaves the
// record as it was. Writers return false when the file cannot be written.

#include "math/Vector3.h"

#include <array>
#include <vector>

namespace QuonMath {
class WorkStatus;
}

// Five traceless components T11, T12, T13, T22, T23.
using TensorComponents5 = std::array<double, 5>;
// The upper triangle T11, T12, T13, T22, T23, T33 of a symmetric tensor.
using SymmetricTensor6 = std::array<double, 6>;

// ".lintens3d": the rows T0 (constant), TX, TY, TZ.
using LinearFieldRows = std::array<TensorComponents5, 4>;

// ".tetfield": four corners and the field's value at each.
struct TetFieldRecord {
    std::array<QuonMath::Vector3, 4> corners;
    std::array<TensorComponents5, 4> values = {};
};

// One record of ".tens3DVertConst": a vertex index of the root mesh and its tensor.
struct VertexConstraintRecord {
    int vertex = 0;
    TensorComponents5 tensor = {};
};

struct VertConstRecord {
    // The "TETMESH:" value: non-zero when a companion ".tetobj" mesh is announced.
    int meshFlag = 0;
    std::vector<VertexConstraintRecord> constraints;
};

// The line field's symmetry order in ".rosy" headers.
constexpr int rosySymmetryOrder = 2;

// ".tens3d": count line, then six numbers per line (single precision). A pipe's silent writer is
// waited for until the status asks to stop.
bool readTens3dArrays(const char* path, std::vector<SymmetricTensor6>& tensors, QuonMath::WorkStatus* status = nullptr);
bool writeTens3dArrays(const char* path, const std::vector<SymmetricTensor6>& tensors);

// ".lintens3d": four lines of five numbers (single precision).
bool readLinTens3dArrays(const char* path, LinearFieldRows& rows);
bool writeLinTens3dArrays(const char* path, const LinearFieldRows& rows);

// ".tetfield": a word, four lines of three corner coordinates, four lines of five values
// (double precision). Written with up to 20 significant digits, each block right-aligned.
bool readTetFieldArrays(const char* path, TetFieldRecord& record);
bool writeTetFieldArrays(const char* path, const TetFieldRecord& record);

// ".rosy": "count order", then three numbers per line (single precision).
bool readRosyArrays(const char* path, int& order, std::vector<QuonMath::Vector3>& vectors);
bool writeRosyArrays(const char* path, const std::vector<QuonMath::Vector3>& vectors);

// ".tens3DVertConst": count n ≥ 0, "TETMESH: m", then n lines "index t11 t12 t13 t22 t23"
// (single precision).
bool readVertConstArrays(const char* path, VertConstRecord& record);
bool writeVertConstArrays(const char* path, const VertConstRecord& record);
