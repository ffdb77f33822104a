#pragma once
// Exchange formats written for other tools, from plain records: ascii PLY surfaces, JavaView
// XML (".jvx") tetrahedral models and surfaces with a face vector field, the field sampled on a
// regular grid (".tensGrid") and per-tetrahedron frames (".fld"). Writers return false when the
// file cannot be created or written.

#include "math/Vector3.h"

#include <array>
#include <functional>
#include <vector>

using TriangleIndices = std::array<int, 3>;

// Per vertex position and normal (the velocity properties are written as 0); faces by 0-based
// vertex position.
bool writePlyAsciiArrays(const char* path, const std::vector<QuonMath::Vector3>& positions,
                         const std::vector<QuonMath::Vector3>& normals, const std::vector<TriangleIndices>& faces);

struct JvxTetRecord {
    std::vector<QuonMath::Vector3> positions;
    std::vector<std::array<int, 4>> tets;
    // Per tet, the transition codes of the faces opposite its vertices 0 to 3.
    std::vector<std::array<int, 4>> matchings;
    // Per tet, the three direction fields.
    std::array<std::vector<QuonMath::Vector3>, 3> directions;
    std::vector<QuonMath::Vector3> boundaryPositions;
    // By boundary vertex number.
    std::vector<TriangleIndices> boundaryFaces;
    // Per boundary face: 0 red, 1 green, anything else blue.
    std::vector<int> boundaryLabels;
};
bool writeJvxTetArrays(const char* path, const JvxTetRecord& record);

// A triangle surface with one vector ("SparseField6") and three matchings per face.
struct JvxSurfaceRecord {
    std::vector<QuonMath::Vector3> positions;
    std::vector<TriangleIndices> faces;
    std::vector<QuonMath::Vector3> faceVectors;
    std::vector<TriangleIndices> matchings;
};
bool writeJvxSurfaceArrays(const char* path, const JvxSurfaceRecord& record);
// Reads the vectors and matchings of a file written for a mesh with exactly these faces: the
// counts in the file are not used, the faces decide. A file that cannot be read says why (FileBytes);
// one that ends early, holds a line that does not parse or lists other faces prints
// "ERROR: can't read jvx file." and returns false with the outputs unchanged.
bool readJvxSurfaceArrays(const char* path, const std::vector<TriangleIndices>& faces,
                          std::vector<QuonMath::Vector3>& faceVectors, std::vector<TriangleIndices>& matchings);

// One lattice point of ".tensGrid": its in-domain value and five tensor components.
struct TensGridValue {
    double inDomain = 0.0;
    std::array<double, 5> tensor = {};
};
// The n³ lines for i, j, k from 0 to n − 1, k fastest; value(i, j, k) gives each point.
bool writeTensGridText(const char* path, int n, const std::function<TensGridValue(int, int, int)>& value);

// Per tetrahedron the unit major and medium eigenvectors, in the stream's default notation.
bool writeFldArrays(const char* path, const std::vector<std::array<QuonMath::Vector3, 2>>& frames);
