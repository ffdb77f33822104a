#include "Fields/DirectionSphereTracer.h"

#include "gui/console/ConsoleLog.h"
#include "math/DenseSolvers.h"

#include <Eigen/LU>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Below this det(G) the three gradient tensors count as dependent.
constexpr double degenerateGramDeterminant = 1e-11;
// Pivots below this fraction of the largest count as zero in the pseudo-inverse.
constexpr double pseudoInverseThreshold = 1e-9;

// The six entries of the symmetric tensor as (linear coefficients, constant), in the order
// T11, T12, T13, T22, T23, T33, with the weight each has in the Frobenius norm.
struct Component {
    Eigen::Vector3d gradient;
    double constant;
    double weight;
};

std::array<Component, 6> componentsOf(const QuonMath::LinearCoefficients& c)
{
    std::array<Component, 6> out;
    const double weights[5] = {1, 2, 2, 1, 2};
    for (int e = 0; e < 5; ++e) {
        const Vector3 g = c.gradient(e);
        out[e] = {Eigen::Vector3d(g.x, g.y, g.z), c(e, QuonMath::LinearCoefficients::Constant), weights[e]};
    }
    // T33 = −(T11 + T22).
    out[5] = {-(out[0].gradient + out[3].gradient), -(out[0].constant + out[3].constant), 1.0};
    return out;
}
} // namespace

void DirectionSphereTracer::traceSphere(const QuonMath::LinearCoefficients& linCoeffs)
{
    coefficients = linCoeffs;
    analyzeNormQuadric();
    if (minimumSquaredNorm > normIsoLevel)
        normIsoLevel = minimumSquaredNorm;
}

void DirectionSphereTracer::analyzeNormQuadric()
{
    Eigen::Matrix3d G = Eigen::Matrix3d::Zero();
    Eigen::Vector3d b = Eigen::Vector3d::Zero();
    double c = 0.0;
    for (const Component& e : componentsOf(coefficients)) {
        G += e.weight * e.gradient * e.gradient.transpose();
        b += e.weight * e.constant * e.gradient;
        c += e.weight * e.constant * e.constant;
    }
    Eigen::Matrix3d inverse;
    if (G.determinant() < degenerateGramDeterminant) {
        consolePrintLine("DEGEN!!!");
        // b lies in the span of the gradients, so the pseudo-inverse still gives the true minimum.
        inverse = QuonMath::pseudoInverse(G, pseudoInverseThreshold);
    } else {
        inverse = G.inverse();
    }
    const Eigen::Vector3d p0 = -inverse * b;
    gram = Matrix33(G(0, 0), G(0, 1), G(0, 2), G(1, 0), G(1, 1), G(1, 2), G(2, 0), G(2, 1), G(2, 2));
    linearTerm = {b.x(), b.y(), b.z()};
    constantTerm = c;
    minimumPoint = {p0.x(), p0.y(), p0.z()};
    minimumSquaredNorm = c - b.dot(inverse * b);
}
