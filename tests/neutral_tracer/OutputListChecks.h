/*
 * Two generic checks serve both tracers. The first takes a position list and triangles and counts
 * the surface checker's vertex-list faults. The second walks every index a tracer's records store,
 * through a visitor the caller passes in, against one combined range: the surface list first, then
 * the record list. expectModeListsClean and expectParamListsClean only adapt each tracer's fields
 * to these two checks. An index at or past the surface list's size addresses the record list,
 * shifted by that size.
 */
#pragma once
// Checks of the tracers' output lists: the list the triangles index holds exactly the vertices they
// use, none of them not finite; every index a record holds names a finite vertex of that list or of
// the records' own list, which holds nothing no record holds.

#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "support/SurfaceChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace output_lists {

inline bool finite(const QuonMath::Vector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline void expectExactlyTheTrianglesVertices(const std::vector<QuonMath::Vector3>& positions,
                                              const std::vector<std::array<int, 3>>& triangles)
{
    // The range is asserted first so that vertexListOffences only gets triangles whose indices lie
    // inside positions; ASSERT_TRUE returns from this function at the first bad index.
    for (const std::array<int, 3>& t : triangles)
        for (const int v : t)
            ASSERT_TRUE(v >= 0 && size_t(v) < positions.size()) << v;
    int unused = 0, notFinite = 0;
    for (const surface_check::Offence& o : surface_check::vertexListOffences(positions, triangles))
        ++(o.fault == surface_check::Fault::UnusedVertex ? unused : notFinite);
    EXPECT_EQ(unused, 0);
    EXPECT_EQ(notFinite, 0);
}

// forEachIndex(hold) calls hold(v) with every index a record holds; positionOf(v) is the position of
// the vertex of a record's index.
template <class ForEachIndex, class PositionOf>
void expectRecordsHoldTheirList(size_t surface, size_t records, ForEachIndex&& forEachIndex, PositionOf&& positionOf)
{
    // held[i] marks record vertex surface + i as referenced by some record; with no records the
    // final count is zero.
    std::vector<char> held(records, 0);
    forEachIndex([&](int v) {
        // Inside the lambda, a failed ASSERT returns only from that call, so later indices are
        // still visited and checked.
        ASSERT_TRUE(v >= 0 && size_t(v) < surface + records) << v;
        EXPECT_TRUE(finite(positionOf(v))) << v;
        // Example: with surface 10 and records 3, index 11 sets held[1], while index 4 is a
        // surface vertex and marks nothing.
        if (size_t(v) >= surface)
            held[v - surface] = 1;
    });
    EXPECT_EQ(std::count(held.begin(), held.end(), 0), 0);
}

inline std::vector<std::array<int, 3>> trianglesOf(const ModeSurfaceTracer& tracer)
{
    std::vector<std::array<int, 3>> triangles;
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
        triangles.push_back(t.vertices);
    return triangles;
}

template <class Vertex>
std::vector<QuonMath::Vector3> positionsOf(const std::vector<Vertex>& verts)
{
    std::vector<QuonMath::Vector3> positions;
    for (const Vertex& v : verts)
        positions.push_back(v.position);
    return positions;
}

// The traced path's lists, or the complex-boundary path's (whose triangles index region_verts).
inline void expectModeListsClean(const ModeSurfaceTracer& tracer, bool traced)
{
    // On the traced path the triangles index mode_tets_verts; otherwise they index region_verts,
    // and mode_tets_verts must stay empty, so record indices below start right at 0.
    expectExactlyTheTrianglesVertices(positionsOf(traced ? tracer.mode_tets_verts : tracer.region_verts),
                                      trianglesOf(tracer));
    if (!traced) {
        EXPECT_TRUE(tracer.mode_tets_verts.empty());
    }
    const auto forEachIndex = [&tracer](auto&& hold) {
        // Only the first num_hits entries of each edge's hits are read.
        for (const auto& [key, edge] : tracer.edge_infos)
            for (int h = 0; h < edge.num_hits; ++h)
                hold(edge.hits[h].vertex);
        for (const ModeFaceInfo& face : tracer.face_infos)
            for (const std::vector<ModeFacePoint>& curve : face.curves)
                for (const ModeFacePoint& p : curve)
                    hold(p.vertex);
        for (const ModeTetInfo& info : tracer.tet_infos) {
            for (const BoundaryVertex& b : info.boundary_verts)
                hold(b.vertex);
            for (const TetBoundary& piece : info.tet_boundaries)
                for (const BoundaryPoint& p : piece.points)
                    hold(p.vertex);
        }
    };
    // positionOf receives every index below mode_tets_verts.size() + record_verts.size(), surface
    // and record indices alike.
    expectRecordsHoldTheirList(tracer.mode_tets_verts.size(), tracer.record_verts.size(), forEachIndex,
                               [&tracer](int v) { return tracer.record_vertex(v).position; });
}

inline void expectParamListsClean(const NeutralSurfaceParamTracer& tracer)
{
    std::vector<QuonMath::Vector3> positions;
    for (const NeutralParamVertex& v : tracer.neutral_verts)
        positions.push_back(v.pos);
    // neutral_verts is both the triangles' list and the surface list that record indices below it
    // address.
    expectExactlyTheTrianglesVertices(positions, tracer.neutral_triangles);
    const auto forEachIndex = [&tracer](auto&& hold) {
        for (const auto& [key, edge] : tracer.edges)
            for (int h = 0; h < edge.count; ++h)
                hold(edge.entries[h].vertex);
        for (const NeutralSurfaceParamTracer::NeutralParamFaceInfo& face : tracer.face_infos)
            for (const NeutralSurfaceParamTracer::FaceCurve& curve : face.curves)
                for (const NeutralSurfaceParamTracer::CurvePoint& p : curve)
                    hold(p.vertex);
    };
    expectRecordsHoldTheirList(tracer.neutral_verts.size(), tracer.record_verts.size(), forEachIndex,
                               [&tracer](int v) { return tracer.record_vertex(v).pos; });
}

} // namespace output_lists
