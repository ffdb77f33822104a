// How the tensor field applies its curve design elements: curve coordinates of the vertices near
// a curve (by fast marching), the frames there, and the element's pattern laid down in them.
#include "Fields/CurveCoordinates.h"
#include "Fields/DesignOperations.h"
#include "Fields/DesignState.h"
#include "Fields/DesignSystems.h"
#include "Fields/DiscreteField.h"
#include "Fields/FieldAnalysers.h"
#include "ShapeObjects/TetMesh.h"
#include "math/Constants.h"
#include "math/ParallelPass.h"

#include <algorithm>
#include <cmath>
#include <utility>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Lengths below this count as zero in the frame smoothing: a neighbour whose curveFrameZ is
// shorter has no coordinates and is ignored, and a total weight below it leaves the vertex as it
// is.
constexpr double zeroLength = 1e-13;
// Each pass moves a frame a tenth of the way toward the weighted mean of the neighbours that
// disagree with it, so a steady pull from those neighbours builds up over the 50 passes.
constexpr int frameSmoothingPasses = 50;
constexpr double frameSmoothingStep = 0.1;
// Neighbouring frames whose axes along the curve have a dot product above this already agree.
constexpr double frameAgreement = QuonMath::pi / 4.0;

// Columns a, b, c.
Matrix33 fromColumns(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return {a.x, b.x, c.x, a.y, b.y, c.y, a.z, b.z, c.z};
}

} // namespace

// Builds the element's pattern tensor at the point (x, y) across the curve. With a singType, t, u
// and b come from the point turned by φ (type 2: b = −u; type 1: b = −t with t and u swapped; any
// other type: the constant t = 0, u = b = 1). K keeps the trace at zero, since (u − K) + (b − K) −
// 2l = 0. Example: type 2, φ = 0, lpFactor 0.5 (so l = 0) at (1, 0): t = 0, u = 1, b = −1, K = 0,
// and L = diag(1, −1, 0)·g.
void curveElementLocalTensor(const TensorCurveElem& element, Matrix33& L, double x, double y)
{
    const double g = element.tensorScale;
    const double phi = element.constraintRotAboutCurve * QuonMath::twoPi;
    if (element.singType != 0) {
        const double l = (element.lpFactor - 0.5) * 2.0;
        double t = std::cos(phi) * y + std::sin(phi) * x;
        double u = std::cos(phi) * x - std::sin(phi) * y;
        double b = 0.0;
        if (element.singType == 2) {
            b = -u;
        } else if (element.singType == 1) {
            b = -t;
            std::swap(t, u);
        } else {
            t = 0.0;
            u = 1.0;
            b = 1.0;
        }
        const double K = (u + b) / 2.0 - l;
        L = Matrix33(u - K, t, 0, t, b - K, 0, 0, 0, -2.0 * l) * g;
        return;
    }
    // Without a singType the pattern does not depend on the point. D runs from diag(−0.5, −0.5, 1)
    // at f = 0, through diag(0.5, −0.5, 0) at f = 0.5, where both branches agree, to diag(0.5,
    // 0.5, −1) at f = 1, with zero trace throughout. R then turns it by φ/2 about the third axis.
    const double f = element.lpFactor;
    Matrix33 D;
    if (f < 0.5) {
        D = Matrix33::diagonal(2.0 * f - 0.5, -0.5, 1.0 - 2.0 * f);
    } else {
        const double m = (f - 0.5) * 2.0;
        D = Matrix33::diagonal(0.5, m - 0.5, -m);
    }
    const double c = std::cos(phi / 2.0), s = std::sin(phi / 2.0);
    const Matrix33 R(c, -s, 0, s, c, 0, 0, 0, 1);
    L = R.transpose() * (D * g) * R;
}

// Starts the tensors again from the default matrix and adds each element except the current one.
// Elements that overlap add up.
void applyOtherCurveElements(DesignState& design, DiscreteField& field, FieldAnalysers& analysers)
{
    writeTensors(field, analysers, [&] {
        field.vertexTensors = Matrix33();
        for (TensorCurveElem* element : design.curveElements) {
            if (element == design.currentCurveElem)
                continue;
            applyCurveElement(design, field, analysers, element);
            // Clearing each element's coordinates before the next one keeps its frames out of the
            // next element's smoothing, where zero frames are skipped. It also keeps them off
            // vertices the next element reaches but gives no coordinates.
            for (const TetVert* v : analysers.fastMarching->touched) {
                design.curveDistance[v] = design.curveAngle[v] = design.curveParam[v] = 0.0;
                design.curveFrameX[v] = design.curveFrameY[v] = design.curveFrameZ[v] = Vector3();
            }
        }
    });
}

