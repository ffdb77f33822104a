#pragma once
// The field of one tetrahedron restricted to a plane: the in-plane traceless 2×2 tensor at a
// point and its derivatives along the plane's two axes.

#include "math/Matrix22.h"
#include "math/Vector3.h"

class Tet;
class TensorField3D;

// T, dT/du and dT/dv in the (u, v) frame of the unit vectors u and v, from the linear
// interpolation of the field's vertex tensors in tet.
void computeFaceTensorFrames(const TensorField3D& field, const Tet* tet, QuonMath::Matrix22& T, QuonMath::Matrix22& dTu,
                             QuonMath::Matrix22& dTv, const QuonMath::Vector3& point, const QuonMath::Vector3& u,
                             const QuonMath::Vector3& v);
