/*
 * Classifies one cell polynomial. classify turns sample values into Bernstein coefficients and
 * classes them by sign. From the signs at the four vertices it tries threeSided when one vertex
 * stands alone, or fourSided when they split two against two. Each of these sets a vertex
 * permutation and index table, groups the coefficients into layers, checks that the layers change
 * sign once and, optionally, runs the face test.
 */
#include "Miscellaneous/APatchPolyTest.h"

#include "Miscellaneous/APatchSigns.h"
#include "gui/console/ConsoleLog.h"

#include <cmath>
#include <utility>

APatchPolyTest::APatchPolyTest(int degree)
    : degree(degree), count((degree + 1) * (degree + 2) * (degree + 3) / 6), segmentBasis(degree, 1),
      tetBasis(degree, 3), faceTest(degree)
{
    values.assign(static_cast<size_t>(count), 0.0);
    coefficients.assign(static_cast<size_t>(count), 0.0);
    classes.assign(static_cast<size_t>(count), apZero);
    indexTable.assign(static_cast<size_t>((degree + 1) * (degree + 1) * (degree + 1)), -1);
}

int APatchPolyTest::classify()
{
    for (auto& list : vertexLists)
        list.clear();
    tetBasis.applySparse(values.data(), coefficients.data());
    bool allTiny = true;
    for (double c : coefficients)
        allTiny = allTiny && std::fabs(c) < 1e-13;
    // A polynomial whose coefficients are all below 1e-13 is reported and returned as having no
    // zero set.
    if (allTiny) {
        consoleError("Polynomial in tet zero.");
        return result = 0;
    }
    int positives = 0, zeros = 0;
    for (int i = 0; i < count; ++i) {
        classes[i] = apatchClass(coefficients[i], 1e-9);
        positives += classes[i] == apPositive;
        zeros += classes[i] == apZero;
    }
    if (zeros == count || positives == count || positives == 0)
        return result = 0;
    for (int k = 0; k < 4; ++k) {
        const int cls = classes[tetBasis.vertexFunctions[k]];
        if (cls == apZero)
            return result = 1;
        vertexLists[cls].push_back(k);
    }
    const size_t positiveCount = vertexLists[apPositive].size();
    // Four vertices of one sign fall through to unresolved (1). Otherwise one positive vertex
    // calls threeSided(false) and three positive vertices call threeSided(true).
    if (positiveCount != 4 && vertexLists[apNegative].size() != 4) {
        if (positiveCount == 2) {
            if (fourSided())
                return result = 3;
        } else if (threeSided(positiveCount != 1)) {
            return result = 2;
        }
    }
    return result = 1;
}

void APatchPolyTest::fillIndexTable()
{
    for (int c = 0; c < count; ++c) {
        const std::vector<int>& e = tetBasis.multiIndices[c];
        indexTable[(e[permutation[0]] * (degree + 1) + e[permutation[1]]) * (degree + 1) + e[permutation[2]]] = c;
    }
}

bool APatchPolyTest::layersChangeOnce(const std::vector<std::vector<int>>& layers) const
{
    std::vector<int> states;
    for (const std::vector<int>& layer : layers) {
        // A change away from a non-zero class marks the layer mixed, while a leading run of zeros
        // takes the class that ends it: (0, 0, −) gives negative.
        int state = classes[layer.front()];
        int previous = state;
        for (int c : layer) {
            const int cls = classes[c];
            if (cls != previous)
                // A run of zeros ends in the class that follows it.
                state = previous == apZero ? cls : apMixed;
            previous = cls;
        }
        states.push_back(state);
    }
    int changes = 0;
    for (size_t L = 1; L < states.size(); ++L)
        if (states[L] != apMixed && states[L] != states[L - 1])
            ++changes;
    return states[0] == apNegative && changes <= 1;
}

bool APatchPolyTest::facesPass(const std::vector<int>& oppositeVertices)
{
    // With faceTests off, the verdict rests on the layers alone.
    if (!faceTests)
        return true;
    for (int v : oppositeVertices) {
        faceTest.load(coefficients, tetBasis, v);
        if (!faceTest.test())
            return false;
    }
    return true;
}

bool APatchPolyTest::threeSided(bool apexNegative)
{
    if (apexNegative) {
        apex = vertexLists[apNegative].front();
        // Swapping every class makes the negative apex read as positive, so the check for a
        // negative layer 0 still means the far face; the classes stay swapped on return.
        for (int& cls : classes)
            cls = apatchSwapped(cls);
    } else {
        apex = vertexLists[apPositive].front();
    }
    permutation = {0, 1, 2, 3};
    // With the apex moved to slot 0, layer L holds the control points with apex exponent L: layer
    // 0 is the opposite face, and layer degree is the apex alone.
    std::swap(permutation[0], permutation[apex]);
    fillIndexTable();
    std::vector<std::vector<int>> layers(static_cast<size_t>(degree + 1));
    for (int L = 0; L <= degree; ++L)
        for (int j = 0; j <= degree - L; ++j)
            for (int k = 0; k <= degree - L - j; ++k)
                layers[L].push_back(tableAt(L, j, k));
    if (!layersChangeOnce(layers))
        return false;
    std::vector<int> others;
    for (int k = 0; k < 4; ++k)
        if (k != apex)
            others.push_back(k);
    // Each listed vertex names the face opposite it, so these are the three faces that contain the
    // apex.
    if (!facesPass(others))
        return false;
    result = 2;
    return true;
}

bool APatchPolyTest::fourSided()
{
    const int a = vertexLists[apPositive][0];
    const int b = vertexLists[apPositive][1];
    if (a == b) {
        consoleError("posTetVertIndices[0] != posTetVertIndices[1]");
        return false;
    }
    permutation = {a, b, -1, -1};
    int placed = 2;
    for (int k = 0; k < 4; ++k)
        if (k != a && k != b && placed < 4)
            permutation[placed++] = k;
    if (placed != 4) {
        consoleError("unusedIndex == 4");
        return false;
    }
    fillIndexTable();
    std::vector<std::vector<int>> layers(static_cast<size_t>(degree + 1));
    for (int L = 0; L <= degree; ++L)
        for (int i = 0; i <= L; ++i)
            for (int k = 0; k <= degree - L; ++k)
                layers[L].push_back(tableAt(i, L - i, k));
    if (!layersChangeOnce(layers) || !facesPass({0, 1, 2, 3}))
        return false;
    result = 3;
    return true;
}

bool APatchPolyTest::edgeRoot(const double* bernstein, double& t, int d)
{
    // Roots come from the power form and are kept only in (0, 1]; any count other than one, none
    // included, returns false.
    const std::vector<double> roots = bernsteinRootsInUnit(std::vector<double>(bernstein, bernstein + d + 1));
    if (roots.size() != 1)
        return false;
    t = roots.front();
    return true;
}
