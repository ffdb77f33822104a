// The painter's GL side of the mode-surface tracers on a real context: its program and light
// block, the pixels draw_immediate puts on screen for the start-up field's boundary-path surface in
// each colouring, the empty list, and a missing shader.

#include "OpenGL/ModeSurfaceTracerGL.h"

#include "FileIO/wx/ImageFileWriter.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "QuonOGL/src/SurfaceProgramGL.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

using namespace mode_mesh;
using QuonMath::Vector3;

namespace {

constexpr int imageSize = 512;

// Ambient 1 and no diffuse or highlight: a pixel shows its corner colour itself.
const std::array<float, 16> flatLight = {0, 0, 6, 1, 1, 1, 1, 0, 0, 0, 6, 1, 0, 0, 0, 10};

// The start-up field's tracer as the field's driver makes it for sphere text "4" (36 samples),
// "Use Quad Mesh" (boundary variant 0), mode 0.5.
std::unique_ptr<ModeSurfaceTracer> defaultFieldTracer(bool trace)
{
    const ModeMesh mesh = referenceTetOf(defaultLinearField());
    testing::internal::CaptureStdout();
    auto tracer = std::make_unique<ModeSurfaceTracer>(mesh.vertices, mesh.faces, mesh.tets, 36, 0, 0.5, trace, false);
    testing::internal::GetCapturedStdout();
    return tracer;
}

class ModeSurfaceGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<GLTestContext>(imageSize, imageSize);
        if (!context->isValid())
            GTEST_SKIP() << context->reason();
        glViewport(0, 0, imageSize, imageSize);
        glEnable(GL_DEPTH_TEST);
        clear(0.0f);
    }

    void clear(float grey) const
    {
        glClearColor(grey, grey, grey, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // How many pixels show each colour.
    std::map<std::array<int, 3>, int> colours() const
    {
        const std::vector<unsigned char> rgba = context->readPixels();
        std::map<std::array<int, 3>, int> count;
        for (size_t i = 0; i < rgba.size(); i += 4)
            ++count[{rgba[i], rgba[i + 1], rgba[i + 2]}];
        return count;
    }

    int pixelsOtherThan(const std::array<int, 3>& background) const
    {
        int n = 0;
        for (const auto& [rgb, count] : colours())
            if (rgb != background)
                n += count;
        return n;
    }

    void save(const std::string& name) const
    {
        const std::vector<unsigned char> rgba = context->readPixels();
        RGBImage image;
        image.width = image.height = imageSize;
        // Top row first.
        for (int y = imageSize - 1; y >= 0; --y)
            for (int x = 0; x < imageSize; ++x) {
                const unsigned char* p = &rgba[4 * (y * imageSize + x)];
                image.pixels.insert(image.pixels.end(), {p[0], p[1], p[2]});
            }
        std::filesystem::create_directories(VELTRANE_SCREENSHOT_DIR);
        writeImageFile(std::string(VELTRANE_SCREENSHOT_DIR) + "/" + name, image);
    }

    std::unique_ptr<GLTestContext> context;
    OGLOutputHooks hooks;
};

} // namespace

TEST(CompressToUnitBall, KeepsDirectionsAndMapsIntoTheOpenBall)
{
    EXPECT_EQ(compress_to_unit_ball(Vector3(0, 0, 0)), Vector3(0, 0, 0));
    for (const double r : {1e-3, 1.0, 3.0, 1e5}) {
        const Vector3 d = Vector3(1, -2, 2) / 3.0;
        const Vector3 p = compress_to_unit_ball(d * r);
        EXPECT_NEAR(p.length(), r / (1.0 + std::sqrt(1.0 + r * r)), 1e-15) << r;
        EXPECT_LT(p.length(), 1.0) << r;
        EXPECT_NEAR((p / p.length() - d).length(), 0.0, 1e-15) << r;
    }
}

