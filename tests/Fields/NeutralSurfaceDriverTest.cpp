#include "FieldFixtures.h"
#include "Fields/LinearFieldMath.h"
#include "neutral_tracer/NeutralSurfaceGL.h"
#include "support/GLTestContext.h"

#include <Eigen/Dense>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

using NeutralSurfaceDriver = FieldOnCube;

} // namespace

TEST_F(NeutralSurfaceDriver, SphereTextGivesTheLevelAndSamplingCounts)
{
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
        field->buildNeutralSurface();
        ASSERT_NE(field->neutralTracer, nullptr) << c.text;
        EXPECT_EQ(field->neutralTracer->sphere_verts.size(), 10u * (1u << (2 * c.level)) + 2) << c.text;
        EXPECT_EQ(field->neutralTracer->theta_resolution, c.samples) << c.text;
        EXPECT_EQ(field->neutralTracer->phi_resolution, c.samples) << c.text;
    }
    field->deleteNeutralSurfaceTracer();
    EXPECT_EQ(field->neutralTracer, nullptr);
}

// The pairs are end points on the neutral surface inside the reference tetrahedron, in both variants.
TEST_F(NeutralSurfaceDriver, ClipSingularVerticesComeInPairsOnTheSurfaceInsideTheTet)
{
    Eigen::Matrix4d corners = Eigen::Matrix4d::Ones();
    corners.topRows<3>() = field->tetCornerPoints;
    const Eigen::Matrix4d toBarycentric = corners.inverse();
    // The default linear field; the field's start-up coefficients vanish at the origin.
    field->linCoeffs = {2.0, -1.0, -1.0, 0.5, 0.0,  0.5, -1.0, 0.0, 1.0, 0.0,
                        0.0, 0.3,  -1.0, 2.0, -1.0, 0.0, 0.5,  1.0, 0.0, 0.0};
    for (const bool icosphere : {false, true}) {
        field->showIcosParameterization = icosphere;
        field->buildNeutralSurface();
        ASSERT_FALSE(field->neutralTracer->clip_triangles.empty());
        const std::vector<Vector3>& points = field->allClipSingVerts;
        ASSERT_FALSE(points.empty()) << icosphere;
        EXPECT_EQ(points.size() % 2, 0u);
        for (size_t i = 0; i < points.size(); ++i) {
            const Vector3& p = points[i];
            const Eigen::Vector4d bary = toBarycentric * Eigen::Vector4d(p.x, p.y, p.z, 1.0);
            EXPECT_GE(bary.minCoeff(), -1e-9) << i;
            Vector3 eigenvalues;
            Matrix33 vectors;
            const Matrix33 T = field->linCoeffs.at(p);
            T.symmetricEigen(eigenvalues, vectors);
            EXPECT_NEAR(eigenvalues.y, 0.0, 1e-8 * (1.0 + T.frobeniusNorm())) << i;
        }
    }
}

TEST_F(NeutralSurfaceDriver, RefreshBuildsTheSurfaceOnceWithTheContextCurrentFirst)
{
    int contextCalls = 0;
    const NeutralSurfaceTracer* previous = nullptr;
    field->makeSceneCurrent = [&] {
        EXPECT_EQ(field->neutralTracer.get(), previous) << "the context comes before the build";
        ++contextCalls;
        return false;
    };
    field->refreshVisualizations();
    EXPECT_EQ(contextCalls, 0);
    EXPECT_EQ(field->neutralTracer, nullptr);

    field->showClippingNeutralSurface = true;
    field->showNeutralSurfaceQuads = true;
    field->refreshVisualizations();
    EXPECT_EQ(contextCalls, 1);
    ASSERT_NE(field->neutralTracer, nullptr);
    EXPECT_GT(field->neutralTracer->tri_count, 0);

    // A changed field is picked up by the next refresh.
    const std::vector<Vector3> before = field->allClipSingVerts;
    previous = field->neutralTracer.get();
    field->linCoeffs[3] += 0.2;
    field->showClippingNeutralSurface = false;
    field->refreshVisualizations();
    EXPECT_EQ(contextCalls, 2);
    ASSERT_NE(field->neutralTracer, nullptr);
    EXPECT_NE(field->allClipSingVerts, before);
}

// With the scene's context the surface is uploaded for drawing; it is replaced and deleted with
// that context current.
TEST_F(NeutralSurfaceDriver, WithTheSceneContextTheSurfaceIsUploadedAndReleasedInIt)
{
    GLTestContext context(16, 16);
    if (!context.isValid())
        GTEST_SKIP() << context.reason();
    int contextCalls = 0;
    field->makeSceneCurrent = [&] {
        ++contextCalls;
        context.makeCurrent();
        return true;
    };
    field->buildNeutralSurface();
    EXPECT_EQ(contextCalls, 1);
    ASSERT_NE(field->neutralTracer->gl, nullptr);
    EXPECT_NE(field->neutralTracer->gl->program, 0u);
    EXPECT_GT(field->neutralTracer->tri_count, 0);
    EXPECT_EQ(field->neutralTracer->gl->vertex_count, 3 * field->neutralTracer->tri_count);
    EXPECT_EQ(field->checkGLErrors(), 0);
    field->buildNeutralSurface();
    EXPECT_EQ(contextCalls, 2);
    field->deleteNeutralSurfaceTracer();
    EXPECT_EQ(contextCalls, 3);
    EXPECT_EQ(field->neutralTracer, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
