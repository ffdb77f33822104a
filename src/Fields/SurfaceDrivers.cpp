// The builds of the mode and neutral surface parts: their input records from the linear field
// over the reference tetrahedron, the extractors run on them, and the results the painter reads.
#include "Fields/LinearFieldBasis.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/NeutralSurfaceDrivers.h"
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
    // Triangles refer to vertices by position in verts, so all vertices are added, in record
    // order, before any triangle is made.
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
    // There is one element per record; a missing or extra one would shift the indices that the
    // triangles use.
    assert(allVerts.size() == verts.size());
    assert(allTris.size() == tris.size());
    return std::make_unique<TriMesh>(allVerts, allTris, false, false);
}

// The sampling count of the sphere level of value, with one console line when it is clamped.
int samplingCount(double sphereValue)
{
    // The value is turned into a sphere level first, and that level into the count.
    return PanelTextValues::samplingCount(PanelTextValues::sphereLevel(sphereValue));
}

} // namespace

ModeSurfaceInput modeSurfaceInput(const ModeSurfaceState& surfaces, const LinearFieldBasis& basis,
                                  const ReferenceTet& tet, const PanelTextValues& panelText)
{
    ModeSurfaceInput input;
    input.tet = referenceNeutralTet(basis, tet);
    input.sphereValue = panelText.neutralSphereValue();
    // The quad mesh wins over the levelsets quad mesh; with neither, the variant is 3.
    input.variant = surfaces.useQuadMesh ? 0 : surfaces.useLevelsetsQuadMesh ? 1 : 3;
    // The mode is kept strictly inside (−1, 1): a mode value of 1 becomes 0.9999, and −1.2 becomes
    // −0.9999.
    input.mode = std::clamp(surfaces.modeValue, -0.9999, 0.9999);
    // Tracing is on when any of these in-tet, intersection, section or LIC displays is on.
    input.trace = surfaces.showModeSurfaceInTet || surfaces.showTwoModeSurfacesInTet ||
                  surfaces.showModeEdgeIntersections || surfaces.showModeFaceIntersections ||
                  surfaces.showModeSubFaceInfo || surfaces.showModeComplexSection ||
                  surfaces.showModeComplexFaceIntersections || surfaces.showModeSurfaceLic;
    input.secondSurface = surfaces.showTwoModeSurfacesAll || surfaces.showTwoModeSurfacesInTet;
    input.stereographic = surfaces.outputStereographicVerts;
    return input;
}

void ModeSurfaceState::buildModeSurface(const ModeSurfaceInput& input, bool mesh)
{
    // Tracers are built only when missing; the input is not compared with the one an existing
    // tracer came from.
    const bool first = !mode_surface_tracer;
    // The second tracer is built only when it is asked for and missing.
    const bool second = !modeTracer2 && input.secondSurface;
    if (first || second)
        buildModeTracers(input, first, second);
    // The mesh is made only when asked for, when the first tracer exists (its build may have
    // failed) and when a new first tracer marked it stale.
    if (!mesh || !mode_surface_tracer || !modeSurfaceMeshStale)
        return;
    const ModeSurfaceTracer& tracer = *mode_surface_tracer;
    modeSurfaceMesh = triangleMesh(
        tracer.triangle_vertices(), tracer.mode_triangles,
        [](const ModeSurfaceVertex& v) { return std::make_pair(v.position, v.normal); },
        [](const ModeSurfaceTriangle& t) { return t.vertices; });
    modeSurfaceMeshStale = false;
}

void ModeSurfaceState::buildModeTracers(const ModeSurfaceInput& input, bool first, bool second)
{
    // Both tracers are built from the same records, filled once per call.
    fillReferenceTetRecords(tracerVertexRecords, tracerFaceRecords, tracerTetRecords, input.tet);
    const auto samples = static_cast<unsigned>(samplingCount(input.sphereValue));
    // A failed construction leaves the pointer null, so the next call tries again.
    auto build = [&](QuonMath::BoundPtr<ModeSurfaceTracer>& tracer, double m) {
        // Catching the exception keeps one failed tracer from stopping the other's build.
        try {
            tracer = std::make_unique<ModeSurfaceTracer>(tracerVertexRecords, tracerFaceRecords, tracerTetRecords,
                                                         samples, input.variant, m, input.trace, input.stereographic);
        } catch (const std::exception& e) {
            consolePrintLine("%s", e.what());
            return;
        }
        // A tracer with problem tetrahedra is kept; only their count is logged.
        if (const size_t wrong = tracer->still_wrong_tets(input.trace).size(); wrong > 0)
            consolePrintLine("There are problematic tets %d", static_cast<int>(wrong));
    };
    if (first) {
        build(mode_surface_tracer, input.mode);
        // This is set even when the build failed; buildModeSurface then finds no tracer and makes
        // no mesh.
        modeSurfaceMeshStale = true;
    }
    if (second)
        build(modeTracer2, -input.mode);
}

