#include "GLReadback.h"
#include "OGLOutputHooks.h"
#include "QuonOGL/src/DualDepthPeeler.h"
#include "QuonOGL/src/OGLFrameBuffer.h"
#include "QuonOGL/src/OGLTexture.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<double, 3>;

constexpr Rgb red = {1, 0, 0}, blue = {0, 0, 1}, green = {0, 1, 0}, grey = {0.5, 0.5, 0.5};
constexpr float alpha = 0.5f;
// Screen-filling translucent squares at window depths 0.4 (near) and 0.6 (far).
constexpr float nearZ = -0.2f, farZ = 0.2f;
// One rounding of the 8-bit front blender, one of the back blender and one of the window.
constexpr int tolerance = 3;

struct Layer {
    Rgb color;
    float z;
};

Rgb over(const Rgb& front, double a, const Rgb& back)
{
    return {a * front[0] + (1 - a) * back[0], a * front[1] + (1 - a) * back[1], a * front[2] + (1 - a) * back[2]};
}

// A side × side opaque image that tells every texel apart: red across, green up.
std::vector<unsigned char> gradientTexels(int side)
{
    std::vector<unsigned char> colors;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            colors.insert(colors.end(), {static_cast<unsigned char>(4 * x), static_cast<unsigned char>(4 * y), 77, 255});
    return colors;
}

void loadIdentityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Every pixel of the window is the colour within the tolerance.
void expectImage(const GLTestContext& context, const Rgb& expected, const std::string& what)
{
    const std::vector<unsigned char> pixels = context.readPixels();
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(pixels[i + c] - int(std::lround(expected[c] * 255))));
    EXPECT_LE(worst, tolerance) << what << ": centre pixel "
                                << ::testing::PrintToString(pixelAt(pixels, context.width(), 32, 32));
}

// A peeler over the test window with an opaque layer of one colour at one depth.
class PeelerScene : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        peeler = std::make_unique<DualDepthPeeler>();
        peeler->resize(0, 0, viewportSize, viewportSize);
        peeler->alpha = alpha;
        setOpaque(grey, 1.0f);
    }
    void TearDown() override
    {
        peeler.reset();
        opaqueColor.reset();
        opaqueDepth.reset();
        GLTest::TearDown();
    }

    void setOpaque(const Rgb& color, float depth)
    {
        const size_t texels = static_cast<size_t>(viewportSize) * viewportSize;
        std::vector<unsigned char> colors;
        for (size_t i = 0; i < texels; ++i)
            colors.insert(colors.end(), {static_cast<unsigned char>(std::lround(color[0] * 255)),
                                         static_cast<unsigned char>(std::lround(color[1] * 255)),
                                         static_cast<unsigned char>(std::lround(color[2] * 255)), 255});
        setOpaqueTexels(colors, depth);
    }

    // An opaque layer of the given RGBA texels at one depth.
    void setOpaqueTexels(const std::vector<unsigned char>& colors, float depth)
    {
        const std::vector<float> depths(static_cast<size_t>(viewportSize) * viewportSize, depth);
        opaqueDepth = std::make_unique<OGLTexture>(viewportSize, viewportSize, depths.data(), GL_DEPTH_COMPONENT32F,
                                                   GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST, GL_NEAREST,
                                                   GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        opaqueColor = std::make_unique<OGLTexture>(viewportSize, viewportSize, colors.data(), GL_RGBA8, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST, GL_TEXTURE_2D,
                                                   GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        peeler->opaqueDepthTexture = opaqueDepth->getId();
        peeler->opaqueColorTexture = opaqueColor->getId();
    }

    void drawLayers(const std::vector<Layer>& layers)
    {
        peeler->sceneDraw = [layers] {
            for (const Layer& layer : layers) {
                glColor3d(layer.color[0], layer.color[1], layer.color[2]);
                drawScreenSquare(layer.z);
            }
        };
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        peeler->render();
    }

    std::unique_ptr<DualDepthPeeler> peeler;
    std::unique_ptr<OGLTexture> opaqueDepth, opaqueColor;
};

} // namespace

