/*
 * GoogleTest cases that drive the OpenGL shader painter's line integral convolution and sphere
 * routines in a real 256 × 256 context, then read back window pixels, offscreen textures, program
 * uniforms or counts gathered through a PainterRecord. PainterLic skips when there is no display,
 * sets an orthographic view that maps the flat square exactly onto the window, and builds that
 * square. PainterSphere adds an icosphere, a cube tet mesh and a tensor field on it. Most tests
 * also call expectRestoredState to check the GL state each routine leaves behind.
 */
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "ShapeObjects/Vertex.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using QuonMath::Vector2;
using QuonMath::Vector3;
using namespace trimesh_fixtures;

namespace {

// Shared by the context size, the viewport and every pixel index below, which treat readPixels as
// tightly packed RGBA rows of this width.
constexpr int windowSize = 256;

// The square [−1, 1]² in the plane z = 0 as a grid of 8 × 8 cells, with the plane's own tangent
// frame at every vertex (x and y), so a field value is a world direction.
std::unique_ptr<TriMesh> makeFlatSquare()
{
    // Nine points per side give 81 vertices, and two triangles per cell give 128 triangles.
    constexpr int cells = 8;
    std::vector<Vector3> points;
    std::vector<Triple> triangles;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
            points.emplace_back(-1.0 + 2.0 * i / cells, -1.0 + 2.0 * j / cells, 0.0);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // a is the cell's lower-left vertex in the row-major layout nine wide, b is its right
            // neighbour, c is above a and d is above b; for example j = 0, i = 0 gives 0, 1, 9,
            // 10.
            const int a = j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
            // Both triangles share the diagonal a–d and run counter-clockwise seen from +z, e.g.
            // (−1,−1), (−0.75,−1), (−0.75,−0.75).
            triangles.push_back({a, b, d});
            triangles.push_back({a, d, c});
        }
    auto mesh = makeMesh(points, triangles);
    mesh->build(false);
    // The frame is written after build, so the fixed plane frame is what the painter sees,
    // whatever build set.
    for (Vertex* v : mesh->vertices) {
        v->normal = Vector3(0, 0, 1);
        v->tangentU = Vector3(1, 0, 0);
        v->tangentV = Vector3(0, 1, 0);
    }
    return mesh;
}

VertexDirections constantField(const TriMesh& mesh, const Vector2& value)
{
    VertexDirections field;
    // Every vertex gets the same value, and the field is sized to the mesh's vertex list.
    field.init(mesh.vertices, value);
    return field;
}

// Normalised autocorrelation of a channel's luminance at the given lag over the window's inner
// half, where the square fills the view.
double autocorrelation(const std::vector<unsigned char>& rgba, int dx, int dy)
{
    auto lum = [&](int x, int y) {
        // Pixel (x, y) starts at byte 4·(y·256 + x); luminance is the plain mean of R, G and B.
        const size_t i = 4 * (static_cast<size_t>(y) * windowSize + x);
        return (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3.0;
    };
    // lo = 64 and hi = 192 give 128 × 128 = 16384 samples; with the small positive lags used here,
    // x + dx stays below 256, so no read leaves the buffer.
    const int lo = windowSize / 4, hi = 3 * windowSize / 4;
    double mean = 0.0;
    int n = 0;
    for (int y = lo; y < hi; ++y)
        for (int x = lo; x < hi; ++x, ++n)
            mean += lum(x, y);
    mean /= n;
    double covariance = 0.0, variance = 0.0;
    for (int y = lo; y < hi; ++y)
        for (int x = lo; x < hi; ++x) {
            const double a = lum(x, y) - mean;
            covariance += a * (lum(x + dx, y + dy) - mean);
            variance += a * a;
        }
    // Near 1 when pixels at the lag look alike (streaks along the lag), near 0 when they are
    // unrelated.
    return covariance / variance;
}

// A texture's RGBA floats.
std::vector<float> readTexture(const OGLTexture& texture)
{
    // Sized for the painter's offscreen size in both directions with four float channels, which
    // every image read here is assumed to have.
    std::vector<float> texels(4 * OGLShaderPainter::offscreenSize * OGLShaderPainter::offscreenSize);
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

void fillTarget(RenderTarget& fbo, float r, float g, float b, float a)
{
    // Binding first makes the clear land in the target rather than the window; unbinding sends
    // later drawing back to the window.
    fbo.bind();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fbo.unbind();
}

GLint currentProgramOf(OGLShaderProgram* program)
{
    GLint id = 0;
    // The GL name is read from GL_CURRENT_PROGRAM while begin has the program in use, and end runs
    // before returning.
    program->begin();
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    program->end();
    return id;
}

std::vector<float> uniformValues(OGLShaderProgram* program, const char* name, int count)
{
    const GLint id = currentProgramOf(program);
    std::vector<float> values(static_cast<size_t>(count));
    // Reads count floats of the named uniform; for a mat3, GL returns them column by column.
    glGetUniformfv(static_cast<GLuint>(id), glGetUniformLocation(static_cast<GLuint>(id), name), values.data());
    return values;
}

// What every convolution and sphere routine leaves behind.
void expectRestoredState(const char* routine)
{
    // The baseline is: blend colour all ones, blending off, depth test on, texture unit 0 active,
    // depth writes on.
    GLfloat blendColor[4];
    glGetFloatv(GL_BLEND_COLOR, blendColor);
    for (const float c : blendColor)
        EXPECT_EQ(c, 1.0f) << routine;
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << routine;
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << routine;
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0) << routine;
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites) << routine;
}

} // namespace

