#pragma once
// ".trans" view files: the camera of a 3D view as eight lines of six-decimal numbers: a spare
// value, the zoom, the translation, the last trackball position and the 4 × 4 rotation, one
// column per line.

#include <array>

struct ViewFileRecord {
    double spare = 0.0;
    double zoom = 1.0;
    std::array<double, 3> translation = {};
    std::array<float, 2> pointer = {};
    // Column-major, as GL takes it.
    std::array<float, 16> rotation = {};
};

// Transactional: a file that cannot be read (FileBytes says why), a line with another count
// of numbers, a number that is not finite at its member's precision, or a missing line, prints
// one console line and returns false; the record changes only when all eight lines were read.
bool readViewFile(const char* path, ViewFileRecord& record);
bool writeViewFile(const char* path, const ViewFileRecord& record);
