#pragma once
// The model of a two-handle control that makes one traceless tensor from a mode parameter,
// which runs through the linear, planar-between and opposite-linear eigenvalue patterns, and a
// magnitude, turned by a frame. The field keeps one per basis tensor of the linear field.

#include "math/Matrix33.h"
#include "math/Tensor3DInfo.h"
#include "math/Vector2.h"

#include <memory>

// One handle of a slider: the member it edits and where its track runs in the view.
struct SliderHandle {
    double min = 0.0;
    double max = 1.0;
    // The slider member this handle edits; owned by the slider.
    double* value = nullptr;
    double knobSize = 0.0;
    QuonMath::Vector2 trackStart;
    QuonMath::Vector2 trackEnd;
    // (*value − min) / (max − min)
    double normalized = 0.0;
};

class ModeSlider {
public:
    // A control of edge length size with its lower-left corner at position in the view.
    ModeSlider(double size, const QuonMath::Vector2& position);
    // The handles point into this object.
    ModeSlider(const ModeSlider&) = delete;
    ModeSlider& operator=(const ModeSlider&) = delete;

    // tensor = frame·(magnitude·T(mode))·frameᵀ and its normalised analysis into info.
    void updateTensor();

    std::unique_ptr<SliderHandle> modeHandle;
    std::unique_ptr<SliderHandle> magnitudeHandle;
    // In [0, 1]: 0 linear (1, −½, −½), 0.5 (1, 0, −1), 1 planar (½, ½, −1).
    double mode = 0.25;
    // In [0, 5].
    double magnitude = 1.0;
    QuonMath::Matrix33 tensor;
    QuonMath::Tensor3DInfo info;
    QuonMath::Matrix33 frame = QuonMath::Matrix33::identity();
    QuonMath::Vector2 position;
    double size;
    // Where the tracks begin, as a fraction of the edge length; the bar spans the rest.
    static constexpr double trackBegin = 0.25;
};