class PainterLic : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<GLTestContext>(windowSize, windowSize);
        // Without a display the test is skipped; with one, a context that fails to come up is a
        // hard failure.
        if (!context->hasDisplay())
            GTEST_SKIP() << context->reason();
        ASSERT_TRUE(context->isValid()) << context->reason();
        glViewport(0, 0, windowSize, windowSize);
        painter = std::make_unique<OGLShaderPainter>();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // x and y span [−1, 1], so the square fills the window; the depth range −2..2 keeps both
        // the z = 0 plane and the unit sphere inside it.
        glOrtho(-1, 1, -1, 1, -2, 2);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        square = makeFlatSquare();
    }

    // The window cleared to blue, then the convolution of field on the square.
    std::vector<unsigned char> drawSquare(const VertexDirections& field, int N, bool colored)
    {
        // The blue clear lets tests tell untouched pixels from drawn ones.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        painter->drawNSymFieldLIC(square.get(), field, N, colored);
        EXPECT_FALSE(painter->checkGLErrors(__LINE__));
        return context->readPixels();
    }

    // Destruction runs in reverse order, so the square and painter go before the context and the
    // hooks outlive all three.
    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, nullptr};
    std::unique_ptr<GLTestContext> context;
    std::unique_ptr<OGLShaderPainter> painter;
    std::unique_ptr<TriMesh> square;
};

TEST_F(PainterLic, PassesAndRotationsFollowTheSymmetryOrder)
{
    struct Case {
        int N, passes, rotations;
    };
    const VertexDirections field = constantField(*square, Vector2(1, 0));
    // Each case gives N, then the passes and rotations expected per direction; with two
    // directions, the counts doubled, e.g. N = 3 expects 6 advections and 4 rotations.
    for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 0}, Case{3, 3, 2}, Case{4, 2, 1}, Case{6, 3, 2}}) {
        PainterRecord record;
        // The recorder is set only around this draw and reset afterwards, so nothing writes to the
        // loop-local record once it is gone.
        painter->recorder = &record;
        drawSquare(field, c.N, true);
        painter->recorder = nullptr;
        EXPECT_EQ(record.licAdvections, 2 * c.passes) << c.N;
        EXPECT_EQ(record.licRotations, 2 * c.rotations) << c.N;
        ASSERT_EQ(record.licDirections.size(), 2u) << c.N;
        EXPECT_FLOAT_EQ(record.licDirections[0][0], 1.0f);
        EXPECT_FLOAT_EQ(record.licDirections[0][1], 0.0f);
        // The second direction is the first turned by π/N: N = 4 gives about (0.7071, 0.7071) and
        // N = 1 gives (−1, 0).
        EXPECT_NEAR(record.licDirections[1][0], std::cos(QuonMath::pi / c.N), 1e-6) << c.N;
        EXPECT_NEAR(record.licDirections[1][1], std::sin(QuonMath::pi / c.N), 1e-6) << c.N;
    }
}

