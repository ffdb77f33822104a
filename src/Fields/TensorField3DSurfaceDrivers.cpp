// The field's drivers of the surface extractors: the linear field over the reference tetrahedron
// handed to the extractor as one tetrahedron, and the results the painter reads.
#include "Fields/TensorField3D.h"

#include <cassert>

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
