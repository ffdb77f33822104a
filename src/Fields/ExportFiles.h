#pragma once
// The field's exports for other tools (FileIO/ExportFormats): the tetrahedral model with its
// frames and face transitions as JavaView XML, the regular grid as ".tensGrid", per-tetrahedron
// frames as ".fld", and the boundary surface with its line field as a JavaView surface.
// Each returns false, with a console line, when the file cannot be written.

#include "math/Vector3.h"

#include <vector>

class BoundSurfTensorField;
class TensorField3D;

// Needs computeTetFrames. A boundary face with a vertex off the boundary is skipped and reported.
bool writeJvxTetFile(const char* path, TensorField3D& field);
// Needs buildRegularGrid; false, reported, without a grid.
bool writeTensGridFile(const char* path, const TensorField3D& field);
// Each tetrahedron's frame of its averaged vertex tensor, also stored in tetEigenvectors.
bool writeFldFile(const char* path, TensorField3D& field);
// The surface field's line direction at every vertex of its mesh, in 3D.
std::vector<QuonMath::Vector3> lineFieldVectors(const BoundSurfTensorField& field);
