#pragma once
// Fields with known degenerate curves, sampled at the vertices of a cube mesh.
//   LF2: the linear field [[1 + ξ, η, 0], [η, 1 − ξ, 0], [0, 0, −2]] with ξ = x − 0.1 − 0.05·z
//        and η = y + 0.05 + 0.03·z: its only degenerate points in the cube form the straight
//        line ξ = η = 0, where the eigenvalues are (1, 1, −2) (planar type).
//   Loop: the same with ξ = (x − 0.03)² + (y + 0.02)² − 0.3 and η = z − 0.07 − 0.05·x,
//        degenerate on a tilted circle of radius √0.3 (sampled at the vertices, so the traced
//        curve is the piecewise linear field's version of it), placed off the mesh's planes.
// The other degenerate points of both lie where |(ξ, η)| = 3, outside the cube.

#include "FieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"

#include <functional>

using TensorOfPoint = std::function<QuonMath::Matrix33(const QuonMath::Vector3&)>;

inline QuonMath::Matrix33 inPlaneDeviator(double xi, double eta)
{
    return {1.0 + xi, eta, 0.0, eta, 1.0 - xi, 0.0, 0.0, 0.0, -2.0};
}

inline QuonMath::Vector3 lf2Line(double z)
{
    return {0.1 + 0.05 * z, -0.05 - 0.03 * z, z};
}

inline QuonMath::Matrix33 lf2Tensor(const QuonMath::Vector3& p)
{
    const QuonMath::Vector3 c = lf2Line(p.z);
    return inPlaneDeviator(p.x - c.x, p.y - c.y);
}

// (x − 0.03)² + (y + 0.02)² − 0.3: zero on the loop's cylinder.
inline double loopRadial(const QuonMath::Vector3& p)
{
    return (p.x - 0.03) * (p.x - 0.03) + (p.y + 0.02) * (p.y + 0.02) - 0.3;
}

inline QuonMath::Matrix33 loopTensor(const QuonMath::Vector3& p)
{
    return inPlaneDeviator(loopRadial(p), p.z - 0.07 - 0.05 * p.x);
}

// A traceless tensor far from degenerate everywhere: eigenvalues spread by a constant.
inline QuonMath::Matrix33 spreadTensor(const QuonMath::Vector3& p)
{
    return {2.0 + 0.1 * p.x, 0.1 * p.y, 0.0, 0.1 * p.y, -0.1 * p.x, 0.05 * p.z, 0.0, 0.05 * p.z, -2.0};
}

inline void sampleField(TensorField3D& field, const TensorOfPoint& tensorAt)
{
    for (TetVert* v : field.mesh->vertices)
        field.vertexTensors[v] = tensorAt(v->position);
    field.updateTensorInfos();
}

// A varying multiple of the identity: adding it changes no eigenvector and no eigenvalue gap,
// so no degenerate point either.
inline double addedTrace(const QuonMath::Vector3& p)
{
    return 1.5 + 0.8 * p.x - 0.6 * p.y + 0.4 * p.z * p.x;
}

inline QuonMath::Matrix33 withAddedTrace(const QuonMath::Matrix33& T, const QuonMath::Vector3& p)
{
    return T + QuonMath::Matrix33::identity() * addedTrace(p);
}

// A field on the cube [−1, 1]³ cut into cells³ cells, sampled from a tensor function; with
// traced set, addedTrace is added to every tensor.
class DegenerateFieldTest : public FieldOnCube {
protected:
    void sample(int cells, const TensorOfPoint& tensorAt)
    {
        makeField(cells);
        if (traced)
            sampleField(*field, [&tensorAt](const QuonMath::Vector3& p) { return withAddedTrace(tensorAt(p), p); });
        else
            sampleField(*field, tensorAt);
    }
    bool traced = false;
    DegenCurveTracer& tracer() { return *field->degenerateCurves().degenCurveTracer; }
};
