// Shadings of the sphere of directions: the neutral level set, the median-eigenvector image, the
// translucent shell and the sphere at infinity of the linear field.

#include "OpenGL/OGLShaderPainter.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DisplaySwitches.h"
#include "Fields/LinearFieldBasis.h"
#include "Fields/LinearFieldResults.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "math/Constants.h"

#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Copies the current fixed-function model-view-projection and model-view matrices into the bound
// program; every caller begins its program before this.
void setSphereMatrices(OGLShaderProgram& program)
{
    const CurrentMatrices m = readCurrentMatrices();
    program.setUniformMatrix4("MVP", 1, false, m.mvp.data());
    program.setUniformMatrix4("MV", 1, false, m.mv.data());
}

// The nine values go row by row with transpose off, and GL reads them column-major, so the
// shader's first column holds t's first row; a symmetric tensor comes out unchanged.
void setMatrix3(OGLShaderProgram& program, const char* name, const Matrix33& t)
{
    const float values[9] = {static_cast<float>(t.m00), static_cast<float>(t.m01), static_cast<float>(t.m02),
                             static_cast<float>(t.m10), static_cast<float>(t.m11), static_cast<float>(t.m12),
                             static_cast<float>(t.m20), static_cast<float>(t.m21), static_cast<float>(t.m22)};
    program.setUniformMatrix3(name, 1, false, values);
}

// Every sphere triangle with each vertex's unit direction as normal and vertex, color (when
// given) before every vertex; a vertex at the origin keeps its own position.
void drawSpherePass(const TriMesh* sphere, bool projectToUnitSphere, const float* color)
{
    // The mesh must be non-null; it is dereferenced without a check.
    glBegin(GL_TRIANGLES);
    for (const Triangle* t : sphere->triangles)
        for (const Vertex* v : t->vertices) {
            const Vector3 unit = sphereDirection(v->position);
            // True only for the sphere at infinity; otherwise each vertex stays where the mesh has
            // it and only its normal is the unit direction.
            const Vector3& p = projectToUnitSphere ? unit : v->position;
            if (color)
                glColor4fv(color);
            glNormal3d(unit.x, unit.y, unit.z);
            glVertex3d(p.x, p.y, p.z);
        }
    glEnd();
}

// The lit, opaque state the level-set and median-eigenvector shadings start from.
void beginSphereState()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Fill mode with depth offset (factor, 1); callers disable GL_POLYGON_OFFSET_FILL themselves.
void beginPolygonOffset(float factor)
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, 1.0f);
}

// The mode value as the shader takes it: exactly ±1 moved just inside, where the level set is
// singular.
float shaderModeValue(double m)
{
    // Exact comparison: 1.0 becomes 0.9999999f while 0.99 passes through as 0.99f.
    if (m == 1.0)
        return 0.9999999f;
    if (m == -1.0)
        return -0.9999999f;
    return static_cast<float>(m);
}

} // namespace

// Divides by the length, so (0, 3, 4) becomes (0, 0.6, 0.8); the zero vector is returned as is,
// avoiding a division by zero.
Vector3 sphereDirection(const Vector3& p)
{
    const double length = p.length();
    return length > 0.0 ? p / length : p;
}

// Uploads tBarPrime's first-row entries m00, m01, m02 and the entries m11, m12, plus its first two
// eigenvalues, then draws the sphere in green at its mesh positions with offset (1, 1) and
// restores the LIC state.
void OGLShaderPainter::drawNeutralLevelSetSphere(const TriMesh* sphere, const LinearFieldResults& results)
{
    beginSphereState();
    OGLShaderProgram& program = *neutralLevelSetProgram;
    program.begin();
    setSphereMatrices(program);
    // tBarPrime is read through m00…m12 only; its remaining entries are not sent.
    const Matrix33& t = results.tBarPrime;
    program.setUniform3f("Tbar_prime_3c", static_cast<float>(t.m00), static_cast<float>(t.m01),
                         static_cast<float>(t.m02));
    program.setUniform2f("Tbar_prime_2c", static_cast<float>(t.m11), static_cast<float>(t.m12));
    program.setUniform1f("evalue_a", static_cast<float>(results.tBarPrimeEigenvalues[0]));
    program.setUniform1f("evalue_b", static_cast<float>(results.tBarPrimeEigenvalues[1]));
    beginPolygonOffset(1.0f);
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    drawSpherePass(sphere, false, green);
    glDisable(GL_POLYGON_OFFSET_FILL);
    program.end();
    restoreLicState();
    checkGLErrors(__LINE__);
}

