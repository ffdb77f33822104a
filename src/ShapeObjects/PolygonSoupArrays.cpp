// PolygonSoup's surface as plain arrays: the triangles and positions that toTriMesh(false)'s
// TriMesh lists, made from the file's record without the soup's or the TriMesh's elements.

#include "ShapeObjects/PolygonSoup.h"

#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/PositionBounds.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

using QuonMath::Vector3;

namespace {

using Triangles = std::vector<std::array<int, 3>>;

// As toTriMesh makes them: the record's positions followed by one centre per polygon that is
// neither a triangle nor empty; a triangle kept, any other polygon fanned around its centre.
void fanPolygons(MeshArrays& record)
{
    const size_t polygonCount = record.polygonEnds.size();
    std::vector<size_t> firstTriangle(polygonCount + 1, 0);
    std::vector<size_t> firstCentre(polygonCount + 1, 0);
    for (size_t p = 0; p < polygonCount; ++p) {
        const size_t n = record.polygonEnds[p] - record.polygonStart(p);
        firstTriangle[p + 1] = firstTriangle[p] + (n == 3 ? 1 : n);
        firstCentre[p + 1] = firstCentre[p] + (n == 3 || n == 0 ? 0 : 1);
    }
    const size_t vertexCount = record.positions.size();
    record.positions.resize(vertexCount + firstCentre[polygonCount]);
    record.triangles.resize(firstTriangle[polygonCount]);
    QuonMath::parallelFor(polygonCount, [&](int p) {
        const int* corners = record.polygonCorners.data() + record.polygonStart(p);
        const int n = static_cast<int>(record.polygonEnds[p] - record.polygonStart(p));
        std::array<int, 3>* t = record.triangles.data() + firstTriangle[p];
        if (n == 3) {
            *t = {corners[0], corners[1], corners[2]};
            return;
        }
        if (n == 0)
            return;
        // Summed from zero in corner order, as a soup polygon sums its vertices.
        Vector3 sum;
        for (int i = 0; i < n; ++i)
            sum += record.positions[corners[i]];
        const int centre = static_cast<int>(vertexCount + firstCentre[p]);
        record.positions[centre] = sum / n;
        for (int i = 0; i < n; ++i)
            t[i] = {corners[i], corners[(i + 1) % n], centre};
    });
    record.polygonCorners = {};
    record.polygonEnds = {};
}

bool hasCorner(const std::array<int, 3>& t, int v)
{
    return t[0] == v || t[1] == v || t[2] == v;
}

// The triangles at each vertex in triangle order, a triangle once for each of its corners there,
// as a TriMesh's vertices list them.
struct VertexTriangles {
    std::vector<size_t> start;
    std::vector<int32_t> items;

