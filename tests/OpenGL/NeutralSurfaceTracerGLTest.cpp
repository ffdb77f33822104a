// The painter's GL side of the neutral surfaces on a real context: the uploaded vertices and light
// block read back, the state draw leaves, the drawn surface and its clip planes, a missing shader,
// and the upload again when the tracer's data changes.

#include "OpenGL/NeutralSurfaceTracerGL.h"

#include "FileIO/wx/ImageFileWriter.h"
#include "OpenGL/NeutralSurfaceGL.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "math/LinearCoefficients.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "support/ConsoleCapture.h"
#include "support/DefaultLinearField.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

using QuonMath::Vector3;

namespace {

constexpr int surfaceViewSize = 256;

// A linear field over the field's reference tetrahedron (a regular one in the cube [−1, 1]³):
// twenty coefficients, per component the x, y, z and constant terms.
NeutralTetInput referenceTet()
{
    const QuonMath::LinearCoefficients& c = defaultLinearCoefficients;
    NeutralTetInput tet;
    tet.points = {Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, 1), Vector3(-1, 1, 1)};
    for (int v = 0; v < 4; ++v) {
        const Vector3& p = tet.points[v];
        const std::array<double, 5> five = QuonMath::fiveComponents(c.at(p));
        for (int i = 0; i < 5; ++i)
            tet.coeffs[v][i] = five[i];
    }
    return tet;
}

// The parameterised tracer's records of the same tetrahedron; face i leaves out corner i.
struct ParamRecords {
    std::vector<MeshVertexRecord> vertices;
    std::vector<MeshFaceRecord> faces = {{{1, 2, 3}}, {{0, 2, 3}}, {{0, 1, 3}}, {{0, 1, 2}}};
    std::vector<MeshTetRecord> tets = {{0, {0, 1, 2, 3}, {0, 1, 2, 3}}};

    explicit ParamRecords(const NeutralTetInput& tet)
    {
        for (int k = 0; k < 4; ++k)
            vertices.push_back({tet.points[k], tet.coeffs[k]});
    }
};

class NeutralSurfaceGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<GLTestContext>(surfaceViewSize, surfaceViewSize);
        if (!context->isValid())
            GTEST_SKIP() << context->reason();
        glViewport(0, 0, surfaceViewSize, surfaceViewSize);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Lit pixels per half of the image (left, right).
    std::array<int, 2> litPixels() const
    {
        const std::vector<unsigned char> rgba = context->readPixels();
        std::array<int, 2> count = {0, 0};
        for (int y = 0; y < surfaceViewSize; ++y) {
            for (int x = 0; x < surfaceViewSize; ++x) {
                const unsigned char* p = &rgba[4 * (y * surfaceViewSize + x)];
                if (p[0] + p[1] + p[2] > 0)
                    ++count[x < surfaceViewSize / 2 ? 0 : 1];
            }
        }
        return count;
    }

    void save(const std::string& name) const
    {
        const std::vector<unsigned char> rgba = context->readPixels();
        RGBImage image;
        image.width = image.height = surfaceViewSize;
        for (size_t i = 0; i < rgba.size(); i += 4)
            image.pixels.insert(image.pixels.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
        writeImageFile(std::string(VELTRANE_SCREENSHOT_DIR) + "/" + name, image);
    }

    std::unique_ptr<GLTestContext> context;
    OGLOutputHooks hooks;
};

template <class T>
std::vector<T> readBuffer(GLenum target, GLuint buffer, size_t count)
{
    std::vector<T> values(count);
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, 0, static_cast<GLsizeiptr>(count * sizeof(T)), values.data());
    glBindBuffer(target, 0);
    return values;
}

} // namespace

