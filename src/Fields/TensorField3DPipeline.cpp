// The discrete field's derived data and the small whole-field edits of the tensor field.
#include "Fields/CurveCoordinates.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/DesignOperations.h"
#include "Fields/SelectedElement.h"
#include "Fields/TensorField3D.h"

#include "math/Constants.h"
#include "math/ParallelPass.h"

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
using QuonMath::zeroNorm;
} // namespace

// The single write path of the vertex tensors. Nested calls only run write. The outermost call
// first waits for a running stream trace and, after write, refreshes the per-vertex info once
// through updateTensorInfos. An edit made of several writes therefore refreshes only once.
void writeTensors(DiscreteField& field, FieldAnalysers& analysers, const std::function<void()>& write)
{
    if (field.tensorWriteDepth > 0) {
        write();
        return;
    }
    analysers.waitForStreamTrace();
    ++field.tensorWriteDepth;
    try {
        write();
    } catch (...) {
        --field.tensorWriteDepth;
        throw;
    }
    --field.tensorWriteDepth;
    field.updateTensorInfos();
}

void normalizeTensors(DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] {
        QuonMath::parallelFor(field.vertexTensors.size(), [&](int i) {
            Matrix33& T = field.vertexTensors.values[i];
            const double n = T.frobeniusNorm();
            // Tensors whose norm is at or below zeroNorm become zero, so there is no division by a
            // tiny norm.
            T = n > zeroNorm ? T * (1.0 / n) : Matrix33();
        });
    });
}

void clearTensors(DiscreteField& field, FieldAnalysers& analysers)
{
    // Every vertex tensor becomes the zero tensor.
    writeTensors(field, analysers, [&] { field.vertexTensors = Matrix33(); });
}

void TensorField3D::clearDesignElements()
{
    writeTensors(*this, *this, [&] {
        currentCurveElem = nullptr;
        forgetDesignSelection();
        // A new element may get a removed one's address; it must not find the old field as its base.
        lastAppliedCurveElem = nullptr;
        baseTensors.values = {};
        baseConstrainedFlags.values = {};
        pointElements.deleteAll();
        curveElements.deleteAll();
        constrainedFlags.init(mesh->vertices, 0);
        vertexTensors = Matrix33();
        // Inside the write, so the topology clear happens before the single refresh.
        clearDetectedTopology(*this, *this, *this);
    });
}

void TensorField3D::updateDesign()
{
    writeTensors(*this, *this, [&] {
        resetCurveCoordinates(*this, *this);
        fastMarching->reset();
        constrainedFlags.init(mesh->vertices, 0);

        // When the same curve element is edited again, the saved base is restored instead of
        // reapplying the other elements. Otherwise the others are applied and the result is saved
        // as the new base.
        TensorCurveElem* const current = currentCurveElem;
        if (current && current == lastAppliedCurveElem) {
            // Only the edited element changed: start again from the field without it.
            if (baseTensors.size() == vertexTensors.size())
                vertexTensors = baseTensors.values;
            // The other elements' constraints come back with their tensors.
            if (baseConstrainedFlags.size() == constrainedFlags.size())
                constrainedFlags = baseConstrainedFlags.values;
        } else {
            applyOtherCurveElements(*this, *this, *this);
            baseTensors = vertexTensors.values;
            baseConstrainedFlags = constrainedFlags.values;
        }
        if (current)
            applyCurrentCurveElement(*this, *this, *this);
        lastAppliedCurveElem = current;
        // In mode 1 the boundary surface field is written last, over the elements' tensors.
        if (designMode == 1 && boundSurfField)
            setBoundaryFromSurfaceField(*this, *this, *this, boundSurfField);
        releaseCurveCoordinates();
    });
}

// Writes into out the tensor T in the frame with rows a, b, c. It keeps the in-plane 2×2 block,
// drops every coupling with c, sets the third diagonal to minus the block's trace, and rotates
// back with Fᵀ, which inverts F only when a, b, c are orthonormal.
void projectTensorToTangentPlane(Matrix33& out, const Matrix33& T, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Matrix33 F(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
    Matrix33 M = F;
    M *= T;
    M *= F.transpose();
    const Matrix33 P(M.m00, M.m01, 0, M.m01, M.m11, 0, 0, 0, -(M.m00 + M.m11));
    out = F.transpose() * P * F;
}

// Sets a traceless test field from s = (a·x)² + z²: [[1−s, y, 0], [y, s, 0], [0, 0, −1]]. With a =
// 1 at (1, 0, 0), s = 1 and the tensor is diag(0, 1, −1).
void setTestField(DiscreteField& field, FieldAnalysers& analysers, double a)
{
    writeTensors(field, analysers, [&] {
        QuonMath::parallelFor(field.mesh->vertices.size(), [&](int i) {
            const Vector3& p = field.mesh->vertices[i]->position;
            const double s = (a * p.x) * (a * p.x) + p.z * p.z;
            field.vertexTensors.values[i] = Matrix33(1.0 - s, p.y, 0.0, p.y, s, 0.0, 0.0, 0.0, -1.0);
        });
    });
}
