#pragma once
// Classification of one cell polynomial of the A-patch extraction: no zero set in the cell, a
// three-sided patch cutting one vertex off, a four-sided patch separating two edges, or
// unresolved (the cell must be refined).

#include "Miscellaneous/APatchFaceTest.h"
#include "math/BernsteinBasis.h"

#include <array>
#include <vector>

class APatchPolyTest {
public:
    // Degree 1 to 3 (the face test's row roots).
    explicit APatchPolyTest(int degree);

    // From `values` (at the tetrahedron basis's domain points, in its order): 0 no zero set,
    // 1 unresolved, 2 three-sided, 3 four-sided; also stored in `result`.
    int classify();
    // The layers from the face opposite the apex to the apex change sign once; with
    // apexNegative the apex is the first negative vertex and all classes are swapped.
    bool threeSided(bool apexNegative);
    // The layers from the edge opposite the two positive vertices to that edge change sign once.
    bool fourSided();
    // True when the Bernstein polynomial of degree d with coefficients bernstein[0..d] has
    // exactly one real root in (0, 1], written to t.
    static bool edgeRoot(const double* bernstein, double& t, int d);

    int degree;
    int count;
    QuonMath::BernsteinBasis segmentBasis;
    QuonMath::BernsteinBasis tetBasis;
    std::vector<double> values;
    std::vector<double> coefficients;
    std::vector<int> classes;
    // Per class (positive, negative, zero), the cell vertices whose vertex coefficient has it.
    std::array<std::vector<int>, 3> vertexLists;
    int apex = -1;
    std::array<int, 2> positiveVertices{-1, -1};
    std::array<int, 4> permutation{0, 1, 2, 3};
    // indexTable[(i·(d + 1) + j)·(d + 1) + k]: the control point with exponents i, j, k of the
    // first three permuted vertices.
    std::vector<int> indexTable;
    bool faceTests = true;
    APatchFaceTest faceTest;
    int result = 0;

private:
    void fillIndexTable();
    int tableAt(int i, int j, int k) const { return indexTable[(i * (degree + 1) + j) * (degree + 1) + k]; }
    // Counts the layers whose state differs from the one before; false unless layer 0 is
    // negative and at most one layer changes.
    bool layersChangeOnce(const std::vector<std::vector<int>>& layers) const;
    bool facesPass(const std::vector<int>& oppositeVertices);
};