NeutralSurfaceInput neutralSurfaceInput(const NeutralSurfaceState& surfaces, const LinearFieldBasis& basis,
                                        const ReferenceTet& tet, const PanelTextValues& panelText)
{
    NeutralSurfaceInput input;
    input.tet = referenceNeutralTet(basis, tet);
    input.sphereValue = panelText.neutralSphereValue();
    input.icosphere = surfaces.showIcosParameterization;
    return input;
}

void NeutralSurfaceState::buildNeutralSurface(const NeutralSurfaceInput& input)
{
    // Unlike the mode tracers, the neutral tracer is rebuilt on every call; the old one is
    // released before the new one is made.
    neutralTracer.reset();
    const int level = PanelTextValues::sphereLevel(input.sphereValue);
    const auto samples = static_cast<unsigned>(PanelTextValues::samplingCount(level));
    // The tracer gets a one-element tetrahedron range, [&input.tet, &input.tet + 1), and the same
    // sample count twice.
    neutralTracer = std::make_unique<NeutralSurfaceTracer>(level, samples, samples, &input.tet, &input.tet + 1);
    if (input.icosphere)
        neutralTracer->fill_vertex_buffer_a();
    else
        neutralTracer->fill_vertex_buffer_b();

    allClipSingVerts.clear();
    for (const NeutralClipTriangle& tri : neutralTracer->clip_triangles) {
        // Only clip triangles with exactly two singular corners count, and both corners are
        // pushed. For example, corners singular, regular, singular push two points.
        int singular = 0;
        for (const NeutralSurfacePoint& p : tri.p)
            singular += p.kind == NeutralSample::Singular;
        if (singular != 2)
            continue;
        for (const NeutralSurfacePoint& p : tri.p)
            if (p.kind == NeutralSample::Singular)
                allClipSingVerts.push_back(p.pos);
    }
    // Each counted triangle adds exactly two points, so the size is even.
    assert(allClipSingVerts.size() % 2 == 0);
}

void NeutralSurfaceState::buildNeutralParamSurface(const NeutralSurfaceInput& input, bool mesh)
{
    // The parameter tracer is built only when missing and then marks its mesh stale; a present
    // tracer is reused whatever the input.
    if (!neutral_surface_param_tracer) {
        buildNeutralParamTracer(input);
        neutralParamSurfaceMeshStale = true;
    }
    if (!mesh || !neutralParamSurfaceMeshStale)
        return;
    const NeutralSurfaceParamTracer& tracer = *neutral_surface_param_tracer;
    neutralParamSurfaceMesh = triangleMesh(
        tracer.neutral_verts, tracer.neutral_triangles,
        [](const NeutralParamVertex& v) { return std::make_pair(v.pos, v.normal); },
        [](const std::array<int, 3>& t) { return t; });
    neutralParamSurfaceMeshStale = false;
}

void NeutralSurfaceState::buildNeutralParamTracer(const NeutralSurfaceInput& input)
{
    fillReferenceTetRecords(paramVertexRecords, paramFaceRecords, paramTetRecords, input.tet);
    const int samples = samplingCount(input.sphereValue);
    // With sample count n the tracer gets 4n, n, n and the angle π/n; for n = 10 that is 40, 10,
    // 10 and π/10.
    neutral_surface_param_tracer = std::make_unique<NeutralSurfaceParamTracer>(
        paramVertexRecords, paramFaceRecords, paramTetRecords, 4 * samples, samples, samples, QuonMath::pi / samples);
    const NeutralSurfaceParamTracer& tracer = *neutral_surface_param_tracer;
    // Problem tetrahedra are only counted; the tracer is kept.
    if (const size_t wrong = tracer.still_wrong_tets().size(); wrong > 0)
        consolePrintLine("There are problematic tets %d", static_cast<int>(wrong));

    allParaSingVerts.clear();
    std::vector<int> taken;
    for (const std::array<int, 3>& tri : tracer.neutral_triangles) {
        // This is checked before each triangle, and each accepted triangle adds two points, so at
        // most four points, two pairs, are kept.
        if (allParaSingVerts.size() >= 4)
            break;
        std::vector<int> singular;
        for (int i : tri)
            if (tracer.neutral_verts[i].kind == NeutralParamVertex::Singular)
                singular.push_back(i);
        if (singular.size() != 2)
            continue;
        const auto isTaken = [&taken](int i) { return std::find(taken.begin(), taken.end(), i) != taken.end(); };
        // A pair whose vertices were both already taken, such as an edge shared by two triangles,
        // is skipped. If only one was taken, both are pushed again, so a point can appear twice.
        if (isTaken(singular[0]) && isTaken(singular[1]))
            continue;
        for (int i : singular) {
            allParaSingVerts.push_back(tracer.neutral_verts[i].pos);
            taken.push_back(i);
        }
    }
    // Points are pushed two at a time, so the size stays even.
    assert(allParaSingVerts.size() % 2 == 0);
}
