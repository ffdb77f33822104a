#pragma once
// Three angles and the orthonormal directions they give.

#include "math/Vector3.h"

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
