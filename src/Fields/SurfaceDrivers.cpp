// The drivers of the mode and neutral surface extractors: the linear field over the reference
// tetrahedron handed to the extractors, and the results the painter reads.
#include "Fields/DisplaySwitches.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "Fields/PanelTextValues.h"
#include "Fields/ReferenceTet.h"
#include "Fields/ReferenceTetRecords.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <utility>

using QuonMath::Vector3;

namespace {

// One Vertex per record, at its position with its normal, and one Triangle per index triple.
template <class Vertices, class Triangles, class PointOf, class CornersOf>
std::unique_ptr<TriMesh> triangleMesh(const Vertices& verts, const Triangles& tris, PointOf pointOf,
                                      CornersOf cornersOf)
{
    QuonMath::GPVector<Vertex> allVerts;
    QuonMath::GPVector<Triangle> allTris;
    allVerts.trackIndex = true;
    allTris.trackIndex = true;
    for (const auto& record : verts) {
        const auto [position, normal] = pointOf(record);
        auto* v = new Vertex(position.x, position.y, position.z);
        v->normal = normal;
        allVerts.add(v);
    }
    for (const auto& t : tris) {
        const auto c = cornersOf(t);
        allTris.add(new Triangle(allVerts[c[0]], allVerts[c[1]], allVerts[c[2]]));
    }
    assert(allVerts.size() == verts.size());
    assert(allTris.size() == tris.size());
    return std::make_unique<TriMesh>(allVerts, allTris, false, false);
}

} // namespace

void buildModeSurface(ModeSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                      const DisplaySwitches& switches, const PanelTextValues& panelText, bool mesh)
{
    fillReferenceTetRecords(surfaces, basis, tet);
    const unsigned samples = static_cast<unsigned>(PanelTextValues::samplingCount(panelText.neutralSphereLevel()));
    const double mode = std::clamp(surfaces.modeValue, -0.9999, 0.9999);
    const bool trace = switches.showModeSurfaceInTet || switches.showTwoModeSurfacesInTet ||
                       switches.showModeEdgeIntersections || switches.showModeFaceIntersections ||
                       switches.showModeSubFaceInfo || switches.showModeComplexSection ||
                       switches.showModeComplexFaceIntersections || switches.showModeSurfaceLic;
    const int variant = surfaces.useQuadMesh ? 0 : surfaces.useLevelsetsQuadMesh ? 1 : 3;
    // A failed construction leaves the pointer null, so the next caller tries again.
    auto build = [&](QuonMath::BoundPtr<ModeSurfaceTracer>& tracer, double m) {
        try {
            tracer = std::make_unique<ModeSurfaceTracer>(surfaces.tracerVertexRecords, surfaces.tracerFaceRecords,
                                                         surfaces.tracerTetRecords, samples, variant, m, trace,
                                                         surfaces.outputStereographicVerts);
        } catch (const std::exception& e) {
            consolePrintLine("%s", e.what());
            return;
        }
        if (!tracer->problematic_tets.empty())
            consolePrintLine("There are problematic tets %d", static_cast<int>(tracer->problematic_tets.size()));
    };
    if (!surfaces.mode_surface_tracer)
        build(surfaces.mode_surface_tracer, mode);
    if (!surfaces.modeTracer2 && (switches.showTwoModeSurfacesAll || switches.showTwoModeSurfacesInTet))
        build(surfaces.modeTracer2, -mode);

    if (!mesh || !surfaces.mode_surface_tracer)
        return;
    const ModeSurfaceTracer& tracer = *surfaces.mode_surface_tracer;
    surfaces.modeSurfaceMesh = triangleMesh(
        tracer.triangle_vertices(), tracer.mode_triangles,
        [](const ModeSurfaceVertex& v) { return std::make_pair(v.position, v.normal); },
        [](const ModeSurfaceTriangle& t) { return t.vertices; });
}

void releaseModeSurfaceTracers(ModeSurfaceState& surfaces)
{
    surfaces.mode_surface_tracer.reset();
    surfaces.modeTracer2.reset();
}

void deleteNeutralSurfaceTracer(NeutralSurfaceState& surfaces)
{
    surfaces.neutralTracer.reset();
}

void buildNeutralSurface(NeutralSurfaceState& surfaces, const LinearFieldBasis& basis, const ReferenceTet& tet,
                         const DisplaySwitches& switches, const PanelTextValues& panelText)
{
    surfaces.neutralTracer.reset();
    const NeutralTetInput input = referenceNeutralTet(basis, tet);
    const int level = panelText.neutralSphereLevel();
    const auto samples = static_cast<unsigned>(PanelTextValues::samplingCount(level));
    surfaces.neutralTracer = std::make_unique<NeutralSurfaceTracer>(level, samples, samples, &input, &input + 1);
    if (switches.showIcosParameterization)
        surfaces.neutralTracer->fill_vertex_buffer_a();
    else
        surfaces.neutralTracer->fill_vertex_buffer_b();

    surfaces.allClipSingVerts.clear();
    for (const NeutralClipTriangle& tri : surfaces.neutralTracer->clip_triangles) {
        int singular = 0;
        for (const NeutralSurfacePoint& p : tri.p)
            singular += p.kind == NeutralSample::Singular;
        if (singular != 2)
            continue;
        for (const NeutralSurfacePoint& p : tri.p)
            if (p.kind == NeutralSample::Singular)
                surfaces.allClipSingVerts.push_back(p.pos);
    }
    assert(surfaces.allClipSingVerts.size() % 2 == 0);
}

void buildNeutralParamSurface(NeutralSurfaceState& surfaces, ModeSurfaceState& records, const LinearFieldBasis& basis,
                              const ReferenceTet& tet, const PanelTextValues& panelText, bool mesh)
{
    if (surfaces.neutral_surface_param_tracer)
        return;
    fillReferenceTetRecords(records, basis, tet);
    const int samples = PanelTextValues::samplingCount(panelText.neutralSphereLevel());
    surfaces.neutral_surface_param_tracer = std::make_unique<NeutralSurfaceParamTracer>(
        records.tracerVertexRecords, records.tracerFaceRecords, records.tracerTetRecords, 4 * samples, samples, samples,
        QuonMath::pi / samples);
    const NeutralSurfaceParamTracer& tracer = *surfaces.neutral_surface_param_tracer;
    if (!tracer.problematic_tets.empty())
        consolePrintLine("There are problematic tets %d", static_cast<int>(tracer.problematic_tets.size()));

    surfaces.allParaSingVerts.clear();
    std::vector<int> taken;
    for (const std::array<int, 3>& tri : tracer.neutral_triangles) {
        if (surfaces.allParaSingVerts.size() >= 4)
            break;
        std::vector<int> singular;
        for (int i : tri)
            if (tracer.neutral_verts[i].kind == NeutralParamVertex::Singular)
                singular.push_back(i);
        if (singular.size() != 2)
            continue;
        const auto isTaken = [&taken](int i) { return std::find(taken.begin(), taken.end(), i) != taken.end(); };
        if (isTaken(singular[0]) && isTaken(singular[1]))
            continue;
        for (int i : singular) {
            surfaces.allParaSingVerts.push_back(tracer.neutral_verts[i].pos);
            taken.push_back(i);
        }
    }
    assert(surfaces.allParaSingVerts.size() % 2 == 0);

    if (mesh)
        surfaces.neutralParamSurfaceMesh = triangleMesh(
            tracer.neutral_verts, tracer.neutral_triangles,
            [](const NeutralParamVertex& v) { return std::make_pair(v.pos, v.normal); },
            [](const std::array<int, 3>& t) { return t; });
}
