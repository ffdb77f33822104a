/*
 * Checks that a ModeSlider turns its mode and magnitude into a traceless tensor whose Frobenius
 * norm its info keeps, that its frame turns that tensor, and where a new slider's two handles sit.
 * Each test sets mode, magnitude or frame directly and then calls updateTensor before reading the
 * tensor.
 */
#include "Fields/ModeSlider.h"
#include "math/ValueAsserts.h"

#include <gtest/gtest.h>

using QuonMath::Matrix33;
using QuonMath::Vector2;

namespace {
struct PatternCase {
    double mode;
    double magnitude;
    Matrix33 expected;
};
} // namespace

TEST(ModeSlider, ModeRunsThroughTheThreePatterns)
{
    // Between the three patterns the tensor moves linearly. Mode 0.25 is halfway from diag(1,
    // −0.5, −0.5) to diag(1, 0, −1). Mode 0.75 with magnitude 2 is 2·diag(0.75, 0.25, −1).
    // Magnitude 0 gives the zero matrix for any mode.
    const PatternCase cases[] = {
        {0.0, 1.0, Matrix33::diagonal(1, -0.5, -0.5)}, {0.5, 1.0, Matrix33::diagonal(1, 0, -1)},
        {1.0, 1.0, Matrix33::diagonal(0.5, 0.5, -1)},  {0.25, 1.0, Matrix33::diagonal(1, -0.25, -0.75)},
        {0.75, 2.0, Matrix33::diagonal(1.5, 0.5, -2)}, {0.3, 0.0, Matrix33()},
    };
    ModeSlider slider(0.25, {-1, -1});
    for (const PatternCase& c : cases) {
        slider.mode = c.mode;
        slider.magnitude = c.magnitude;
        slider.updateTensor();
        EXPECT_TRUE(matricesNear(slider.tensor, c.expected, 1e-15)) << "mode " << c.mode;
        EXPECT_NEAR(slider.tensor.m00 + slider.tensor.m11 + slider.tensor.m22, 0.0, 1e-15);
        EXPECT_NEAR(slider.info.norm, slider.tensor.frobeniusNorm(), 1e-15);
    }
}

TEST(ModeSlider, FrameTurnsTheTensor)
{
    ModeSlider slider(0.25, {0, 0});
    slider.mode = 0.5;
    // This frame swaps x and y, so F·diag(1, 0, −1)·Fᵀ moves the 1 into the second diagonal entry.
    slider.frame = Matrix33(0, 1, 0, 1, 0, 0, 0, 0, 1);
    slider.updateTensor();
    EXPECT_TRUE(matricesNear(slider.tensor, Matrix33::diagonal(0, 1, -1), 1e-15));
}

TEST(ModeSlider, NewSliderHasItsTracksAndStartValues)
{
    ModeSlider slider(0.25, {-1, -1});
    EXPECT_EQ(slider.mode, 0.25);
    EXPECT_EQ(slider.magnitude, 1.0);
    EXPECT_TRUE(matricesNear(slider.frame, Matrix33::identity(), 0.0));
    EXPECT_TRUE(matricesNear(slider.tensor, Matrix33::diagonal(1, -0.25, -0.75), 1e-15));

    const SliderHandle& m = *slider.modeHandle;
    EXPECT_EQ(m.value, &slider.mode);
    // Both tracks are placed relative to the corner (−1, −1). The mode track runs along x at one
    // fixed y; the magnitude track runs along y at one fixed x.
    EXPECT_DOUBLE_EQ(m.trackStart.x, -0.9375);
    EXPECT_DOUBLE_EQ(m.trackStart.y, -0.96875);
    EXPECT_DOUBLE_EQ(m.trackEnd.x, -0.75);
    EXPECT_DOUBLE_EQ(m.trackEnd.y, -0.96875);
    EXPECT_DOUBLE_EQ(m.knobSize, 0.175 * 0.25);
    EXPECT_DOUBLE_EQ(m.normalized, 0.25);

    const SliderHandle& g = *slider.magnitudeHandle;
    EXPECT_EQ(g.value, &slider.magnitude);
    EXPECT_DOUBLE_EQ(g.trackStart.x, -0.96875);
    EXPECT_DOUBLE_EQ(g.trackStart.y, -0.9375);
    EXPECT_DOUBLE_EQ(g.trackEnd.x, -0.96875);
    EXPECT_DOUBLE_EQ(g.trackEnd.y, -0.75);
    EXPECT_DOUBLE_EQ(g.max, 5.0);
    // Normalized is the value over the track's range: magnitude 1 over a maximum of 5 gives 0.2.
    EXPECT_DOUBLE_EQ(g.normalized, 0.2);
}
