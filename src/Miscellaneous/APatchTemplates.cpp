// APatchTet: template surfaces, a fixed triangulated patch per accepted cell whose points are
// placed on the zero set along segments through the cell, in place of the curve loops.

#include "Miscellaneous/APatchTet.h"

#include "Miscellaneous/APatchSigns.h"

#include <utility>

using QuonMath::Vector3;

namespace {

// Steps along each side of a template.
constexpr int templateSteps = 4;

} // namespace

APatchTemplate threeSidedAPatchTemplate()
{
    constexpr int n = templateSteps;
    APatchTemplate shape;
    // The apex: no weight on the three other vertices.
    shape.parameterPoints.push_back(Vector3());
    // pointAt[i][j]: the template point towards the face point with weights (i, j, n − i − j) / n.
    std::vector<std::vector<int>> pointAt(n + 1);
    for (int i = 0; i <= n; ++i)
        for (int j = 0; i + j <= n; ++j) {
            pointAt[i].push_back(static_cast<int>(shape.points.size()));
            shape.points.push_back({0, static_cast<int>(shape.parameterPoints.size())});
            shape.parameterPoints.push_back(Vector3(i, j, n - i - j) / n);
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; i + j < n; ++j) {
            shape.triangles.push_back({pointAt[i][j], pointAt[i + 1][j], pointAt[i][j + 1]});
            if (i + j + 2 <= n)
                shape.triangles.push_back({pointAt[i + 1][j], pointAt[i + 1][j + 1], pointAt[i][j + 1]});
        }
    return shape;
}

APatchTemplate fourSidedAPatchTemplate()
{
    constexpr int n = templateSteps;
    APatchTemplate shape;
    // Points n + 1 along the positive edge (vertex 0 to 1), then n + 1 along the negative edge
    // (vertex 2 to 3, whose weight is the rest).
    for (int i = 0; i <= n; ++i)
        shape.parameterPoints.push_back(Vector3(n - i, i, 0) / n);
    for (int j = 0; j <= n; ++j)
        shape.parameterPoints.push_back(Vector3(0, 0, n - j) / n);
    const auto pointAt = [](int i, int j) { return i * (n + 1) + j; };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            shape.points.push_back({i, n + 1 + j});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            shape.triangles.push_back({pointAt(i, j), pointAt(i + 1, j), pointAt(i + 1, j + 1)});
            shape.triangles.push_back({pointAt(i, j), pointAt(i + 1, j + 1), pointAt(i, j + 1)});
        }
    return shape;
}

bool APatchTet::templateSurface(const SubTet* S, const APatchPolyTest& test)
{
    if (recordCells) {
        std::array<Vector3, 4> corners;
        for (int k = 0; k < 4; ++k)
            corners[k] = toWorld(S->vertices[k]->position);
        recordedCells.push_back(corners);
    }
    // Patch order from the signs at the corners (the vertex coefficients): a lone sign is the apex
    // and comes last; two against two put the positive pair first. A finest unresolved cell with
    // a zero corner or one sign throughout fits neither template.
    std::vector<int> positive, other;
    for (int k = 0; k < 4; ++k) {
        const int cls = apatchClass(test.coefficients[test.tetBasis.vertexFunctions[k]], 1e-9);
        if (cls == apZero)
            return false;
        (cls == apPositive ? positive : other).push_back(k);
    }
    const APatchTemplate* shape = &threeSidedTemplate;
    std::vector<int> order;
    if (positive.size() == 1 || other.size() == 1) {
        std::vector<int>& many = positive.size() == 1 ? other : positive;
        order = {many[0], many[1], many[2], positive.size() == 1 ? positive[0] : other[0]};
    } else if (positive.size() == 2) {
        shape = &fourSidedTemplate;
        order = {positive[0], positive[1], other[0], other[1]};
    } else {
        return false;
    }
    Vector3 q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = S->vertices[order[k]]->position;
    const auto inCell = [&q](const Vector3& w) {
        return q[0] * w.x + q[1] * w.y + q[2] * w.z + q[3] * (1.0 - w.x - w.y - w.z);
    };

    // The surface vertex of each template point placed on the zero set, −1 for the others.
    std::vector<int> vertexOf(shape->points.size(), -1);
    bool complete = true;
    for (size_t p = 0; p < shape->points.size(); ++p) {
        Vector3 root;
        if (lineRoot(inCell(shape->parameterPoints[shape->points[p][0]]),
                     inCell(shape->parameterPoints[shape->points[p][1]]), root)) {
            vertexOf[p] = static_cast<int>(templateVertices.size());
            templateVertices.push_back(toWorld(root));
        } else {
            complete = false;
        }
    }
    const size_t first = templateTriangles.size();
    Vector3 area;
    for (const std::array<int, 3>& t : shape->triangles) {
        const std::array<int, 3> v = {vertexOf[t[0]], vertexOf[t[1]], vertexOf[t[2]]};
        if (v[0] < 0 || v[1] < 0 || v[2] < 0)
            continue;
        templateTriangles.push_back(v);
        area += Vector3::cross(templateVertices[v[1]] - templateVertices[v[0]],
                               templateVertices[v[2]] - templateVertices[v[0]]);
    }
    // One winding per cell: its triangles face the positive corners.
    const auto meanOf = [&](const std::vector<int>& corners) {
        Vector3 sum;
        for (int k : corners)
            sum += toWorld(S->vertices[k]->position);
        return sum / static_cast<double>(corners.size());
    };
    const Vector3 towardPositive = meanOf(positive) - meanOf(other);
    if (Vector3::dot(area, towardPositive) < 0.0)
        for (size_t i = first; i < templateTriangles.size(); ++i)
            std::swap(templateTriangles[i][1], templateTriangles[i][2]);
    return complete;
}