TEST_F(PeelerScene, TwoTranslucentSquaresBlendTheSameInEitherOrder)
{
    OGLOutputHooks hooks;
    ConsoleCapture console;
    const struct {
        const char* name;
        Rgb opaque;
        float opaqueDepth;
        Rgb expected;
        int passes; // until a pass adds no back layer
    } cases[] = {
        // Red over blue over the opaque grey behind both.
        {"both in front of the opaque layer", grey, 1.0f, over(red, alpha, over(blue, alpha, grey)), 2},
        // The opaque green between them hides the blue square.
        {"far square hidden by the opaque layer", green, 0.5f, over(red, alpha, green), 2},
    };
    for (const auto& c : cases) {
        setOpaque(c.opaque, c.opaqueDepth);
        for (bool nearFirst : {true, false}) {
            const Layer nearSquare{red, nearZ}, farSquare{blue, farZ};
            drawLayers(nearFirst ? std::vector<Layer>{nearSquare, farSquare} : std::vector<Layer>{farSquare, nearSquare});
            expectImage(*context, c.expected, std::string(c.name) + (nearFirst ? ", near first" : ", far first"));
            EXPECT_EQ(peeler->passCount(), c.passes) << c.name;
        }
    }
    EXPECT_TRUE(console.lines().empty()) << console.text();
}

TEST_F(PeelerScene, WithoutASceneFunctionOnlyTheBackgroundIsDrawn)
{
    peeler->backgroundColor = {0.2f, 0.4f, 0.6f};
    peeler->sceneDraw = nullptr;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    peeler->render();
    // Not even the opaque layer's quad: the image is the back blender's clear colour.
    expectImage(*context, {0.2, 0.4, 0.6}, "no scene");
    EXPECT_EQ(peeler->passCount(), 1);
}

TEST_F(PeelerScene, OnePassWithoutQueryShowsTheInitTargets)
{
    peeler->backgroundColor = {0.2f, 0.4f, 0.6f};
    peeler->useOcclusionQuery = false;
    peeler->maxPasses = 1;
    drawLayers({{red, nearZ}});
    EXPECT_EQ(peeler->passCount(), 0);
    expectImage(*context, {0.2, 0.4, 0.6}, "no peel pass");
}

TEST_F(PeelerScene, PassesStopAtTheBoundEvenWhileTheQuerySeesSamples)
{
    // 20 squares and the opaque layer: ten passes peel two layers each, the eleventh the last one.
    std::vector<Layer> layers;
    for (int i = 0; i < 20; ++i)
        layers.push_back({i % 2 ? red : blue, -0.95f + 0.09f * i});
    peeler->maxPasses = 8;
    drawLayers(layers);
    EXPECT_EQ(peeler->passCount(), 7);
    peeler->maxPasses = 16;
    drawLayers(layers);
    EXPECT_EQ(peeler->passCount(), 11);
}

TEST_F(PeelerScene, ResizeToTheSameSizeMovesOnlyTheFinalImage)
{
    peeler->resize(16, 8, viewportSize, viewportSize);
    EXPECT_EQ(peeler->width(), viewportSize);
    drawLayers({{red, nearZ}});
    const std::vector<unsigned char> pixels = context->readPixels();
    const Rgb expected = over(red, alpha, grey);
    const Pixel shown = {int(std::lround(expected[0] * 255)), int(std::lround(expected[1] * 255)),
                         int(std::lround(expected[2] * 255)), 255};
    // Left of and below the offset the window keeps its clear colour.
    EXPECT_EQ(pixelAt(pixels, viewportSize, 8, 40), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(pixels, viewportSize, 40, 4), (Pixel{0, 0, 0, 255}));
    const Pixel inside = pixelAt(pixels, viewportSize, 40, 40);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(inside[c], shown[c], tolerance);
    peeler->resize(0, 0, 32, 16);
    EXPECT_EQ(peeler->width(), 32);
    EXPECT_EQ(peeler->height(), 16);
}

