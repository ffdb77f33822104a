/*
 * Exercises OGLShaderPainter inside a live GL test context: construction must link every shader
 * program with the uniforms and fixed attribute locations its routines use, set documented
 * defaults and report nothing on the console. Further tests check the noise textures, tube
 * template sizes, render-target resizing, the light block, and the ambient-occlusion shader
 * against a CPU recomputation of the same sum. The remaining tests check immediate-mode draw
 * routines by reading back pixels, depth or GL feedback vertices. Each PainterTest builds its own
 * painter after GLTest::SetUp, which clears the shared raw-text record so a test sees only its own
 * output. The hooks member is constructed with the fixture, before SetUp runs, and lives for the
 * whole test.
 */
#include "OpenGL/OGLShaderPainter.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "QuonOGL/src/FullScreenQuad.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TriMesh.h"
#include "ShapeObjects/Triangle.h"
#include "ShapeObjects/Vertex.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every program with the uniforms its draw routines set: none may be missing from the linked
// program, or each frame would log "can't find uniform".
struct ProgramUniforms {
    // Pointer to a painter member, so one static table serves every painter instance through
    // painter.*program.
    OGLShaderProgram* OGLShaderPainter::*program;
    // Each name must resolve to a location of at least 0; an empty list only checks that the
    // program is non-null and linked.
    std::vector<const char*> uniforms;
};

// Function-local static: built on the first call and shared by every later test. Its 18 entries
// match the programCount check in the first test.
const std::vector<ProgramUniforms>& programTable()
{
    using P = OGLShaderPainter;
    static const std::vector<ProgramUniforms> table = {
        {&P::nsymInitProgram, {"globalDir", "N"}},
        {&P::nsymRotProgram, {"N", "field", "normals"}},
        {&P::nsymComposeColorProgram, {"img0", "img1", "blend", "N"}},
        {&P::nsymComposeGrayProgram, {"img0", "img1", "blend", "N"}},
        {&P::nsymComposeNoShadeColorProgram, {"img0", "img1", "blend", "N"}},
        {&P::medianEigenvectorSphereProgram,
         {"MVP", "MV", "img0", "img1", "img2", "img3", "blend1", "blend2", "N", "showAllRegions",
          "showRealAndComplex", "showCCWandCW", "showSignDiff", "showM1Sign", "showM2Sign", "showTangent",
          "nonrepeat", "T0_prime_3c", "T0_prime_2c", "T", "T2_bar", "M"}},
        {&P::infiniteSphereProgram, {"MVP", "MV", "Tx", "Ty", "Tz"}},
        {&P::neutralLevelSetProgram, {"MVP", "MV", "Tbar_prime_3c", "Tbar_prime_2c", "evalue_a", "evalue_b"}},
        {&P::nlicProgram, {"noise", "field"}},
        {&P::normalsProgram, {}},
        {&P::texture3DProgram, {"texture"}},
        {&P::phongColorProgram, {"color"}},
        {&P::superquadricProgram, {"color", "gamma"}},
        {&P::ssaoProgram, {"texture0", "texture1", "near", "far", "displayType"}},
        {&P::composeLayerProgram, {"depthTex", "colorTex"}},
        {&P::streamtubeSquareProgram,
         {"cutPlaneNormal", "cutPlanePos", "camera", "scaleX0", "rot0", "p0", "scaleX1", "rot1", "p1"}},
        {&P::streamtubeDegenProgram,
         {"cutPlaneNormal", "cutPlanePos", "color", "scaleX0", "rot0", "p0", "scaleX1", "rot1", "p1"}},
        {&P::streamtubeDegenNewProgram, {}},
    };
    return table;
}

// Learns the program's GL name by binding it and reading GL_CURRENT_PROGRAM, then unbinds it.
// glGetUniformLocation takes the name explicitly, so the lookup still works after end(). GL
// returns -1 for a name that is not an active uniform, which includes a uniform the linker dropped
// because nothing reads it.
GLint uniformLocation(OGLShaderProgram* program, const char* name)
{
    GLint id = 0;
    program->begin();
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    program->end();
    return glGetUniformLocation(static_cast<GLuint>(id), name);
}

class PainterTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // recordedRawTexts() outlives a single test. Clearing it here means the emptiness check in
        // the first test sees only what that test's painter printed.
        recordedRawTexts().clear();
    }
    // Routes console prints and raw text into consolePrint, consolePrintLine and recordRawText,
    // which ConsoleCapture and recordedRawTexts() read.
    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, recordRawText};
};

