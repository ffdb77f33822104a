#include "Fields/TensorCurveElem.h"

TensorCurveElem::TensorCurveElem() : curve(std::make_unique<Hyperstreamline>()) {}

TensorCurveElem::TensorCurveElem(const QuonMath::Vector3& start)
    : curve(std::make_unique<Hyperstreamline>(start, nullptr))
{
}

TensorCurveElem::TensorCurveElem(const TensorCurveElem& other)
    : GPElement(), singType(other.singType), lpFactor(other.lpFactor), influenceDist(other.influenceDist),
      constraintRotAboutCurve(other.constraintRotAboutCurve), tensorScale(other.tensorScale),
      curve(std::make_unique<Hyperstreamline>(*other.curve))
{
}
