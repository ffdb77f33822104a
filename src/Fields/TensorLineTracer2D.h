#pragma once
// Traces tensor lines of the boundary-surface field from triangle to triangle in the triangles'
// own frames, with fixed-length steps.

#include "math/Vector2.h"

#include <cstdint>

class BoundSurfTensorField;
class TensorLine2D;
class Triangle;

class TensorLineTracer2D {
public:
    // Results of step.
    static constexpr int stopped = 0;
    static constexpr int advanced = 1;
    static constexpr int reachedBorder = 2;

    static constexpr int32_t defaultStepLimit = 300;
    static constexpr double defaultLengthLimit = 1e15;
    static constexpr double defaultStepSize = 0.01;

    explicit TensorLineTracer2D(BoundSurfTensorField* field);

    // A new line from (u, v) in start, owned by the caller.
    TensorLine2D* trace(Triangle* start, double u, double v, const QuonMath::Vector2& direction);
    // One step: advanced to go on, stopped when the line cannot continue, reachedBorder at an
    // edge that does not have exactly two triangles.
    int step();
    // Of the N turns of candidate by multiples of 2π/N, the first found within π/N of previous.
    QuonMath::Vector2 nearestBranch(const QuonMath::Vector2& previous, const QuonMath::Vector2& candidate) const;

    Triangle* previousTriangle = nullptr;
    Triangle* currentTriangle = nullptr;
    int32_t stepsInTriangle = 0;
    double u = 0.0;
    double v = 0.0;
    // Unit, in the current triangle's frame.
    QuonMath::Vector2 direction;
    // 1: follow the field's value; otherwise its negation (vector fields).
    int32_t directionFlag = 1;
    int32_t stepLimit = defaultStepLimit;
    double lengthLimit = defaultLengthLimit;
    double stepSize = defaultStepSize;
    TensorLine2D* line = nullptr;
    BoundSurfTensorField* field;

private:
    // Moves the position and direction across the edge opposite corner k of the current
    // triangle into the triangle across it, which becomes current.
    void crossEdge(int k, const QuonMath::Vector2& point);
    void followField();
};