TEST_F(PainterLic, AnEmptyOrStaleFieldTouchesNoTargetAndAStaleOneIsReportedOnce)
{
    // Distinct per-channel values, so any write to a target changes the readback.
    const float sentinel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::vector<RenderTarget*> targets = {&painter->fieldImageFbo[0], &painter->fieldImageFbo[1],
                                          &painter->normalsImageFbo, &painter->licImageFbo[0],
                                          &painter->licImageFbo[1]};
    std::vector<const OGLTexture*> images = {&painter->fieldImage(0), &painter->fieldImage(1), &painter->normalsImage(),
                                             &painter->licImage(0), &painter->licImage(1)};
    for (RenderTarget* target : targets)
        fillTarget(*target, sentinel[0], sentinel[1], sentinel[2], sentinel[3]);
    std::vector<std::vector<float>> before;
    for (const OGLTexture* image : images)
        before.push_back(readTexture(*image));

    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<unsigned char> cleared = context->readPixels();
    VertexDirections stale;
    // One entry short of the square's vertex count, so the field does not fit the mesh; the
    // default-constructed field in the loop is the empty case.
    stale.init(square->vertices.size() - 1, Vector2(1, 0));
    ConsoleCapture console;
    // Empty once, stale twice: the single console line expected after the loop shows the mismatch
    // is reported on the first stale call only.
    for (const VertexDirections* field : {new VertexDirections(), &stale, &stale}) {
        // Blending is turned on and the blend colour set to 0.5 before each call, so
        // expectRestoredState proves the early return itself puts them back.
        glEnable(GL_BLEND);
        glBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
        painter->drawNSymFieldLIC(square.get(), *field, 2, true);
        expectRestoredState("early return");
        EXPECT_EQ(context->readPixels(), cleared);
        if (field != &stale)
            delete field;
    }
    // Every offscreen target must match its sentinel fill, so the early return touched none of
    // them.
    for (size_t i = 0; i < images.size(); ++i)
        EXPECT_EQ(readTexture(*images[i]), before[i]) << "target " << i;
    ASSERT_EQ(console.lines().size(), 1u) << console.text();
    EXPECT_NE(console.lines()[0].find("does not fit"), std::string::npos) << console.lines()[0];
}

TEST_F(PainterLic, AConstantLineFieldGivesStreaksAlongItAndReplacesThePreviousImage)
{
    // Both convolution targets start red, so anything kept from a previous image would push red
    // above green.
    fillTarget(painter->licImageFbo[0], 1, 0, 0, 1);
    fillTarget(painter->licImageFbo[1], 1, 0, 0, 1);
    const std::vector<unsigned char> window = drawSquare(constantField(*square, Vector2(1, 0)), 2, true);
    expectRestoredState("drawNSymFieldLIC");
    // A 3-pixel lag: the field points along x, so neighbours along x should match closely and
    // neighbours along y should not.
    const double alongX = autocorrelation(window, 3, 0), alongY = autocorrelation(window, 0, 3);
    EXPECT_GT(alongX, 0.5);
    EXPECT_LT(alongY, 0.3);
    EXPECT_GT(alongX, alongY + 0.4);

    // The first pass has weight 1: no red is left of the pre-fill, the channels' means agree.
    for (int k = 0; k < 2; ++k) {
        const std::vector<float> lic = readTexture(painter->licImage(k));
        double red = 0.0, green = 0.0;
        for (size_t i = 0; i < lic.size(); i += 4) {
            red += lic[i];
            green += lic[i + 1];
        }
        // Red and green means within 5 % of each other show that no red from the pre-fill
        // survived.
        EXPECT_NEAR(red / green, 1.0, 0.05) << k;
    }
}

