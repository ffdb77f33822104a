#pragma once
// Surface mesh formats (PLY, OBJ, OFF) read into MeshArrays: positions, and polygons of any size
// whose corners count from 0 within the file. Every reader is transactional: it parses and checks
// the whole file (counts, indices, numbers, truncation) first and only then fills the record. On
// failure it prints one console line naming the file and the reason (a word where a number belongs
// or an index past an int with its line), returns false and leaves the record as it was.

#include "FileIO/MeshArrays.h"

#include <string>

// Chooses the reader by the extension after the last "." (PLY, OBJ or OFF in any letter case);
// any other extension is reported and yields false.
bool readMeshArrays(const char* path, MeshArrays& arrays);

struct SurfaceMeshFormat {
    const char* extension;
    const char* name;
    bool (*read)(const char* path, MeshArrays& arrays);
};
// The surface format the path's extension names, or null.
const SurfaceMeshFormat* surfaceMeshFormat(const char* path);
bool readPlyArrays(const char* path, MeshArrays& arrays);
bool readOffArrays(const char* path, MeshArrays& arrays);
bool readObjArrays(const char* path, MeshArrays& arrays);

// The console line of a surface file that cannot be loaded; returns false.
bool rejectMeshFile(const char* path, const std::string& reason);