TEST_F(NeutralSurfaceGLTest, UploadsTheVerticesAndTheLightBlockAndDrawsTheSurface)
{
    const NeutralTetInput tet = referenceTet();
    NeutralSurfaceTracer tracer(4, 36, 36, &tet, &tet + 1);
    tracer.fill_vertex_buffer_b();
    ASSERT_GT(tracer.tri_count, 0);
    NeutralSurfaceTracerGL painterGL;
    painterGL.init_gl(tracer);
    ASSERT_NE(painterGL.gl, nullptr);
    const NeutralSurfaceGL& gl = *painterGL.gl;
    ASSERT_NE(gl.program, 0u);
    EXPECT_GE(gl.mvp_location, 0);
    ASSERT_NE(gl.light_block_index, GL_INVALID_INDEX);
    GLint binding = -1;
    glGetActiveUniformBlockiv(gl.program, gl.light_block_index, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);

    // The vertex buffer holds the CPU array byte for byte.
    EXPECT_EQ(gl.vertex_count, 3 * tracer.tri_count);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertex_buffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(size, 44 * 3 * tracer.tri_count);
    const std::vector<NeutralSurfaceVertex> back =
        readBuffer<NeutralSurfaceVertex>(GL_ARRAY_BUFFER, gl.vertex_buffer, tracer.vertex_data.size());
    EXPECT_EQ(std::memcmp(back.data(), tracer.vertex_data.data(), size), 0);

    // The light block as the painter fills it: eye, ambient, light, shading.
    const std::array<float, 16> light = {0, 0, 6, 1, 0.4f, 0.4f, 0.4f, 0, 0, 0, 6, 1, 0.4f, 0.4f, 0.6f, 10};
    painterGL.set_light_buffer(light);
    EXPECT_EQ((readBuffer<float>(GL_UNIFORM_BUFFER, gl.light_buffer, 16)),
              std::vector<float>(light.begin(), light.end()));

    // State before that draw must undo or set.
    for (int plane = 0; plane < 4; ++plane)
        glEnable(GL_CLIP_DISTANCE0 + plane);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.0f);
    painterGL.draw(cubeViewMvp);
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, 0);
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &value);
    EXPECT_EQ(value, 0);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0 + plane)) << plane;
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::array<int, 2> whole = litPixels();
    save("neutral-surface-buffers.png");
    EXPECT_GT(whole[0] + whole[1], surfaceViewSize * surfaceViewSize / 20);

    // A clip plane set with identity matrices keeps x ≤ 0 of the surface: the right half goes dark.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLdouble keepLeft[4] = {-1, 0, 0, 0};
    glClipPlane(GL_CLIP_PLANE0, keepLeft);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    painterGL.draw(cubeViewMvp);
    const std::array<int, 2> clipped = litPixels();
    save("neutral-surface-clipped.png");
    EXPECT_EQ(clipped[1], 0);
    EXPECT_GT(clipped[0], whole[0] / 2);
}