TEST_F(ModeSurfaceGLTest, TheDefaultFieldsBoundaryPathSurfaceReachesTheScreenInEachColouring)
{
    const auto tracer = defaultFieldTracer(false);
    ASSERT_FALSE(tracer->region_verts.empty());
    ASSERT_FALSE(tracer->mode_triangles.empty());
    ModeSurfaceTracerGL painterGL;
    painterGL.init_gl();
    ASSERT_NE(painterGL.gl, nullptr);
    const SurfaceProgramGL& gl = *painterGL.gl;
    ASSERT_NE(gl.program, 0u);
    EXPECT_GE(gl.mvp_location, 0);
    ASSERT_NE(gl.light_block_index, GL_INVALID_INDEX);
    GLint binding = -1;
    glGetActiveUniformBlockiv(gl.program, gl.light_block_index, GL_UNIFORM_BLOCK_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    painterGL.set_light_buffer(flatLight);
    std::array<float, 16> stored{};
    glBindBuffer(GL_UNIFORM_BUFFER, gl.light_buffer);
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof stored, stored.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(stored, flatLight);

    // Colour mode 4: every drawn pixel is surface_color.
    const Vector3 surfaceColor(1.0, 0.0, 0.0);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, false, 4, surfaceColor);
    std::map<std::array<int, 3>, int> seen = colours();
    const int red = seen[{255, 0, 0}];
    EXPECT_GT(red, 2000);
    EXPECT_EQ((red + seen[{0, 0, 0}]), imageSize * imageSize);

    // Wire: black lines on a white view, nothing else, fewer pixels than the filled surface.
    clear(1.0f);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, true, false, false, 4, surfaceColor);
    seen = colours();
    const int black = seen[{0, 0, 0}];
    EXPECT_GT(black, 100);
    EXPECT_LT(black, red);
    EXPECT_EQ((black + seen[{255, 255, 255}]), imageSize * imageSize);

    // Colour mode 3 (by normal) puts more than one colour on the curved surface; an unknown mode
    // keeps the current colour.
    clear(0.0f);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, false, 3, surfaceColor);
    EXPECT_GT(colours().size(), 20u);
    clear(0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, false, 9, surfaceColor);
    seen = colours();
    EXPECT_EQ((seen[{0, 255, 0}]), red);

    // Compressed into the unit ball, the surface covers less of the view.
    clear(0.0f);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, true, 4, surfaceColor);
    const int compressed = pixelsOtherThan({0, 0, 0});
    EXPECT_GT(compressed, 0);
    EXPECT_LT(compressed, red);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // What a person looks at: the surface lit as the painter lights it, coloured by direction, with
    // its wire frame.
    clear(1.0f);
    painterGL.set_light_buffer({0, 0, 6, 1, 0.4f, 0.4f, 0.4f, 0, 2, 3, 6, 1, 0.4f, 0.4f, 0.6f, 10});
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, false, 1, surfaceColor);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(-1.0f, -1.0f);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, true, false, false, 1, surfaceColor);
    glDisable(GL_POLYGON_OFFSET_LINE);
    save("mode-surface.png");
    // The program, clip distances and polygon mode are given back.
    GLint program = -1, polygonMode[2] = {0, 0};
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));
}

TEST_F(ModeSurfaceGLTest, AnEmptyVertexListDrawsNothing)
{
    ModeSurfaceTracerGL painterGL;
    painterGL.init_gl();
    const auto boundary = defaultFieldTracer(false);
    painterGL.draw_immediate(*boundary, {}, cubeViewMvp, false, true, false, 4, Vector3(1, 1, 1));
    // The traced path fills no region_verts, so the painter's call draws nothing.
    const auto traced = defaultFieldTracer(true);
    ASSERT_FALSE(traced->mode_triangles.empty());
    EXPECT_TRUE(traced->region_verts.empty());
    painterGL.draw_immediate(*traced, traced->region_verts, cubeViewMvp, false, true, false, 4, Vector3(1, 1, 1));
    EXPECT_EQ(pixelsOtherThan({0, 0, 0}), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ModeSurfaceGLTest, AMissingShaderIsReportedInOneLineAndTheSurfaceNotDrawn)
{
    const auto tracer = defaultFieldTracer(false);
    ModeSurfaceTracerGL painterGL;
    ConsoleCapture console;
    {
        TempFolder elsewhere;
        WorkingDirectory inside(elsewhere.path(""));
        painterGL.init_gl();
        // Made once: a later first draw does not try again.
        painterGL.init_gl();
    }
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Could not read shader \"neutral_tracer/modeSurface.vert\""});
    ASSERT_NE(painterGL.gl, nullptr);
    EXPECT_EQ(painterGL.gl->program, 0u);
    painterGL.draw_immediate(*tracer, tracer->region_verts, cubeViewMvp, false, false, false, 4, Vector3(1, 1, 1));
    EXPECT_EQ(pixelsOtherThan({0, 0, 0}), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
