/*
 * Tests GlyphScene against a shared main Scene whose field it reads and edits. glyphOf records the
 * glyph drawn for one tensor, so its extents and axes can be compared with the eigenvalues. The
 * drag test checks which coefficients and view rotation change with and without shift. The fixture
 * saves the field's coefficients in SetUp and restores them in TearDown, so one test's edits never
 * reach the next.
 */
#include "OpenGL/GlyphScene.h"

#include "Fields/LinearFieldMath.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/SceneTestCanvas.h"
#include "support/ConsoleCapture.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int viewSize = 100;

Scene& mainScene()
{
    // Built once for all tests. ConsoleCapture keeps its start-up output out of the test log.
    static SceneTestCanvas canvas(nullptr, viewSize, viewSize);
    static Scene scene = [] {
        ConsoleCapture quiet;
        return Scene(&canvas, viewSize, viewSize, viewSize, viewSize);
    }();
    return scene;
}

QuonMath::Matrix33 diagonal(double a, double b, double c)
{
    return QuonMath::Matrix33(a, 0, 0, 0, b, 0, 0, 0, c);
}

} // namespace

class GlyphView : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<GLTestContext>(viewSize, viewSize);
        if (!context->hasDisplay())
            GTEST_SKIP() << context->reason();
        ASSERT_TRUE(context->isValid()) << context->reason();
        canvas = std::make_unique<SceneTestCanvas>(context.get(), viewSize, viewSize);
        scene = std::make_unique<GlyphScene>(canvas.get(), &mainScene(), viewSize, viewSize, viewSize, viewSize);
        // With index 1, the drag test expects only column 0 of linCoeffs to change.
        scene->basisIndex = 1;
        ASSERT_TRUE(scene->makeCurrent());
        saved = mainScene().field->linCoeffs;
    }
    void TearDown() override
    {
        // A skipped test built no scene and saved nothing, so nothing is restored.
        if (scene)
            mainScene().field->linCoeffs = saved;
        scene.reset();
        context.reset();
    }
    // The recorder is detached after the draw, so later draws never write into the returned local.
    PainterRecord glyphOf(const QuonMath::Matrix33& M)
    {
        PainterRecord record;
        scene->painter->recorder = &record;
        scene->drawTensorGlyph(M, scene->zoom);
        scene->painter->recorder = nullptr;
        return record;
    }

    std::unique_ptr<GLTestContext> context;
    std::unique_ptr<SceneTestCanvas> canvas;
    std::unique_ptr<GlyphScene> scene;
    QuonMath::LinearCoefficients saved;
};

TEST_F(GlyphView, TheGlyphFollowsTheEigenvaluesAndAZeroTensorHasNone)
{
    // (2, −1, −1): n = √6, extents 1.633, 0.816, 0.816 before the uniform 0.375 at zoom 0.75.
    const PainterRecord b = glyphOf(diagonal(2, -1, -1));
    ASSERT_EQ(b.glyphs.size(), 1u);
    EXPECT_NEAR(b.glyphs[0].scale.x, 2 * 2 / std::sqrt(6.0) * 0.375, 1e-6);
    EXPECT_NEAR(b.glyphs[0].scale.y, 2 * 1 / std::sqrt(6.0) * 0.375, 1e-6);
    EXPECT_NEAR(std::abs(b.glyphs[0].axes[0].x), 1.0, 1e-12);
    // (1, 1, −2): the largest magnitude is λmin, which comes first.
    const PainterRecord a = glyphOf(diagonal(1, 1, -2));
    ASSERT_EQ(a.glyphs.size(), 1u);
    EXPECT_NEAR(std::abs(a.glyphs[0].axes[0].z), 1.0, 1e-12);
    // The eigen frame of the shown basis tensor goes to the field.
    EXPECT_NEAR(std::abs(mainScene().field->basisFrames[1].m22), 1.0, 1e-12);
    // (1, 0, −1): the third extent stays visible.
    const PainterRecord c = glyphOf(diagonal(1, 0, -1));
    ASSERT_EQ(c.glyphs.size(), 1u);
    // A zero eigenvalue still gets a floor extent of 0.001 before the 0.375 zoom factor.
    EXPECT_NEAR(c.glyphs[0].scale.z, 0.001 * 0.375, 1e-6);
    // Eigenvalues of size 1e-14 count as a zero tensor, so no glyph is recorded.
    EXPECT_TRUE(glyphOf(diagonal(1e-14, 0, -1e-14)).glyphs.empty());
    EXPECT_FALSE(scene->checkGLErrors(__LINE__));
}

TEST_F(GlyphView, ADragTurnsOnlyItsBasisTensorAndShiftOnlyTheView)
{
    TensorField3D& field = *mainScene().field;
    const QuonMath::LinearCoefficients before = field.linCoeffs;
    // Starts the drag from the view centre, so 70, 40 is the whole movement.
    scene->lastPointerNdc[0] = scene->lastPointerNdc[1] = 0.0f;
    scene->dragRotate(70, 40);
    for (int m = 0; m < 5; ++m)
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(field.linCoeffs(m, k), before(m, k)) << m << " " << k;
    double changed = 0.0;
    for (int m = 0; m < 5; ++m)
        changed += std::abs(field.linCoeffs(m, 0) - before(m, 0));
    EXPECT_GT(changed, 1e-3);
    // The turn keeps the eigenvalues (to the single precision of the trackball matrices).
    EXPECT_NEAR(field.linCoeffs.TX().frobeniusNorm(), before.TX().frobeniusNorm(), 1e-5);
    // Without shift, the checked view rotation entry keeps its value; the shifted drag below must
    // change it.
    EXPECT_EQ(scene->viewRotation[1][0], 1.0f);

    const QuonMath::LinearCoefficients edited = field.linCoeffs;
    // With shift held, the drag turns only the view and leaves every coefficient as it was.
    scene->shiftDown = true;
    scene->dragRotate(30, 60);
    EXPECT_EQ(field.linCoeffs, edited);
    EXPECT_NE(scene->viewRotation[1][0], 1.0f);
}

TEST_F(GlyphView, OnlyTheT0ViewCountsItsModelViewSetUps)
{
    ConsoleCapture console;
    // With basis index 1, setting up the model view prints nothing.
    scene->setModelView();
    EXPECT_EQ(console.text(), "");
    scene->basisIndex = 0;
    const int first = scene->callCounter;
    scene->setModelView();
    scene->setModelView();
    // Each set-up prints the counter and then advances it, so two calls give first and first + 1.
    EXPECT_EQ(console.lines(), (std::vector<std::string>{std::to_string(first), std::to_string(first + 1)}));
}
