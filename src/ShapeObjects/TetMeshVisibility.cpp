// Visibility of a TetMesh under the cut plane and the carving mask, and the clean-cut
// geometry that shows the cut mesh as a closed shell.

#include "ShapeObjects/TetMesh.h"

#include "ShapeObjects/Vertex.h"
#include "math/ParallelPass.h"

#include <algorithm>

using QuonMath::Vector3;
using QuonMath::collectWhere;
using QuonMath::parallelFor;

namespace {
// Sentinel kept in edge and vertex marks for "no entry in cutPoints"; real marks are indices 0 and
// up.
constexpr int noCutPoint = -1;

// The face's edge that joins its vertices k and k + 1: after an orientation flip of a
// boundary face the edge list no longer follows the vertex order.
const TetEdge* edgeAfterVertex(const TetFace* f, int k)
{
    const TetVert* a = f->vertices[k];
    const TetVert* b = f->vertices[(k + 1) % 3];
    // Edge ends are matched in either direction; null comes back only when no edge of the face
    // joins a and b.
    for (const TetEdge* e : f->edges()) {
        if ((e->v0 == a && e->v1 == b) || (e->v0 == b && e->v1 == a))
            return e;
    }
    return nullptr;
}

// The normal to use at a boundary vertex: its surface vertex's normal when it has one.
Vector3 pointNormal(const TetVert* v, const Vector3& fallback)
{
    return v->surfaceVertex ? v->surfaceVertex->normal : fallback;
}
} // namespace

// Turning the mask on resets every vertex to carvable-visible (1); turning it off empties the
// values, so their size no longer matches vertices and updateVisibility stops carving.
void TetMesh::setVertexMaskEnabled(bool on)
{
    maskEnabled = on;
    if (on)
        vertexMask.init(vertices, 1);
    else
        vertexMask.values = std::vector<int>();
}

void TetMesh::updateVisibility()
{
    // Carving needs the mask on, no clean cut and one mask value per vertex; otherwise every
    // vertex starts visible and only the plane hides it.
    const bool carving = maskEnabled && !cleanCut && vertexMask.size() == vertices.size();
    cutTets.clear();
    visibleVertices.clear();
    collectWhere(visibleVertices, vertices, [&](TetVert* v) {
        v->visible = carving ? (vertexMask[v] != 0) : 1;
        // For example, with cutNormal (0,0,1) and cutOffset −1, a vertex at z = 0.5 gives −0.5 and
        // is hidden, while one exactly on the plane stays visible.
        if (Vector3::dot(cutNormal, v->position) + cutOffset < 0.0)
            v->visible = 0;
        // The result is written back, so a vertex hidden by the plane stays carved in the mask
        // after the plane moves.
        if (carving)
            vertexMask[v] = v->visible;
        return v->visible != 0;
    });
    // A tetrahedron is visible only with all four vertices visible; those with 1 to 3 visible
    // vertices are collected as cut, and keepVisible ones stay visible and are never collected.
    collectWhere(cutTets, tets, [](Tet* t) {
        t->visible = 1;
        if (t->keepVisible)
            return false;
        const auto shown =
            std::count_if(t->vertices.begin(), t->vertices.end(), [](const TetVert* v) { return v->visible != 0; });
        t->visible = shown == 4;
        return shown > 0 && shown < 4;
    });
    if (!cleanCut) {
        visibleFaces.clear();
        collectWhere(visibleFaces, faces, [](TetFace* f) {
            if (f->tets.size() == 1) {
                f->visible = f->tets[0]->visible;
            } else {
                const bool first = f->tets[0]->visible != 0;
                // An inner face shows only when exactly one of its two tetrahedra is visible, so
                // it lies on the skin of the visible part.
                f->visible = first != (f->tets[1]->visible != 0);
                const auto opposite = f->visible ? f->oppositeVertices() : QuonMath::InlineGPVector<TetVert, 2>();
                if (opposite.size() == 2) {
                    // opposite[0] is taken when tets[0] is the visible one; the normal is flipped
                    // if it points toward that vertex, so it faces away from the visible side.
                    const TetVert* o = opposite[first ? 0 : 1];
                    if (Vector3::dot(f->normal, o->position - f->vertices[0]->position) > 0.0)
                        f->normal = -f->normal;
                }
            }
            return f->visible != 0;
        });
        // An edge shows when a visible face lists it. Faces that share an edge store the same
        // value, so the stores are atomic but need no order.
        visibleEdges.clear();
        // Every edge is cleared before the parallel marking, because marks from the previous call
        // would otherwise survive.
        parallelFor(edges.size(), [this](int i) { edges[i]->visible = 0; });
        parallelFor(visibleFaces.size(), [this](int i) {
            for (TetEdge* e : visibleFaces[i]->edges())
                __atomic_store_n(&e->visible, uint8_t(1), __ATOMIC_RELAXED);
        });
        collectWhere(visibleEdges, edges, [](const TetEdge* e) { return e->visible != 0; });
    } else if (showTets) {
        updateVisibleElements();
    }
    // With tetrahedra shown, the list is rebuilt as the vertices that touch a visible face,
    // replacing the plane and mask list built above.
    if (showTets) {
        visibleVertices.clear();
        collectWhere(visibleVertices, vertices, [](const TetVert* v) {
            return std::any_of(v->faces.begin(), v->faces.end(), [](const TetFace* f) { return f->visible != 0; });
        });
    }
}

