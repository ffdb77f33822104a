#pragma once
// √54·det(T) − mode·|T|³ of the field's linear interpolation in one tetrahedron: zero where the
// tensor's mode equals the field's current mode value.

#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "math/Matrix33.h"

#include <array>

class TensorField3D;

class TetTensFldModeEvaluator : public TetPiecewisePolyEvaluator {
public:
    explicit TetTensFldModeEvaluator(const TensorField3D* field) : field(field) {}

    double evaluate(const QuonMath::Vector3& w) override;
    // Copies the field's tensors at the tetrahedron's four vertices, in vertex order.
    void setTet(const Tet* tet) override;

    const TensorField3D* field;
    std::array<QuonMath::Matrix33, 4> tensors;
};