// Unlike applyOtherCurveElements, it neither resets the tensors nor clears the coordinates
// afterwards. The current element is therefore added on top, and its coordinates stay in design.
void applyCurrentCurveElement(DesignState& design, DiscreteField& field, FieldAnalysers& analysers)
{
    applyCurveElement(design, field, analysers, design.currentCurveElem);
}

void applyCurveElement(DesignState& design, DiscreteField& field, FieldAnalysers& analysers, TensorCurveElem* element)
{
    writeTensors(field, analysers, [&] {
        Hyperstreamline& curve = *element->curve;
        // This is cleared before the early return, so a curve with no segment leaves touched empty
        // and the reset loop in applyOtherCurveElements clears nothing.
        analysers.fastMarching->clearTouched();
        // Without a segment there is no nearest segment to measure from: the element adds nothing.
        if (!curve.head || !curve.head->next)
            return;
        // The curve's points get their tetrahedra before smoothCurveFrames runs, because it holds
        // the vertices of those tetrahedra fixed.
        curve.assignTets(*field.mesh);
        computeCurveCoordinates(design, field, analysers, element->influenceDist, curve);
        smoothCurveFrames(design, field, analysers, element);

        const auto& touched = analysers.fastMarching->touched;
        const auto& orientations = element->pointOrientations.values;
        // Each iteration reads and writes only the entries of its own vertex.
        QuonMath::parallelFor(touched.size(), [&](int i) {
            const TetVert* v = touched[i];
            const GPElement* nearest = analysers.fastMarching->nearestPoint[v];
            // A vertex that the marching reached but that has no nearest point keeps its tensor
            // and stays unconstrained.
            if (!nearest)
                return;
            const double theta = design.curveAngle[v], d = design.curveDistance[v];
            Matrix33 L;
            // θ is measured from frame X toward Y, so θ = 0 gives the local point (0, d) and θ =
            // π/2 gives (d, 0).
            curveElementLocalTensor(*element, L, d * std::sin(theta), d * std::cos(theta));
            // Orientations not yet interpolated for a changed curve count as the identity.
            const size_t at = static_cast<size_t>(nearest->index);
            const QuonMath::Quaternion q =
                at < orientations.size() ? orientations[at] : QuonMath::Quaternion(1, 0, 0, 0);
            Vector3 rx, ry, rz;
            q.getAxes(rx, ry, rz);
            // G turns the element's local axes first by the point's orientation and then into the
            // curve frame. G·L·Gᵀ is L written in world axes.
            const Matrix33 G = fromColumns(design.curveFrameX[v], design.curveFrameY[v], design.curveFrameZ[v]) *
                               fromColumns(rx, ry, rz);
            field.vertexTensors[v] = field.vertexTensors[v] + G * L * G.transpose();
            field.constrainedFlags[v] = 1;
        });
    });
}

void resetCurveCoordinates(DesignState& design, const DiscreteField& field)
{
    const auto& vertices = field.mesh->vertices;
    design.curveDistance.init(vertices, 0.0);
    design.curveAngle.init(vertices, 0.0);
    design.curveParam.init(vertices, 0.0);
    design.curveFrameX.init(vertices, Vector3());
    design.curveFrameY.init(vertices, Vector3());
    design.curveFrameZ.init(vertices, Vector3());
}

