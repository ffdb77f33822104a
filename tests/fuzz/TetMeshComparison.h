#pragma once
// Compares a tetrahedral mesh with the one its written files read back as.

#include "FuzzSupport.h"
#include "ShapeObjects/TetMesh.h"

#include <cmath>

// Same counts, positions within `tolerance` relative to the coordinate's size (0: identical),
// and the same corners in every tetrahedron.
inline void checkSameMesh(const TetMesh& written, const TetMesh& read, double tolerance)
{
    FUZZ_CHECK(read.vertices.size() == written.vertices.size());
    FUZZ_CHECK(read.tets.size() == written.tets.size());
    for (unsigned i = 0; i < written.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const double a = written.vertices[i]->position[k];
            const double b = read.vertices[i]->position[k];
            FUZZ_CHECK(std::abs(a - b) <= tolerance * (1.0 + std::abs(a)));
        }
    for (unsigned t = 0; t < written.tets.size(); ++t)
        for (int k = 0; k < 4; ++k)
            FUZZ_CHECK(read.tets[t]->vertices[k]->index == written.tets[t]->vertices[k]->index);
}