    VertexTriangles(const Triangles& triangles, size_t vertexCount) : start(vertexCount + 1), items(3 * triangles.size())
    {
        start.back() = items.size();
        QuonMath::scatterInSourceOrder(
            triangles.size(), vertexCount,
            [&triangles](size_t t, auto&& emit) {
                for (const int v : triangles[t])
                    emit(static_cast<size_t>(v), t);
            },
            [this](size_t v, size_t, size_t offset) { start[v] = offset; },
            [this](size_t, size_t t, size_t v, size_t place) { items[start[v] + place] = static_cast<int32_t>(t); });
    }
    const int32_t* begin(int v) const { return items.data() + start[v]; }
    const int32_t* end(int v) const { return items.data() + start[v + 1]; }
};

// How a neighbour runs along the edge it shares with a triangle, as Triangle::sharedEdgeRun
// finds it; a neighbour that runs the same way is flipped.
using Run = Triangle::SharedEdgeRun;

Run sharedEdgeRun(const std::array<int, 3>& here, const std::array<int, 3>& other)
{
    int first = -1;
    for (int i = 0; i < 3 && first < 0; ++i)
        if (hasCorner(here, other[i]))
            first = i;
    if (first < 0)
        return Run::none;
    const int a = other[first];
    int b = -1;
    bool forwardInOther = true;
    if (hasCorner(here, other[(first + 1) % 3])) {
        b = other[(first + 1) % 3];
    } else if (hasCorner(here, other[(first + 2) % 3])) {
        b = other[(first + 2) % 3];
        forwardInOther = false;
    } else {
        return Run::none;
    }
    const int j = static_cast<int>(std::find(here.begin(), here.end(), a) - here.begin());
    const bool forwardHere = here[(j + 1) % 3] == b;
    return forwardHere == forwardInOther ? Run::sameWay : Run::opposite;
}

// The triangles sharing an edge with triangle t, by its edges in corner order, each once, as
// Triangle::findEdgeNeighbors lists them.
void edgeNeighbors(const Triangles& triangles, const VertexTriangles& at, int32_t t, std::vector<int32_t>& found)
{
    found.clear();
    const std::array<int, 3>& here = triangles[t];
    for (int i = 0; i < 3; ++i) {
        const int next = here[(i + 1) % 3];
        for (const int32_t* u = at.begin(here[i]); u != at.end(here[i]); ++u)
            if (*u != t && hasCorner(triangles[*u], next) && std::find(found.begin(), found.end(), *u) == found.end())
                found.push_back(*u);
    }
}

// Whether an edge of t is shared by two or more other triangles.
bool hasNonManifoldEdge(const Triangles& triangles, const VertexTriangles& at, int32_t t)
{
    const std::array<int, 3>& here = triangles[t];
    for (int i = 0; i < 3; ++i) {
        const int next = here[(i + 1) % 3];
        const long sharing = std::count_if(at.begin(here[i]), at.end(here[i]), [&](int32_t u) {
            return u != t && hasCorner(triangles[u], next);
        });
        if (sharing >= 2)
            return true;
    }
    return false;
}

// The orientation TriMesh::orientTriangles gives: a breadth-first walk from the first triangle
// without a non-manifold edge flips (first and last corner swapped) every neighbour that runs
// along their shared edge the same way. Neighbours and runs are found for all triangles at
// once, and again only for a triangle that was flipped or has more than three neighbours.
void orientAsTriMesh(Triangles& triangles, size_t vertexCount)
{
    const VertexTriangles at(triangles, vertexCount);
    const int32_t count = static_cast<int32_t>(triangles.size());
    int32_t start = 0;
    while (start < count && hasNonManifoldEdge(triangles, at, start))
        ++start;
    if (start == count) {
        consolePrintLine("no manifold triangle to start orientation fixing");
        return;
    }
    struct FoundNeighbors {
        int count = 0;
        std::array<int32_t, 3> items{};
        std::array<Run, 3> runs{};
    };
    std::vector<FoundNeighbors> found(triangles.size());
    QuonMath::parallelForWithScratch<std::vector<int32_t>>(
        triangles.size(), [&](int i, std::vector<int32_t>& neighbors) {
            FoundNeighbors& f = found[i];
            edgeNeighbors(triangles, at, i, neighbors);
            f.count = neighbors.size() <= 3 ? static_cast<int>(neighbors.size()) : -1;
            for (int k = 0; k < f.count; ++k) {
                f.items[k] = neighbors[k];
                f.runs[k] = sharedEdgeRun(triangles[neighbors[k]], triangles[i]);
            }
        });
    std::vector<char> reached(triangles.size(), 0), flipped(triangles.size(), 0);
    std::vector<int32_t> queue;
    queue.reserve(triangles.size());
    queue.push_back(start);
    reached[start] = 1;
    std::vector<int32_t> neighbors;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int32_t t = queue[head];
        const FoundNeighbors& f = found[t];
        // A neighbour not yet reached has not been flipped, so its run found before still holds
        // while t keeps its corners too.
        const bool asFound = !flipped[t] && f.count >= 0;
        if (!asFound)
            edgeNeighbors(triangles, at, t, neighbors);
        const int n = asFound ? f.count : static_cast<int>(neighbors.size());
        for (int k = 0; k < n; ++k) {
            const int32_t u = asFound ? f.items[k] : neighbors[k];
            if (reached[u])
                continue;
            const Run run = asFound ? f.runs[k] : sharedEdgeRun(triangles[u], triangles[t]);
            if (run == Run::sameWay)
                std::swap(triangles[u][0], triangles[u][2]);
            flipped[u] = run == Run::sameWay;
            reached[u] = 1;
            queue.push_back(u);
        }
    }
}

