/*
 * Tests whether a cell polynomial's zero set crosses one triangular face as a single arc that cuts
 * off one corner. load copies the face's coefficients out of the cell's. test classes their signs,
 * takes the corner whose sign is alone as apex and negates everything when that corner is
 * negative. rowTest then walks the face's rows from the far edge to the apex, limits sign changes
 * and requires the crossings found by rowRoot to move one way.
 */
#include "Miscellaneous/APatchFaceTest.h"

#include "Miscellaneous/APatchSigns.h"
#include "gui/console/ConsoleLog.h"
#include "math/Preconditions.h"
#include "math/RootFinders.h"

#include <cmath>

using QuonMath::BernsteinBasis;

APatchFaceTest::APatchFaceTest(int degree) : degree(degree), triangleBasis(degree, 2)
{
    // One slot per pair of exponents, (degree + 1)² in all; slots that no control point reaches
    // stay −1.
    indexTable.assign(static_cast<size_t>((degree + 1) * (degree + 1)), -1);
}

void APatchFaceTest::load(const std::vector<double>& cellCoefficients, const BernsteinBasis& tetBasis, int vertex)
{
    coefficients.clear();
    // An exponent of 0 on vertex puts the control point on the opposite face; for degree 2 this
    // keeps 6 of the 10 cell coefficients.
    for (int c = 0; c < tetBasis.count; ++c)
        if (tetBasis.multiIndices[c][vertex] == 0)
            coefficients.push_back(cellCoefficients[c]);
}

void APatchFaceTest::fillIndexTable()
{
    for (int c = 0; c < triangleBasis.count; ++c) {
        const std::vector<int>& e = triangleBasis.multiIndices[c];
        // The key is the first permuted corner's exponent times (degree + 1) plus the second's.
        // For degree 2 with permutation {1, 0, 2}, exponents (0, 2, 0) land in slot 2·3 + 0 = 6.
        indexTable[e[permutation[0]] * (degree + 1) + e[permutation[1]]] = c;
    }
}

bool APatchFaceTest::rowRoot(const double* c, int s, double& t)
{
    QUON_PRECONDITION(s >= 2 && s <= 4);
    if (s == 2) {
        if (c[0] == c[1])
            return false;
        // Root of c0(1 − t) + c1·t; for c = (−1, 3), t = 1/4.
        t = c[0] / (c[0] - c[1]);
        return true;
    }
    if (s == 3) {
        const double a = c[0] - 2.0 * c[1] + c[2];
        const double b = -2.0 * c[0] + 2.0 * c[1];
        const double k = c[0];
        // A row of equal steps is linear: the quadratic formula would divide by zero.
        if (std::fabs(a) <= 1e-12 * (std::fabs(b) + std::fabs(k))) {
            if (b == 0.0)
                return false;
            t = -k / b;
            return t >= 0.0 && t <= 1.0;
        }
        const double disc = b * b - 4.0 * a * k;
        if (disc < 0.0)
            return false;
        // Both roots are tried in this order, and the first that lies in [0, 1] is returned.
        for (double r : {(-b - std::sqrt(disc)) / (2.0 * a), (-b + std::sqrt(disc)) / (2.0 * a)})
            if (r >= 0.0 && r <= 1.0) {
                t = r;
                return true;
            }
        return false;
    }
    if (s == 4) {
        unsigned int count = 0;
        QuonMath::Vector3 roots;
        // Power form of the cubic Bernstein row, passed as the t³, t², t and constant coefficients
        // in that order.
        QuonMath::solveCubic(-c[0] + 3.0 * c[1] - 3.0 * c[2] + c[3], 3.0 * c[0] - 6.0 * c[1] + 3.0 * c[2],
                             -3.0 * c[0] + 3.0 * c[1], c[0], count, roots);
        const double r[3] = {roots.x, roots.y, roots.z};
        for (unsigned int i = 0; i < count && i < 3; ++i)
            if (r[i] >= 0.0 && r[i] <= 1.0) {
                t = r[i];
                return true;
            }
        return false;
    }
    return false;
}