TEST_F(PeelerScene, FinalImageGoesIntoTheFrameBufferThatWasCurrent)
{
    OGLTexture color(viewportSize, viewportSize, nullptr, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NEAREST, GL_NEAREST,
                     GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    OGLTexture depth(viewportSize, viewportSize, nullptr, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, GL_NEAREST,
                     GL_NEAREST, GL_TEXTURE_2D, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    OGLFrameBuffer snapshot(color, depth);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    snapshot.bind();
    peeler->finalIntoCurrentTarget = true;
    peeler->sceneDraw = [] {
        glColor3d(red[0], red[1], red[2]);
        drawScreenSquare(nearZ);
    };
    peeler->render();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), snapshot.getId());
    snapshot.unbind();
    std::vector<unsigned char> texels(static_cast<size_t>(viewportSize) * viewportSize * 4);
    glBindTexture(GL_TEXTURE_2D, color.getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_NEAR(texels[0], 191, tolerance);
    EXPECT_NEAR(texels[1], 64, tolerance);
    EXPECT_EQ(pixelAt(context->readPixels(), viewportSize, 32, 32), (Pixel{0, 0, 0, 255}));
}

TEST(DualDepthPeeler, MissingShadersAreReportedAndNothingIsDrawn)
{
    GLTestContext context(64, 64);
    if (!context.hasDisplay())
        GTEST_SKIP() << context.reason();
    ASSERT_TRUE(context.isValid()) << context.reason();
    // "../shaders/DualDepthPeeling/" does not exist next to this working directory.
    TempFolder folder;
    std::filesystem::create_directory(folder.path("run"));
    WorkingDirectory inside(folder.path("run"));
    OGLOutputHooks hooks;
    ConsoleCapture console;
    DualDepthPeeler peeler;
    // Each file is named, then its kind's failure line.
    std::vector<std::string> expected;
    for (const char* file :
         {"dual_peeling_init_vertex", "dual_peeling_init_fragment", "shade_vertex", "dual_peeling_peel_vertex",
          "shade_fragment", "dual_peeling_peel_fragment", "dual_peeling_blend_vertex", "dual_peeling_blend_fragment",
          "dual_peeling_final_vertex", "dual_peeling_final_fragment"}) {
        const std::string name = file;
        expected.push_back("Could not read shader \"../shaders/DualDepthPeeling/" + name + ".glsl\"");
        expected.push_back(name.find("vertex") != std::string::npos ? "Error: Vertex shader failed to compile"
                                                                    : "Error: Fragment shader failed to compile");
    }
    EXPECT_EQ(console.lines(), expected);
    EXPECT_FALSE(peeler.isUsable());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    peeler.sceneDraw = [] { drawScreenSquare(); };
    peeler.render();
    EXPECT_EQ(peeler.passCount(), 0);
    EXPECT_EQ(pixelAt(context.readPixels(), 64, 32, 32), (Pixel{0, 0, 0, 255}));
}

// A translucent square within a few pixels of one tile: pixels outside it show the opaque layer
// exactly, both in tiles the passes skip and in the square's tile, and the square blends over
// it; behind the opaque layer the square leaves the opaque image whole. Also with the image
// placed at an offset in the window.
TEST_F(PeelerScene, ASmallSquareChangesOnlyItsPixelsAndTheRestIsTheOpaqueLayerExactly)
{
    const std::vector<unsigned char> colors = gradientTexels(viewportSize);
    const int left = 28, right = 36, bottom = 5, top = 11; // pixels [left, right) × [bottom, top)
    const struct {
        const char* name;
        float opaqueDepth;
        int offsetX, offsetY;
    } cases[] = {{"in front", 1.0f, 0, 0}, {"in front, offset", 1.0f, 6, 3}, {"behind the opaque layer", 0.3f, 0, 0}};
    for (const auto& c : cases) {
        setOpaqueTexels(colors, c.opaqueDepth);
        peeler->resize(c.offsetX, c.offsetY, viewportSize, viewportSize);
        peeler->sceneDraw = [&] {
            loadIdentityMatrices();
            const auto ndc = [](int pixel) { return 2.0f * pixel / viewportSize - 1.0f; };
            glColor3d(red[0], red[1], red[2]);
            glBegin(GL_QUADS);
            glVertex3f(ndc(left), ndc(bottom), nearZ);
            glVertex3f(ndc(right), ndc(bottom), nearZ);
            glVertex3f(ndc(right), ndc(top), nearZ);
            glVertex3f(ndc(left), ndc(top), nearZ);
            glEnd();
        };
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        peeler->render();
        const std::vector<unsigned char> pixels = context->readPixels();
        const bool shown = c.opaqueDepth > 0.5f;
        int otherThanOpaque = 0, worstBlend = 0;
        for (int y = c.offsetY; y < viewportSize; ++y)
            for (int x = c.offsetX; x < viewportSize; ++x) {
                const int u = x - c.offsetX, v = y - c.offsetY;
                const Pixel pixel = pixelAt(pixels, viewportSize, x, y);
                const Pixel opaque = pixelAt(colors, viewportSize, u, v);
                if (shown && u >= left && u < right && v >= bottom && v < top) {
                    const Rgb expected = over(red, alpha, {opaque[0] / 255.0, opaque[1] / 255.0, opaque[2] / 255.0});
                    for (int k = 0; k < 3; ++k)
                        worstBlend = std::max(worstBlend, std::abs(pixel[k] - int(std::lround(expected[k] * 255))));
                } else {
                    otherThanOpaque += pixel[0] != opaque[0] || pixel[1] != opaque[1] || pixel[2] != opaque[2];
                }
            }
        EXPECT_EQ(otherThanOpaque, 0) << c.name;
        EXPECT_LE(worstBlend, tolerance) << c.name;
        EXPECT_EQ(peeler->passCount(), shown ? 2 : 1) << c.name;
    }
}

// A translucent square slanting through the opaque layer: on the left it lies in front and blends
// over the opaque image, on the right the opaque image shows exactly. Also with the
// image placed at an offset in the window, and with a second square in front over the top half
// (three layers there: the second pass peels the middle one and passes the front on elsewhere).
TEST_F(PeelerScene, ASquareThroughTheOpaqueLayerShowsOnlyWhereItIsInFront)
{
    const std::vector<unsigned char> colors = gradientTexels(viewportSize);
    // Not at the image-space quads' own depth (0.5), which must not stand in for it.
    const float opaqueDepth = 0.6f;
    setOpaqueTexels(colors, opaqueDepth);
    const struct {
        const char* name;
        int offsetX, offsetY;
        bool secondSquare;
    } cases[] = {{"one square", 0, 0, false}, {"one square, offset", 6, 3, false}, {"two squares", 0, 0, true}};
    for (const auto& c : cases) {
        peeler->resize(c.offsetX, c.offsetY, viewportSize, viewportSize);
        peeler->sceneDraw = [&] {
            loadIdentityMatrices();
            // Window depth 0.2 at the left edge to 0.8 at the right.
            glColor3d(red[0], red[1], red[2]);
            glBegin(GL_QUADS);
            glVertex3f(-1, -1, -0.6f);
            glVertex3f(1, -1, 0.6f);
            glVertex3f(1, 1, 0.6f);
            glVertex3f(-1, 1, -0.6f);
            glEnd();
            if (c.secondSquare) {
                glColor3d(blue[0], blue[1], blue[2]);
                glBegin(GL_QUADS);
                glVertex3f(-1, 0, -0.9f);
                glVertex3f(1, 0, -0.9f);
                glVertex3f(1, 1, -0.9f);
                glVertex3f(-1, 1, -0.9f);
                glEnd();
            }
        };
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        peeler->render();
        const std::vector<unsigned char> pixels = context->readPixels();
        int otherThanOpaque = 0, worstBlend = 0;
        for (int v = 0; v + c.offsetY < viewportSize; ++v)
            for (int u = 0; u + c.offsetX < viewportSize; ++u) {
                const Pixel pixel = pixelAt(pixels, viewportSize, u + c.offsetX, v + c.offsetY);
                const Pixel opaque = pixelAt(colors, viewportSize, u, v);
                const Rgb behind = {opaque[0] / 255.0, opaque[1] / 255.0, opaque[2] / 255.0};
                const float depth = 0.5f + 0.3f * ((u + 0.5f) / (viewportSize / 2) - 1);
                const bool redShown = depth < opaqueDepth, blueShown = c.secondSquare && v >= viewportSize / 2;
                if (!redShown && !blueShown) {
                    otherThanOpaque += pixel[0] != opaque[0] || pixel[1] != opaque[1] || pixel[2] != opaque[2];
                    continue;
                }
                Rgb expected = redShown ? over(red, alpha, behind) : behind;
                if (blueShown)
                    expected = over(blue, alpha, expected);
                for (int k = 0; k < 3; ++k)
                    worstBlend = std::max(worstBlend, std::abs(pixel[k] - int(std::lround(expected[k] * 255))));
            }
        EXPECT_EQ(otherThanOpaque, 0) << c.name;
        EXPECT_LE(worstBlend, tolerance) << c.name;
        EXPECT_EQ(peeler->passCount(), 2) << c.name;
    }
}
