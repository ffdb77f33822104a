/*
 * Builds two handles, one for mode on a horizontal track and one for magnitude on a vertical
 * track, each pointing at the slider member it edits, then derives the tensor from them.
 * updateTensor blends fixed diagonal eigenvalue patterns by mode, scales the result by magnitude
 * and turns it by frame, so it must be rerun after any of these three change.
 */
#include "Fields/ModeSlider.h"

using QuonMath::Matrix33;
using QuonMath::Vector2;

namespace {
// Knob size and track offsets as fractions of the control's edge length.
constexpr double knobFraction = 0.175;
constexpr double trackOffset = 0.125;
constexpr double maxMagnitude = 5.0;

std::unique_ptr<SliderHandle> makeHandle(double max, double* value, double knobSize, Vector2 start, Vector2 end)
{
    auto handle = std::make_unique<SliderHandle>();
    handle->min = 0.0;
    handle->max = max;
    handle->value = value;
    handle->knobSize = knobSize;
    handle->trackStart = start;
    handle->trackEnd = end;
    // min is 0, so normalized is *value/max: the initial magnitude 1 over max 5 gives 0.2, and
    // mode 0.25 over max 1 gives 0.25.
    handle->normalized = (*value - handle->min) / (handle->max - handle->min);
    return handle;
}
} // namespace

ModeSlider::ModeSlider(double size, const Vector2& position) : position(position), size(size)
{
    const double px = position.x, py = position.y, s = size;
    modeHandle = makeHandle(1.0, &mode, knobFraction * s, {px + ModeSlider::trackBegin * s, py + trackOffset * s},
                            {px + s, py + trackOffset * s});
    magnitudeHandle = makeHandle(maxMagnitude, &magnitude, knobFraction * s,
                                 {px + trackOffset * s, py + ModeSlider::trackBegin * s}, {px + trackOffset * s, py + s});
    updateTensor();
}

void ModeSlider::updateTensor()
{
    static const Matrix33 linear = Matrix33::diagonal(1.0, -0.5, -0.5);
    static const Matrix33 neutral = Matrix33::diagonal(1.0, 0.0, -1.0);
    static const Matrix33 planar = Matrix33::diagonal(0.5, 0.5, -1.0);
    // For example, x = 0.25 takes the first branch: half of linear plus half of neutral gives
    // diag(1, −0.25, −0.75), whose trace is 0.
    const double x = mode;
    // Piecewise linear in x through the three patterns, hence traceless throughout.
    const Matrix33 pattern = x < 0.5 ? linear * (1.0 - 2.0 * x) + neutral * (2.0 * x)
                                     : neutral * (1.0 - 2.0 * (x - 0.5)) + planar * (2.0 * (x - 0.5));
    tensor = frame * (pattern * magnitude) * frame.transpose();
    info.compute(tensor, true);
}