// Both direction fields must fit the sphere mesh, or only the LIC state is restored. Each field is
// rendered twice, at rotations 0 and π/2, and each image is advected into its own LIC slot: 0 and
// 1 for the first field, 2 and 3 for the second. The four LIC results bind to texture units 0–3,
// the two field images to units 4 and 5.
void OGLShaderPainter::drawMedianEigenvectorSphereLIC(const TriMesh* sphere, const VertexDirections& first,
                                                      const VertexDirections& second, const LinearFieldResults& results,
                                                      const DisplaySwitches& switches, double mode)
{
    constexpr int N = BoundSurfTensorField::lineSymmetry;
    if (!fieldFitsMesh(sphere, first) || !fieldFitsMesh(sphere, second)) {
        restoreLicState();
        return;
    }
    beginSphereState();
    const OGLTexture& noise = coloredLicNoise ? *colorNoiseTex : *greyNoiseTex;
    // One field image and one advection pass per direction and field: N = 2 needs no rotation.
    struct FieldImages {
        const VertexDirections& directions;
        RenderTarget& target;
        const OGLTexture& image;
        int firstLic;
    };
    const FieldImages fields[2] = {{first, fieldImageFbo[0], fieldImage(0), 0},
                                   {second, fieldImage2Fbo, fieldImage2(), 2}};
    for (const FieldImages& f : fields)
        for (int k = 0; k < 2; ++k) {
            // k · halfPi gives the rotations 0 and π/2.
            drawFieldImage(f.target, sphere, f.directions, N, static_cast<float>(k * QuonMath::halfPi));
            advectNoise(f.firstLic + k, noise, f.image, 0);
        }

    OGLShaderProgram& program = *medianEigenvectorSphereProgram;
    program.begin();
    setSphereMatrices(program);
    for (int i = 0; i < 4; ++i) {
        const char* names[4] = {"img0", "img1", "img2", "img3"};
        program.setTexture2D(names[i], licImage(i), i);
    }
    program.setTexture2D("blend1", fieldImage(0), 4);
    program.setTexture2D("blend2", fieldImage2(), 5);
    program.setUniform1i("N", N);
    const std::pair<const char*, bool> uniforms[] = {
        {"showAllRegions", switches.showAllRegions}, {"showRealAndComplex", switches.showRealAndComplex},
        {"showCCWandCW", switches.showCCWandCW},     {"showSignDiff", switches.showSignDiff},
        {"showM1Sign", switches.showM1Sign},         {"showM2Sign", switches.showM2Sign},
        {"showTangent", switches.showTangent},       {"nonrepeat", switches.nonrepeat}};
    // Each display switch reaches the shader as the integer 1 or 0.
    for (const auto& [name, on] : uniforms)
        program.setUniform1i(name, on ? 1 : 0);
    // The five t0Prime components split as three for T0_prime_3c and two for T0_prime_2c.
    const std::array<double, 5>& t0 = results.t0Prime;
    program.setUniform3f("T0_prime_3c", static_cast<float>(t0[0]), static_cast<float>(t0[1]),
                         static_cast<float>(t0[2]));
    program.setUniform2f("T0_prime_2c", static_cast<float>(t0[3]), static_cast<float>(t0[4]));
    setMatrix3(program, "T", results.tBarPrime);
    // The blend angle is t2BarTheta quarter turns: t2BarTheta = 0 gives θ = 0 and T2_bar =
    // t0PrimeTensor, and t2BarTheta = 1 gives θ = π/2 and T2_bar = tBarPrime.
    const double theta = results.t2BarTheta * QuonMath::halfPi;
    setMatrix3(program, "T2_bar", results.tBarPrime * std::sin(theta) + results.t0PrimeTensor * std::cos(theta));
    program.setUniform1f("M", shaderModeValue(mode));
    beginPolygonOffset(1.0f);
    drawSpherePass(sphere, false, nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    program.end();
    restoreLicState();
    checkGLErrors(__LINE__);
}

// A grey shell at alpha 0.1, blended with depth test and depth writes off and two-sided lighting
// on; culling, depth writes and the one-sided light model are put back before the LIC state is
// restored.
void OGLShaderPainter::drawTranslucentSphereShell(const TriMesh* sphere)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    beginPolygonOffset(1.0f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_CULL_FACE);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.1f};
    // Back faces first, so the front ones blend over them.
    for (const GLenum culled : {GL_FRONT, GL_BACK}) {
        glCullFace(culled);
        drawSpherePass(sphere, false, grey);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    restoreLicState();
    checkGLErrors(__LINE__);
}

// Clears to the background, then shades the mesh projected onto the unit sphere with the three
// linear-coefficient tensors as Tx, Ty and Tz.
void OGLShaderPainter::drawInfiniteSphere(const LinearFieldBasis& basis, const TriMesh* sphere)
{
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    clearToBackground();
    // The factor 2 set here is replaced by 1 before the sphere is drawn.
    beginPolygonOffset(2.0f);
    glColor4f(0.7f, 0.7f, 0.7f, 1.0f);
    checkGLErrors(__LINE__);

    OGLShaderProgram& program = *infiniteSphereProgram;
    program.begin();
    setSphereMatrices(program);
    const char* names[3] = {"Tx", "Ty", "Tz"};
    for (int k = 0; k < 3; ++k)
        setMatrix3(program, names[k], basis.linCoeffs.tensor(k));
    beginPolygonOffset(1.0f);
    drawSpherePass(sphere, true, nullptr);
    program.end();
    glDisable(GL_POLYGON_OFFSET_FILL);
    restoreLicState();
    checkGLErrors(__LINE__);
}
