#pragma once
// A PLY file of triangles read into a record: positions and triangles, with every property and
// element the record has no field for kept as the PLY reader's other properties and elements.
// PlyMesh, the scene's sphere of directions, is made from it.

#include "FileIO/MeshArrays.h"
#include "FileIO/PlyReader.h"

#include <cstdio>
#include <string>
#include <vector>

struct PlyTriangleArrays {
    PlyTriangleArrays() = default;
    ~PlyTriangleArrays();
    PlyTriangleArrays(const PlyTriangleArrays&) = delete;
    PlyTriangleArrays& operator=(const PlyTriangleArrays&) = delete;

    // Positions from "x", "y", "z" (single precision in the record's layout), triangles from the
    // face lists "vertex_indices", counted from 0.
    MeshArrays arrays;
    // Per vertex and per triangle: the buffer of its other properties, laid out as described,
    // or null. Owned here until taken (moved out) by whoever keeps them.
    PlyOtherProps vertexOtherProps;
    PlyOtherProps faceOtherProps;
    std::vector<unsigned char*> vertexOther;
    std::vector<unsigned char*> faceOther;
    PlyOtherElements otherElements;
};

// Reads the open file (left open) into the record. False with `error` set, and the record as it
// was, when the header or the data is malformed, a face is not a triangle ("Face has %d vertices
// (should be three).") or a corner names no vertex.
bool readPlyTriangleArrays(FILE* file, PlyTriangleArrays& record, std::string& error);
