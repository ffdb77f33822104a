/*
 * Tests the neutral-surface drivers on the cube fixture. The sphere text sets the tracer's
 * subdivision level and sampling counts. The clipped surface's singular end points lie in the
 * reference tetrahedron, where the middle eigenvalue vanishes. Refresh builds or drops tracers
 * according to the view flags. The parameterised surface is built once and reused until it is
 * invalidated. Every build goes through neutralSurfaceInput of the field's neutral-surface state,
 * and a parameterised tracer keeps the counts it was built with, so tests that change the text
 * either invalidate it or expect the old counts.
 */
#include "FieldFixtures.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "support/DefaultLinearField.h"

#include <Eigen/Dense>

#include <set>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using NeutralSurfaceDriver = FieldOnCube;

} // namespace

TEST_F(NeutralSurfaceDriver, SphereTextGivesTheLevelAndSamplingCounts)
{
    // One row per sphere text: the level it parses to and the theta and phi sample count it gives.
    // The level also sets the icosphere vertex count 10·4^level + 2, for example 2562 for level 4.
    struct Case {
        const char* text;
        unsigned level;
        unsigned samples;
    };
    // Unparsable and negative texts count as level 0; fractions are truncated.
    for (const Case& c : {Case{"4", 4, 36}, Case{"0", 0, 2}, Case{"1", 1, 4}, Case{"2.9", 2, 9}, Case{"3", 3, 18},
                          Case{"-3", 0, 2}, Case{"abc", 0, 2}}) {
        const std::string text = c.text;
        field->panelText.neutralSphereText = [text] { return text; };
        // The tracer is not released between cases, yet the counts follow each new text, so this
        // build replaces the tracer every time.
        field->neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
        ASSERT_NE(field->neutralSurface().neutralTracer, nullptr) << c.text;
        EXPECT_EQ(field->neutralSurface().neutralTracer->sphere_verts.size(), 10u * (1u << (2 * c.level)) + 2)
            << c.text;
        EXPECT_EQ(field->neutralSurface().neutralTracer->theta_resolution, c.samples) << c.text;
        EXPECT_EQ(field->neutralSurface().neutralTracer->phi_resolution, c.samples) << c.text;
    }
    field->neutralSurface().deleteNeutralSurfaceTracer();
    EXPECT_EQ(field->neutralSurface().neutralTracer, nullptr);
}

