// The neutral surfaces in the painter on a real context: the state the surface routines leave, one
// face's curves or all, the oriented directions on the sphere, the quad wire frame.

#include "Fields/NeutralSurfaceDrivers.h"
#include "Fields/NeutralSurfaceState.h"
#include "OpenGL/FieldPainterTest.h"
#include "OpenGL/NeutralSurfaceGL.h"
#include "QuonOGL/GLReadback.h"
#include "neutral_tracer/NeutralMath.h"
#include "support/DefaultLinearField.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using QuonMath::Vector3;

namespace {

class PainterNeutral : public FieldPainterTest {
protected:
    void SetUp() override
    {
        FieldPainterTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        field->linCoeffs = defaultLinearCoefficients;
        clear();
        // The reference tetrahedron lies in the cube −1 … 1.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScaled(0.5, 0.5, 0.5);
    }
    void clear()
    {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
    }
    // Pixels that are not the white background.
    int drawnPixels() const
    {
        const std::vector<unsigned char> rgba = context->readPixels();
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += rgba[i] + rgba[i + 1] + rgba[i + 2] < 3 * 250;
        return count;
    }
};

void expectSurfaceStateRestored(const std::array<float, 16>& modelView)
{
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0 + plane)) << plane;
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    std::array<float, 16> after{};
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, modelView);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace

// Both extractions draw through their programs, which the painter makes at their first draw, with
// the wire frame on too, and leave the state as they found it: no program, no clip planes, no
// offset, fill mode, the same matrices.
TEST_F(PainterNeutral, SurfacesDrawAndLeaveTheState)
{
    std::array<float, 16> modelView{};
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    painter->drawNeutralSurface(field->neutralSurface());
    painter->drawNeutralParamSurface(field->neutralSurface());
    EXPECT_EQ(drawnPixels(), 0) << "no tracers, nothing drawn";
    EXPECT_EQ(painter->neutralSurfaceGL.gl, nullptr);
    field->neutralSurface().buildNeutralSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    EXPECT_EQ(painter->neutralSurfaceGL.gl, nullptr) << "the builds make no GL object";
    EXPECT_EQ(painter->neutralParamSurfaceGL.gl, nullptr);
    for (const bool wireframe : {false, true}) {
        painter->showWireframe = wireframe;
        clear();
        painter->drawNeutralSurface(field->neutralSurface());
        EXPECT_GT(drawnPixels(), 100) << wireframe;
        ASSERT_NE(painter->neutralSurfaceGL.gl, nullptr);
        EXPECT_EQ(painter->neutralSurfaceGL.gl->vertex_count, 3 * field->neutralSurface().neutralTracer->tri_count);
        expectSurfaceStateRestored(modelView);

        clear();
        painter->drawNeutralParamSurface(field->neutralSurface());
        ASSERT_NE(field->neutralSurface().neutral_surface_param_tracer, nullptr);
        EXPECT_GT(drawnPixels(), 100) << wireframe;
        expectSurfaceStateRestored(modelView);
    }
}

// Index 0 … 3 draws that face's curves alone, −1 (or any other index) all of them.
TEST_F(PainterNeutral, FaceCurvesOfOneFaceOrAll)
{
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    painter->drawNeutralParamCurves(field->neutralSurface(), -1);
    const int all = drawnPixels();
    EXPECT_GT(all, 20);
    int sum = 0, faces = 0;
    for (int face = 0; face < 4; ++face) {
        clear();
        painter->drawNeutralParamCurves(field->neutralSurface(), face);
        const int one = drawnPixels();
        EXPECT_LE(one, all) << face;
        EXPECT_EQ(one > 0, !field->neutralSurface().neutral_surface_param_tracer->face_infos[face].curves.empty())
            << face;
        sum += one;
        faces += one > 0;
    }
    EXPECT_GE(faces, 2);
    EXPECT_GE(sum, all);
    clear();
    painter->drawNeutralParamCurves(field->neutralSurface(), 4);
    EXPECT_EQ(drawnPixels(), all);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// On the one tetrahedron the field builds, every drawn direction has a non-negative weight sum,
// singular corners turned towards their triangle's reference; the translucent sphere image leaves
// blending, culling and two-sided lighting off and depth writes on.
TEST_F(PainterNeutral, ParameterisedTrianglesAreOrientedOnTheSphere)
{
    field->neutralSurface().buildNeutralParamSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText), false);
    painter->drawNeutralParamSphereTranslucent(field->neutralSurface());
    EXPECT_GT(drawnPixels(), 20);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint twoSided = 1;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    EXPECT_EQ(twoSided, 0);

    const NeutralSurfaceParamTracer& tracer = *field->neutralSurface().neutral_surface_param_tracer;
    const Eigen::Matrix<double, 4, 5> coeffs = tracer.get_tet_coeffs(tracer.tets[0]);
    const auto weightSum = [&coeffs](const Vector3& d) {
        DirProducts V;
        for (int k = 0; k < 4; ++k) {
            const Eigen::Vector3d p =
                QuonMath::tensor5_to_matrix(coeffs.row(k).transpose()) * Eigen::Vector3d(d.x, d.y, d.z);
            V[k] = Vector3(p.x(), p.y(), p.z());
        }
        return kernel_minors(V).sum();
    };
    ASSERT_FALSE(tracer.neutral_triangles.empty());
    int singular = 0;
    for (const std::array<int, 3>& t : tracer.neutral_triangles) {
        const std::array<Vector3, 3> dirs = orientedParamDirections(tracer, t);
        int reference = -1;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(dirs[k].length(), 1.0, 1e-9);
            if (tracer.neutral_verts[t[k]].kind != NeutralParamVertex::Singular) {
                EXPECT_GE(weightSum(dirs[k]), 0.0);
                if (reference < 0)
                    reference = k;
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (tracer.neutral_verts[t[k]].kind != NeutralParamVertex::Singular)
                continue;
            ++singular;
            if (reference >= 0) {
                EXPECT_GE(Vector3::dot(dirs[k], dirs[reference]), 0.0);
            }
        }
    }
    EXPECT_GT(singular, 0);
}

// The classified tracer's quads as black lines, at their points or on the sphere.
TEST_F(PainterNeutral, QuadWireframes)
{
    drawQuadListWireframe(field->neutralSurface().neutralQuads);
    EXPECT_EQ(drawnPixels(), 0) << "no quads";
    field->neutralSurface().buildNeutralSurface(
        neutralSurfaceInput(field->neutralSurface(), *field, *field, field->panelText));
    field->neutralSurface().neutralQuads = field->neutralSurface().neutralTracer->sample_quads(false);
    ASSERT_FALSE(field->neutralSurface().neutralQuads.empty());
    drawQuadListWireframe(field->neutralSurface().neutralQuads);
    EXPECT_GT(drawnPixels(), 50);
    clear();
    drawQuadListWireframeOffset(field->neutralSurface().neutralQuads);
    EXPECT_GT(drawnPixels(), 50);
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
}