// Flips every triangle when their plane normals point outward, as TriMesh::computeNormals turns
// them; `center` is the TriMesh's (the box centre before normalisation).
void turnAsTriMesh(MeshArrays& surface, const Vector3& center)
{
    const std::vector<Vector3>& p = surface.positions;
    Triangles& triangles = surface.triangles;
    std::vector<double> areas(triangles.size()), signedTerms(triangles.size());
    QuonMath::parallelFor(triangles.size(), [&](int i) {
        const std::array<int, 3>& t = triangles[i];
        Vector3 normal;
        areas[i] = Triangle::plane(p[t[0]], p[t[1]], p[t[2]], normal);
        signedTerms[i] = areas[i] * Vector3::dot(normal, center - p[t[0]]);
    });
    double totalArea = 0.0;
    if (!TriMesh::planeNormalsPointInward(areas, signedTerms, totalArea))
        QuonMath::parallelFor(triangles.size(), [&](int i) { std::swap(triangles[i][0], triangles[i][2]); });
}

// Drops the positions no triangle uses as a TriMesh drops dangling vertices: the last position
// moves into the slot of each, so the others' order changes only where one was dropped.
void dropUnused(MeshArrays& surface)
{
    std::vector<char> used(surface.positions.size(), 0);
    for (const std::array<int, 3>& t : surface.triangles)
        for (const int v : t)
            used[v] = 1;
    if (std::all_of(used.begin(), used.end(), [](char u) { return u != 0; }))
        return;
    // The position each slot ends up holding.
    std::vector<int> held(surface.positions.size());
    std::iota(held.begin(), held.end(), 0);
    for (size_t k = 0; k < held.size();) {
        if (used[held[k]]) {
            ++k;
            continue;
        }
        held[k] = held.back();
        held.pop_back();
    }
    consolePrintLine("Dangling verts: %d removed", static_cast<int>(surface.positions.size() - held.size()));
    std::vector<int> slot(surface.positions.size(), -1);
    std::vector<Vector3> kept(held.size());
    for (size_t k = 0; k < held.size(); ++k) {
        slot[held[k]] = static_cast<int>(k);
        kept[k] = surface.positions[held[k]];
    }
    surface.positions = std::move(kept);
    for (std::array<int, 3>& t : surface.triangles)
        for (int& v : t)
            v = slot[v];
}
} // namespace

bool PolygonSoup::readTriangles(const char* filePath, MeshArrays& surface, double& radius)
{
    MeshArrays record;
    if (!readMeshArrays(filePath, record))
        return false;
    fanPolygons(record);
    orientAsTriMesh(record.triangles, record.positions.size());
    // The TriMesh build's order: bounds and normalisation over every position, the turn outward,
    // then the unused positions dropped.
    radius = 1.0;
    Vector3 center;
    if (!record.positions.empty()) {
        Vector3 lo, hi;
        positionBounds(record.positions, std::numeric_limits<double>::max(), lo, hi);
        TriMesh::normalisation(lo, hi, center, radius);
        QuonMath::parallelFor(record.positions.size(),
                              [&](int i) { record.positions[i] = (record.positions[i] - center) / radius; });
    }
    turnAsTriMesh(record, center);
    dropUnused(record);
    surface = std::move(record);
    return true;
}