TEST_F(NeutralSurfaceGLTest, NothingUploadedDrawsNothing)
{
    NeutralSurfaceTracer tracer(0, 2, 2, nullptr, nullptr);
    NeutralSurfaceTracerGL painterGL;
    painterGL.draw(cubeViewMvp); // no GL part yet
    tracer.fill_vertex_buffer_a();
    painterGL.init_gl(tracer);
    EXPECT_EQ(painterGL.gl->vertex_count, 0);
    painterGL.draw(cubeViewMvp);
    EXPECT_EQ(litPixels()[0] + litPixels()[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(NeutralSurfaceGLTest, AMissingShaderIsReportedAndTheSurfaceNotDrawn)
{
    const NeutralTetInput tet = referenceTet();
    NeutralSurfaceTracer tracer(2, 9, 9, &tet, &tet + 1);
    tracer.fill_vertex_buffer_b();
    NeutralSurfaceTracerGL painterGL;
    ConsoleCapture console;
    {
        // The shaders are read relative to the working directory.
        TempFolder elsewhere;
        WorkingDirectory inside(elsewhere.path(""));
        painterGL.init_gl(tracer);
    }
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Could not read shader \"neutral_tracer/neutral.vert\""});
    ASSERT_NE(painterGL.gl, nullptr);
    EXPECT_EQ(painterGL.gl->program, 0u);
    painterGL.draw(cubeViewMvp);
    EXPECT_EQ(litPixels()[0] + litPixels()[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Indexed triangles: the index buffer reads back, and the three colourings reach the shader (light
// of ambient 1 only, so a pixel shows the colour itself).
TEST_F(NeutralSurfaceGLTest, IndexedTrianglesInEachColouring)
{
    // A square facing the viewer, normal +z, direction +y, as four vertices and two triangles.
    std::vector<NeutralSurfaceVertex> square;
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
        square.push_back({{x, y, 0, 1}, {0, 1, 0, 1}, {0, 0, 1}});
    const std::vector<std::array<int, 3>> triangles = {{0, 1, 2}, {0, 2, 3}};
    NeutralSurfaceGL gl;
    ASSERT_NE(gl.program, 0u);
    gl.upload(square);
    gl.upload_indices(triangles);
    EXPECT_EQ(gl.index_count, 6);
    EXPECT_EQ((readBuffer<int>(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer, 6)), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    gl.set_light_buffer({0, 0, 6, 1, 1, 1, 1, 0, 0, 0, 6, 1, 0, 0, 0, 10});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* name;
        bool normal, uniform;
        std::array<int, 3> rgb;
    };
    for (const Case& c : {Case{"direction", false, false, {0, 255, 0}}, Case{"normal", true, false, {0, 0, 255}},
                          Case{"uniform", false, true, {255, 0, 0}}}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.draw(identity, c.normal, c.uniform, {1, 0, 0});
        const std::vector<unsigned char> rgba = context->readPixels();
        const unsigned char* centre = &rgba[4 * (surfaceViewSize / 2 * surfaceViewSize + surfaceViewSize / 2)];
        EXPECT_EQ((std::array<int, 3>{centre[0], centre[1], centre[2]}), c.rgb) << c.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The parameterised surface: its index buffer holds neutral_triangles, draw leaves the state as the
// classified surface's does, and after release the next upload holds nothing.
TEST_F(NeutralSurfaceGLTest, ParameterisedSurfaceUploadsItsTrianglesAndDraws)
{
    const ParamRecords records(referenceTet());
    NeutralSurfaceParamTracer tracer(records.vertices, records.faces, records.tets, 144, 36, 36, M_PI / 36);
    ASSERT_FALSE(tracer.neutral_triangles.empty());
    NeutralSurfaceTracerGL painterGL;
    painterGL.draw(cubeViewMvp); // no GL part yet
    painterGL.init_gl(tracer);
    ASSERT_NE(painterGL.gl, nullptr);
    const NeutralSurfaceGL& gl = *painterGL.gl;
    ASSERT_NE(gl.program, 0u);
    EXPECT_EQ(gl.vertex_count, static_cast<GLsizei>(tracer.neutral_verts.size()));
    EXPECT_EQ(
        (readBuffer<std::array<int, 3>>(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer, tracer.neutral_triangles.size())),
        tracer.neutral_triangles);
    const std::vector<NeutralSurfaceVertex> records44 = tracer.vertex_records();
    const std::vector<NeutralSurfaceVertex> back =
        readBuffer<NeutralSurfaceVertex>(GL_ARRAY_BUFFER, gl.vertex_buffer, records44.size());
    EXPECT_EQ(std::memcmp(back.data(), records44.data(), records44.size() * sizeof(NeutralSurfaceVertex)), 0);

    painterGL.set_light_buffer({0, 0, 6, 1, 0.4f, 0.4f, 0.4f, 0, 0, 0, 6, 1, 0.4f, 0.4f, 0.6f, 10});
    for (int plane = 0; plane < 4; ++plane)
        glEnable(GL_CLIP_DISTANCE0 + plane);
    glUseProgram(gl.program);
    painterGL.draw(cubeViewMvp);
    GLint value = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0 + plane)) << plane;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::array<int, 2> lit = litPixels();
    save("neutral-param-surface.png");
    EXPECT_GT(lit[0] + lit[1], surfaceViewSize * surfaceViewSize / 20);

    tracer.release();
    EXPECT_TRUE(tracer.neutral_verts.empty() && tracer.neutral_triangles.empty() && tracer.tet_infos.empty());
    painterGL.init_gl(tracer);
    EXPECT_EQ(gl.vertex_count, 0);
    EXPECT_EQ(gl.index_count, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    painterGL.draw(cubeViewMvp);
    EXPECT_EQ(litPixels()[0] + litPixels()[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A surface that misses the tetrahedron still gets its (empty) buffers and draws nothing.
TEST_F(NeutralSurfaceGLTest, AMissedParameterisedSurfaceStillMakesItsBuffers)
{
    NeutralTetInput tet = referenceTet();
    for (int k = 0; k < 4; ++k)
        tet.coeffs[k] << 1.0 + 0.1 * k, 0.05 * k, -0.02 * k, 2.0, 0.03 * k;
    const ParamRecords records(tet);
    NeutralSurfaceParamTracer tracer(records.vertices, records.faces, records.tets, 144, 36, 36, M_PI / 36);
    EXPECT_TRUE(tracer.neutral_verts.empty());
    EXPECT_TRUE(tracer.neutral_triangles.empty());
    NeutralSurfaceTracerGL painterGL;
    painterGL.init_gl(tracer);
    ASSERT_NE(painterGL.gl, nullptr);
    EXPECT_NE(painterGL.gl->vertex_buffer, 0u);
    EXPECT_NE(painterGL.gl->index_buffer, 0u);
    EXPECT_EQ(painterGL.gl->index_count, 0);
    painterGL.draw(cubeViewMvp, true, false);
    EXPECT_EQ(litPixels()[0] + litPixels()[1], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The painter's copy follows the tracer's data: unchanged data is not uploaded again, a refill of
// the same tracer is, and so is a new tracer made at the old one's address.
TEST_F(NeutralSurfaceGLTest, TheCopyIsUploadedAgainWhenTheDataChanges)
{
    const NeutralTetInput tet = referenceTet();
    std::optional<NeutralSurfaceTracer> tracer;
    tracer.emplace(2, 9, 9, &tet, &tet + 1);
    tracer->fill_vertex_buffer_b();
    NeutralSurfaceTracerGL painterGL;
    const auto holds = [&painterGL](const std::vector<NeutralSurfaceVertex>& data) {
        const NeutralSurfaceGL& gl = *painterGL.gl;
        if (gl.vertex_count != static_cast<GLsizei>(data.size()))
            return false;
        const std::vector<NeutralSurfaceVertex> back =
            readBuffer<NeutralSurfaceVertex>(GL_ARRAY_BUFFER, gl.vertex_buffer, data.size());
        return std::memcmp(back.data(), data.data(), data.size() * sizeof(NeutralSurfaceVertex)) == 0;
    };
    painterGL.init_gl(*tracer);
    ASSERT_FALSE(tracer->vertex_data.empty());
    EXPECT_TRUE(holds(tracer->vertex_data));

    // Overwritten behind the copy's back: a call for unchanged data leaves the buffer alone.
    const std::vector<NeutralSurfaceVertex> zeros(tracer->vertex_data.size(), NeutralSurfaceVertex{});
    glBindBuffer(GL_ARRAY_BUFFER, painterGL.gl->vertex_buffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(zeros.size() * sizeof(NeutralSurfaceVertex)),
                    zeros.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    painterGL.init_gl(*tracer);
    EXPECT_TRUE(holds(zeros));

    tracer->fill_vertex_buffer_a();
    painterGL.init_gl(*tracer);
    EXPECT_TRUE(holds(tracer->vertex_data)) << "refilled";

    const NeutralSurfaceTracer* old = &*tracer;
    tracer.emplace(3, 18, 18, &tet, &tet + 1);
    ASSERT_EQ(&*tracer, old);
    tracer->fill_vertex_buffer_b();
    painterGL.init_gl(*tracer);
    EXPECT_TRUE(holds(tracer->vertex_data)) << "a new tracer at the same address";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
