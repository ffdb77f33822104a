#pragma once
// A scalar function given tetrahedron by tetrahedron, as the A-patch extraction samples it.

#include "math/Vector3.h"

class Tet;

class TetPiecewisePolyEvaluator {
public:
    virtual ~TetPiecewisePolyEvaluator() = default;
    // The value at barycentric weights (w.x, w.y, w.z, 1 − w.x − w.y − w.z) of the loaded tetrahedron.
    virtual double evaluate(const QuonMath::Vector3& w) = 0;
    // Loads the data of one tetrahedron.
    virtual void setTet(const Tet* tet) = 0;
};
