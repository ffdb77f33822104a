#pragma once
// The field files bound to the field objects: ".tens3d" vertex tensors, ".lintens3d" and
// ".tetfield" linear fields, ".rosy" surface line fields and ".tens3DVertConst" vertex
// constraints, parsed and written by FileIO/FieldFormats. Readers are transactional: a file that
// cannot be read or any other failure prints one console line and returns false with the field
// unchanged. Writers return false when the file cannot be written.

#include "FileIO/FieldFormats.h"

#include <vector>

class BoundSurfTensorField;
class TensorField3D;

// The default data the program reads at start, relative to its working directory; a file that is
// missing leaves the defaults without a word.
constexpr const char* defaultLinearFieldPath = "../data/29_faceIntersectionNum2/10.lintens3d";
constexpr const char* defaultSurfaceFieldPath = "../data/3DTensor_data/sphere_vec_edit_fld.rosy";

// One symmetric tensor per mesh vertex; the count must match ("Error: File mismatch!").
bool readTens3dFile(const char* path, TensorField3D& field);
// readTens3dFile's second half, for tensors readTens3dArrays read elsewhere (on a worker): the
// field takes them when there is one per vertex.
bool installVertexTensors(const char* path, const std::vector<SymmetricTensor6>& tensors, TensorField3D& field);
bool writeTens3dFile(const char* path, const TensorField3D& field);

// ".tetfield" when the path ends in ".tetfield", else ".lintens3d". A ".lintens3d" sets the
// twenty coefficients only; a ".tetfield" also moves the reference tetrahedron to the file's
// corners (centred on their centroid with tetFieldOffset) and analyses the new field once.
bool readLinearFieldFile(const char* path, TensorField3D& field);
bool writeLinearFieldFile(const char* path, const TensorField3D& field);
// The default coefficients, replaced by the default ".lintens3d" when it reads.
void setDefaultLinearCoefficients(TensorField3D& field);
// setDefaultLinearCoefficients, then the analysis.
void loadDefaultLinearField(TensorField3D& field);

// One tangent vector per boundary-surface vertex, read as a unit line direction in the vertex's
// tangent frame; count and order 2 must match ("Error: file mismatch.").
bool readRosyFile(const char* path, BoundSurfTensorField& field);
bool writeRosyFile(const char* path, const BoundSurfTensorField& field);

// The fixed vertices with their traceless tensors, by root-mesh vertex index; a sub-mesh maps
// them through its parent indices both ways.
bool readVertConstFile(const char* path, TensorField3D& field);
bool writeVertConstFile(const char* path, const TensorField3D& field);
