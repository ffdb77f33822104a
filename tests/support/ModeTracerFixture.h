#pragma once
// A mode-surface tracer of an empty mesh whose result lists a test fills by hand, and one with a
// small fixed set of curves over five vertices.

#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/ConsoleCapture.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

inline ModeSurfaceVertex modeVertex(const QuonMath::Vector3& position, const QuonMath::Vector3& direction, int kind,
                                    int valid = 1)
{
    ModeSurfaceVertex v;
    v.position = position;
    v.direction = direction;
    v.normal = direction;
    v.kind = kind;
    v.valid = valid;
    return v;
}

inline std::unique_ptr<ModeSurfaceTracer> emptyModeTracer(double mode = 0.5)
{
    ConsoleCapture quiet;
    return std::make_unique<ModeSurfaceTracer>(std::vector<MeshVertexRecord>{}, std::vector<MeshFaceRecord>{},
                                               std::vector<MeshTetRecord>{}, 1, 0, mode, true, false);
}

// Two tetrahedron records over five vertices: v0, v1 on face curves (kind 3), v2, v3 on the
// complex boundary (kind 4), v4 an edge crossing (kind 2). The first record has a curve
// v0, −v1, v2, v3 and a one-entry curve at v2; the second a curve v3, v1, v2 ending on the
// complex boundary at both ends. The first lists v4 mirrored among its points.
inline std::unique_ptr<ModeSurfaceTracer> curveModeTracer(double mode = 0.5)
{
    std::unique_ptr<ModeSurfaceTracer> tracer = emptyModeTracer(mode);
    const int kinds[5] = {3, 3, 4, 4, 2};
    for (int i = 0; i < 5; ++i)
        tracer->mode_tets_verts.push_back(modeVertex(QuonMath::Vector3(0.1 * i, 0.2 + 0.1 * i, 0.3 - 0.1 * i),
                                                     QuonMath::Vector3(1.0, i, 0.5 * i).normalized(), kinds[i]));
    tracer->tet_infos.resize(2);
    auto curve = [](std::initializer_list<std::pair<int, bool>> entries) {
        TetBoundary b;
        for (const auto& [v, flip] : entries)
            b.points.push_back({v, flip});
        return b;
    };
    tracer->tet_infos[0].tet_boundaries = {curve({{0, false}, {1, true}, {2, false}, {3, false}}), curve({{2, false}})};
    tracer->tet_infos[0].boundary_verts = {{4, -1, -1, true}, {0, -1, -1, false}};
    tracer->tet_infos[1].tet_boundaries = {curve({{3, false}, {1, false}, {2, false}})};
    return tracer;
}
