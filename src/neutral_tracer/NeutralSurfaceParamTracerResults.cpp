// The parameterised neutral surface's results: made clean as the construction's last step, as the
// painter uploads them, and their release.
#include "neutral_tracer/NeutralSurfaceParamTracer.h"

#include "neutral_tracer/VertexCompaction.h"

#include <algorithm>

void NeutralSurfaceParamTracer::compact_output()
{
    // Each vertex is first marked by its roles: corners of triangles as Triangle, then vertices
    // named by edge entries and face-curve points as Record.
    std::vector<VertexUse> use(neutral_verts.size(), VertexUse::None);
    for (const std::array<int, 3>& triangle : neutral_triangles)
        for (const int v : triangle)
            mark_use(use, v, VertexUse::Triangle);
    for (auto& [key, edge] : edges)
        for (int i = 0; i < edge.count; ++i)
            mark_use(use, edge.entries[i].vertex, VertexUse::Record);
    for (const NeutralParamFaceInfo& face : face_infos)
        for (const FaceCurve& curve : face.curves)
            for (const CurvePoint& point : curve)
                mark_use(use, point.vertex, VertexUse::Record);
    // The marks and a finiteness test on the position decide each vertex's fate, with record_verts
    // also handed over. split maps an old index to its new one; a negative result means the vertex
    // left neutral_verts, as the edge loop below shows.
    const VertexSplit split = split_vertices(
        neutral_verts, use,
        [](const NeutralParamVertex& v) { return v.pos.isFinite(); },
        record_verts);
    for (std::array<int, 3>& triangle : neutral_triangles)
        for (int& v : triangle)
            v = split(v);
    // Entries whose vertex was dropped are removed and the rest packed to the front in order. For
    // example, with entries on vertices 5, 9 and 12 and vertex 9 dropped, count becomes 2 and the
    // entries hold the new indices of 5 and 12.
    for (auto& [key, edge] : edges) {
        int kept = 0;
        for (int i = 0; i < edge.count; ++i) {
            NeutralParamEdgeInfo::Entry entry = edge.entries[i];
            entry.vertex = split(entry.vertex);
            if (entry.vertex >= 0)
                edge.entries[kept++] = entry;
        }
        edge.count = kept;
    }
    // The boundary points that named face-curve points went with the tetrahedron pass.
    for (NeutralParamFaceInfo& face : face_infos) {
        for (FaceCurve& curve : face.curves)
            renumber_entries(curve, split, [](CurvePoint& p) -> int& { return p.vertex; });
        // Curves that renumbering left empty are taken out of the face.
        face.curves.erase(std::remove_if(face.curves.begin(), face.curves.end(),
                                         [](const FaceCurve& curve) { return curve.empty(); }),
                          face.curves.end());
    }
}

std::vector<NeutralSurfaceVertex> NeutralSurfaceParamTracer::vertex_records() const
{
    std::vector<NeutralSurfaceVertex> records;
    records.reserve(neutral_verts.size());
    // The same conversion as the painter's upload: float positions and directions with a fourth
    // component of 1, and three-component normals.
    for (const NeutralParamVertex& v : neutral_verts)
        records.push_back({{float(v.pos.x), float(v.pos.y), float(v.pos.z), 1.0f},
                           {float(v.dir.x), float(v.dir.y), float(v.dir.z), 1.0f},
                           {float(v.normal.x), float(v.normal.y), float(v.normal.z)}});
    return records;
}

void NeutralSurfaceParamTracer::release()
{
    face_infos.clear();
    edges.clear();
    tet_infos.clear();
    problematic_tets.clear();
    neutral_triangles.clear();
    neutral_verts.clear();
    // Unlike the GL release, this also empties record_verts and then advances generation.
    record_verts.clear();
    generation.bump();
}
