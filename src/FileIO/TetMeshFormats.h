#pragma once
// Tetrahedral mesh text formats as MeshArrays: the ".tetobj" file (vertices, triangle faces,
// tetrahedra) and TetGen's ".node"/".ele" pair (vertices, tetrahedra). Readers are
// transactional: on any error they print one console line, return false and leave the record
// as it was. A pipe's silent writer is waited for until the status asks to stop.

#include "FileIO/MeshArrays.h"

namespace QuonMath {
class WorkStatus;
}

// Reads the vertices ("v x y z"), faces ("f a b c") and tetrahedra ("t a b c d") of a ".tetobj"
// file. Indices count from 1, negative ones back from the last vertex so far; a token is cut at
// its first "/"; index 0 is skipped. The corners in the record count over the caller's
// `existingVertices` vertices followed by the file's.
bool readTetObjArrays(const char* path, int existingVertices, MeshArrays& arrays,
                      QuonMath::WorkStatus* status = nullptr);
// Writes positions, triangles (as faces) and tetrahedra with six decimals; vertex numbers are
// corners + 1.
bool writeTetObjArrays(const char* path, const MeshArrays& arrays);
// Reads base.node and base.ele, where the path is base + ".ele", into positions and tetrahedra.
bool readTetGenArrays(const char* path, MeshArrays& arrays, QuonMath::WorkStatus* status = nullptr);
// Writes base.node and base.ele (nodes numbered from 0) for the path base + ".ele".
bool writeTetGenArrays(const char* path, const MeshArrays& arrays);