// The pairs are end points on the neutral surface inside the reference tetrahedron, in both variants.
TEST_F(NeutralSurfaceDriver, ClipSingularVerticesComeInPairsOnTheSurfaceInsideTheTet)
{
    // Each column of corners is a tetrahedron corner in homogeneous form (x, y, z, 1). Its inverse
    // maps a homogeneous point to its four barycentric weights, which are all non-negative only
    // inside the tetrahedron.
    Eigen::Matrix4d corners = Eigen::Matrix4d::Ones();
    corners.topRows<3>() = field->tetCornerPoints;
    const Eigen::Matrix4d toBarycentric = corners.inverse();
    field->linCoeffs = defaultLinearCoefficients;
    for (const bool icosphere : {false, true}) {
        field->neutralSurface().showIcosParameterization = icosphere;
        field->neutralSurface().buildNeutralSurface(
            neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
        ASSERT_FALSE(field->neutralSurface().neutralTracer->clip_triangles.empty());
        const std::vector<Vector3>& points = field->neutralSurface().allClipSingVerts;
        ASSERT_FALSE(points.empty()) << icosphere;
        EXPECT_EQ(points.size() % 2, 0u);
        for (size_t i = 0; i < points.size(); ++i) {
            const Vector3& p = points[i];
            const Eigen::Vector4d bary = toBarycentric * Eigen::Vector4d(p.x, p.y, p.z, 1.0);
            // The small negative tolerance lets end points that lie on a face or an edge pass.
            EXPECT_GE(bary.minCoeff(), -1e-9) << i;
            Vector3 eigenvalues;
            Matrix33 vectors;
            const Matrix33 T = field->linCoeffs.at(p);
            T.symmetricEigen(eigenvalues, vectors);
            // The second eigenvalue is taken as the one that vanishes on the neutral surface. The
            // tolerance grows with the tensor's size as 1e-8·(1 + ‖T‖).
            EXPECT_NEAR(eigenvalues.y, 0.0, 1e-8 * (1.0 + T.frobeniusNorm())) << i;
        }
    }
}

TEST_F(NeutralSurfaceDriver, RefreshBuildsTheSurfaceWhileOneOfItsViewsIsOn)
{
    // With no view flag on, refresh makes no tracer.
    refreshVisualizations(*field);
    EXPECT_EQ(field->neutralSurface().neutralTracer, nullptr);

    field->neutralSurface().showClippingNeutralSurface = true;
    field->neutralSurface().showNeutralSurfaceQuads = true;
    refreshVisualizations(*field);
    ASSERT_NE(field->neutralSurface().neutralTracer, nullptr);
    EXPECT_GT(field->neutralSurface().neutralTracer->tri_count, 0);

    // A changed field is picked up by the next refresh.
    const std::vector<Vector3> before = field->neutralSurface().allClipSingVerts;
    // Shifting one coefficient changes the field. Quads stays on, so refresh still has a view to
    // build for and must rebuild from the new field rather than keep the old end points.
    field->linCoeffs[3] += 0.2;
    field->neutralSurface().showClippingNeutralSurface = false;
    refreshVisualizations(*field);
    ASSERT_NE(field->neutralSurface().neutralTracer, nullptr);
    EXPECT_NE(field->neutralSurface().allClipSingVerts, before);
}

namespace {

// Half the length of the cross product of two edge vectors.
double triangleArea(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return 0.5 * Vector3::cross(b - a, c - a).length();
}

} // namespace

// The sphere text's counts reach the tracer; a second ensure keeps it, and with the mesh flag makes
// the mesh of that tracer once; the singular end points come in at most two pairs; the mesh has the tracer's triangles.
TEST_F(NeutralSurfaceDriver, ParameterisedSurfaceIsBuiltOnceFromTheSphereText)
{
    field->linCoeffs = defaultLinearCoefficients;
    field->panelText.neutralSphereText = [] { return std::string("4"); };
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    ASSERT_NE(field->neutralSurface().neutral_surface_param_tracer, nullptr);
    const NeutralSurfaceParamTracer* tracer = field->neutralSurface().neutral_surface_param_tracer.get();
    // With text "4" the theta and phi counts are 36 and the curve count is four times that, 144.
    // The sphere edge bound is π/36.
    EXPECT_EQ(tracer->curve_resolution, 144);
    EXPECT_EQ(tracer->theta_resolution, 36);
    EXPECT_EQ(tracer->phi_resolution, 36);
    EXPECT_DOUBLE_EQ(tracer->max_sphere_edge, M_PI / 36);
    ASSERT_FALSE(tracer->neutral_triangles.empty());
    EXPECT_EQ(field->neutralSurface().neutralParamSurfaceMesh, nullptr);

    const size_t triangles = tracer->neutral_triangles.size();
    // The text changes to "2", but the second build keeps the existing tracer, so its triangle
    // count stays that of text "4". Only the mesh, requested now for the first time, is new.
    field->panelText.neutralSphereText = [] { return std::string("2"); };
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), true);
    EXPECT_EQ(field->neutralSurface().neutral_surface_param_tracer.get(), tracer);
    EXPECT_EQ(tracer->neutral_triangles.size(), triangles);
    ASSERT_NE(field->neutralSurface().neutralParamSurfaceMesh, nullptr);
    EXPECT_EQ(field->neutralSurface().neutralParamSurfaceMesh->triangles.size(), triangles);
    const TriMesh* first = field->neutralSurface().neutralParamSurfaceMesh.get();
    // A third build with the mesh flag on reuses the existing mesh as well.
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), true);
    EXPECT_EQ(field->neutralSurface().neutralParamSurfaceMesh.get(), first);

    // Each singular end point must be one of the tracer's vertices marked Singular. There are at
    // most two pairs of them.
    const std::vector<Vector3>& ends = field->neutralSurface().allParaSingVerts;
    EXPECT_LE(ends.size(), 4u);
    EXPECT_EQ(ends.size() % 2, 0u);
    for (const Vector3& p : ends) {
        bool singular = false;
        for (const NeutralParamVertex& v : tracer->neutral_verts)
            singular = singular || (v.kind == NeutralParamVertex::Singular && v.pos == p);
        EXPECT_TRUE(singular);
    }

    // Invalidating drops the tracer, so the next build reads the text "2" and gets 9 samples,
    // matching the sphere-text table.
    field->neutralSurface().invalidateNeutralParamSurface();
    EXPECT_EQ(field->neutralSurface().neutral_surface_param_tracer, nullptr);
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), true);
    ASSERT_NE(field->neutralSurface().neutralParamSurfaceMesh, nullptr);
    const NeutralSurfaceParamTracer& rebuilt = *field->neutralSurface().neutral_surface_param_tracer;
    EXPECT_EQ(rebuilt.theta_resolution, 9);
    const TriMesh& mesh = *field->neutralSurface().neutralParamSurfaceMesh;
    EXPECT_EQ(mesh.triangles.size(), rebuilt.neutral_triangles.size());
    // The mesh and the tracer's list hold the vertices the triangles use, no other.
    std::set<int> used;
    // Each mesh triangle corner must sit at the tracer vertex its index names. Counting distinct
    // indices then shows that neither vertex list holds an unused vertex.
    for (size_t i = 0; i < rebuilt.neutral_triangles.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            used.insert(rebuilt.neutral_triangles[i][k]);
            EXPECT_EQ(mesh.triangles[i]->vertices[k]->position,
                      rebuilt.neutral_verts[rebuilt.neutral_triangles[i][k]].pos);
        }
    EXPECT_EQ(mesh.vertices.size(), used.size());
    EXPECT_EQ(rebuilt.neutral_verts.size(), used.size());
}

