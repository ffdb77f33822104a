/*
 * Checks what the shader painter draws for solid-texture boundary faces, cut sections, region
 * triangles, the cut-plane marker and the box faces, by rendering into the test context and
 * reading pixels back. PainterRegions clears the target to red with depth testing on and identity
 * matrices, so a pixel the painter never touches stays red. viewAlongMinusX and pixelOfPlusXFace
 * use the same mapping, so a model point on the x = +1 face can be found in the 64 × 64 read-back.
 * Each drawing test ends by checking that no GL error is pending.
 */
#include "Fields/TensorField3D.h"
#include "OpenGL/OGLShaderPainter.h"
#include "QuonOGL/GLReadback.h"
#include "QuonOGL/OGLOutputHooks.h"
#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetGridFixture.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"
#include "support/TempFolder.h"
#include "support/VolumeFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using QuonMath::Vector3;

namespace {

// Looks at the model's x = +1 side: x towards the viewer, the box −1 … 1 scaled into the window.
void viewAlongMinusX()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A quarter turn about y takes model z to window x and model x to −z, so under the identity
    // projection the x = +1 face has the smallest depth; scaling by 0.9 keeps the whole box inside
    // the clip volume.
    glRotated(90.0, 0.0, 1.0, 0.0);
    glScaled(0.9, 0.9, 0.9);
}

// The pixel of the window where model point (1, y, z) lands under viewAlongMinusX.
Pixel pixelOfPlusXFace(const std::vector<unsigned char>& pixels, double y, double z)
{
    // Model units become NDC through the 0.9 scale, and NDC becomes a pixel index of the 64-pixel
    // window; for example 0.8 gives (0.72 + 1) / 2 · 64 = 55.04, so pixel 55, and −0.8 gives 8.96,
    // so pixel 8.
    auto window = [](double ndc) { return static_cast<int>((ndc * 0.9 + 1.0) / 2.0 * 64); };
    return pixelAt(pixels, 64, window(z), window(y));
}

// True when the pixel is the texel's colour under one lighting factor (no channel of another
// texel mixed in).
void expectShadeOf(const Pixel& pixel, const std::array<unsigned char, 3>& texel, const std::string& where)
{
    // The lighting factor is read off the red channel alone, and the other channels must follow
    // it; a texel with zero red divides by 1 instead of by zero.
    const double factor = pixel[0] / double(texel[0] ? texel[0] : 1);
    // A factor above 0.2 rules out a black background pixel or an almost unlit one passing as a
    // shade of the texel.
    EXPECT_GT(factor, 0.2) << where;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], factor * texel[c], 2.0) << where << " channel " << c;
}

// Every test here starts from a red target with the depth buffer cleared, so drawing that never
// happened shows up as red.
class PainterRegions : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A skipped test touches no GL state.
        if (IsSkipped())
            return;
        // Red, so pixels the painter leaves alone read (255, 0, 0, 255).
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    OGLOutputHooks hooks{consolePrint, consolePrintLine, true, recordRawText};
};

} // namespace