TEST_F(PainterTest, EveryProgramLinksWithEveryUniformItsRoutinesSetAndNothingIsReported)
{
    // The capture has to begin before the painter exists, because shader compilation and linking
    // happen in its constructor.
    ConsoleCapture console;
    OGLShaderPainter painter;
    for (const std::string& line : console.lines()) {
        EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
        // "rror" matches both "Error" and "error".
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    EXPECT_TRUE(recordedRawTexts().empty()) << recordedRawTexts().front();
    // Eighteen programs, the same count as programTable() has entries.
    EXPECT_EQ(painter.shaderManager->programCount(), 18);
    // An empty failure string means every program linked. The next test shows the text used when
    // they do not.
    EXPECT_EQ(painter.shaderManager->failure(), "");
    // Settings the scenes read before they first set them.
    EXPECT_EQ(painter.zoom, 1.0);
    // These match the n and f that the ambient-occlusion test rebuilds linear depth with.
    EXPECT_EQ(painter.nearPlane, 0.1);
    EXPECT_EQ(painter.farPlane, 8.0);
    EXPECT_TRUE(painter.coloredLicNoise && painter.ssaoEnabled && painter.showOrigin);
    EXPECT_FALSE(painter.showWireframe || painter.showIntersectionTetTrans || painter.peelUnitBall);
    EXPECT_EQ(painter.ssaoDisplayType, 2);
    // The default background is opaque white. Opaque tetrahedron drawing clears to this colour.
    EXPECT_EQ(painter.backgroundColor, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(painter.solidTexture, nullptr);
    EXPECT_EQ(painter.tetMesh, nullptr);
    for (const ProgramUniforms& entry : programTable()) {
        // Dereference the pointer-to-member on this painter.
        OGLShaderProgram* program = painter.*entry.program;
        // ASSERT ends the test at the first null program instead of dereferencing it below.
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->isLinked());
        for (const char* name : entry.uniforms)
            EXPECT_GE(uniformLocation(program, name), 0) << name;
    }
    // The field-image program takes the field vector and the tangent frame at fixed locations.
    GLint id = 0;
    painter.nsymInitProgram->begin();
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    painter.nsymInitProgram->end();
    // K, LX and LY sit at fixed attribute locations 1, 8 and 9, not wherever the linker would
    // place them.
    EXPECT_EQ(glGetAttribLocation(id, "K"), 1);
    EXPECT_EQ(glGetAttribLocation(id, "LX"), 8);
    EXPECT_EQ(glGetAttribLocation(id, "LY"), 9);
    // The tube and glyph programs take each segment's or glyph's values as attributes, one
    // instance each.
    const struct {
        OGLShaderProgram* program;
        int first, count;
        const char* const* names;
    } instanced[] = {
        {painter.streamtubeDegenNewProgram, OGLShaderPainter::firstTubeAttrib, OGLShaderPainter::tubeAttribCount,
         OGLShaderPainter::tubeAttribNames},
        {painter.superquadricProgram, OGLShaderPainter::firstGlyphAttrib, OGLShaderPainter::glyphAttribCount,
         OGLShaderPainter::glyphAttribNames},
    };
    // Each program's attribute names must occupy consecutive locations: names[k] at first + k.
    for (const auto& entry : instanced) {
        entry.program->begin();
        glGetIntegerv(GL_CURRENT_PROGRAM, &id);
        entry.program->end();
        for (int k = 0; k < entry.count; ++k)
            EXPECT_EQ(glGetAttribLocation(id, entry.names[k]), entry.first + k) << entry.names[k];
    }
    // Catches a GL error left by anything above, including the uniform and attribute queries.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Started from a folder without ../shaders, the painter draws on without its programs (a turning
// frame took twelve times as long); its shader manager says so, which the benchmarks check.
TEST_F(PainterTest, AwayFromItsShadersThePainterSaysWhichProgramsItLacks)
{
    // The temporary folder gets a src subfolder. From there "../shaders" resolves inside the
    // temporary folder, where no shaders exist.
    TempFolder folder;
    std::filesystem::create_directory(folder.path("src"));
    // The painter below is built while the working directory is folder/src.
    const WorkingDirectory away(folder.path("src"));
    // Swallows the output the failed loads print.
    ConsoleCapture console;
    OGLShaderPainter painter;
    // The message gives the unlinked count out of the total and the first file that could not be
    // read.
    EXPECT_EQ(painter.shaderManager->failure(),
              "18 of 18 shader programs are not linked: ../shaders/nsym/NSymInit3.vert could not be read");
}

// Tracing the edge cases: 0 and 126 map to 0, 127 through 254 map to 255, and 255 maps back to 0.
// That leaves 254 − 127 + 1 = 128 white values out of 256.
TEST(NoiseThreshold, ExactlyHalfOfTheDrawsAreWhite)
{
    int white = 0;
    // Runs over every byte value from 0 through 255 once.
    for (int v = 0; v < 256; ++v)
        white += noiseThreshold(v) == 255;
    EXPECT_EQ(white, 128);
    const struct {
        int v;
        int channel;
    } edges[] = {{0, 0}, {126, 0}, {127, 255}, {254, 255}, {255, 0}};
    // Probes both ends of the white band and the values just outside it.
    for (const auto& e : edges)
        EXPECT_EQ(noiseThreshold(e.v), e.channel) << e.v;
}

TEST_F(PainterTest, NoiseTexturesAreBlackOrWhiteAndContinueTheProgramsRandomSequence)
{
    // A fixed seed makes the sequence reproducible. The painter's constructor consumes rand()
    // draws while filling its noise textures.
    std::srand(7);
    OGLShaderPainter painter;
    // This is the first number drawn after construction.
    const int next = std::rand();
    std::srand(7);
    // 3 × 128 × 128 = 49152 draws for the colour texture plus 160 × 160 = 25600 for the grey one,
    // 74752 in all.
    const int draws = 3 * 128 * 128 + 160 * 160;
    for (int i = 0; i < draws; ++i)
        std::rand();
    // Replays exactly that many draws from the same seed. Any other number of draws during
    // construction would almost surely land on a different value.
    EXPECT_EQ(next, std::rand()) << "the noise draws three numbers per colour texel and one per grey texel";

    const struct {
        // A reference member binds to the painter's texture for as long as the array lives.
        const OGLTexture& texture;
        int size;
        bool grey;
    } textures[] = {{*painter.colorNoiseTex, 128, false}, {*painter.greyNoiseTex, 160, true}};
    for (const auto& t : textures) {
        ASSERT_EQ(t.texture.width(), t.size);
        // Four bytes per texel, since the readback below asks for RGBA bytes.
        std::vector<unsigned char> texels(4 * t.size * t.size);
        glBindTexture(GL_TEXTURE_2D, t.texture.getId());
        // glGetTexImage converts level 0 to RGBA unsigned bytes whatever the internal format is.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int white = 0;
        for (size_t i = 0; i < texels.size(); i += 4) {
            for (int c = 0; c < 3; ++c)
                ASSERT_TRUE(texels[i + c] == 0 || texels[i + c] == 255);
            ASSERT_EQ(texels[i + 3], 255);
            if (t.grey) {
                // Grey texels carry one draw in all three channels.
                ASSERT_TRUE(texels[i] == texels[i + 1] && texels[i] == texels[i + 2]);
            }
            // Only the red channel is counted. In the colour texture it is one independent draw
            // per texel.
            white += texels[i] == 255;
        }
        // Half white, give or take a few standard deviations.
        const double fraction = double(white) / (t.size * t.size);
        // One standard deviation of the fraction is 0.5/128 ≈ 0.0039 for the colour texture and
        // 0.5/160 ≈ 0.0031 for the grey one. A tolerance of 0.03 is therefore about 8 and 10 of
        // them.
        EXPECT_NEAR(fraction, 0.5, 0.03);
    }
}

TEST_F(PainterTest, TubeTemplatesHaveTheirQuadCounts)
{
    OGLShaderPainter painter;
    // Four quads with four vertices each.
    EXPECT_EQ(painter.squareTubeTemplate->vertexCount(), 4 * 4);
    // The round templates draw their quads through indices over the distinct corners: per
    // sector column (the seam twice, for its texture coordinate) the side's two ends, or where
    // capped eight latitudes per cap, the first of which is the side's end.
    EXPECT_EQ(painter.roundTubeTemplate->indexCount(), 4 * 7);
    // Eight columns, because the seam column appears twice, times the two ends of the tube.
    EXPECT_EQ(painter.roundTubeTemplate->vertexCount(), (7 + 1) * 2);
    // 4 × 11 × 15 = 660 indices: one ring of side quads plus seven rings for each cap.
    EXPECT_EQ(painter.cappedTubeTemplate->indexCount(), 4 * 11 * (1 + 7 + 7));
    // Twelve columns × 2 caps × 8 latitudes = 192 vertices.
    EXPECT_EQ(painter.cappedTubeTemplate->vertexCount(), (11 + 1) * 2 * 8);
    ASSERT_NE(painter.primitives, nullptr);
    EXPECT_EQ(painter.primitives->primSphere->vertexCount(), 800);
}

TEST_F(PainterTest, RenderTargetsFollowTheViewportAndResizingMarksEveryLayerDirty)
{
    // A 1×1 viewport before construction shows that the render targets take their size from the
    // viewport current at that moment.
    glViewport(0, 0, 1, 1);
    OGLShaderPainter painter;
    EXPECT_EQ(painter.sceneColorTex().width(), 1);
    EXPECT_EQ(painter.layerDepthTex(3).height(), 1);
    // Clearing the flags first proves that resizeRenderTargets is what sets them again.
    painter.layerDirty.fill(false);

    glViewport(0, 0, 40, 30);
    // Reads the 40×30 viewport set just above.
    painter.resizeRenderTargets();
    EXPECT_EQ(painter.sceneFbo.width(), 40);
    EXPECT_EQ(painter.sceneFbo.height(), 30);
    for (int i = 0; i < OGLShaderPainter::layerCount; ++i) {
        EXPECT_EQ(painter.layerFbo[i].width(), 40);
        EXPECT_EQ(painter.layerColorTex(i).height(), 30);
        EXPECT_TRUE(painter.layerDirty[i]);
    }
    // The off-screen targets keep their size.
    EXPECT_EQ(painter.licImage(0).width(), OGLShaderPainter::offscreenSize);
}

// The occlusion alone (display type 1) over a depth image: a far plane, a near square and a nearer
// strip along the left edge. At each texel, one minus a 25th of the sum over the 24 neighbours
// 3 texels apart (clamped at the edges, never wrapped) of how far each lies in front in linear
// depth, computed here.
TEST_F(PainterTest, AmbientOcclusionWeighsTheNeighboursThreeTexelsApartClampedAtTheEdges)
{
    OGLShaderPainter painter;
    const int w = 40, h = 32;
    // The background lies at depth 0.9, the left strip at 0.5 and the square at 0.2.
    std::vector<float> depth(size_t(w) * h, 0.9f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < 2)
                depth[size_t(y) * w + x] = 0.5f;
            else if (x >= 14 && x < 24 && y >= 10 && y < 19)
                depth[size_t(y) * w + x] = 0.2f;
    // The scene colour is cleared to (0.8, 0.4, 0.2), stored as bytes 204, 102 and 51. Display
    // type 2 multiplies these by the occlusion.
    RenderTarget scene = makeScreenTarget(w, h);
    scene.bind();
    glClearColor(0.8f, 0.4f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    scene.unbind();
    glBindTexture(GL_TEXTURE_2D, scene.depthTexture().getId());
    // Writes the depth image straight into the scene's depth texture instead of rasterizing
    // geometry.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    // A separate w×h target for the output, so readback does not depend on the size of the
    // context's window.
    RenderTarget frame = makeScreenTarget(w, h);
    frame.bind();
    glViewport(0, 0, w, h);
    // With the depth test off, the full-screen quad reaches every pixel.
    glDisable(GL_DEPTH_TEST);
    const float n = 0.1f, f = 8.0f;
    // Draws the occlusion shader over the bound frame target with the given display type and
    // returns its RGBA bytes.
    const auto occlusionImage = [&](int displayType) {
        OGLShaderProgram& program = *painter.ssaoProgram;
        program.begin();
        program.setTexture2D("texture0", scene.depthTexture(), 0);
        program.setTexture2D("texture1", scene.colorTexture(), 1);
        program.setUniform1f("near", n);
        program.setUniform1f("far", f);
        program.setUniform1i("displayType", displayType);
        drawFullScreenQuad();
        program.end();
        std::vector<unsigned char> rgba(4 * size_t(w) * h);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    // Both images are drawn while frame is still bound.
    const std::vector<unsigned char> occlusion = occlusionImage(1), shaded = occlusionImage(2);
    frame.unbind();
    // Converts window depth d to NDC z = 2d − 1 and then to eye distance. For example, d = 0.9
    // gives z = 0.8 and 1.6 / (8.1 − 6.32) ≈ 0.899. The square at 0.2 gives about 0.125, and the
    // strip at 0.5 gives 1.6 / 8.1 ≈ 0.198.
    const auto linear = [&](int x, int y) {
        // Clamping the coordinates repeats the edge texel, which is what clamp-to-edge sampling
        // does.
        const float z = 2.0f * depth[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)] - 1.0f;
        return 2.0f * n * f / (f + n - z * (f - n));
    };
    int darkened = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            // A 5×5 block at offsets of 3 texels, centre included. The centre's difference is
            // zero, so it adds nothing.
            for (int i = -2; i <= 2; ++i)
                for (int j = -2; j <= 2; ++j) {
                    const float difference = linear(x, y) - linear(x + 3 * i, y + 3 * j);
                    // Only neighbours in front of the pixel count. For a background pixel (0.899)
                    // three texels from the square (0.125), the difference is 0.774; four times
                    // that clamps to 1, and 1 / (1 + 0.599) ≈ 0.625.
                    sum += std::clamp(difference * 4.0f, 0.0f, 1.0f) / (1.0f + difference * difference);
                }
            // Divided by 25 because the centre is part of the block.
            const float ao = 1.0f - sum / 25.0f;
            // Counts the visibly darkened pixels, with ao below 0.98.
            darkened += ao < 0.98f;
            const Pixel grey = pixelAt(occlusion, w, x, y), colour = pixelAt(shaded, w, x, y);
            // A tolerance of 0.6 allows for 8-bit rounding of 255 × ao.
            EXPECT_NEAR(grey[0], 255.0f * ao, 0.6f) << x << ", " << y;
            // Display type 1 writes an opaque grey: all three channels equal and alpha 255.
            EXPECT_EQ(grey, (Pixel{grey[0], grey[0], grey[0], 255})) << x << ", " << y;
            // Display type 2 scales the cleared scene colour (204, 102, 51) by the same ao.
            EXPECT_NEAR(colour[0], 204.0f * ao, 0.6f) << x << ", " << y;
            EXPECT_NEAR(colour[1], 102.0f * ao, 0.6f) << x << ", " << y;
            EXPECT_NEAR(colour[2], 51.0f * ao, 0.6f) << x << ", " << y;
        }
    // A ring about the square and a band beside the strip.
    EXPECT_GT(darkened, 150);
    // Checks for GL errors from the uploads, draws and reads.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterTest, LightBlockCarriesTheEyePositionInModelCoordinates)
{
    OGLShaderPainter painter;
    const struct {
        float angle; // about z, degrees
        // The translation applied before the rotation, so the modelview matrix is T · Rz.
        float translation[3];
        // The expected eye position in model coordinates, Rz⁻¹ · (−t).
        float eye[3];
    } cases[] = {
        {0.0f, {1.0f, 2.0f, -3.0f}, {-1.0f, -2.0f, 3.0f}},
        // Eye at the origin of eye space; model = Rz(90)⁻¹ · (0 − t) = Rz(−90)·(0, 0, 5).
        {90.0f, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 5.0f}},
        {90.0f, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(c.translation[0], c.translation[1], c.translation[2]);
        // In the third case Rz(−90) maps (x, y) to (y, −x), so −t = (−2, 0, 0) becomes (0, 2, 0).
        glRotatef(c.angle, 0.0f, 0.0f, 1.0f);
        // The block is 16 floats, read from the current modelview matrix.
        const std::array<float, 16> block = painter.lightBlock();
        for (int k = 0; k < 3; ++k) {
            // The eye position appears twice, at indices 0–2 and 8–10, each followed by w = 1 at
            // indices 3 and 11.
            EXPECT_NEAR(block[k], c.eye[k], 1e-5);
            EXPECT_NEAR(block[8 + k], c.eye[k], 1e-5);
        }
        // Indices 4–7 must hold fixed[1..4], that is 0.4, 0.4, 0.4 and 0.0, whatever the matrix
        // is.
        const float fixed[] = {1.0f, 0.4f, 0.4f, 0.4f, 0.0f};
        EXPECT_EQ(block[3], 1.0f);
        EXPECT_EQ(block[11], 1.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(block[4 + k], fixed[1 + k]);
        // Indices 12–15 hold these constants, also independent of the matrix.
        const float last[] = {0.4f, 0.4f, 0.6f, 10.0f};
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(block[12 + k], last[k]);
    }
    // Leaves the modelview matrix at identity for what draws next.
    glLoadIdentity();
}

// The intersection tetrahedron's surface flattened into the screen: four triangles over the
// left, right, bottom and top quarter of the window.
std::unique_ptr<TriMesh> screenFaces()
{
    auto mesh = std::make_unique<TriMesh>(false, false);
    // Four square corners at ±0.9 and the centre as vertex 4. Under identity matrices, −0.9 maps
    // to window x 3.2 in a 64-pixel viewport.
    const double corners[5][2] = {{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}, {0.0, 0.0}};
    for (const auto& c : corners)
        mesh->vertices.add(new Vertex(c[0], c[1], 0.0));
    // Triangles 0 to 3 cover the left, right, bottom and top quarters, each with a fan around the
    // centre.
    const int faces[4][3] = {{3, 0, 4}, {1, 2, 4}, {0, 1, 4}, {2, 3, 4}};
    for (const auto& f : faces)
        mesh->triangles.add(new Triangle(mesh->vertices[f[0]], mesh->vertices[f[1]], mesh->vertices[f[2]]));
    // The mesh is built before any draw uses it.
    mesh->build(false);
    return mesh;
}

TEST_F(PainterTest, DrawMeshFaceDrawsOnlyTheNumberedTriangle)
{
    OGLShaderPainter painter;
    const auto faces = screenFaces();
    const struct {
        int index;
        bool leftGrey;
        bool rightGrey;
    } cases[] = {{0, false, false}, {5, false, false}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // With lighting off, the flat 0.8 grey (204) reaches the pixel unchanged.
        glDisable(GL_LIGHTING);
        painter.drawMeshFace(faces.get(), c.index);
        const auto pixels = context->readPixels();
        const auto grey = Pixel{204, 204, 204, 255};
        const auto black = Pixel{0, 0, 0, 255};
        // Pixel (12, 32) lies in the left quarter and (52, 32) in the right.
        EXPECT_EQ(pixelAt(pixels, 64, 12, 32), c.leftGrey ? grey : black) << c.index;
        EXPECT_EQ(pixelAt(pixels, 64, 52, 32), c.rightGrey ? grey : black) << c.index;
        // Pixel (32, 10) is in the bottom quarter, which no case draws.
        EXPECT_EQ(pixelAt(pixels, 64, 32, 10), black) << c.index;
    }
}

TEST_F(PainterTest, DrawMeshFacesColoursByCornerAndSelection)
{
    OGLShaderPainter painter;
    const auto faces = screenFaces();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    // Unlike drawMeshFace's numbering, selection 1 here marks triangles[1], the right quarter,
    // which contains pixel (58, 32).
    painter.drawMeshFaces(faces.get(), 1, false);
    const auto pixels = context->readPixels();
    // The selected second triangle is orange; near corner 0 the first one takes corner 0's colour.
    EXPECT_EQ(pixelAt(pixels, 64, 58, 32), (Pixel{255, 128, 0, 255}));
    // Pixel (5, 8) is at NDC (−0.84, −0.75): inside the left triangle, next to corner 0 at (−0.9,
    // −0.9).
    const Pixel nearCorner0 = pixelAt(pixels, 64, 5, 8);
    EXPECT_GT(nearCorner0[0], nearCorner0[1]);
    EXPECT_GT(nearCorner0[0], nearCorner0[2]);
}

// A mesh of the cube [−0.5, 0.5]³ in the middle of the window, seen along z.
std::unique_ptr<TetMesh> smallCube()
{
    // The mesh is built first, and then its positions are halved.
    auto mesh = cubeTetMesh(2);
    mesh->build();
    for (TetVert* v : mesh->vertices)
        v->position = v->position * 0.5;
    // Face normals are recomputed from the scaled positions.
    mesh->computeFaceNormals();
    return mesh;
}

TEST_F(PainterTest, OpaqueTetCellsClearTheTargetWhileTransparentOnesKeepItAndWriteNoDepth)
{
    OGLShaderPainter painter;
    auto mesh = smallCube();
    // Both modes start from a red colour target and a depth buffer cleared to 1.
    for (const bool transparent : {false, true}) {
        mesh->showTransparentTets = transparent;
        glClearColor(1, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        painter.drawTetCells(mesh.get());
        const auto pixels = context->readPixels();
        // Pixel (2, 2) lies outside the cube, whose image spans the middle half of the window.
        const Pixel outside = pixelAt(pixels, 64, 2, 2);
        const Pixel inside = pixelAt(pixels, 64, 32, 32);
        // Opaque drawing replaces the red with the white background colour; transparent drawing
        // keeps the red.
        EXPECT_EQ(outside, transparent ? (Pixel{255, 0, 0, 255}) : (Pixel{255, 255, 255, 255})) << transparent;
        EXPECT_NE(inside, outside) << transparent;
        float depth = 0.0f;
        // At the centre, opaque cells leave a nearer depth than 1, while transparent ones write
        // none.
        glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (transparent) {
            EXPECT_EQ(depth, 1.0f);
        } else {
            EXPECT_LT(depth, 1.0f);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterTest, TetColourModeKeepsTheCurrentColourForFacesOfHiddenTetrahedra)
{
    OGLShaderPainter painter;
    auto mesh = smallCube();
    for (Tet* t : mesh->tets)
        t->setColor(1.0, 0.0, 0.0, 1.0);
    // Mode 3 colours faces by their tetrahedron's colour.
    painter.meshColorMode = 3;
    for (const bool visible : {true, false}) {
        for (Tet* t : mesh->tets)
            t->visible = visible;
        // The current colour is green before each draw. There is no clear between passes, so the
        // hidden pass has to overwrite the red left by the visible one.
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        painter.drawTetCells(mesh.get());
        const Pixel p = pixelAt(context->readPixels(), 64, 32, 32);
        // Visible tetrahedra give their red; hidden ones leave the green that was current.
        EXPECT_EQ(p[0] > 0, visible) << visible;
        EXPECT_EQ(p[1] > 0, !visible) << visible;
        // Neither red nor green faces add blue.
        EXPECT_EQ(p[2], 0);
    }
}

// The window-space vertices of what draw emits inside one primitive of the given mode, through GL's
// feedback mode (identity matrices, 64 × 64 viewport).
std::vector<std::array<float, 2>> feedbackVertices(GLenum mode, const std::function<void()>& draw)
{
    // Room for 4096 floats. If feedback overflows, GL returns a negative count and the loop below
    // reads nothing.
    std::vector<float> buffer(4096);
    // GL_2D stores each vertex as just its window x and y.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    // In feedback mode nothing is rasterized; the vertices GL would draw are written to the buffer
    // instead.
    glRenderMode(GL_FEEDBACK);
    // The helper opens the primitive itself, so draw may only emit vertices and calls that are
    // valid between glBegin and glEnd.
    glBegin(mode);
    draw();
    glEnd();
    // Switching back to GL_RENDER returns the number of floats written.
    const int values = glRenderMode(GL_RENDER);
    std::vector<std::array<float, 2>> vertices;
    for (int i = 0; i < values;) {
        // Each record starts with its token stored as a float, followed by the vertex pairs.
        const auto token = static_cast<GLenum>(buffer[i++]);
        EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN);
        // Each segment comes with both ends; in a strip a segment after the first adds its second.
        const bool sharesFirstEnd = mode == GL_LINE_STRIP && !vertices.empty();
        // The index advances by two floats, x and y, per vertex.
        for (int k = 0; k < 2; ++k, i += 2)
            if (k == 1 || !sharesFirstEnd)
                vertices.push_back({buffer[i], buffer[i + 1]});
    }
    return vertices;
}

TEST_F(PainterTest, PlaneArrowAndCircleEmitTheirVertices)
{
    OGLShaderPainter painter;
    const QuonMath::Vector3 centre(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // A shaft plus two head strokes make three segments, so 6 vertices. NDC −0.5 and 0.5 map to
    // window x 16 and 48.
    const auto arrow = feedbackVertices(GL_LINES, [&] { painter.drawArrowInPlane(centre, x, y, 0.0, 1.0); });
    ASSERT_EQ(arrow.size(), 6u);
    // Shaft from (−0.5, 0) to the tip (0.5, 0) — window x 16 to 48 — and two strokes back from the tip.
    EXPECT_NEAR(arrow[0][0], 16.0f, 1e-3f);
    EXPECT_NEAR(arrow[1][0], 48.0f, 1e-3f);
    EXPECT_LT(arrow[3][0], 48.0f);
    EXPECT_LT(arrow[5][0], 48.0f);
    // The two strokes' far ends mirror each other about the shaft's line at window y 32.
    EXPECT_NEAR(arrow[3][1] - 32.0f, -(arrow[5][1] - 32.0f), 1e-3f);

    const auto circle = feedbackVertices(GL_LINE_STRIP, [&] { painter.drawCircleInPlane(centre, x, y, 0.5); });
    // A closed strip of 20 segments. Radius 0.5 in NDC is 16 pixels from the window centre.
    ASSERT_EQ(circle.size(), 21u);
    EXPECT_NEAR(circle.front()[0], circle.back()[0], 1e-3f);
    EXPECT_NEAR(circle.front()[1], circle.back()[1], 1e-3f);
    for (const auto& v : circle)
        EXPECT_NEAR(std::hypot(v[0] - 32.0f, v[1] - 32.0f), 16.0f, 1e-3f);
}

TEST_F(PainterTest, TranslucentTrianglesBlendHalfYellowOverTheTarget)
{
    OGLShaderPainter painter;
    // The neutral tracer's records, drawn at their corners' directions.
    NeutralSampleTriangle triangle;
    // This corner triangle covers all of NDC [−1, 1]², because its hypotenuse x + y = 2 passes
    // through (1, 1).
    const QuonMath::Vector3 corners[3] = {{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}};
    for (int k = 0; k < 3; ++k)
        triangle.s[k].dir = corners[k];
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    // Half-alpha yellow over cleared blue gives red 0.5·1 = 0.5, green 0.5 and blue 0.5·0 + 0.5·1
    // = 0.5, so about 128 in every channel.
    painter.drawTranslucentTriangles({triangle});
    const Pixel p = pixelAt(context->readPixels(), 64, 32, 32);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_NEAR(p[2], 128, 1);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Depth writes are left enabled after the translucent pass.
    EXPECT_TRUE(depthWrites);
}

} // namespace

// Each record is a count followed by that many indices. The first case skips the 5-vertex record
// but still steps over its indices and reaches the 4-vertex one. A truncated record ends the walk.
// A negative leading count yields nothing, not even the well-formed triangle record after it.
TEST(SectionRecords, RecordsOfFiveOrMoreAndTruncatedOnesAreSkipped)
{
    const struct {
        std::vector<int32_t> records;
        std::vector<int> drawnSizes;
    } cases[] = {
        {{3, 0, 1, 2, 5, 0, 1, 2, 3, 4, 4, 0, 1, 2, 3}, {3, 4}},
        {{4, 0, 1}, {}},
        {{3, 0, 1, 2, 7, 1}, {3}},
        {{-1, 0, 3, 0, 1, 2}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> sizes;
        // Only n is recorded; the index pointer is ignored.
        forEachSectionPolygon(c.records, [&](const int32_t*, int n) { sizes.push_back(n); });
        EXPECT_EQ(sizes, c.drawnSizes) << c.records.size();
    }
}

TEST_F(PainterTest, CleanCutSectionsAreGreenAndSkipBadRecords)
{
    OGLShaderPainter painter;
    painter.showWireframe = false;
    auto mesh = smallCube();
    mesh->cleanCut = true;
    // The cut normal points toward −z, so the polygons at z = 0.9 face the viewer.
    mesh->cutNormal = QuonMath::Vector3(0, 0, -1);
    // A square and a triangle in z = 0.9 in front of the cube, a pentagon skipped between them.
    mesh->cutPoints = {{-0.5, -0.5, 0.9}, {0.5, -0.5, 0.9}, {0.5, 0.5, 0.9}, {-0.5, 0.5, 0.9}, {-0.9, -0.9, 0.9}};
    // A triangle (0, 1, 4), a skipped pentagon, then the square (0, 1, 2, 3). Only the square
    // covers the centre pixel.
    mesh->cutPolygons = {3, 0, 1, 4, 5, 0, 1, 2, 3, 4, 4, 0, 1, 2, 3};
    mesh->clippedPolygons.clear();
    PainterRecord record;
    // The recorder points at a local record only during the draw and is reset before that record
    // is destroyed.
    painter.recorder = &record;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With the depth test off, the cube cannot hide the section.
    glDisable(GL_DEPTH_TEST);
    painter.drawTetSectionPolygons(mesh.get());
    painter.recorder = nullptr;
    // Two polygons survive, in record order: the triangle and then the square.
    ASSERT_EQ(record.polygons.size(), 2u);
    EXPECT_EQ(record.polygons[0].size(), 3u);
    EXPECT_EQ(record.polygons[1].size(), 4u);
    const auto pixels = context->readPixels();
    const Pixel centre = pixelAt(pixels, 64, 32, 32);
    EXPECT_EQ(centre[0], 0);
    EXPECT_GT(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
