// The one write path of the vertex tensors with the small whole-field edits made through it, and
// the design pipeline that clears or re-applies the design elements.
#include "Fields/CurveCoordinates.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/DesignOperations.h"
#include "Fields/DesignState.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "Fields/SelectedElement.h"

#include "math/Constants.h"
#include "math/ParallelPass.h"

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
using QuonMath::zeroNorm;
} // namespace

// Only the outermost call waits for the stream trace, counts the write in tensorWrites and
// refreshes the tensor infos; a call made while tensorWriteDepth is positive just runs write, so a
// pipeline of several edits pays for one wait and one refresh.
void writeTensors(DiscreteField& field, FieldAnalysers& analysers, const std::function<void()>& write)
{
    if (field.tensorWriteDepth > 0) {
        write();
        return;
    }
    analysers.waitForStreamTrace();
    ++field.tensorWrites;
    ++field.tensorWriteDepth;
    // If write throws, the depth is restored so later writes are not taken for nested ones;
    // tensorWrites stays counted, the refresh is skipped and the exception passes on.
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
            // E.g. a norm of 2 halves every entry; a norm at or below zeroNorm gives the zero
            // tensor instead of dividing by it.
            T = n > zeroNorm ? T * (1.0 / n) : Matrix33();
        });
    });
}

void clearTensors(DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] { field.vertexTensors = Matrix33(); });
}

void clearDesignElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                         DegenerateCurvesState& curves, FieldPicks& picks, const LinearFieldBasis& basis)
{
    writeTensors(field, analysers, [&] {
        design.currentCurveElem = nullptr;
        design.forgetDesignSelection();
        // A new element may get a removed one's address; it must not find the old field as its base.
        design.lastAppliedCurveElem = nullptr;
        // Empty bases no longer match the tensor count, so updateDesign's reuse path skips them
        // until its else branch stores new ones.
        field.baseTensors.values = {};
        field.baseConstrainedFlags.values = {};
        design.pointElements.deleteAll();
        design.curveElements.deleteAll();
        field.constrainedFlags.init(field.mesh->vertices, 0);
        field.vertexTensors = Matrix33();
        clearDetectedTopology(curves, picks, basis);
    });
}

void updateDesign(DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                  const BoundSurfTensorField* surfaceField)
{
    // Coordinates, fast marching and all constraints are reset first; the elements applied below
    // set their constraints again.
    writeTensors(field, analysers, [&] {
        resetCurveCoordinates(design, field);
        analysers.fastMarching->reset();
        field.constrainedFlags.init(field.mesh->vertices, 0);

        TensorCurveElem* const current = design.currentCurveElem;
        if (current && current == design.lastAppliedCurveElem) {
            // Only the edited element changed: start again from the field without it.
            if (field.baseTensors.size() == field.vertexTensors.size())
                field.vertexTensors = field.baseTensors.values;
            // The other elements' constraints come back with their tensors.
            if (field.baseConstrainedFlags.size() == field.constrainedFlags.size())
                field.constrainedFlags = field.baseConstrainedFlags.values;
        } else {
            // Any other case (no previous update, a different current element, or none) rebuilds
            // the other elements' field and keeps it with its constraints as the base for later
            // edits of the same element.
            applyOtherCurveElements(design, field, analysers);
            field.baseTensors = field.vertexTensors.values;
            field.baseConstrainedFlags = field.constrainedFlags.values;
        }
        if (current)
            applyCurrentCurveElement(design, field, analysers);
        // Recorded only here, so the next update with the same current element takes the reuse
        // path.
        design.lastAppliedCurveElem = current;
        // Written after the curve elements, so on the boundary the surface field has the last
        // word.
        if (design.designMode == 1 && surfaceField)
            setBoundaryFromSurfaceField(design, field, analysers, surfaceField);
        design.releaseCurveCoordinates();
    });
}

// F has a, b, c as rows and M = F·T·Fᵀ is T in that frame; P keeps M's 2×2 block in a and b, drops
// the coupling with c and sets the c–c entry to minus that block's trace, and Fᵀ·P·F turns it
// back, traceless when a, b, c are orthonormal.
void projectTensorToTangentPlane(Matrix33& out, const Matrix33& T, const Vector3& a, const Vector3& b, const Vector3& c)
{
    const Matrix33 F(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
    Matrix33 M = F;
    M *= T;
    M *= F.transpose();
    const Matrix33 P(M.m00, M.m01, 0, M.m01, M.m11, 0, 0, 0, -(M.m00 + M.m11));
    out = F.transpose() * P * F;
}

void setTestField(DiscreteField& field, FieldAnalysers& analysers, double a)
{
    writeTensors(field, analysers, [&] {
        QuonMath::parallelFor(field.mesh->vertices.size(), [&](int i) {
            const Vector3& p = field.mesh->vertices[i]->position;
            // The diagonal (1 − s, s, −1) always sums to zero; e.g. a = 0.5 at p = (1, 0, 0) gives
            // s = 0.25 and diagonal (0.75, 0.25, −1), while p.y couples x and y.
            const double s = (a * p.x) * (a * p.x) + p.z * p.z;
            field.vertexTensors.values[i] = Matrix33(1.0 - s, p.y, 0.0, p.y, s, 0.0, 0.0, 0.0, -1.0);
        });
    });
}
