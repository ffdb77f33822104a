// The edits of the vertex tensors over regions: the eraser, rotation about an axis and the
// boundary from the boundary surface.
#include "Fields/DesignOperations.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignState.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "ShapeObjects/TetMesh.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"

#include <cmath>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
using QuonMath::zeroNorm;
// The cylinder brush reaches 30 along its direction.
constexpr double brushReach = 30.0;
} // namespace

// Zeroes the tensors at mesh vertices inside the brush around p, within the callback handed to
// writeTensors. r is normalised in place, so the caller's direction comes back with unit length.
void eraseAt(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers, const Vector3& p, Vector3& r)
{
    writeTensors(field, analysers, [&] {
        r.normalize();
        const double rho2 = design.brushRadius * design.brushRadius;
        // axis is r stretched to brushReach, so t is brushReach times the distance along r: a
        // point 30 along r gives t = 900, the upper bound.
        const Vector3 axis = r * brushReach;
        const auto inRegion = [&](const Vector3& position) {
            const Vector3 o = position - p;
            // Shape 1 is a ball of radius brushRadius about p; any other shape is a cylinder of
            // that radius running from p along r.
            if (design.brushShape == 1)
                return o.lengthSquared() < rho2;
            const double t = Vector3::dot(axis, o);
            if (t < 0.0 || t > brushReach * brushReach)
                return false;
            // The squared distance from the axis; on the axis it is 0 (or a rounding below it).
            const double q = o.lengthSquared() - t * t / (brushReach * brushReach);
            return q <= rho2;
        };
        const TetMesh& mesh = *field.mesh;
        // With brushVisibleOnly set, only the mesh's visible vertices are tested.
        const QuonMath::GPVector<TetVert>& candidates = design.brushVisibleOnly ? mesh.visibleVertices : mesh.vertices;
        for (const TetVert* v : candidates) {
            if (!inRegion(v->position))
                continue;
            // brushClearsAll also drops the fixed tensor and both flags. Otherwise the ball clears
            // constrained vertices too, while the cylinder spares them.
            if (design.brushClearsAll) {
                field.vertexTensors[v] = field.eraseShadow[v] = field.fixedTensors[v] = Matrix33();
                // Cleared design elements leave no base field to clear.
                if (field.baseTensors.size() == field.vertexTensors.size())
                    field.baseTensors[v] = Matrix33();
                field.constrainedFlags[v] = field.fixedFlags[v] = 0;
            } else if (design.brushShape == 1 || !field.constrainedFlags[v]) {
                field.vertexTensors[v] = field.eraseShadow[v] = Matrix33();
            }
        }
    });
}

// Conjugates every vertex tensor by a rotation of phi about one coordinate axis, so that T becomes
// R T Rᵀ.
void rotateTensorsAboutAxis(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers, double phi)
{
    writeTensors(field, analysers, [&] {
        const int b = design.rotationAxis;
        Matrix33 P;
        // Row r of P picks coordinate (b + r) % 3, and R2 turns the xy plane. R = Pᵀ R2 P
        // therefore rotates about axis (b + 2) % 3: b = 0 gives z, b = 1 gives x, and b = 2 gives
        // y.
        for (int row = 0; row < 3; ++row)
            P.at(row, (b + row) % 3) = 1.0;
        const double c = std::cos(phi), s = std::sin(phi);
        const Matrix33 R2(c, -s, 0, s, c, 0, 0, 0, 1);
        const Matrix33 R = P.transpose() * R2 * P;
        const Matrix33 Rt = R.transpose();
        QuonMath::parallelFor(field.vertexTensors.size(), [&](int i) {
            Matrix33& T = field.vertexTensors.values[i];
            T = R * T * Rt;
        });
    });
}

// Takes each boundary surface vertex's first principal direction, after three smoothing passes
// with weight, as a 2×2 line matrix. It hands these to applyBoundaryTensors2D with
// boundaryNormalValue as every normal value.
void setBoundaryFromCurvature(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers, double weight)
{
    TriMesh& surface = *field.mesh->boundarySurface;
    surface.computeCurvatures();
    for (int pass = 0; pass < 3; ++pass)
        surface.smoothTensorField(weight);
    std::vector<Matrix22> lines(surface.vertices.size());
    for (const Vertex* v : surface.vertices) {
        // The angle is doubled, so directions d and −d give the same matrix. [cos 2a, sin 2a; sin
        // 2a, −cos 2a] has eigenvalue 1 along (cos a, sin a) and −1 across it.
        const double a = std::atan2(v->principalDir1Tangent.y, v->principalDir1Tangent.x);
        lines[v->index] = Matrix22(std::cos(2 * a), std::sin(2 * a), std::sin(2 * a), -std::cos(2 * a));
    }
    applyBoundaryTensors2D(field, analysers, lines,
                           std::vector<double>(surface.vertices.size(), design.boundaryNormalValue));
}

