// The neutral surfaces: both extractions through the painter's programs, the parameterised one's
// face curves and its translucent image on the sphere of directions, and the parameterised
// surface's triangles sent to GL.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/NeutralSurfaceState.h"
#include "neutral_tracer/NeutralMath.h"

#include <algorithm>

using QuonMath::Vector3;

namespace {

// Identity matrices on both stacks while a surface program draws with its own MVP.
struct IdentityMatrices {
    // Pushes both stacks and loads identities; the destructor pops both and leaves the modelview
    // stack current, so the scene's matrices return when the object leaves scope.
    IdentityMatrices()
    {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~IdentityMatrices()
    {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
};

} // namespace

CurrentMatrices readCurrentMatrices()
{
    CurrentMatrices m;
    // Both matrices are column-major, as GL returns them.
    std::array<float, 16> p{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.mv.data());
    glGetFloatv(GL_PROJECTION_MATRIX, p.data());
    // mvp = P * MV, where the entry at row r, column c, stored at 4c + r, sums P(r, k) * MV(k, c);
    // with an identity projection, mvp equals the modelview.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += p[4 * k + r] * m.mv[4 * c + k];
            m.mvp[4 * c + r] = sum;
        }
    return m;
}

void drawIndexedTriangles(const std::vector<NeutralParamVertex>& vertices,
                          const std::vector<std::array<int, 3>>& triangles)
{
    glBegin(GL_TRIANGLES);
    for (const std::array<int, 3>& t : triangles)
        for (int i : t)
            sendNormalAndVertex(vertices[i].normal, vertices[i].pos);
    glEnd();
}

std::array<Vector3, 3> orientedParamDirections(const NeutralSurfaceParamTracer& tracer, const std::array<int, 3>& t)
{
    // Every triangle uses the first tetrahedron's coefficients; drawOrientedParamTriangles calls
    // this only when tets is non-empty.
    const Eigen::Matrix<double, 4, 5> coeffs = tracer.get_tet_coeffs(tracer.tets.at(0));
    std::array<Eigen::Matrix3d, 4> T;
    for (int k = 0; k < 4; ++k)
        T[k] = QuonMath::tensor5_to_matrix(coeffs.row(k).transpose());
    const auto weightSum = [&T](const Vector3& d) {
        DirProducts V;
        for (int k = 0; k < 4; ++k) {
            const Eigen::Vector3d p = T[k] * Eigen::Vector3d(d.x, d.y, d.z);
            V[k] = Vector3(p.x(), p.y(), p.z());
        }
        // The sign of the summed kernel minors of the four transformed directions decides each
        // direction's orientation.
        return kernel_minors(V).sum();
    };
    const auto singular = [&](int k) { return tracer.neutral_verts[t[k]].kind == NeutralParamVertex::Singular; };
    int reference = 0;
    // The reference is the first non-singular corner, or corner 0 when all three are singular; its
    // direction is negated when its sum is negative.
    while (reference < 3 && singular(reference))
        ++reference;
    Vector3 d0 = tracer.neutral_verts[t[reference == 3 ? 0 : reference]].dir;
    if (weightSum(d0) < 0.0)
        d0 = -d0;
    std::array<Vector3, 3> out;
    for (int k = 0; k < 3; ++k) {
        Vector3 d = tracer.neutral_verts[t[k]].dir;
        // A regular corner is flipped when its own sum is negative, while a singular corner is
        // flipped into d0's hemisphere instead. For example, with corner 0 singular, corner 1
        // becomes the reference and corner 0 is negated when its dot product with d0 is below
        // zero.
        if (singular(k) ? Vector3::dot(d, d0) < 0.0 : weightSum(d) < 0.0)
            d = -d;
        out[k] = d;
    }
    return out;
}

void drawOrientedParamTriangles(const NeutralSurfaceParamTracer& tracer)
{
    glBegin(GL_TRIANGLES);
    if (!tracer.tets.empty())
        for (const std::array<int, 3>& t : tracer.neutral_triangles)
            for (const Vector3& d : orientedParamDirections(tracer, t))
                sendNormalAndVertex(d, d);
    glEnd();
}

void OGLShaderPainter::drawNeutralSurface(const NeutralSurfaceState& neutral)
{
    const NeutralSurfaceTracer* tracer = neutral.neutralTracer.get();
    if (!tracer)
        return;
    neutralSurfaceGL.init_gl(*tracer);
    // The matrices are read before IdentityMatrices loads identities; reading them afterwards
    // would give an identity MVP.
    const CurrentMatrices m = readCurrentMatrices();
    const std::array<float, 16> light = lightBlock();
    {
        // The block is scoped so the stacks are popped before the wireframe is drawn.
        const IdentityMatrices identity;
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        neutralSurfaceGL.set_light_buffer(light);
        neutralSurfaceGL.draw(m.mvp.data());
        checkGLErrors(__LINE__);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (showWireframe)
        drawAsBlackLines([tracer] { drawTriangleRecords(tracer->clip_triangles); });
}

void OGLShaderPainter::drawNeutralParamSurface(const NeutralSurfaceState& neutral)
{
    if (!neutral.neutral_surface_param_tracer)
        return;
    const NeutralSurfaceParamTracer& tracer = *neutral.neutral_surface_param_tracer;
    neutralParamSurfaceGL.init_gl(tracer);
    const CurrentMatrices m = readCurrentMatrices();
    const std::array<float, 16> light = lightBlock();
    {
        const IdentityMatrices identity;
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
        neutralParamSurfaceGL.set_light_buffer(light);
        const Vector3& c = neutral.neutralColor;
        neutralParamSurfaceGL.draw(m.mvp.data(), neutral.neutralUseNormalColor, neutral.neutralUseUniformColor,
                                   {float(c.x), float(c.y), float(c.z)});
        checkGLErrors(__LINE__);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (showWireframe)
        drawAsBlackLines([&tracer] { drawIndexedTriangles(tracer.neutral_verts, tracer.neutral_triangles); });
}

void OGLShaderPainter::drawNeutralParamCurves(const NeutralSurfaceState& neutral, int face)
{
    if (!neutral.neutral_surface_param_tracer)
        return;
    const NeutralSurfaceParamTracer& tracer = *neutral.neutral_surface_param_tracer;
    glLineWidth(2.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    checkGLErrors(__LINE__);
    const int faces = static_cast<int>(tracer.face_infos.size());
    const bool one = face >= 0 && face <= 3;
    // A face in 0..3 draws that face alone, bounded by the face count, and any other value draws
    // all faces; for example, face 2 with two faces draws nothing, and face -1 draws both.
    for (int f = one ? face : 0; f < (one ? std::min(face + 1, faces) : faces); ++f)
        for (const NeutralSurfaceParamTracer::FaceCurve& curve : tracer.face_infos[f].curves) {
            glBegin(GL_LINE_STRIP);
            // Each curve becomes its own open strip through its points' record positions.
            for (const NeutralSurfaceParamTracer::CurvePoint& p : curve) {
                const Vector3& v = tracer.record_vertex(p.vertex).pos;
                glVertex3f(float(v.x), float(v.y), float(v.z));
            }
            glEnd();
            checkGLErrors(__LINE__);
        }
}

void OGLShaderPainter::drawTranslucentTriangles(const std::vector<NeutralSampleTriangle>& triangles)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth writes are turned off, and no culling or two-sided lighting is set, unlike the
    // parameterised version below.
    glDepthMask(GL_FALSE);
    glColor4f(1.0f, 1.0f, 0.0f, 0.5f);
    drawTriangleRecordsOnSphere(triangles);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (showWireframe)
        drawAsBlackLines([&triangles] { drawTriangleRecordsOnSphere(triangles); });
}

void OGLShaderPainter::drawNeutralParamSphereTranslucent(const NeutralSurfaceState& neutral)
{
    if (!neutral.neutral_surface_param_tracer)
        return;
    const NeutralSurfaceParamTracer& tracer = *neutral.neutral_surface_param_tracer;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glColor4f(1.0f, 1.0f, 0.0f, 0.5f);
    glEnable(GL_CULL_FACE);
    // The front-culled pass runs first, so back-facing triangles are drawn before front-facing
    // ones.
    for (const GLenum culled : {GL_FRONT, GL_BACK}) {
        glCullFace(culled);
        drawOrientedParamTriangles(tracer);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (showWireframe)
        drawAsBlackLines([&tracer] { drawOrientedParamTriangles(tracer); });
    // Two-sided lighting is switched off only after the wire pass, so the black lines are drawn
    // with it still on.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
}
