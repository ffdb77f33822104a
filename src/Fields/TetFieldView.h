#pragma once
// What the field's analysis objects read of it: the mesh, the vertex tensors and each
// tetrahedron's largest vertex-tensor norm. The degenerate-curve tracer and finder and the stream
// tracer hold one instead of the field, so each can run on a fixture of mesh and tensors alone;
// the tensor of the per-vertex field and its derivatives in a plane are free functions on it.

#include "ShapeObjects/TetMesh.h"
#include "math/GPVector.h"
#include "math/Matrix22.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>

struct TetFieldView {
    TetMesh* mesh;
    const QuonMath::GPAttribute<TetVert, QuonMath::Matrix33>& vertexTensors;
    // Per tet: the largest Frobenius norm of its four vertex tensors.
    const QuonMath::GPAttribute<Tet, double>& tetMaxNorm;

    // The tensor at v divided by the largest norm of tet (v one of its corners); zero when that is 0.
    QuonMath::Matrix33 scaledTensor(const Tet* tet, const TetVert* v) const;
    // The four corner tensors of tet divided by its largest norm.
    void scaledTetTensors(const Tet* tet, std::array<QuonMath::Matrix33, 4>& M) const;
};

// The per-vertex field of tet at p restricted to the plane of the orthonormal u, v, and its
// derivatives along u and v: three traceless 2×2 matrices in the basis (u, v).
void computeFaceTensorFrames(const TetFieldView& field, const Tet* tet, QuonMath::Matrix22& tensor,
                             QuonMath::Matrix22& derivU, QuonMath::Matrix22& derivV, const QuonMath::Vector3& p,
                             const QuonMath::Vector3& u, const QuonMath::Vector3& v);
// The same before the restriction: three 3×3 matrices in the frame (u, v, u × v).
void tensorAndDerivativesInFrame(const TetFieldView& field, const Tet* tet, QuonMath::Matrix33& tensor,
                                 QuonMath::Matrix33& derivU, QuonMath::Matrix33& derivV, const QuonMath::Vector3& p,
                                 const QuonMath::Vector3& u, const QuonMath::Vector3& v);
// Five rows (M00 … M12) of (value at the first vertex, ∂x, ∂y, ∂z) in the tet's local frame.
Eigen::Matrix<double, 5, 4> tetLocalLinearField(const TetFieldView& field, const Tet* tet);
// The same in a frame the caller has already taken (Tet::frame).
Eigen::Matrix<double, 5, 4> tetLocalLinearField(const TetFieldView& field, const Tet* tet, const TetFrame& frame);
