#pragma once
// The tetrahedral mesh files bound to a TetMesh's lists: the ".tetobj" text format and TetGen's
// ".node"/".ele" pair, parsed and written by FileIO/TetMeshFormats. Readers are transactional:
// on any error they print one console line, return false and leave the lists or the mesh as
// they were.

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"
#include "math/GPVector.h"

class TetMesh;
namespace QuonMath {
class WorkStatus;
}

// Appends the vertices ("v x y z"), faces ("f a b c") and tetrahedra ("t a b c d") of a
// ".tetobj" file to the lists. Indices count from 1, negative ones back from the last vertex
// so far; a token is cut at its first "/"; index 0 is skipped.
bool readTetObjFile(const char* path, QuonMath::GPVector<TetVert>& vertices, QuonMath::GPVector<TetFace>& faces,
                    QuonMath::GPVector<Tet>& tets);
// The same into a mesh, its new vertices and tetrahedra made in the mesh's arenas; the file's faces
// are parsed but not made (the build derives the mesh's own). With a status, a pipe's silent
// writer is waited for until it asks to stop.
bool readTetObjFile(const char* path, TetMesh& mesh, QuonMath::WorkStatus* status = nullptr);
// Writes the lists as ".tetobj" with six decimals; vertex numbers are element indices + 1.
bool writeTetObjFile(const char* path, const QuonMath::GPVector<TetVert>& vertices,
                     const QuonMath::GPVector<TetFace>& faces, const QuonMath::GPVector<Tet>& tets);
// Replaces the mesh's vertices and tetrahedra by those of base.node and base.ele, where the
// path is base + ".ele"; its edges and faces are deleted for the mesh's build to remake.
bool readTetGenFiles(const char* path, TetMesh& mesh, QuonMath::WorkStatus* status = nullptr);
// Writes base.node and base.ele (nodes numbered from 0) for the path base + ".ele".
bool writeTetGenFiles(const char* path, const TetMesh& mesh);

enum class TetMeshFileFormat { tetObj, tetGen };
// Writes the mesh in its file coordinates (position · radius + center) from a copy, so the
// normalised positions in memory stay exactly as they are.
bool writeTetMeshFile(const char* path, const TetMesh& mesh, TetMeshFileFormat format);
