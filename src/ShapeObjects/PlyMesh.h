#pragma once
// A compact triangle mesh read from a PLY file (readPlyTriangleArrays), with full
// vertex–triangle–edge adjacency. The scene
// keeps the unit sphere of directions in one. The mesh owns every record in its three lists and
// each record's other-properties buffer; destroy (or the destructor) releases them.

#include "FileIO/PlyTriangleArrays.h"
#include "math/Vector3.h"

#include <cstdio>
#include <string>
#include <vector>

struct PlyMeshTriangle;
struct PlyMeshEdge;

struct PlyMeshVertex {
    QuonMath::Vector3 position;
    int index = 0;
    // Ordered around the vertex by build_topology, starting at a boundary when there is one.
    std::vector<PlyMeshTriangle*> triangles;
    QuonMath::Vector3 normal;
    unsigned char* otherProps = nullptr;
    // Written by the scene's classification colouring.
    QuonMath::Vector3 color;
};

struct PlyMeshTriangle {
    int index = 0;
    int vertexCount = 3;
    PlyMeshVertex* verts[3] = {nullptr, nullptr, nullptr};
    // Edge k joins vertex k and vertex (k + 1) mod 3.
    PlyMeshEdge* edges[3] = {nullptr, nullptr, nullptr};
    float area = 0.0f;
    QuonMath::Vector3 normal;
    unsigned char* otherProps = nullptr;
};

struct PlyMeshEdge {
    int index = 0;
    PlyMeshVertex* verts[2] = {nullptr, nullptr};
    std::vector<PlyMeshTriangle*> triangles;
    double length = 0.0;
};

class PlyMesh {
public:
    // Reads the open file and closes it. On failure the mesh is empty and `error` says why; the
    // caller reports it (a broken sphere file must not end the program).
    explicit PlyMesh(FILE* file);
    ~PlyMesh();
    PlyMesh(const PlyMesh&) = delete;
    PlyMesh& operator=(const PlyMesh&) = delete;

    bool ok() const { return error.empty(); }

    // build_topology, then the edge lengths; sets the marker to -1.
    void initialize();
    void build_topology();
    void vertex_to_tri_lists();
    void create_edges();
    // Areas, unit normals, and the orientation test that turns all normals away from the centre.
    void calc_face_normals();
    void calc_vertex_normals();
    // Frees every record with its buffers and arrays; the mesh is empty afterwards.
    void destroy();

    std::vector<PlyMeshTriangle*> tlist;
    std::vector<PlyMeshVertex*> vlist;
    std::vector<PlyMeshEdge*> elist;
    QuonMath::Vector3 center;
    double totalArea = 0.0;
    // Set when calc_face_normals had to negate the normals computed from the corner order.
    bool normalsFlipped = false;
    int marker = 0;
    PlyOtherProps vertexOtherProps;
    PlyOtherProps faceOtherProps;
    PlyOtherElements otherElements;
    std::string error;

private:
    bool read(FILE* file);
    void create_edge(PlyMeshVertex* p, PlyMeshVertex* q);
};
