#pragma once
// √54·det(T) − mode·|T|³ of the discrete field's linear interpolation in one tetrahedron: zero
// where the tensor's mode equals the given mode value.

#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "math/Matrix33.h"

#include <array>

struct DiscreteField;

class TetTensFldModeEvaluator : public TetPiecewisePolyEvaluator {
public:
    TetTensFldModeEvaluator(const DiscreteField& field, double mode) : field(field), mode(mode) {}

    double evaluate(const QuonMath::Vector3& w) override;
    // Copies the field's tensors at the tetrahedron's four vertices, in vertex order.
    void setTet(const Tet* tet) override;

    const DiscreteField& field;
    double mode;
    std::array<QuonMath::Matrix33, 4> tensors;
};