TEST_F(PainterLic, GreyNoiseTakesTheMeshColourModeAndMode3KeepsTheCurrentColour)
{
    // The mesh is red and the current colour below is green; mode 0 must give pixels with zero
    // green and blue, mode 3 pixels with R = G = B.
    for (Vertex* v : square->vertices)
        v->setColor(1.0, 0.0, 0.0, 1.0);
    const VertexDirections field = constantField(*square, Vector2(0, 1));
    painter->coloredLicNoise = false;
    struct Case {
        int mode;
        bool red;
    };
    for (const Case& c : {Case{0, true}, Case{3, false}}) {
        painter->meshColorMode = c.mode;
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        const std::vector<unsigned char> window = drawSquare(field, 2, false);
        int grey = 0, red = 0, lit = 0;
        for (size_t i = 0; i < window.size(); i += 4) {
            lit += window[i] > 0;
            grey += window[i] == window[i + 1] && window[i + 1] == window[i + 2];
            red += window[i + 1] == 0 && window[i + 2] == 0;
        }
        EXPECT_GT(lit, windowSize * windowSize / 2) << c.mode;
        // Reaching 65536 means every pixel qualifies, which also shows no blue background is left
        // anywhere.
        EXPECT_EQ(c.red ? red : grey, windowSize * windowSize) << c.mode;
    }
}

class PainterSphere : public PainterLic {
protected:
    void SetUp() override
    {
        PainterLic::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the skip is checked
        // again here.
        if (IsSkipped())
            return;
        sphere = makeIcosphere(2);
        sphere->build(true);
        mesh = cubeTetMesh(1);
        // Console output is captured while the tet mesh is built and the field is created, until
        // SetUp ends.
        ConsoleCapture quiet;
        mesh->build();
        field = TensorField3D::create(mesh.get());
        ASSERT_TRUE(field);
    }

    std::unique_ptr<TriMesh> sphere;
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
};

TEST_F(PainterSphere, TheMedianEigenvectorSphereSendsModeAndBlendedTensor)
{
    const VertexDirections directions = constantField(*sphere, Vector2(1, 0));
    // Modes ±1 are expected as ±0.9999999f and 0.5 as 0.5f, compared exactly.
    for (const auto& [mode, sent] : {std::pair{1.0, 0.9999999f}, {-1.0, -0.9999999f}, {0.5, 0.5f}}) {
        field->modeValue = mode;
        painter->drawMedianEigenvectorSphereLIC(sphere.get(), directions, directions, *field, *field, field->modeValue);
        EXPECT_EQ(uniformValues(painter->medianEigenvectorSphereProgram, "M", 1)[0], sent) << mode;
    }
    expectRestoredState("drawMedianEigenvectorSphereLIC");

    // Both matrices are symmetric, so the column order of the read-back uniform does not matter;
    // t2BarTheta 0 expects t0PrimeTensor and 1 expects tBarPrime.
    field->tBarPrime = QuonMath::Matrix33(1, 2, 3, 2, 4, 5, 3, 5, -5);
    field->t0PrimeTensor = QuonMath::Matrix33(-1, 0.5, 0, 0.5, 2, 0.25, 0, 0.25, -1);
    for (const double theta : {0.0, 1.0}) {
        field->t2BarTheta = theta;
        painter->drawMedianEigenvectorSphereLIC(sphere.get(), directions, directions, *field, *field, field->modeValue);
        const QuonMath::Matrix33& expected = theta == 0.0 ? field->t0PrimeTensor : field->tBarPrime;
        const std::vector<float> t2 = uniformValues(painter->medianEigenvectorSphereProgram, "T2_bar", 9);
        const double e[9] = {expected.m00, expected.m01, expected.m02, expected.m10, expected.m11,
                             expected.m12, expected.m20, expected.m21, expected.m22};
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(t2[i], e[i], 1e-6) << theta << " entry " << i;
    }
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
}