// A sparse field whose one tetrahedron's boundary directions fail and are redone right on a
// subdivision: the driver counts nothing still wrong and says nothing.
TEST_F(NeutralSurfaceDriver, ATetrahedronRedoneRightIsNotCountedAsProblematic)
{
    // Twenty coefficients of a sparse field whose single tetrahedron needs subdivision.
    // Tetrahedron 0 is recorded as problematic and as subdivided, yet nothing reaches the console.
    field->linCoeffs = {{0, -0.5, 0.5, -1, 0, -1, 0, 0, -1, 0, -0.5, 0, 0, 0.5, 1, 1, 0, 0, 0.5, 0}};
    field->panelText.neutralSphereText = [] { return std::string("4"); };
    ConsoleCapture console;
    testing::internal::CaptureStdout();
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(field->neutralSurface().neutral_surface_param_tracer, nullptr);
    const NeutralSurfaceParamTracer& tracer = *field->neutralSurface().neutral_surface_param_tracer;
    ASSERT_EQ(tracer.problematic_tets.size(), 1u) << out;
    EXPECT_EQ(tracer.subdivided_tets, std::vector<int>{0});
    EXPECT_FALSE(tracer.neutral_triangles.empty());
    // The message calls front() only when the expectation fails, that is, only when the list is
    // not empty.
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
}

// The parameterised surface covers what the classified one does: on the same field, the total areas
// agree within 5% (the classified surface's triangles cut to the tetrahedron).
TEST_F(NeutralSurfaceDriver, ParameterisedAndClassifiedSurfacesHaveTheSameArea)
{
    field->linCoeffs = defaultLinearCoefficients;
    field->panelText.neutralSphereText = [] { return std::string("4"); };
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    field->neutralSurface().buildNeutralSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
    const NeutralSurfaceParamTracer& param = *field->neutralSurface().neutral_surface_param_tracer;
    EXPECT_TRUE(param.problematic_tets.empty());
    double paramArea = 0.0;
    // Every triangle index is range-checked before its vertex is read.
    for (const std::array<int, 3>& t : param.neutral_triangles) {
        for (int i : t)
            ASSERT_LT(i, static_cast<int>(param.neutral_verts.size()));
        paramArea +=
            triangleArea(param.neutral_verts[t[0]].pos, param.neutral_verts[t[1]].pos, param.neutral_verts[t[2]].pos);
    }
    double clipArea = 0.0;
    for (const NeutralClipTriangle& t : field->neutralSurface().neutralTracer->clip_triangles)
        clipArea += triangleArea(t.p[0].pos, t.p[1].pos, t.p[2].pos);
    ASSERT_GT(clipArea, 0.0);
    // Comparing the ratio makes the check independent of the tetrahedron's size. The 5 % margin
    // absorbs the difference between the two triangulations.
    EXPECT_NEAR(paramArea / clipArea, 1.0, 0.05) << paramArea << " vs " << clipArea;
}

// Refresh drops the parameterised tracer; a later refresh finds none.
TEST_F(NeutralSurfaceDriver, RefreshReleasesTheParameterisedSurface)
{
    field->linCoeffs = defaultLinearCoefficients;
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    ASSERT_NE(field->neutralSurface().neutral_surface_param_tracer, nullptr);
    // Refresh releases the tracer. A second refresh, with nothing left to release, leaves it null.
    refreshVisualizations(*field);
    EXPECT_EQ(field->neutralSurface().neutral_surface_param_tracer, nullptr);
    refreshVisualizations(*field);
    EXPECT_EQ(field->neutralSurface().neutral_surface_param_tracer, nullptr);
}
