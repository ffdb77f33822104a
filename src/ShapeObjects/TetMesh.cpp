#include "ShapeObjects/TetMesh.h"

#include "FileIO/SurfaceMeshFormats.h"
#include "ShapeObjects/MeshArraysElements.h"
#include "ShapeObjects/PolygonSoup.h"
#include "ShapeObjects/PositionBounds.h"
#include "ShapeObjects/SurfaceSelfIntersection.h"
#include "ShapeObjects/SurfaceSides.h"
#include "ShapeObjects/TetFastMarching.h"
#include "ShapeObjects/TetGenAdapter.h"
#include "ShapeObjects/TetMeshFiles.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/FlatArray.h"
#include "math/ParallelPass.h"
#include "math/Stopwatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include <tbb/task_arena.h>

using QuonMath::Vector3;
using QuonMath::WorkStatus;
using QuonMath::enterStage;
using QuonMath::parallelFor;

namespace {
constexpr double boundsStart = 1e14;
constexpr const char* tetGenExtension = "ele";
// Fewer points span no volume; TetGen crashes on them.
constexpr size_t minimumPoints = 4;
// The sides of a part of a surface whose mean distance is below this share of its shortest
// triangle side lie on one another.
constexpr double coincidentSides = 1e-3;

bool endsWith(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text);
    const size_t m = std::strlen(suffix);
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

// Runs one build phase between its console label and the elapsed time.
template <class Work>
void timedPhase(const char* label, Work&& work)
{
    consolePrint("%s", label);
    QuonMath::Stopwatch watch;
    work();
    watch.printElapsed();
}

// Merges vertices at exactly the same position into the first of them, drops the triangles that
// this leaves with a repeated corner and the vertices no triangle uses. Returns the number of
// vertices merged away.
size_t mergeCoincidentVertices(MeshArrays& surface)
{
    const std::vector<Vector3>& p = surface.positions;
    std::vector<int> order(p.size());
    std::iota(order.begin(), order.end(), 0);
    auto less = [&p](int a, int b) {
        return std::tie(p[a].x, p[a].y, p[a].z, a) < std::tie(p[b].x, p[b].y, p[b].z, b);
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<int> first(p.size());
    size_t merged = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const bool same = k > 0 && p[order[k]] == p[order[k - 1]];
        first[order[k]] = same ? first[order[k - 1]] : order[k];
        merged += same;
    }
    // The kept vertices stay in their order, so a surface without coincident or unused vertices
    // reaches TetGen exactly as given.
    std::vector<std::array<int, 3>> kept;
    kept.reserve(surface.triangles.size());
    std::vector<int> renumbered(p.size(), -1);
    for (const std::array<int, 3>& t : surface.triangles) {
        const std::array<int, 3> c = {first[t[0]], first[t[1]], first[t[2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0])
            continue;
        kept.push_back(c);
        for (const int v : c)
            renumbered[v] = 0;
    }
    MeshArrays compact;
    for (size_t v = 0; v < p.size(); ++v)
        if (renumbered[v] == 0) {
            renumbered[v] = static_cast<int>(compact.positions.size());
            compact.positions.push_back(p[v]);
        }
    compact.triangles = std::move(kept);
    for (std::array<int, 3>& t : compact.triangles)
        for (int& v : t)
            v = renumbered[v];
    surface = std::move(compact);
    return merged;
}

// The diagonal of the positions' bounding box.
double boundsDiagonal(const std::vector<Vector3>& positions)
{
    Vector3 lo(boundsStart, boundsStart, boundsStart), hi = -lo;
    for (const Vector3& p : positions)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    return positions.empty() ? 0.0 : (hi - lo).length();
}

// Whether every point lies as near the plane of the largest triangle as a flat tetrahedron's
// corner lies to its face (TetMesh::flatHeight): such a surface encloses no volume, and TetGen
// crashes on the flattest.
bool liesInOnePlane(const MeshArrays& surface)
{
    const std::vector<Vector3>& p = surface.positions;
    Vector3 normal;
    Vector3 origin;
    for (const std::array<int, 3>& t : surface.triangles) {
        const Vector3 n = Vector3::cross(p[t[1]] - p[t[0]], p[t[2]] - p[t[0]]);
        if (n.length() > normal.length()) {
            normal = n;
            origin = p[t[0]];
        }
    }
    if (normal.length() == 0.0)
        return true;
    normal = normal / normal.length();
    const double least = TetMesh::flatHeight * boundsDiagonal(p);
    return std::all_of(p.begin(), p.end(),
                       [&](const Vector3& q) { return std::fabs(Vector3::dot(normal, q - origin)) <= least; });
}

// What came of a surface given to TetGen.
enum class Tetrahedralized { made, enclosesNoVolume, refused, stopped };

// The surface's arrays as TetGen's input with the checks that keep from it what it cannot take;
// the reason with any outcome but made.
Tetrahedralized tetrahedralizeArrays(MeshArrays input, MeshArrays& result, std::string& reason, WorkStatus* status)
{
    if (!enterStage(status, "Checking the surface"))
        return Tetrahedralized::stopped;
    if (const size_t merged = mergeCoincidentVertices(input))
        consolePrintLine("Merged %zu coincident vertices before tetrahedralising", merged);
    if (input.positions.size() < minimumPoints || input.triangles.empty()) {
        reason = "the surface has " + std::to_string(input.positions.size()) + " points and " +
                 std::to_string(input.triangles.size()) + " triangles (at least 4 points and a triangle are needed)";
        return Tetrahedralized::refused;
    }
    // The matched sides go before TetGen's child is forked, which would hold their pages too.
    {
        // Counted after the merge: faces that carry copies of their corners are joined only by it.
        const SurfaceSides sides(input);
        if (const size_t open = sides.open()) {
            reason = "the surface is not closed (" + std::to_string(open) + " triangle sides have no neighbour)";
            return Tetrahedralized::refused;
        }
        // TetGen fills a sheet whose sides lie on one another with a sliver or two, which the test of
        // flat tetrahedra does not see where the sides differ a little (a quad fanned around its
        // centre and the same quad cut along a diagonal).
        if (!sides.enclosesVolume(coincidentSides)) {
            reason = "the surface encloses no volume (in each of its parts the two sides lie on one another)";
            return Tetrahedralized::enclosesNoVolume;
        }
    }
    QuonMath::Stopwatch watch;
    // The self-intersection test takes about as long as TetGen on a large surface, so it runs
    // while TetGen works in its own process; a surface it refuses stops TetGen.
    const auto notSelfIntersecting = [&input](std::string& why) {
        if (!surfaceSelfIntersects(input))
            return true;
        why = "the surface intersects itself";
        return false;
    };
    if (!enterStage(status, "Tetrahedralising (TetGen)"))
        return Tetrahedralized::stopped;
    if (!tetgenTetrahedralize(input, result, reason, notSelfIntersecting, status))
        return status && status->stopRequested() ? Tetrahedralized::stopped : Tetrahedralized::refused;
    consolePrintLine("TetGen: %zu points, %zu tetrahedra in %.2f s", result.positions.size(), result.tets.size(),
                     watch.elapsedSeconds());
    return Tetrahedralized::made;
}
} // namespace

TetMesh::TetMesh()
{
    vertices.trackIndex = true;
    edges.trackIndex = true;
    faces.trackIndex = true;
    tets.trackIndex = true;
}

TetMesh::TetMesh(double quality, TriMesh* surface) : TetMesh()
{
    if (!tetrahedralize(quality, surface)) {
        valid = false;
        return;
    }
    build();
}

TetMesh::TetMesh(const char* path, WorkStatus* status) : TetMesh()
{
    const bool read =
        enterStage(status, "Reading the file") &&
        (endsWith(path, tetGenExtension) ? readTetGenFiles(path, *this, status) : readTetObjFile(path, *this, status));
    isRoot = true;
    // Read as a ".tetobj", a surface file gives no tetrahedra: its format says why.
    std::string refusal;
    if (const SurfaceMeshFormat* surface = surfaceMeshFormat(path); read && tets.empty() && surface)
        refusal = std::string("it holds no tetrahedra: ") + surface->name +
                  " is a surface mesh format (surfaces open through Mesh Formats)";
    else if (read && tets.empty())
        refusal = "the file holds no tetrahedron";
    else if (read && !enclosesVolume())
        refusal = "its " + std::to_string(tets.size()) + " tetrahedra are all flat and enclose no volume";
    if (!refusal.empty()) {
        consoleError("Cannot load the mesh %s: %s", path, refusal.c_str());
        deleteElements();
        valid = false;
        return;
    }
    valid = read && build(status);
}

bool TetMesh::enclosesVolume() const
{
    if (vertices.empty())
        return false;
    Vector3 lo, hi;
    positionBounds(vertices, boundsStart, lo, hi);
    const double least = flatHeight * (hi - lo).length();
    // A sound mesh ends the search at its first tetrahedron; only a flat one is read to the end.
    return std::any_of(tets.begin(), tets.end(), [least](const Tet* t) {
        return tetHeight(t->vertices[0]->position, t->vertices[1]->position, t->vertices[2]->position,
                         t->vertices[3]->position) > least;
    });
}

TetMesh::~TetMesh()
{
    deleteElements();
    delete boundarySurface;
}

void TetMesh::deleteElements()
{
    QuonMath::deleteElements(vertices, &vertexArena);
    QuonMath::deleteElements(edges, &edgeArena);
    QuonMath::deleteElements(faces, &faceArena);
    QuonMath::deleteElements(tets, &tetArena);
    listPool.clear();
}

void TetMesh::appendArrays(const MeshArrays& arrays)
{
    appendTetElements(arrays, vertices, faces, tets, &vertexArena, &tetArena);
}

std::unique_ptr<TetMesh> tetrahedralizeSurfaceFile(const char* path, double quality, WorkStatus* status)
{
    if (!enterStage(status, "Reading the surface"))
        return nullptr;
    // TetGen reads only the surface's positions and triangles: they are read as the soup's
    // TriMesh would list them, without its elements (the boundary surface of the new mesh gets
    // the surface's connectivity and geometry). A file that did not load was reported by its
    // reader, a surface TetGen cannot take by the tetrahedralisation, each in one line.
    MeshArrays arrays;
    double surfaceRadius = 1.0;
    if (!PolygonSoup::readTriangles(path, arrays, surfaceRadius))
        return nullptr;
    if (liesInOnePlane(arrays)) {
        consoleError("Cannot load the mesh %s: the surface encloses no volume (its points lie in one plane)", path);
        return nullptr;
    }
    auto mesh = std::make_unique<TetMesh>();
    if (!mesh->tetrahedralize(quality, std::move(arrays), surfaceRadius, status, path))
        return nullptr;
    // TetGen fills a surface that encloses no volume (a sheet, two faces on one another) with
    // flat tetrahedra, if with any.
    if (!mesh->enclosesVolume()) {
        consoleError("Cannot load the mesh %s: the surface encloses no volume (TetGen made %zu flat tetrahedra)", path,
                     static_cast<size_t>(mesh->tets.size()));
        return nullptr;
    }
    if (!mesh->build(status))
        return nullptr;
    mesh->isRoot = true;
    return mesh;
}

TetMesh* tetrahedralizeSurface(TetMesh* current, double quality)
{
    auto* mesh = new TetMesh(quality, current->boundarySurface);
    if (current->isRoot)
        mesh->isRoot = true;
    return mesh;
}

bool TetMesh::tetrahedralize(double quality, TriMesh* surface)
{
    if (!surface) {
        consolePrintLine("Error: couldn't tetrahedralize: there is no surface");
        return false;
    }
    return tetrahedralize(quality, triMeshArrays(*surface), surface->radius);
}

// The quality argument does not enter TetGen's switches: "pQ" is what this system uses (the faces
// TetGen would list with "f" are derived by connect, as for a mesh read from a file).
bool TetMesh::tetrahedralize(double /*quality*/, MeshArrays surface, double surfaceRadius, WorkStatus* status,
                             const char* source)
{
    std::string reason;
    MeshArrays result;
    const Tetrahedralized outcome = tetrahedralizeArrays(std::move(surface), result, reason, status);
    // A stop is the caller's to report: the user asked for it. A file's surface that encloses no
    // volume is refused as a flat one is.
    if (outcome == Tetrahedralized::enclosesNoVolume && source)
        consoleError("Cannot load the mesh %s: %s", source, reason.c_str());
    else if (outcome == Tetrahedralized::refused || outcome == Tetrahedralized::enclosesNoVolume)
        consolePrintLine("Error: couldn't tetrahedralize: %s", reason.c_str());
    if (outcome != Tetrahedralized::made)
        return false;
    deleteElements();
    // Back to the surface's own coordinates; the faces are derived by connect.
    for (Vector3& p : result.positions)
        p = p * surfaceRadius + center;
    appendArrays(result);
    return true;
}

bool TetMesh::build(WorkStatus* status)
{
    if (!enterStage(status, "Measuring the tetrahedra"))
        return false;
    computeBounds();

    fixCutPlane = true;
    maskEnabled = false;
    cutSliderOffset = 2.0;
    showTets = false;
    showTransparentTets = false;
    showIntersectionTet = false;
    showInfinityIntersection = false;
    cleanCut = false;

    if (!enterStage(status, "Connecting the tetrahedra"))
        return false;
    timedPhase("connecting... ", [this] {
        connect();
        // Left unset for the threads of the pass to fill.
        QuonMath::FlatArray<double> lengths(edges.size());
        parallelFor(edges.size(),
                    [&](int i) { lengths[i] = (edges[i]->v1->position - edges[i]->v0->position).length(); });
        // Summed in edge order, so the mean does not depend on the thread count.
        double total = 0.0;
        for (size_t i = 0; i < lengths.size(); ++i)
            total += lengths[i];
        meanEdgeLength = edges.empty() ? 0.0 : total / edges.size();
    });
    if (!enterStage(status, "Computing the face normals"))
        return false;
    // The boundary distances are left to computeBoundaryDistance: neither the first frame nor a
    // trace reads them, and their marching (one thread by nature) would be the longest phase.
    timedPhase("computing normals... ", [this] { computeFaceNormals(); });
    // After the normals, which may turn a boundary face's vertex order (the packing keeps
    // each face's order).
    packed.packFaces(tets, faces.size());
    if (!enterStage(status, "Visibility and the boundary surface"))
        return false;
    timedPhase("determining visibility... ", [this] {
        const double box[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
        std::copy(box, box + 6, clipBox);
        cutNormal = Vector3(0.0, 0.0, -1.0);
        cutOffset = 2.0;
        displayFactor = 1.0;
        updateVisibility();
    });

    consolePrintLine("%s", "");
    consolePrintLine("TetMesh created:");
    consolePrintLine("numVerts = %d", static_cast<int>(vertices.size()));
    consolePrintLine("numEdges = %d", static_cast<int>(edges.size()));
    consolePrintLine("numFaces = %d", static_cast<int>(faces.size()));
    consolePrintLine("numTets = %d", static_cast<int>(tets.size()));
    consolePrintLine("center = <%f %f %f>", center.x, center.y, center.z);
    consolePrintLine("radius = %f", radius);
    consolePrintLine("Euler Characteristic = %d",
                     static_cast<int>(vertices.size()) - static_cast<int>(edges.size()) +
                         static_cast<int>(faces.size()) - static_cast<int>(tets.size()));

    parallelFor(vertices.size(), [this](int i) {
        TetVert* v = vertices[i];
        float sum = 0.0f;
        for (const TetVert* n : v->neighbors)
            sum += static_cast<float>((n->position - v->position).length());
        v->meanEdgeLength = v->neighbors.empty() ? std::numeric_limits<float>::quiet_NaN()
                                                 : sum / static_cast<float>(v->neighbors.size());
    });

    delete boundarySurface;
    boundarySurface = extractBoundarySurface();
    pointIndexMade = false;
    // The packed walks' arrays hold the corners too; the passes that read these pack them again.
    std::vector<std::array<int, 4>>().swap(tetCorners);
    return true;
}

void TetMesh::packTetCorners()
{
    tetCorners.resize(tets.size());
    parallelFor(tets.size(), [this](int i) {
        for (int k = 0; k < 4; ++k)
            tetCorners[i][k] = tets[i]->vertices[k]->index;
    });
}

const std::vector<std::array<int, 4>>& TetMesh::packedTetCorners()
{
    if (tetCorners.size() != tets.size())
        packTetCorners();
    return tetCorners;
}

void TetMesh::computeBounds()
{
    if (vertices.empty())
        return;
    Vector3 lo, hi;
    positionBounds(vertices, boundsStart, lo, hi);
    center = (lo + hi) * 0.5;
    double largest = -boundsStart;
    for (int k = 0; k < 3; ++k)
        largest = std::max(largest, (hi[k] - lo[k]) * 0.5);
    // Coinciding vertices would divide by zero: they are only moved to the origin.
    radius = largest > 0.0 ? largest : 1.0;
    normalize();
}

void TetMesh::normalize()
{
    parallelFor(vertices.size(), [this](int i) { vertices[i]->position = (vertices[i]->position - center) / radius; });
    followMovedVertices(1.0 / radius, center * (-1.0 / radius));
}

void TetMesh::denormalize()
{
    parallelFor(vertices.size(), [this](int i) { vertices[i]->position = vertices[i]->position * radius + center; });
    followMovedVertices(radius, center);
}

void TetMesh::followMovedVertices(double scale, const Vector3& offset)
{
    pointIndex.transform(scale, offset);
    if (packed.positions.size() == vertices.size())
        packed.copyPositions(vertices);
}

void TetMesh::computeBoundaryDistance()
{
    // The marching reads the packed tetrahedra; build packs them, a caller of the bare passes not.
    if (!packed.coversCorners(tets.size()))
        packed.build(vertices, tets, packedTetCorners(), faces.size());
    TetFastMarching marching(this);
    marching.seedBoundary();
    marching.march();
    for (TetVert* v : vertices)
        v->boundaryDistance = static_cast<float>(marching.distance[v]);
}

Tet* TetMesh::locatePoint(double x, double y, double z) const
{
    if (packed.covers(tets.size()) && !pointIndexMade.load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(pointIndexMaking);
        // Isolated: a thread of the index's passes must not take another locating task of an
        // outer pass, which would wait on the lock this thread holds.
        tbb::this_task_arena::isolate([this] {
            if (pointIndexMade.load(std::memory_order_relaxed))
                return;
            std::vector<std::array<int, 4>> corners(tets.size());
            parallelFor(corners.size(), [&](int t) { corners[t] = packed.tets[t].corners; });
            pointIndex.build(packed.positions, corners);
            pointIndexMade.store(true, std::memory_order_release);
        });
    }
    if (pointIndex.covers(tets.size()) && packed.covers(tets.size())) {
        const int t = pointIndex.locate(packed, Vector3(x, y, z));
        return t >= 0 ? tets[t] : nullptr;
    }
    double lambda[4];
    for (Tet* t : tets) {
        if (t->barycentric(x, y, z, lambda))
            return t;
    }
    return nullptr;
}
