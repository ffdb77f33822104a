#pragma once
// Whether the zero set of a cell polynomial crosses one face of the cell as a single arc that
// separates one corner from the other two, judged row by row on the face's Bernstein coefficients.

#include "math/BernsteinBasis.h"

#include <array>
#include <vector>

class APatchFaceTest {
public:
    // Degree 1 to 3: the row roots have closed forms up to cubics.
    explicit APatchFaceTest(int degree);

    // The cell coefficients whose exponent of `vertex` is 0, in the cell's order (the triangle
    // basis's order over the three other vertices).
    void load(const std::vector<double>& cellCoefficients, const QuonMath::BernsteinBasis& tetBasis, int vertex);
    bool test();
    // The first root in [0, 1] of the Bernstein row c[0..s−1] (s = 2, 3 or 4), in t; false when
    // there is none.
    static bool rowRoot(const double* c, int s, double& t);

    int degree;
    QuonMath::BernsteinBasis triangleBasis;
    std::vector<double> coefficients;
    std::vector<int> classes;
    // Per class (positive, negative, zero), the triangle corners with that class.
    std::array<std::vector<int>, 3> cornerLists;
    int apex = -1;
    std::array<int, 3> permutation{0, 1, 2};
    // indexTable[i·(degree + 1) + j]: the control point with exponents i and j of the first two
    // permuted corners.
    std::vector<int> indexTable;

private:
    void fillIndexTable();
    bool rowTest();
};
