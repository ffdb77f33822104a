#pragma once
// The tetrahedral mesh every tensor field lives on. It is made empty (for a sub-mesh), by
// tetrahedralising a closed surface or by reading a mesh file, and then built: normalised
// into the unit box, connected, oriented, given boundary distances, visibility and its
// boundary surface. The mesh owns every element, its boundary surface and its face batch.

#include "ShapeObjects/PackedTetMesh.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetEdge.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetPointIndex.h"
#include "ShapeObjects/TetVert.h"
#include "math/ElementArena.h"
#include "math/GPVector.h"
#include "math/Vector3.h"
#include "math/WorkStatus.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct MeshArrays;
class TriMesh;
class Triangle;
class Vertex;

class TetMesh {
public:
    // An empty, unbuilt mesh (isRoot false); the sub-mesh extraction fills and builds it.
    TetMesh();
    // Tetrahedralises a closed surface and builds the result. On failure the mesh stays
    // empty and unbuilt and isValid() is false. The surface is neither kept nor freed.
    TetMesh(double quality, TriMesh* surface);
    // Reads a TetGen pair (a path ending in "ele") or a ".tetobj" file and builds the mesh as
    // a root mesh. When the file cannot be read, or its tetrahedra enclose no volume (a console
    // line names the file), the mesh stays empty and unbuilt and isValid() is false, so callers
    // keep their previous mesh; so too when a stop was requested through status (the mesh then
    // perhaps half built).
    explicit TetMesh(const char* path, QuonMath::WorkStatus* status = nullptr);
    ~TetMesh();
    TetMesh(const TetMesh&) = delete;
    TetMesh& operator=(const TetMesh&) = delete;

    // Deletes every vertex, edge, face and tetrahedron and empties the four lists.
    void deleteElements();
    // Appends the record's vertices, faces and tetrahedra (appendTetElements), the vertices and
    // tetrahedra made in the mesh's arenas.
    void appendArrays(const MeshArrays& arrays);

    // False when a constructor could not read or tetrahedralise its input, or the file's
    // tetrahedra enclose no volume.
    bool isValid() const { return valid; }
    // Whether the tetrahedra enclose a volume: some tetrahedron stands higher over its largest
    // face than flatHeight times the diagonal of the vertices' bounding box. Corners read at
    // single precision, or written with six decimals, lie off the plane they were on by about a
    // ten-millionth of it, and no mesh a field is designed in is a millionth as thin as it is
    // long. Only a mesh whose every tetrahedron is flat (corners on a plane, a sheet, a line)
    // encloses none; slivers among sound tetrahedra are left alone. False without tetrahedra.
    bool enclosesVolume() const;
    static constexpr double flatHeight = 1e-6;

    // Replaces the elements by TetGen's tetrahedralisation of a closed surface ("pQ"), its
    // exactly coincident vertices merged first. False, with nothing changed and the reason on
    // the console, for a surface of fewer than four points or no triangle, an open one (a triangle
    // side no other triangle shares once coincident vertices are merged), one each of whose parts
    // is a sheet whose two sides lie on one another, one that intersects itself, or when TetGen
    // fails or crashes.
    bool tetrahedralize(double quality, TriMesh* surface);
    // The same from a surface's positions and triangles (triMeshArrays) and its radius, so a
    // worker thread can tetrahedralise while the surface stays in use. A stop requested through
    // status ends TetGen: false, nothing changed and nothing printed (the caller reports it). A
    // refusal of the surface read from the file source names it.
    bool tetrahedralize(double quality, MeshArrays surface, double surfaceRadius,
                        QuonMath::WorkStatus* status = nullptr, const char* source = nullptr);
    // Normalises, connects, orients, measures and reports the mesh (see the .cpp). Between its
    // stages it looks at status (when given): false when a stop was requested, the mesh then
    // half built and only fit to be deleted.
    bool build(QuonMath::WorkStatus* status = nullptr);
    void computeBounds();
    void normalize();
    void denormalize();
    // Each vertex's distance to the boundary along the mesh (TetVert::boundaryDistance), when a
    // caller first needs it: build leaves it out.
    void computeBoundaryDistance();
    // Makes the edges and faces and fills every incidence list; packs the tetrahedra's corners
    // (packedTets), whose lists of tetrahedra around each vertex it reads.
    void connect();
    // Flags the tetrahedra and vertices of faces with one tetrahedron as boundary elements.
    void markBoundary();
    // Makes the edges (connect's packed corners are read).
    void buildEdges();
    // Makes the faces with their vertices and tetrahedra (the edges must be built: a face's
    // edges are found among its vertices' when read).
    void buildFaces();
    void computeFaceNormals();

