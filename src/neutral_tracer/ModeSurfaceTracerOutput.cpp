// The construction's last step: the output lists made clean. The surface's lists hold exactly the
// vertices its triangles use, the records' own vertices follow in record_verts, and no list holds a
// vertex that is not finite.
#include "neutral_tracer/ModeSurfaceTracer.h"

#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/VertexCompaction.h"

#include <algorithm>

namespace {

bool finite_vertex(const ModeSurfaceVertex& v)
{
    return v.position.isFinite();
}

} // namespace

const ModeSurfaceVertex& ModeSurfaceTracer::record_vertex(int v) const
{
    return vertex_at(v, record_verts, *this);
}

void ModeSurfaceTracer::compact_output(bool traced)
{
    // The boundary path's triangles index region_verts, which no record does.
    if (!traced) {
        std::vector<VertexUse> use(region_verts.size(), VertexUse::None);
        for (const ModeSurfaceTriangle& triangle : mode_triangles)
            for (const int v : triangle.vertices)
                mark_use(use, v, VertexUse::Triangle);
        std::vector<ModeSurfaceVertex> none;
        const VertexSplit split = split_vertices(region_verts, use, finite_vertex, none);
        for (ModeSurfaceTriangle& triangle : mode_triangles)
            for (int& v : triangle.vertices)
                v = split(v);
    }

    std::vector<VertexUse> use(mode_tets_verts.size(), VertexUse::None);
    if (traced)
        for (const ModeSurfaceTriangle& triangle : mode_triangles)
            for (const int v : triangle.vertices)
                mark_use(use, v, VertexUse::Triangle);
    const auto byRecord = [&use](int& v) { mark_use(use, v, VertexUse::Record); };
    for (auto& [key, edge] : edge_infos)
        for (int h = 0; h < edge.num_hits; ++h)
            byRecord(edge.hits[h].vertex);
    for (ModeFaceInfo& face : face_infos)
        for (std::vector<ModeFacePoint>& curve : face.curves)
            for (ModeFacePoint& point : curve)
                byRecord(point.vertex);
    for (ModeTetInfo& info : tet_infos)
        info.for_each_vertex_index(byRecord);

    const VertexSplit split = split_vertices(mode_tets_verts, use, finite_vertex, record_verts);
    if (traced)
        for (ModeSurfaceTriangle& triangle : mode_triangles)
            for (int& v : triangle.vertices)
                v = split(v);
    // A crossing or curve point that is not a number goes from its record. Only a face whose
    // tracing failed holds one, and the patches of its tetrahedra were redone, so no boundary piece
    // refers to the face's curves any more.
    for (auto& [key, edge] : edge_infos) {
        int kept = 0;
        for (int h = 0; h < edge.num_hits; ++h) {
            ModeEdgeHit hit = edge.hits[h];
            hit.vertex = split(hit.vertex);
            if (hit.vertex >= 0)
                edge.hits[kept++] = hit;
        }
        edge.num_hits = kept;
    }
    for (ModeFaceInfo& face : face_infos) {
        for (std::vector<ModeFacePoint>& curve : face.curves)
            renumber_entries(curve, split, [](ModeFacePoint& p) -> int& { return p.vertex; });
        face.curves.erase(std::remove_if(face.curves.begin(), face.curves.end(),
                                         [](const std::vector<ModeFacePoint>& curve) { return curve.empty(); }),
                          face.curves.end());
    }
    for (ModeTetInfo& info : tet_infos)
        info.for_each_vertex_index([&split](int& v) { v = split(v); });
}