TEST_F(PainterSphere, TheSphereAtInfinityTakesTheSpatialTensorsAndClearsTheFrame)
{
    // Coefficients 0 to 19; the Tx expected below is symmetric with trace 0 + 12 − 12 = 0.
    for (int i = 0; i < 20; ++i)
        field->linCoeffs[i] = i;
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The window was cleared to blue, so a white corner shows the routine clears to
    // backgroundColor; the scale of 0.5 keeps the sphere away from the corner.
    painter->backgroundColor = {1, 1, 1, 1};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(0.5f, 0.5f, 0.5f);
    painter->drawInfiniteSphere(*field, sphere.get());
    expectRestoredState("drawInfiniteSphere");
    const std::vector<float> tx = uniformValues(painter->infiniteSphereProgram, "Tx", 9);
    EXPECT_EQ(tx, (std::vector<float>{0, 4, 8, 4, 12, 16, 8, 16, -12}));
    const std::vector<unsigned char> window = context->readPixels();
    // The corner is cleared to the background, the centre shows the sphere.
    EXPECT_EQ(pixelAt(window, windowSize, 0, 0), (Pixel{255, 255, 255, 255}));
    EXPECT_NE(pixelAt(window, windowSize, windowSize / 2, windowSize / 2), (Pixel{255, 255, 255, 255}));
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
}

TEST_F(PainterSphere, TheTranslucentShellWritesNoDepth)
{
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // before holds the cleared depth of 1.0 everywhere; an unchanged buffer afterwards means the
    // shell wrote no depth.
    std::vector<float> before(windowSize * windowSize), after(windowSize * windowSize);
    glReadPixels(0, 0, windowSize, windowSize, GL_DEPTH_COMPONENT, GL_FLOAT, before.data());
    painter->drawTranslucentSphereShell(sphere.get());
    glReadPixels(0, 0, windowSize, windowSize, GL_DEPTH_COMPONENT, GL_FLOAT, after.data());
    EXPECT_EQ(after, before);
    expectRestoredState("drawTranslucentSphereShell");
    // Something was blended in: the centre is no longer black.
    EXPECT_GT(pixelAt(context->readPixels(), windowSize, windowSize / 2, windowSize / 2)[0], 0);

    painter->drawNeutralLevelSetSphere(sphere.get(), *field);
    expectRestoredState("drawNeutralLevelSetSphere");
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
}

TEST(SphereDirection, IsTheUnitDirectionAndTheOriginItself)
{
    // The zero vector comes back as zero; (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8).
    EXPECT_EQ(sphereDirection(Vector3(0, 0, 0)), Vector3(0, 0, 0));
    const Vector3 d = sphereDirection(Vector3(0, 3, 4));
    EXPECT_NEAR(d.y, 0.6, 1e-15);
    EXPECT_NEAR(d.z, 0.8, 1e-15);
}

TEST_F(PainterSphere, TheFieldsSliceDiskIsDrawnUnderItsPlacementOnlyWhileEnabled)
{
    field->curvePlaneDirections.init(field->slicePlaneMesh->vertices, Vector2(1, 0));
    // Shrunk to a quarter and moved into the upper right quadrant.
    field->curvePlaneMatrix = {0.25f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.25f, 0, 0.5f, 0.5f, 0, 1};
    auto drawn = [&] {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        painter->drawFieldSurfaceLIC(*field);
        return context->readPixels();
    };
    const std::vector<unsigned char> off = drawn();
    for (size_t i = 0; i < off.size(); i += 4)
        ASSERT_EQ(off[i + 2], 255);
    field->slicePlaneEnabled = 1;
    const std::vector<unsigned char> on = drawn();
    const Pixel blue{0, 0, 255, 255};
    // The disk's centre (0.5, 0.5) is drawn, the other quadrants are not.
    EXPECT_NE(pixelAt(on, windowSize, 3 * windowSize / 4, 3 * windowSize / 4), blue);
    EXPECT_EQ(pixelAt(on, windowSize, windowSize / 4, windowSize / 4), blue);
    EXPECT_EQ(pixelAt(on, windowSize, windowSize / 4, 3 * windowSize / 4), blue);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A modelview stack depth of 1 shows the routine popped every matrix it pushed.
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(painter->checkGLErrors(__LINE__));
}