void computeCurveCoordinates(DesignState& design, const DiscreteField& field, FieldAnalysers& analysers, double r,
                             Hyperstreamline& curve)
{
    // A mesh with a different vertex count, or arrays not yet sized, gets fresh zeroed arrays.
    if (design.curveDistance.size() != field.mesh->vertices.size())
        resetCurveCoordinates(design, field);
    const TetPolyline line = tetPolylineOf(curve);
    analysers.fastMarching->clearTouched();
    analysers.fastMarching->seedFromCurve(line);
    analysers.fastMarching->cutoff = r;
    analysers.fastMarching->march();
    analysers.fastMarching->findNearestCurvePoints(line);

    // Arc length at each point, by the points' sequence numbers.
    std::vector<double> arc(line.size(), 0.0);
    // Running length: points (0,0,0), (1,0,0), (1,2,0) give arc 0, 1, 3 and a total of 3. An empty
    // line gives a total of 0.
    for (int i = 1; i < line.size(); ++i)
        arc[i] = arc[i - 1] + (line.positions[i] - line.positions[i - 1]).length();
    const double total = arc.empty() ? 0.0 : arc.back();

    const auto& touched = analysers.fastMarching->touched;
    QuonMath::parallelFor(touched.size(), [&](int i) {
        const TetVert* v = touched[i];
        const auto* p = static_cast<const StreamPoint*>(analysers.fastMarching->nearestPoint[v]);
        // A vertex without a nearest segment gets no coordinates (the element skips it).
        if (!p || !p->next)
            return;
        const StreamPoint* n = p->next;
        const Vector3& f = analysers.fastMarching->nearestPosition[v];
        const double along = (f - p->position).length();
        // Normalised parameter: on that line, a foot halfway along the second segment has along =
        // 1, giving (1 + 1)/3 = 2/3. With a total of 0, every vertex gets 0.
        design.curveParam[v] = total > 0.0 ? (along + arc[p->index]) / total : 0.0;
        const double segment = (n->position - p->position).length();
        // j is the fraction of the way along the segment; a zero-length segment uses p's LX alone.
        const double j = segment > 0.0 ? along / segment : 0.0;
        const Vector3 X = (p->LX * (1.0 - j) + n->LX * j).normalized();
        // Y is normal to both X and the segment. Z = Y × X lies in their plane and completes a
        // right-handed frame.
        const Vector3 Y = Vector3::cross(X, n->position - p->position).normalized();
        const Vector3 Z = Vector3::cross(Y, X);
        design.curveFrameX[v] = X;
        design.curveFrameY[v] = Y;
        design.curveFrameZ[v] = Z;
        const Vector3 o = v->position - f;
        const double sy = Vector3::dot(o, Y), sx = Vector3::dot(o, X);
        const double h = std::sqrt(sx * sx + sy * sy);
        double theta = h > 0.0 ? std::atan2(sy / h, sx / h) : std::atan2(sy, sx);
        // atan2 returns values in [−π, π], and these loops bring θ into [0, 2π). For example, −π/2
        // becomes 3π/2.
        while (theta > QuonMath::twoPi)
            theta -= QuonMath::twoPi;
        while (theta < 0.0)
            theta += QuonMath::twoPi;
        design.curveAngle[v] = theta;
        // This is the marching distance, not the length of o.
        design.curveDistance[v] = analysers.fastMarching->distance[v];
    });
}

void smoothCurveFrames(DesignState& design, const DiscreteField& field, const FieldAnalysers& analysers,
                       TensorCurveElem* element)
{
    // The vertices of the tetrahedra the curve passes through keep their frames.
    std::vector<char> onCurve(field.mesh->vertices.size(), 0);
    // Relies on the tetrahedra set by curve.assignTets; a point without a tetrahedron holds no
    // vertex fixed.
    for (const StreamPoint* p = element->curve->head; p; p = p->next) {
        if (p->tet) {
            for (const TetVert* v : p->tet->vertices)
                onCurve[v->index] = 1;
        }
    }
    // Gauss–Seidel: later vertices of a pass see the updates of earlier ones, so this runs in order.
    for (int pass = 0; pass < frameSmoothingPasses; ++pass) {
        for (const TetVert* v : analysers.fastMarching->touched) {
            if (onCurve[v->index])
                continue;
            Vector3 Z = design.curveFrameZ[v];
            double W = 0.0;
            Vector3 D;
            for (const TetVert* u : v->neighbors) {
                const Vector3& Zu = design.curveFrameZ[u];
                // Only neighbours whose Z disagrees pull on the frame; unset (zero) neighbours are
                // ignored.
                if (Vector3::dot(Zu, Z) > frameAgreement || Zu.length() < zeroLength)
                    continue;
                // Inverse-distance weight. The distance is floored at nearestWeightDistance so
                // that coincident vertices cannot give an infinite weight.
                const double w = 1.0 / std::max(nearestWeightDistance, (v->position - u->position).length());
                W += w;
                D += (Zu - Z) * w;
            }
            if (W < zeroLength)
                continue;
            // With one neighbour, Z = (0, 0, 1) and Zu = (1, 0, 0) give D/W = (1, 0, −1), and Z
            // becomes (0.1, 0, 0.9) before normalising.
            Z = (Z + D * (frameSmoothingStep / W)).normalized();
            design.curveFrameZ[v] = Z;
            // X is rebuilt from the new Z and the old Y, then Y from X and Z, so the frame stays
            // orthonormal around the smoothed Z.
            design.curveFrameX[v] = Vector3::cross(Z, design.curveFrameY[v]).normalized();
            design.curveFrameY[v] = Vector3::cross(design.curveFrameX[v], Z);
        }
    }
}
