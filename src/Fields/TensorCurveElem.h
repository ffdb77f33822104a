#pragma once
// The curve design element of the 3D field: a polyline along which the design imposes a tensor
// pattern. This holds the element's data, its copies and its lifetime; the field owns its
// curve elements.

#include "Fields/Hyperstreamline.h"
#include "ShapeObjects/GPElement.h"
#include "math/Vector3.h"

#include <cstdint>
#include <memory>

class TensorCurveElem : public GPElement {
public:
    // An element with an empty curve, for the element-file reader.
    TensorCurveElem();
    // An element whose curve is one point at start.
    explicit TensorCurveElem(const QuonMath::Vector3& start);
    // Deep-copies the curve and the design settings; the edit state starts finished.
    TensorCurveElem(const TensorCurveElem& other);
    TensorCurveElem& operator=(const TensorCurveElem&) = delete;

    // 4 when the element is not being edited.
    int32_t editState = 4;
    double editRadius = 0.4;
    // 0 "Regular", 1 "Wedge", 2 "Trisector".
    int32_t singType = 0;
    double lpFactor = 0.0;
    double influenceDist = 0.0;
    // In turns.
    double constraintRotAboutCurve = 0.0;
    double tensorScale = 1.0;
    std::unique_ptr<Hyperstreamline> curve;
};