// Builds the same kind of line matrices from the boundary surface field. Each vertex value z is
// normalised to unit length and written as [x, y; y, −x].
void setBoundaryFromSurfaceField(const DesignState& design, DiscreteField& field, FieldAnalysers& analysers,
                                 const BoundSurfTensorField* surfaceField)
{
    const TriMesh& surface = *surfaceField->mesh;
    std::vector<Matrix22> lines(surface.vertices.size());
    for (const Vertex* v : surface.vertices) {
        QuonMath::Vector2 z = surfaceField->vertexValue[v];
        const double length = z.length();
        // A value whose length is at or below zeroValue becomes the zero vector, and so the zero
        // matrix.
        z = length > BoundSurfTensorField::zeroValue ? z * (1.0 / length) : QuonMath::Vector2();
        lines[v->index] = Matrix22(z.x, z.y, z.y, -z.x);
    }
    applyBoundaryTensors2D(field, analysers, lines,
                           std::vector<double>(surface.vertices.size(), design.boundaryNormalValue));
}

// Copies the painted tensors and constraint flags of each boundary surface vertex to the tet
// vertex that carries it; interior vertices keep theirs.
void applyRegionElements(DiscreteField& field, FieldAnalysers& analysers, const BoundSurfTensorField& surfaceField)
{
    const TetMesh* mesh = field.mesh;
    BoundaryTensors painted;
    surfaceField.applyRegionElems(painted);
    const size_t surfaceVertices = mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0;
    // A count that differs from the boundary surface's vertex count logs an error and changes
    // nothing; a mesh with no boundary surface counts as 0 vertices.
    if (painted.tensors.size() != surfaceVertices) {
        consoleError("region tensors for %zu surface vertices given to a boundary surface of %zu",
                     painted.tensors.size(), surfaceVertices);
        return;
    }
    writeTensors(field, analysers, [&] {
        for (const TetVert* v : mesh->vertices) {
            if (const Vertex* s = v->surfaceVertex) {
                field.vertexTensors[v] = painted.tensors[s->index];
                field.constrainedFlags[v] = painted.constrained[s->index];
            }
        }
    });
}

// Lifts each boundary vertex's symmetric 2×2 matrix and normal value into a 3D tensor in that
// vertex's tangent frame; interior vertices are left alone.
void applyBoundaryTensors2D(DiscreteField& field, FieldAnalysers& analysers, const std::vector<Matrix22>& M,
                            const std::vector<double>& normalValue)
{
    const TetMesh* mesh = field.mesh;
    const size_t surfaceVertices = mesh->boundarySurface ? mesh->boundarySurface->vertices.size() : 0;
    if (M.size() != surfaceVertices || normalValue.size() != surfaceVertices) {
        consoleError("boundary tensors for %zu surface vertices given to a boundary surface of %zu", M.size(),
                     surfaceVertices);
        return;
    }
    writeTensors(field, analysers, [&] {
        for (const TetVert* v : mesh->vertices) {
            const Vertex* s = v->surfaceVertex;
            if (!s)
                continue;
            const Matrix22& m2 = M[s->index];
            const double p = m2.m00, q = m2.m01, r = m2.m11;
            // 2q² + p² + r² is the squared Frobenius norm of the symmetric 2×2 matrix. Below
            // zeroNorm, the vertex gets a zero tensor and its flag is left as it was.
            if (2 * q * q + p * p + r * r < zeroNorm) {
                field.vertexTensors[v] = Matrix33();
                continue;
            }
            const double f = normalValue[s->index];
            // L removes the mean m and half of f from the tangent diagonal and puts f on the
            // normal, so its trace is 0. For example, p = 1, r = −1, f = 2 gives diag(0, −2, 2),
            // with q off the diagonal.
            const double m = (p + r) / 2, h = f / 2;
            const Matrix33 L(p - m - h, q, 0, q, r - m - h, 0, 0, 0, f);
            const Vector3 &U = s->tangentU, &V = s->tangentV, &N = s->normal;
            // F has U, V and N as columns, so F L Fᵀ carries L from the tangent frame into world
            // coordinates when that frame is orthonormal.
            const Matrix33 F(U.x, V.x, N.x, U.y, V.y, N.y, U.z, V.z, N.z);
            const Matrix33 T = F * L * F.transpose();
            field.vertexTensors[v] = T;
            // Only a tensor with norm above zeroNorm sets the flag; flags already set are never
            // cleared here.
            if (T.frobeniusNorm() > zeroNorm)
                field.constrainedFlags[v] = 1;
        }
    });
}