bool APatchFaceTest::test()
{
    if (coefficients.empty()) {
        consoleError("Polynomial in tet zero.");
        return false;
    }
    classes.resize(coefficients.size());
    int positives = 0, zeros = 0;
    for (size_t i = 0; i < coefficients.size(); ++i) {
        classes[i] = apatchClass(coefficients[i], 1e-13);
        positives += classes[i] == apPositive;
        zeros += classes[i] == apZero;
    }
    const int n = static_cast<int>(coefficients.size());
    // A face that is all zero, all positive or has no positive coefficient has no separating arc.
    if (zeros == n || positives == n || positives == 0)
        return false;
    for (auto& list : cornerLists)
        list.clear();
    for (int k = 0; k < 3; ++k) {
        const int cls = classes[triangleBasis.vertexFunctions[k]];
        if (cls == apZero)
            return false;
        // A class indexes cornerLists directly; after the zero check only positive (0) and
        // negative (1) get here.
        cornerLists[cls].push_back(k);
    }
    if (cornerLists[apPositive].size() == 3 || cornerLists[apNegative].size() == 3)
        return false;
    // The corners split one against two. A lone positive corner is the apex as is; otherwise the
    // lone negative corner is, and the flip below makes it positive for rowTest.
    const bool swapped = cornerLists[apPositive].size() != 1;
    apex = swapped ? cornerLists[apNegative][0] : cornerLists[apPositive][0];
    if (swapped)
        for (int i = 0; i < n; ++i) {
            classes[i] = apatchSwapped(classes[i]);
            if (classes[i] != apZero)
                coefficients[i] = -coefficients[i];
        }
    const bool passed = rowTest();
    // The identity permutation and the second flip below leave the coefficients and classes as
    // load and the class loop produced them.
    permutation = {0, 1, 2};
    fillIndexTable();
    if (swapped)
        for (int i = 0; i < n; ++i) {
            classes[i] = apatchSwapped(classes[i]);
            if (classes[i] != apZero)
                coefficients[i] = -coefficients[i];
        }
    return passed;
}

// Rows run from the edge opposite the apex (row 0) to the apex; along each row the control
// points go by the exponent of the second corner.
bool APatchFaceTest::rowTest()
{
    int slot = 1;
    // With the apex first, the table's first key is the row level and its second is the position
    // along the row.
    permutation[0] = apex;
    for (int k = 0; k < 3; ++k)
        if (k != apex)
            permutation[slot++] = k;
    fillIndexTable();

    struct MixedRow {
        int level;
        int firstClass;
    };
    std::vector<MixedRow> mixedRows;
    int previousState = -1;
    int changes = 0;
    for (int L = 0; L <= degree; ++L) {
        int state = -1, previous = -1, rowChanges = 0;
        for (int j = 0; j <= degree - L; ++j) {
            const int cls = classes[indexTable[L * (degree + 1) + j]];
            if (j == 0)
                state = cls;
            else if (cls != previous)
                ++rowChanges;
            previous = cls;
        }
        if (rowChanges == 1)
            state = apMixed;
        else if (rowChanges > 1)
            state = apSeveral;
        // Row 0 is the edge opposite the positive apex, so it must be wholly negative.
        if (L == 0 && state != apNegative)
            return false;
        if (state == apSeveral)
            return false;
        if (state == apMixed) {
            const int first = classes[indexTable[L * (degree + 1)]];
            if (!mixedRows.empty() && mixedRows.front().firstClass != first)
                return false;
            mixedRows.push_back({L, first});
        } else if (L > 0 && state != previousState) {
            ++changes;
        }
        previousState = state;
    }
    if (changes > 1)
        return false;

    // The arc's crossing of each mixed row moves monotonically from one side to the other.
    if (mixedRows.empty())
        return true;
    // A positive first entry means the crossing starts near 0 and must not fall; otherwise it
    // starts near 1 and must not rise.
    const bool rising = mixedRows.front().firstClass == apPositive;
    double last = rising ? 0.0 : 1.0;
    for (const MixedRow& row : mixedRows) {
        // Row L has degree − L + 1 points, at most 4 for degree 3, so c is large enough.
        const int s = degree - row.level + 1;
        double c[4];
        for (int j = 0; j < s; ++j)
            c[j] = coefficients[indexTable[row.level * (degree + 1) + j]];
        double t = 0.0;
        // A mixed row without a root in [0, 1] has no crossing to place: the arc is not simple.
        if (!rowRoot(c, s, t))
            return false;
        // Scales the root by the row's length relative to row 0: degree 3, level 1 and t = 0.5
        // give p = 2/3 · 0.5 ≈ 0.33.
        const double p = static_cast<double>(degree - row.level) / degree * t;
        if (rising ? p < last : p > last)
            return false;
        last = p;
    }
    return true;
}