// Runs serially in three stages that depend on order: shown boundary faces and their edges, then
// cut points on crossed edges (their marks), then cut polygons per tetrahedron and clipped
// polygons per hidden boundary face, both of which read those marks.
void TetMesh::updateVisibleElements()
{
    for (TetEdge* e : edges)
        e->visible = 0;
    visibleEdges.clear();
    visibleFaces.clear();
    for (TetFace* f : faces) {
        if (f->tets.size() != 1) {
            f->visible = 0;
            continue;
        }
        // Only boundary faces whose three vertices are all visible show; every inner face is
        // hidden.
        f->visible =
            std::all_of(f->vertices.begin(), f->vertices.end(), [](const TetVert* v) { return v->visible != 0; });
        if (!f->visible)
            continue;
        visibleFaces.add(f);
        for (TetEdge* e : f->edges()) {
            if (!e->visible) {
                e->visible = 1;
                visibleEdges.add(e);
            }
        }
    }

    const Vector3 m = (-cutNormal).normalized();
    // When cutNormal has unit length this point lies on the cut plane: dot(cutNormal,
    // −cutNormal·cutOffset) + cutOffset = 0.
    const Vector3 planePoint = m * cutOffset;
    cutPoints.clear();
    for (TetEdge* e : edges) {
        e->mark = noCutPoint;
        if (e->v0->visible == e->v1->visible)
            continue;
        const Vector3& p0 = e->v0->position;
        const Vector3& p1 = e->v1->position;
        // Edge parameter of the crossing; for example, with m = (0,0,1), planePoint z = 1, p0.z =
        // 0 and p1.z = 4, t = 1/4 and the point has z = 1.
        const double t = Vector3::dot(m, planePoint - p0) / Vector3::dot(m, p1 - p0);
        if (t >= 0.0 && t <= 1.0) {
            e->mark = static_cast<int>(cutPoints.size());
            // key keeps t, so clipped polygons can blend the end normals by the same weights.
            e->key = t;
            cutPoints.push_back(p0 * (1.0 - t) + p1 * t);
        }
    }

    cutPolygons.clear();
    cutPolygonTets.clear();
    for (Tet* t : tets) {
        t->visible = 1;
        std::vector<const TetEdge*> crossed;
        for (const TetEdge* e : t->edges()) {
            if (e->mark != noCutPoint)
                crossed.push_back(e);
        }
        if (crossed.empty())
            continue;
        cutPolygonTets.push_back(t);
        // cutPolygons is flat: a count, then that many cutPoints indices.
        cutPolygons.push_back(static_cast<int32_t>(crossed.size()));
        if (crossed.size() != 4) {
            for (const TetEdge* e : crossed)
                cutPolygons.push_back(e->mark);
            continue;
        }
        // Four crossing points: walk the cycle of crossed edges so the quadrilateral is not
        // self-intersecting, ending back at the last crossed edge.
        const TetEdge* current = crossed.back();
        // The walk starts through v1 of the last crossed edge and each step moves to the other
        // crossed edge at the current vertex; the fourth step writes the starting edge again.
        const TetVert* through = current->v1;
        for (int written = 0; written < 4; ++written) {
            const auto next = std::find_if(crossed.begin(), crossed.end(), [&](const TetEdge* e) {
                return e != current && (e->v0 == through || e->v1 == through);
            });
            current = *next;
            through = current->v0 == through ? current->v1 : current->v0;
            cutPolygons.push_back(current->mark);
        }
    }

    // Each visible vertex gets at most one copy in cutPoints, reused by every clipped face that
    // uses it.
    for (TetVert* v : vertices)
        v->mark = noCutPoint;
    clippedPolygons.clear();
    clippedFaceNormals.clear();
    clippedPointNormals.clear();
    clippedTets.clear();
    for (const TetFace* f : faces) {
        if (f->tets.size() != 1 || f->visible)
            continue;
        const auto faceEdges = f->edges();
        if (std::none_of(faceEdges.begin(), faceEdges.end(), [](const TetEdge* e) { return e->mark != noCutPoint; }))
            continue;
        clippedTets.push_back(f->tets[0]);
        const size_t slot = clippedPolygons.size();
        // Placeholder for the point count, filled in once the face is done.
        clippedPolygons.push_back(0);
        // Corners and crossings alternate around the face; for example, with only A of A,B,C
        // visible, the polygon is A, crossing on AB, crossing on CA.
        for (int k = 0; k < 3; ++k) {
            TetVert* v = f->vertices[k];
            if (v->visible) {
                if (v->mark == noCutPoint) {
                    v->mark = static_cast<int>(cutPoints.size());
                    cutPoints.push_back(v->position);
                }
                clippedPolygons.push_back(v->mark);
                clippedPointNormals.push_back(pointNormal(v, f->normal));
            }
            const TetEdge* e = edgeAfterVertex(f, k);
            if (e && e->mark != noCutPoint) {
                clippedPolygons.push_back(e->mark);
                clippedPointNormals.push_back(pointNormal(e->v0, f->normal) * (1.0 - e->key) +
                                              pointNormal(e->v1, f->normal) * e->key);
            }
        }
        clippedPolygons[slot] = static_cast<int32_t>(clippedPolygons.size() - slot - 1);
        clippedFaceNormals.push_back(f->normal);
    }
}