TEST_F(PainterRegions, SolidTextureShowsEachBoundaryFacesOwnTexelsAndNothingWithoutATexture)
{
    OGLShaderPainter painter;
    painter.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    auto mesh = cubeTetMesh(2);
    mesh->build();
    mesh->computeFaceNormals();
    viewAlongMinusX();

    // Without a texture the target keeps its red.
    painter.drawSolidTextureSurface(mesh.get());
    // With no solid texture loaded the painter does not draw, and it does not clear to its black
    // background either.
    EXPECT_EQ(pixelAt(context->readPixels(), 64, 32, 32), (Pixel{255, 0, 0, 255}));

    TempFolder folder;
    // A 2 × 2 × 2 volume whose texel colours come from sidedTexelColour, written to a temporary
    // file and loaded from its path.
    painter.loadSolidTexture(folder.write("solid.vol", volumeFileBytes(VolHeader{}, volumeTexels2(sidedTexelColour))));
    // Captures console output so the draw can be shown to print nothing.
    ConsoleCapture console;
    painter.drawSolidTextureSurface(mesh.get());
    const auto pixels = context->readPixels();
    // The face x = +1 shows the four x = 1 texels, each near its own corner; texels of the
    // opposite face never wrap in.
    for (const int j : {0, 1})
        for (const int k : {0, 1})
            expectShadeOf(pixelOfPlusXFace(pixels, j ? 0.8 : -0.8, k ? 0.8 : -0.8), sidedTexelColour(1, j, k),
                          "corner y " + std::to_string(j) + " z " + std::to_string(k));
    // The target was cleared to the background first.
    EXPECT_EQ(pixelAt(pixels, 64, 0, 0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(console.text(), "");
    // The painter must leave 3D texturing switched off after drawing.
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_3D), GL_FALSE);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterRegions, HiddenBoundaryFacesGiveWayToTheTexturedSection)
{
    OGLShaderPainter painter;
    painter.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    TempFolder folder;
    painter.loadSolidTexture(folder.write("solid.vol", volumeFileBytes(VolHeader{}, volumeTexels2(sidedTexelColour))));
    auto mesh = cubeTetMesh(2);
    mesh->build();
    // With every boundary face hidden, the cut section is the only surface left to draw.
    for (TetFace* face : mesh->faces)
        face->visible = 0;
    // One in-plane square at x = 0.9 over the lower half (y < 0), facing +x.
    mesh->cleanCut = true;
    mesh->cutNormal = Vector3(-1, 0, 0);
    mesh->cutPoints = {{0.9, -0.9, -0.9}, {0.9, 0.0, -0.9}, {0.9, 0.0, 0.9}, {0.9, -0.9, 0.9}};
    // The polygon list holds the corner count, 4, followed by the indices into cutPoints.
    mesh->cutPolygons = {4, 0, 1, 2, 3};
    mesh->clippedPolygons.clear();
    viewAlongMinusX();
    painter.drawSolidTextureSurface(mesh.get());
    const auto pixels = context->readPixels();
    // At x = 0.9 the section samples the x = 1 layer of the two-texel volume, so each lower corner
    // shows the texel of its own y and z.
    expectShadeOf(pixelOfPlusXFace(pixels, -0.8, -0.8), sidedTexelColour(1, 0, 0), "section");
    expectShadeOf(pixelOfPlusXFace(pixels, -0.8, 0.8), sidedTexelColour(1, 0, 1), "section");
    // No face above it.
    EXPECT_EQ(pixelOfPlusXFace(pixels, 0.5, 0.0), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With unitBall false the stored normal is kept as it is, without normalising, and negated when it
// points away from the viewer. With unitBall true the stored value is ignored and the unit normal
// of the corners is used: the clockwise corners give (0, 0, −1), which is turned to (0, 0, 1).
// Collinear or coincident corners must give a zero vector, not NaN.
TEST(RegionTriangleNormal, FacesTheViewerAndNeverBecomesNaN)
{
    const Vector3 towardsViewer(0, 0, 1);
    const Vector3 flat[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vector3 clockwise[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const Vector3 collinear[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    const Vector3 same[3] = {{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}};
    struct Case {
        const char* name;
        const Vector3* corners;
        Vector3 stored;
        bool unitBall;
        Vector3 expected;
    };
    const Case cases[] = {
        {"stored facing the viewer", flat, {0, 0, 2}, false, {0, 0, 2}},
        {"stored facing away is negated", flat, {0.6, 0, -0.8}, false, {-0.6, 0, 0.8}},
        {"mapped: unit normal of the corners", flat, {5, 5, 5}, true, {0, 0, 1}},
        {"mapped, clockwise: turned towards the viewer", clockwise, {0, 0, 0}, true, {0, 0, 1}},
        {"collinear mapped corners keep a zero normal", collinear, {0, 0, 1}, true, {0, 0, 0}},
        {"coincident mapped corners keep a zero normal", same, {0, 0, 1}, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 n = regionTriangleNormal(c.corners, c.stored, c.unitBall, towardsViewer);
        // NaN is checked separately, because a NaN component would make the distance check fail
        // without saying why.
        EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z)) << c.name;
        EXPECT_NEAR((n - c.expected).length(), 0.0, 1e-12) << c.name << ": " << n;
    }
}

TEST_F(PainterRegions, ARegionTriangleFacingAwayIsLitLikeOneFacingTheViewer)
{
    OGLShaderPainter painter;
    // Static lit fill state; depth testing is turned off so each redraw after a colour clear lands
    // regardless of depth.
    OGLShaderPainter::setLitFillState();
    glDisable(GL_DEPTH_TEST);
    auto shadeWithNormal = [&](const Vector3& normal) {
        IsoTriangle t;
        t.points[0] = {-0.9, -0.9, 0};
        t.points[1] = {0.9, -0.9, 0};
        t.points[2] = {0, 0.9, 0};
        for (Vector3& c : t.colors)
            c = {0.2, 0.6, 1.0};
        t.normal = normal;
        glClear(GL_COLOR_BUFFER_BIT);
        painter.drawTriangleRegions({t}, false);
        // Pixel (32, 20) is at NDC (0, −0.375), inside the triangle, whose half-width at that
        // height is about 0.64.
        return pixelAt(context->readPixels(), 64, 32, 20);
    };
    const Pixel towards = shadeWithNormal({0, 0, 1});
    // The same pixel for both normals shows that a back-facing normal is lit like a front-facing
    // one.
    EXPECT_EQ(shadeWithNormal({0, 0, -1}), towards);
    // Lit, not only the ambient share.
    EXPECT_GT(towards[2], 200);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterRegions, CutPlaneQuadWithNormalAlongXIsAFullSquareOnTheYHelper)
{
    glDisable(GL_DEPTH_TEST);
    // x towards the viewer: the quad lies in the window's plane.
    glRotated(90.0, 0.0, 1.0, 0.0);
    for (const bool selected : {false, true}) {
        CutPlaneMarker marker;
        // A normal of length 3 along −x; the quad must come out the same as for a unit normal.
        marker.normal = Vector3(-3, 0, 0);
        marker.halfSize = 0.8;
        marker.selected = selected;
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        drawCutPlaneQuad(marker);
        const auto pixels = context->readPixels();
        size_t covered = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const Pixel p = pixelAt(pixels, 64, x, y);
                if (p == Pixel{255, 255, 255, 255})
                    continue;
                ++covered;
                // Green is always zero; a selected marker draws pure red, while an unselected one
                // has equal red and blue.
                EXPECT_EQ(p[1], 0);
                if (selected)
                    EXPECT_EQ(p[2], 0);
                else
                    EXPECT_EQ(p[0], p[2]);
            }
        // A square of diagonal 1.6 in the 2 × 2 window: a third of its pixels.
        EXPECT_NEAR(covered / (64.0 * 64.0), 2 * 0.8 * 0.8 / 4, 0.02) << selected;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PainterRegions, BoxFacesCoverTheBoxInLightGrey)
{
    std::array<Vector3, 8> corners = {Vector3(-1, 1, -1), {1, 1, -1}, {1, 1, 1}, {-1, 1, 1},
                                      {-1, -1, -1},       {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}};
    // Halved to ±0.5, which under the identity matrices covers window pixels from about 16 to 48.
    for (Vector3& c : corners)
        c = c * 0.5;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBoxFaces(corners);
    const auto pixels = context->readPixels();
    // Light grey means equal, nonzero channels at the centre; pixel (4, 4) is at NDC −0.875,
    // outside the box, so it keeps the black clear.
    const Pixel centre = pixelAt(pixels, 64, 32, 32);
    EXPECT_GT(centre[0], 0);
    EXPECT_EQ(centre[0], centre[1]);
    EXPECT_EQ(centre[1], centre[2]);
    EXPECT_EQ(pixelAt(pixels, 64, 4, 4), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
