// The field's drivers of the surface extractors: the linear field over the reference tetrahedron
// handed to the extractor as one tetrahedron, and the results the painter reads.
#include "Fields/ReferenceTetRecords.h"
#include "Fields/TensorField3D.h"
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

void TensorField3D::deleteNeutralSurfaceTracer()
{
    // Its GL objects go with the context they were made in.
    if (neutralTracer && neutralTracer->gl)
        makeSceneCurrent();
    neutralTracer.reset();
}

void TensorField3D::buildNeutralSurface()
{
    // First, for the old tracer's GL objects and the new one's; without a context the surface is
    // built all the same, and not drawn.
    const bool gl = makeSceneCurrent();
    neutralTracer.reset();
    // The single reference tetrahedron is handed over as a one-element range, from &tet to &tet +
    // 1.
    const NeutralTetInput tet = referenceNeutralTet(*this, *this);
    const int level = panelText.neutralSphereLevel();
    // The same count is passed for both sampling arguments of the tracer.
    const auto samples = static_cast<unsigned>(PanelTextValues::samplingCount(level));
    neutralTracer = std::make_unique<NeutralSurfaceTracer>(level, samples, samples, &tet, &tet + 1);
    if (showIcosParameterization)
        neutralTracer->fill_vertex_buffer_a();
    else
        neutralTracer->fill_vertex_buffer_b();
    // GL setup only runs when a context could be made current; the clip triangles below are read
    // either way.
    if (gl) {
        neutralTracer->init_gl();
        checkGLErrors();
    }

    // Only clip triangles with exactly two singular corners count, and each adds both of its
    // singular positions in corner order, so the list holds pairs. For example, a triangle whose
    // corners 0 and 2 are singular adds p[0].pos then p[2].pos. The assert checks the pairing.
    allClipSingVerts.clear();
    for (const NeutralClipTriangle& tri : neutralTracer->clip_triangles) {
        int singular = 0;
        for (const NeutralSurfacePoint& p : tri.p)
            singular += p.kind == NeutralSample::Singular;
        if (singular != 2)
            continue;
        for (const NeutralSurfacePoint& p : tri.p)
            if (p.kind == NeutralSample::Singular)
                allClipSingVerts.push_back(p.pos);
    }
    assert(allClipSingVerts.size() % 2 == 0);
}

// Each tracer is only built while its pointer is null, so a new modeValue or option takes effect
// only after releaseModeSurfaceTracers has emptied them.
void TensorField3D::buildModeSurface(bool mesh)
{
    // Without a context the surface is built all the same, and not drawn.
    const bool gl = makeSceneCurrent();
    fillReferenceTetRecords(*this, *this, *this);
    const unsigned samples = static_cast<unsigned>(PanelTextValues::samplingCount(panelText.neutralSphereLevel()));
    // Kept inside the open interval, so 1.0 becomes 0.9999 and -2.0 becomes -0.9999.
    const double mode = std::clamp(modeValue, -0.9999, 0.9999);
    // The tracer is asked to trace inside the tetrahedron whenever any display option that uses
    // that data is on.
    const bool trace = showModeSurfaceInTet || showTwoModeSurfacesInTet || showModeEdgeIntersections ||
                       showModeFaceIntersections || showModeSubFaceInfo || showModeComplexSection ||
                       showModeComplexFaceIntersections || showModeSurfaceLic;
    // useQuadMesh wins when both quad options are set, giving 0; levelsets alone gives 1, neither
    // gives 3.
    const int variant = useQuadMesh ? 0 : useLevelsetsQuadMesh ? 1 : 3;
    // A failed construction leaves the pointer null, so the next caller tries again.
    auto build = [&](QuonMath::BoundPtr<ModeSurfaceTracer>& tracer, double m) {
        try {
            tracer = std::make_unique<ModeSurfaceTracer>(tracerVertexRecords, tracerFaceRecords, tracerTetRecords,
                                                         samples, variant, m, trace, outputStereographicVerts);
        } catch (const std::exception& e) {
            consolePrintLine("%s", e.what());
            return;
        }
        if (gl) {
            tracer->init_gl();
            checkGLErrors();
        }
        // Problematic tetrahedra are reported but do not stop the build.
        if (!tracer->problematic_tets.empty())
            consolePrintLine("There are problematic tets %d", static_cast<int>(tracer->problematic_tets.size()));
    };
    if (!mode_surface_tracer)
        build(mode_surface_tracer, mode);
    // The second surface uses the negated value, so 0.3 gives surfaces at 0.3 and -0.3. It is
    // built only while one of the two-surface options is on.
    if (!modeTracer2 && (showTwoModeSurfacesAll || showTwoModeSurfacesInTet))
        build(modeTracer2, -mode);

    // The mesh always comes from the first tracer; if it failed to build, no mesh is made.
    if (!mesh || !mode_surface_tracer)
        return;
    const ModeSurfaceTracer& tracer = *mode_surface_tracer;
    modeSurfaceMesh = triangleMesh(
        tracer.triangle_vertices(), tracer.mode_triangles,
        [](const ModeSurfaceVertex& v) { return std::make_pair(v.position, v.normal); },
        [](const ModeSurfaceTriangle& t) { return t.vertices; });
}

// A context is made current only when there is a tracer to delete.
void TensorField3D::releaseModeSurfaceTracers()
{
    // Deleting a tracer deletes its GL objects.
    if (mode_surface_tracer || modeTracer2)
        makeSceneCurrent();
    mode_surface_tracer.reset();
    modeTracer2.reset();
}

void TensorField3D::buildNeutralParamSurface(bool mesh)
{
    // Once built, the tracer is kept, and the call returns before anything else, so a later call
    // with mesh set does not build the mesh.
    if (neutral_surface_param_tracer)
        return;
    // First, for the new tracer's GL objects; without a context the surface is built, not drawn.
    const bool gl = makeSceneCurrent();
    fillReferenceTetRecords(*this, *this, *this);
    const int samples = PanelTextValues::samplingCount(panelText.neutralSphereLevel());
    neutral_surface_param_tracer =
        std::make_unique<NeutralSurfaceParamTracer>(tracerVertexRecords, tracerFaceRecords, tracerTetRecords,
                                                    4 * samples, samples, samples, QuonMath::pi / samples);
    NeutralSurfaceParamTracer& tracer = *neutral_surface_param_tracer;
    if (gl) {
        tracer.init_gl();
        checkGLErrors();
    }
    if (!tracer.problematic_tets.empty())
        consolePrintLine("There are problematic tets %d", static_cast<int>(tracer.problematic_tets.size()));

    // Collects at most two pairs of singular vertices from triangles with exactly two singular
    // corners. A triangle is skipped only when both of its vertices were already taken; if just
    // one was, both are added again. For example, triangles {3,7,x} then {7,9,y} with those
    // singular give 3,7,7,9.
    allParaSingVerts.clear();
    std::vector<int> taken;
    for (const std::array<int, 3>& tri : tracer.neutral_triangles) {
        // Each accepted triangle adds two points, so the size runs 0, 2, 4, and the check at the
        // loop's top stops it at 4.
        if (allParaSingVerts.size() >= 4)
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
            allParaSingVerts.push_back(tracer.neutral_verts[i].pos);
            taken.push_back(i);
        }
    }
    assert(allParaSingVerts.size() % 2 == 0);

    if (mesh)
        neutralParamSurfaceMesh = triangleMesh(
            tracer.neutral_verts, tracer.neutral_triangles,
            [](const NeutralParamVertex& v) { return std::make_pair(v.pos, v.normal); },
            [](const std::array<int, 3>& t) { return t; });
}