    void setVertexMaskEnabled(bool on);
    // Recomputes every visible flag and the visible lists from the cut plane and the mask.
    void updateVisibility();
    // The clean-cut geometry: cross-sections of the cut tetrahedra and clipped boundary faces.
    void updateVisibleElements();
    // The first tetrahedron in list order that contains the point, or null. Looked up in the
    // point index, made at the first location after build (most meshes are never searched by
    // point); a mesh whose tetrahedra changed since build is searched in order.
    Tet* locatePoint(double x, double y, double z) const;
    Tet* locatePoint(const QuonMath::Vector3& p) const { return locatePoint(p.x, p.y, p.z); }
    // Each tetrahedron's four vertex indices, in list order: per-tetrahedron passes read these
    // few contiguous bytes instead of the tetrahedron and vertex records. Packed by connect (build
    // lets them go when done), and here when they are missing or the list has changed size.
    const std::vector<std::array<int, 4>>& packedTetCorners();
    // The tetrahedra packed for the walks and the point index, their corners by connect and their
    // faces by build, following normalize and denormalize; positions written by hand after build
    // need build again.
    const PackedTetMesh& packedTets() const { return packed; }
    // The boundary faces as a closed triangle surface linked back to the mesh; null when a
    // boundary face has a vertex without a surface vertex. The caller owns the result.
    TriMesh* extractBoundarySurface();
    // The face-connected visible region around the seed, pruned of pinch vertices, as a new
    // built mesh; null when the seed is hidden or nothing remains. Leaves this mesh
    // denormalised.
    TetMesh* extractSubMesh(Tet* seed);

    // Display box xmin, xmax, ymin, ymax, zmin, zmax.
    double clipBox[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
    // A point p is cut away when cutNormal·p + cutOffset < 0.
    QuonMath::Vector3 cutNormal{0.0, 0.0, -1.0};
    double cutOffset = 2.0;
    QuonMath::GPAttribute<TetVert, int> vertexMask;
    bool fixCutPlane = true;
    bool maskEnabled = false;
    double cutSliderOffset = 2.0;
    double displayFactor = 1.0;
    bool showTets = false;
    bool showTransparentTets = false;
    bool showIntersectionTet = false;
    bool showInfinityIntersection = false;
    bool cleanCut = false;
    // Owned.
    TriMesh* boundarySurface = nullptr;
    // Owned element lists, tracking indices.
    QuonMath::GPVector<TetVert> vertices;
    QuonMath::GPVector<TetEdge> edges;
    QuonMath::GPVector<TetFace> faces;
    QuonMath::GPVector<Tet> tets;
    // Derived views, not owning.
    QuonMath::GPVector<Tet> cutTets;
    QuonMath::GPVector<TetFace> visibleFaces;
    QuonMath::GPVector<TetVert> visibleVertices;
    QuonMath::GPVector<TetEdge> visibleEdges;
    QuonMath::GPAttribute<Triangle, TetFace*> faceOfTriangle;
    QuonMath::GPAttribute<Vertex, TetVert*> vertOfSurfaceVertex;
    bool isRoot = false;
    // For a sub-mesh: each vertex's index in the root mesh.
    QuonMath::GPAttribute<TetVert, int> parentIndices;
    // Clean-cut geometry: polygons are records (count n, then n indices into cutPoints).
    std::vector<QuonMath::Vector3> cutPoints;
    std::vector<int32_t> cutPolygons;
    std::vector<Tet*> cutPolygonTets;
    std::vector<int32_t> clippedPolygons;
    std::vector<QuonMath::Vector3> clippedFaceNormals;
    std::vector<QuonMath::Vector3> clippedPointNormals;
    std::vector<Tet*> clippedTets;
    // Bounding-box centre and largest half extent before normalisation.
    QuonMath::Vector3 center;
    double radius = 1.0;
    double meanEdgeLength = 0.0;

private:
    bool valid = true;
    // The storage of the elements' lists (declared first, so it goes last).
    QuonMath::ListPool listPool;
    // The elements the readers and connect make, millions at a time.
    QuonMath::ElementArena<TetVert> vertexArena;
    QuonMath::ElementArena<TetEdge> edgeArena;
    QuonMath::ElementArena<TetFace> faceArena;
    QuonMath::ElementArena<Tet> tetArena;
    PackedTetMesh packed;
    // Made by the first locatePoint (which may run on several threads at once) after build.
    mutable TetPointIndex pointIndex;
    mutable std::mutex pointIndexMaking;
    mutable std::atomic<bool> pointIndexMade{false};
    std::vector<std::array<int, 4>> tetCorners;
    void packTetCorners();
    // The point index and the packed positions follow positions that became position·scale + offset.
    void followMovedVertices(double scale, const QuonMath::Vector3& offset);
};

// A new mesh tetrahedralised from current's boundary surface, a root mesh when current is
// one; check isValid() before installing it.
TetMesh* tetrahedralizeSurface(TetMesh* current, double quality);

// The built root mesh tetrahedralised from the surface file at path (PLY, OBJ or OFF, by its
// extension); null when the file or its surface was refused (the reason on the console in one
// line) or a stop was requested through status. Touches nothing but the new mesh, so it may run
// on a worker thread.
std::unique_ptr<TetMesh> tetrahedralizeSurfaceFile(const char* path, double quality,
                                                   QuonMath::WorkStatus* status = nullptr);
