/*
 * Reads a triangle mesh from a PLY file and builds its adjacency. Reading keeps each element's
 * extra PLY properties and drops triangles with a repeated corner. initialize numbers the
 * elements, gives each vertex its triangle list, makes one edge per distinct vertex pair, orders
 * each vertex's fan and measures the edge lengths. Face normals need those lengths, and vertex
 * normals need the face normals.
 */
#include "ShapeObjects/PlyMesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

using QuonMath::Vector3;

namespace {

int cornerOf(const PlyMeshTriangle* t, const PlyMeshVertex* v)
{
    return t->verts[0] == v ? 0 : (t->verts[1] == v ? 1 : 2);
}

bool hasVertex(const PlyMeshTriangle* t, const PlyMeshVertex* v)
{
    return t->verts[0] == v || t->verts[1] == v || t->verts[2] == v;
}

// Null on a boundary edge; on an edge with more than two triangles, the first other one.
PlyMeshTriangle* otherTriangle(const PlyMeshEdge* e, const PlyMeshTriangle* t)
{
    for (PlyMeshTriangle* u : e->triangles)
        if (u != t)
            return u;
    return nullptr;
}

// The first triangle of v's list other than t that has w among its corners.
PlyMeshTriangle* find_tri_with_vertex(const PlyMeshTriangle* t, const PlyMeshVertex* v, const PlyMeshVertex* w)
{
    for (PlyMeshTriangle* u : v->triangles)
        if (u != t && hasVertex(u, w))
            return u;
    return nullptr;
}

// Orders v's triangles around it: back up to a boundary (or a full turn), then walk forward.
// A walk that comes back to an already placed triangle (a non-manifold or mis-oriented fan)
// stops there, so the order is partial but every triangle stays in the list.
void order_vertex_fan(PlyMeshVertex* v)
{
    std::vector<PlyMeshTriangle*>& fan = v->triangles;
    const size_t n = fan.size();
    if (n == 0)
        return;
    PlyMeshTriangle* start = fan[0];
    for (size_t step = 0; step < n; ++step) {
        // The edge at v's corner joins v and the next corner, and the triangle across it is taken
        // as the one before start; at most n steps, so a closed fan stops after a full turn.
        PlyMeshTriangle* previous = otherTriangle(start->edges[cornerOf(start, v)], start);
        if (!previous)
            break;
        start = previous;
    }
    std::iter_swap(fan.begin(), std::find(fan.begin(), fan.end(), start));
    for (size_t pos = 1; pos < n; ++pos) {
        const PlyMeshTriangle* current = fan[pos - 1];
        // Corner + 2 names the side joining the previous corner and v, the other side at v, across
        // which the next triangle of the fan lies.
        const int k = (cornerOf(current, v) + 2) % 3;
        const PlyMeshTriangle* next = otherTriangle(current->edges[k], current);
        const auto found = std::find(fan.begin() + pos, fan.end(), next);
        // A boundary (null) or a triangle already placed ends the walk; the rest stay in their old
        // order.
        if (!next || found == fan.end())
            break;
        std::iter_swap(fan.begin() + pos, found);
    }
}

} // namespace

PlyMesh::PlyMesh(FILE* file)
{
    // On a failed read the mesh is left empty; the file is closed either way.
    if (!read(file))
        destroy();
    if (file)
        std::fclose(file);
}

PlyMesh::~PlyMesh()
{
    destroy();
}

bool PlyMesh::read(FILE* file)
{
    PlyTriangleArrays record;
    if (!readPlyTriangleArrays(file, record, error))
        return false;
    vertexOtherProps = std::move(record.vertexOtherProps);
    faceOtherProps = std::move(record.faceOtherProps);
    otherElements = std::move(record.otherElements);
    const std::vector<Vector3>& positions = record.arrays.positions;
    vlist.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        auto* v = new PlyMeshVertex;
        v->position = positions[i];
        v->otherProps = std::exchange(record.vertexOther[i], nullptr);
        vlist.push_back(v);
    }
    const std::vector<std::array<int, 3>>& triangles = record.arrays.triangles;
    tlist.reserve(triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        auto* triangle = new PlyMeshTriangle;
        triangle->otherProps = std::exchange(record.faceOther[t], nullptr);
        for (int k = 0; k < 3; ++k)
            triangle->verts[k] = vlist[triangles[t][k]];
        tlist.push_back(triangle);
    }

    // Walking from the back, the triangle swapped into slot t has already been checked, so one
    // pass removes every degenerate triangle; the survivors' order changes.
    for (size_t t = tlist.size(); t-- > 0;) {
        PlyMeshVertex* const* v = tlist[t]->verts;
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
            ply_free_other_buffer(faceOtherProps, tlist[t]->otherProps);
            delete tlist[t];
            tlist[t] = tlist.back();
            tlist.pop_back();
        }
    }
    return true;
}

void PlyMesh::initialize()
{
    build_topology();
    for (PlyMeshEdge* e : elist)
        e->length = (e->verts[0]->position - e->verts[1]->position).length();
    marker = -1;
}

