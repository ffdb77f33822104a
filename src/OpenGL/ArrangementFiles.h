#pragma once
// Arrangements from their files (FileIO/ArrangementFormats): the element types with their OBJ
// geometries and PPM textures, then the placed items.

#include <string>

class Arrangement;

// Reads everything first: a file that cannot be read or a placement naming no loaded type leaves
// the arrangement as it was and returns false, with a console line saying why. On success the
// types are on the GPU (needs a current GL context), the items fitted into the unit sphere and
// clipped by the mesh.
bool readArrangementFile(const std::string& path, Arrangement& arrangement);
// The placement file's items appended to their types' lists; false, unchanged, on any failure.
bool readArrangementTransforms(const std::string& path, Arrangement& arrangement);
