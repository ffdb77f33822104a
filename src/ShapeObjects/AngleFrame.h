#pragma once
// Three angles and the orthonormal directions they give; carried by tetrahedral vertices and
// faces for their owners. The mesh itself never changes the angles.

#include "math/Vector3.h"

#include <memory>

struct AngleFrame {
    double angles[3] = {0.0, 0.0, 0.0};
    // d1, d2, d3, then −d1, −d2, −d3.
    QuonMath::Vector3 directions[6];

    // Angles 0 and their directions.
    AngleFrame();
    // Recomputes the directions from the angles: d1 from the two spherical angles, d2 turned
    // about d1 by the third angle, d3 = d1 × d2.
    void update();
};

// The AngleFrame of a mesh element, made at its first edit: until then it reads as the frame of
// zero angles, so the millions of vertices and faces whose frame nobody sets hold a null pointer
// instead of the frame's 168 bytes.
class ElementAngleFrame {
public:
    ElementAngleFrame() = default;
    ElementAngleFrame(const ElementAngleFrame& other) { *this = other; }
    ElementAngleFrame& operator=(const ElementAngleFrame& other)
    {
        frame = other.frame ? std::make_unique<AngleFrame>(*other.frame) : nullptr;
        return *this;
    }

    const AngleFrame& get() const;
    AngleFrame& edit();

private:
    std::unique_ptr<AngleFrame> frame;
};