void PlyMesh::build_topology()
{
    // Indices first, because vertex_to_tri_lists counts by vertex index.
    for (size_t i = 0; i < vlist.size(); ++i)
        vlist[i]->index = static_cast<int>(i);
    for (size_t i = 0; i < tlist.size(); ++i)
        tlist[i]->index = static_cast<int>(i);
    vertex_to_tri_lists();
    create_edges();
    for (PlyMeshVertex* v : vlist)
        order_vertex_fan(v);
    for (size_t i = 0; i < elist.size(); ++i)
        elist[i]->index = static_cast<int>(i);
}

void PlyMesh::vertex_to_tri_lists()
{
    // Counting first lets each list be reserved at its exact size before the filling pass.
    std::vector<size_t> counts(vlist.size(), 0);
    for (const PlyMeshTriangle* t : tlist)
        for (const PlyMeshVertex* v : t->verts)
            ++counts[v->index];
    for (PlyMeshVertex* v : vlist) {
        v->triangles.clear();
        v->triangles.reserve(counts[v->index]);
    }
    for (PlyMeshTriangle* t : tlist)
        for (PlyMeshVertex* v : t->verts)
            v->triangles.push_back(t);
}

void PlyMesh::create_edges()
{
    for (PlyMeshEdge* e : elist)
        delete e;
    elist.clear();
    // An edge shared by two triangles is met twice: each meeting counts half.
    double estimate = 0.0;
    for (const PlyMeshTriangle* t : tlist)
        for (int k = 0; k < 3; ++k)
            estimate += find_tri_with_vertex(t, t->verts[k], t->verts[(k + 1) % 3]) ? 0.5 : 1.0;
    elist.reserve(static_cast<size_t>(estimate) + 10);

    for (PlyMeshTriangle* t : tlist)
        std::fill(std::begin(t->edges), std::end(t->edges), nullptr);
    for (PlyMeshTriangle* t : tlist)
        for (int k = 0; k < 3; ++k)
            if (!t->edges[k])
                create_edge(t->verts[k], t->verts[(k + 1) % 3]);
}

void PlyMesh::create_edge(PlyMeshVertex* p, PlyMeshVertex* q)
{
    auto* e = new PlyMeshEdge;
    e->index = static_cast<int>(elist.size());
    e->verts[0] = p;
    e->verts[1] = q;
    elist.push_back(e);
    // Every triangle holding both ends joins the edge, so a non-manifold edge gets more than two.
    for (PlyMeshTriangle* t : p->triangles)
        if (hasVertex(t, q))
            e->triangles.push_back(t);
    // Degenerate triangles are gone, so p sits at one of the two corners after q's.
    for (PlyMeshTriangle* t : e->triangles) {
        const int j = cornerOf(t, q);
        // j is q's corner; for corners (p, q, r), j = 1 and the corner after q is r, so the edge
        // goes to slot 0, the side joining p and q.
        t->edges[t->verts[(j + 1) % 3] == p ? j : (j + 2) % 3] = e;
    }
}

void PlyMesh::calc_face_normals()
{
    totalArea = 0.0;
    double orientation = 0.0;
    for (PlyMeshTriangle* t : tlist) {
        const double a = t->edges[0]->length, b = t->edges[1]->length, c = t->edges[2]->length;
        const double s = 0.5 * (a + b + c);
        // Rounding can make a sliver's product slightly negative.
        t->area = static_cast<float>(std::sqrt(std::max(0.0, s * (s - a) * (s - b) * (s - c))));
        totalArea += t->area;
        const Vector3& c0 = t->verts[0]->position;
        t->normal = Vector3::cross(t->verts[2]->position - c0, t->verts[1]->position - c0);
        t->normal.normalize();
        orientation += Vector3::dot(center - c0, t->normal) * t->area;
    }
    // Only the sign matters, and dividing by the total area keeps it.
    normalsFlipped = !(orientation < 0.0);
    if (normalsFlipped)
        for (PlyMeshTriangle* t : tlist)
            t->normal = -t->normal;
}

void PlyMesh::calc_vertex_normals()
{
    for (PlyMeshVertex* v : vlist) {
        v->normal = Vector3();
        // An unweighted sum of the face normals around v, so calc_face_normals must run first.
        for (const PlyMeshTriangle* t : v->triangles)
            v->normal += t->normal;
        v->normal.normalize();
    }
}

void PlyMesh::destroy()
{
    for (PlyMeshTriangle* t : tlist) {
        ply_free_other_buffer(faceOtherProps, t->otherProps);
        delete t;
    }
    for (PlyMeshEdge* e : elist)
        delete e;
    for (PlyMeshVertex* v : vlist) {
        ply_free_other_buffer(vertexOtherProps, v->otherProps);
        delete v;
    }
    // Cleared lists make a second destroy, as in the destructor after a failed read, do nothing.
    tlist.clear();
    elist.clear();
    vlist.clear();
    vertexOtherProps = PlyOtherProps();
    faceOtherProps = PlyOtherProps();
    otherElements.clear();
}
