// The field's drivers of the surface extractors: the linear field over the reference tetrahedron
// handed to the extractor as one tetrahedron, and the results the painter reads.
#include "Fields/TensorField3D.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cassert>
#include <exception>

using QuonMath::Vector3;

void TensorField3D::deleteNeutralSurfaceTracer()
{
    // Its GL objects go with the context they were made in.
    if (neutralTracer && neutralTracer->gl)
        makeSceneCurrent();
    neutralTracer.reset();
}

NeutralTetInput TensorField3D::referenceNeutralTet() const
{
    // The field is linear, so its values at the corners reproduce it over the tetrahedron.
    const Eigen::Matrix<double, 5, 4> values = evalLinearFieldAtTetVertices(getCoefficientMatrix(), tetCornerPoints);
    NeutralTetInput tet;
    for (int c = 0; c < 4; ++c) {
        tet.points[c] = Vector3(tetCornerPoints(0, c), tetCornerPoints(1, c), tetCornerPoints(2, c));
        tet.coeffs[c] = values.col(c);
    }
    return tet;
}

void TensorField3D::buildNeutralSurface()
{
    // First, for the old tracer's GL objects and the new one's; without a context the surface is
    // built all the same, and not drawn.
    const bool gl = makeSceneCurrent();
    neutralTracer.reset();
    const NeutralTetInput tet = referenceNeutralTet();
    const int level = panelText.neutralSphereLevel();
    const auto samples = static_cast<unsigned>(PanelTextValues::samplingCount(level));
    neutralTracer = std::make_unique<NeutralSurfaceTracer>(level, samples, samples, &tet, &tet + 1);
    if (showIcosParameterization)
        neutralTracer->fill_vertex_buffer_a();
    else
        neutralTracer->fill_vertex_buffer_b();
    if (gl) {
        neutralTracer->init_gl();
        checkGLErrors();
    }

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

void TensorField3D::fillReferenceTetRecords()
{
    const NeutralTetInput tet = referenceNeutralTet();
    tracerVertexRecords.clear();
    tracerFaceRecords.clear();
    tracerTetRecords.clear();
    for (int c = 0; c < 4; ++c)
        tracerVertexRecords.push_back({tet.points[c], tet.coeffs[c]});
    // Face i leaves out corner i.
    tracerFaceRecords = {{{1, 2, 3}}, {{0, 2, 3}}, {{0, 1, 3}}, {{0, 1, 2}}};
    tracerTetRecords.push_back({0, {0, 1, 2, 3}, {0, 1, 2, 3}});
}

void TensorField3D::buildModeSurface(bool mesh)
{
    // Without a context the surface is built all the same, and not drawn.
    const bool gl = makeSceneCurrent();
    fillReferenceTetRecords();
    const unsigned samples = static_cast<unsigned>(PanelTextValues::samplingCount(panelText.neutralSphereLevel()));
    const double mode = std::clamp(modeValue, -0.9999, 0.9999);
    const bool trace = showModeSurfaceInTet || showTwoModeSurfacesInTet || showModeEdgeIntersections ||
                       showModeFaceIntersections || showModeSubFaceInfo || showModeComplexSection ||
                       showModeComplexFaceIntersections || showModeSurfaceLic;
    const int variant = useQuadMesh ? 0 : useLevelsetsQuadMesh ? 1 : 3;
    // A failed construction leaves the pointer null, so the next caller tries again.
    auto build = [&](std::unique_ptr<ModeSurfaceTracer>& tracer, double m) {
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
        if (!tracer->problematic_tets.empty())
            consolePrintLine("There are problematic tets %d", static_cast<int>(tracer->problematic_tets.size()));
    };
    if (!mode_surface_tracer)
        build(mode_surface_tracer, mode);
    if (!modeTracer2 && (showTwoModeSurfacesAll || showTwoModeSurfacesInTet))
        build(modeTracer2, -mode);

    if (!mesh || !mode_surface_tracer)
        return;
    const ModeSurfaceTracer& tracer = *mode_surface_tracer;
    const std::vector<ModeSurfaceVertex>& verts = tracer.triangle_vertices();
    QuonMath::GPVector<Vertex> allVerts;
    QuonMath::GPVector<Triangle> allTris;
    allVerts.trackIndex = true;
    allTris.trackIndex = true;
    for (const ModeSurfaceVertex& record : verts) {
        auto* v = new Vertex(record.position.x, record.position.y, record.position.z);
        v->normal = record.normal;
        allVerts.add(v);
    }
    for (const ModeSurfaceTriangle& t : tracer.mode_triangles)
        allTris.add(new Triangle(allVerts[t.vertices[0]], allVerts[t.vertices[1]], allVerts[t.vertices[2]]));
    assert(allVerts.size() == verts.size());
    assert(allTris.size() == tracer.mode_triangles.size());
    modeSurfaceMesh = std::make_unique<TriMesh>(allVerts, allTris, false, false);
}

void TensorField3D::releaseModeSurfaceTracers()
{
    // Deleting a tracer deletes its GL objects.
    if (mode_surface_tracer || modeTracer2)
        makeSceneCurrent();
    mode_surface_tracer.reset();
    modeTracer2.reset();
}
