// The tracer's work inside one tetrahedron: the local linear field, the plane correction, the
// face search with its Bernstein sign test, and the tracing of one section.
#include "Fields/DegenTetWork.h"

#include "Fields/DegenCurveTracer.h"
#include "Fields/DegeneracyEquations.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cmath>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Face search: the solver tolerance of a candidate triangle and of its refinements.
constexpr double candidateTolerance = 1.0000000000000002e-13;
constexpr double refinedTolerance = 1e-8;
// A seed lies on its face when no barycentric coordinate is below minus this.
constexpr double seedFaceShare = 1e-9;
// Half the mean edge length, with the third written to 14 places.
constexpr double meanEdgeHalf = 0.33333333333333 * 0.5;
// Sections: the first step, the correction's tolerance and longest step, the tries per point.
constexpr double sectionStep = 0.001;
constexpr double sectionTolerance = 1.0;
constexpr double sectionMaxStep = 0.1;
constexpr int sectionTries = 3;
// A crossing is accepted only at a seed this close to it.
constexpr double seedCatchDistance = 0.001;
constexpr double vertexTolerance = 1e-12;
// A section never has more points than this many steps across its tetrahedron's longest edge
// (a loop inside one tetrahedron would otherwise be traced forever).
constexpr double sectionStepsPerEdge = 50.0;
constexpr int sectionMinimumStepLimit = 1000;
// Degeneracy values of normalised tensors below this count as zero in the sign test.
constexpr double vanishingValue = 1e-11;
// A control value this small against the largest of its function counts as a zero: a function
// that only touches zero where the curve crosses a face must not exclude that face.
constexpr double touchingShare = 1e-12;
// Domain points of the cubic triangle basis.
constexpr size_t maxDomainPoints = 10;

Matrix33 rotationOf(const Tet* tet)
{
    return {tet->axisU.x, tet->axisU.y, tet->axisU.z, tet->axisV.x, tet->axisV.y,
            tet->axisV.z, tet->axisW.x, tet->axisW.y, tet->axisW.z};
}

// R·S·Rᵀ of a symmetric S, written out: the face search does this for every mesh face.
Matrix33 rotatedSymmetric(const Matrix33& R, const Matrix33& S)
{
    double RS[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            RS[i][j] = R.at(i, 0) * S.at(0, j) + R.at(i, 1) * S.at(1, j) + R.at(i, 2) * S.at(2, j);
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            out.at(i, j) = out.at(j, i) = RS[i][0] * R.at(j, 0) + RS[i][1] * R.at(j, 1) + RS[i][2] * R.at(j, 2);
    return out;
}

// a·A + b·B + c·C without temporaries.
Matrix33 blend(double a, const Matrix33& A, double b, const Matrix33& B, double c, const Matrix33& C)
{
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.at(i, j) = a * A.at(i, j) + b * B.at(i, j) + c * C.at(i, j);
    return out;
}

Matrix33 rowsOf(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
}

TriangleFrame frameOf(const Vector3& c0, const Vector3& c1, const Vector3& c2)
{
    TriangleFrame frame;
    frame.p0 = c0;
    frame.p1 = c1;
    frame.p2 = c2;
    frame.precompute();
    return frame;
}

// A hierarchy vertex (x, y) in the world triangle (p0, p1, p2).
Vector3 placeVertex(const SubVertex* v, const Vector3& p0, const Vector3& p1, const Vector3& p2)
{
    const double x = v->position.x, y = v->position.y;
    return p0 * x + p1 * y + p2 * (1.0 - x - y);
}

// Whether Y, in the plane of the face F, lies on it up to a share of its size; Y is then moved
// onto it exactly, so that the seed's section starts on its face.
bool snapOntoFace(const TriangleFrame& F, Vector3& Y)
{
    const Vector3 d = Y - F.origin;
    const double s = Vector3::dot(F.axisU, d), t = Vector3::dot(F.axisV, d);
    double l[3];
    l[2] = t / F.t2;
    l[1] = (s * F.t2 - F.s2 * t) / (F.s1 * F.t2);
    l[0] = 1.0 - l[1] - l[2];
    if (!(std::min({l[0], l[1], l[2]}) >= -seedFaceShare))
        return false;
    for (double& w : l)
        w = std::max(w, 0.0);
    const double sum = l[0] + l[1] + l[2];
    Y = (F.p0 * l[0] + F.p1 * l[1] + F.p2 * l[2]) * (1.0 / sum);
    return true;
}

double halfMeanEdge(const TriangleFrame& C)
{
    return ((C.p1 - C.p0).length() + (C.p2 - C.p1).length() + (C.p0 - C.p2).length()) * meanEdgeHalf;
}

double longestEdge(const Tet* tet)
{
    double longest = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            longest = std::max(longest, (tet->vertices[i]->position - tet->vertices[j]->position).length());
    return longest;
}
} // namespace

DegenTetWork::DegenTetWork(DegenCurveTracer* tracer, bool deferLines)
    : tracer(tracer), triangleEvaluator(tracer->edgeBasis.get(), tracer->triangleBasis.get()), deferLines(deferLines)
{
    localField.fill(Matrix33::identity());
}

void DegenTetWork::setupTet(Tet* tet)
{
    std::array<Matrix33, 4> M;
    tracer->field.scaledTetTensors(tet, M);
    const double x1 = tet->localCoords[1].x;
    const double x2 = tet->localCoords[2].x, y2 = tet->localCoords[2].y;
    const double x3 = tet->localCoords[3].x, y3 = tet->localCoords[3].y, z3 = tet->localCoords[3].z;
    const Matrix33 Dx = (M[1] - M[0]) * (1.0 / x1);
    const Matrix33 Dy = (M[2] - Dx * x2 - M[0]) * (1.0 / y2);
    const Matrix33 Dz = (M[3] - Dx * x3 - Dy * y3 - M[0]) * (1.0 / z3);
    const Matrix33 R = rotationOf(tet);
    const Matrix33* parts[4] = {&M[0], &Dx, &Dy, &Dz};
    for (int k = 0; k < 4; ++k)
        localField[k] = rotatedSymmetric(R, deviator(*parts[k]));
    currentTet = tet;
}

Matrix33 DegenTetWork::localTensorAt(const Vector3& world) const
{
    const Vector3 xi = currentTet->worldToLocal(world);
    Matrix33 T = blend(xi.x, localField[1], xi.y, localField[2], xi.z, localField[3]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            T.at(i, j) += localField[0].at(i, j);
    return T;
}

void DegenTetWork::loadFaceTensors(const TetFace* face)
{
    // The field at a vertex of the tetrahedron is the vertex tensor, so the face's corners need
    // only three rotations into the first tetrahedron's frame, not its whole local field.
    const Tet* tet = face->tets[0];
    const Matrix33 R = rotationOf(tet);
    for (int k = 0; k < 3; ++k)
        faceTensors[k] = rotatedSymmetric(R, deviator(tracer->field.scaledTensor(tet, face->vertices[k])));
}

int DegenTetWork::correctInPlane(const Tet* tet, Vector3& Q, const Vector3& P, const Vector3& u, const Vector3& v,
                                 double tolerance, double maxStep) const
{
    double s = Vector3::dot(Q - P, u), t = Vector3::dot(Q - P, v);
    const Matrix33 R = rotationOf(tet);
    const Vector3 xi0 = tet->worldToLocal(P);
    const Vector3 ul = R * u, vl = R * v, nl = R * Vector3::cross(u, v);
    const Matrix33 C0 = localField[0] + localField[1] * xi0.x + localField[2] * xi0.y + localField[3] * xi0.z;
    const Matrix33 Cu = localField[1] * ul.x + localField[2] * ul.y + localField[3] * ul.z;
    const Matrix33 Cv = localField[1] * vl.x + localField[2] * vl.y + localField[3] * vl.z;
    const Matrix33 G = rowsOf(ul, vl, nl);
    const Matrix33 Gt = G.transpose();
    const int r = gaussNewtonDegenerate(G * C0 * Gt, G * Cu * Gt, G * Cv * Gt, s, t, tolerance, maxStep);
    Q = tet->origin + R.transpose() * (xi0 + ul * s + vl * t);
    return r;
}

bool DegenTetWork::passesSignTest(const Vector3& c0, const Vector3& c1, const Vector3& c2)
{
    return passesSignTestOf(localTensorAt(c0), localTensorAt(c1), localTensorAt(c2));
}

bool DegenTetWork::passesSignTestOf(const Matrix33& T0, const Matrix33& T1, const Matrix33& T2)
{
    // The field is linear, so the tensors at the domain points blend those at the corners; each
    // function is evaluated only when the ones before it changed sign.
    const QuonMath::BernsteinBasis& basis = *tracer->triangleBasis;
    const size_t n = static_cast<size_t>(basis.count);
    const auto c0 = symmetricComponents(T0), c1 = symmetricComponents(T1), c2 = symmetricComponents(T2);
    std::array<std::array<double, symmetricComponentCount>, maxDomainPoints> points;
    for (size_t j = 0; j < n; ++j) {
        const std::vector<double>& w = basis.domainPoints[j];
        for (int k = 0; k < symmetricComponentCount; ++k)
            points[j][k] = w[0] * c0[k] + w[1] * c1[k] + w[2] * c2[k];
    }
    functionValues.resize(n);
    for (int i = 0; i < degeneracyFunctionCount; ++i) {
        bool vanishes = true;
        for (size_t j = 0; j < n; ++j) {
            functionValues[j] = degeneracyFunction(i, points[j]);
            vanishes = vanishes && std::fabs(functionValues[j]) < vanishingValue;
        }
        // A function that is zero all over the triangle (a field without xz and yz coupling
        // has four such) excludes nothing.
        if (vanishes)
            continue;
        triangleEvaluator.setPointValues(functionValues);
        if (!triangleEvaluator.hasSignChange(touchingShare))
            return false;
    }
    return true;
}

void DegenTetWork::searchFaceTriangle(const SubFace* node, const TetFace* face, std::vector<TriangleFrame>& out)
{
    if (node == tracer->rootTriangle())
        loadFaceTensors(face);
    Matrix33 T[3];
    for (int k = 0; k < 3; ++k) {
        const double x = node->vertices[k]->position.x, y = node->vertices[k]->position.y;
        T[k] = blend(x, faceTensors[0], y, faceTensors[1], 1.0 - x - y, faceTensors[2]);
    }
    if (!passesSignTestOf(T[0], T[1], T[2]))
        return;
    if (node->children[0]) {
        for (const SubFace* child : node->children)
            searchFaceTriangle(child, face, out);
        return;
    }
    // Only the finest survivors need the whole local field.
    if (currentTet != face->tets[0])
        setupTet(face->tets[0]);
    const Vector3& p0 = face->vertices[0]->position;
    const Vector3& p1 = face->vertices[1]->position;
    const Vector3& p2 = face->vertices[2]->position;
    refineTriangle(tracer->rootTriangle(),
                   frameOf(placeVertex(node->vertices[0], p0, p1, p2), placeVertex(node->vertices[1], p0, p1, p2),
                           placeVertex(node->vertices[2], p0, p1, p2)),
                   out);
}

void DegenTetWork::refineTriangle(const SubFace* node, const TriangleFrame& world, std::vector<TriangleFrame>& out)
{
    const Vector3 c0 = placeVertex(node->vertices[0], world.p0, world.p1, world.p2);
    const Vector3 c1 = placeVertex(node->vertices[1], world.p0, world.p1, world.p2);
    const Vector3 c2 = placeVertex(node->vertices[2], world.p0, world.p1, world.p2);
    if (!passesSignTest(c0, c1, c2))
        return;
    if (node->children[0]) {
        for (const SubFace* child : node->children)
            refineTriangle(child, world, out);
    } else {
        out.push_back(frameOf(c0, c1, c2));
    }
}

int DegenTetWork::solveOnFace(const Tet* tet, const TetFace* face, Vector3& Y, double tolerance, double maxStep,
                              const TriangleFrame* candidate) const
{
    const TriangleFrame F =
        frameOf(face->vertices[0]->position, face->vertices[1]->position, face->vertices[2]->position);
    const Vector3 v = Vector3::cross(F.normal, F.axisU);
    const int r = correctInPlane(tet, Y, F.origin, F.axisU, v, tolerance, maxStep);
    if (r != 0)
        return r;
    double l0, l1, l2;
    if (candidate && !candidate->barycentric(Y, l0, l1, l2))
        return 3;
    return 0;
}

std::vector<Vector3> DegenTetWork::findPointsOnFace(TetFace* face)
{
    Tet* tet = face->tets[0];
    std::vector<TriangleFrame> candidates;
    searchFaceTriangle(tracer->rootTriangle(), face, candidates);
    std::vector<Vector3> found;
    if (candidates.empty())
        return found;
    if (currentTet != tet)
        setupTet(tet);
    const auto add = [&found](const Vector3& Y) {
        for (const Vector3& q : found)
            if ((q - Y).length() <= endPointTolerance)
                return;
        found.push_back(Y);
    };
    const TriangleFrame F =
        frameOf(face->vertices[0]->position, face->vertices[1]->position, face->vertices[2]->position);
    for (const TriangleFrame& C : candidates) {
        Vector3 Y = C.centroid;
        if (solveOnFace(tet, face, Y, candidateTolerance, halfMeanEdge(C), &C) == 0) {
            add(Y);
            continue;
        }
        std::vector<TriangleFrame> fine;
        refineTriangle(tracer->rootTriangle(), C, fine);
        for (const TriangleFrame& G : fine) {
            // The looser solve finds the start; the seed itself must converge and lie on the
            // face, or a curve passing just outside an edge leaves a seed inside the face.
            Vector3 Yf = G.centroid;
            if (solveOnFace(tet, face, Yf, refinedTolerance, halfMeanEdge(G), nullptr) == 0 &&
                solveOnFace(tet, face, Yf, candidateTolerance, halfMeanEdge(G), nullptr) == 0 && snapOntoFace(F, Yf))
                add(Yf);
        }
    }
    return found;
}

DegenerateCurve* DegenTetWork::traceSection(DegeneratePoint* p, Tet* tet)
{
    double lambda[4];
    if (!p->face || !p->face->barycentric(p->position, lambda))
        return nullptr;
    const Vector3 tangent = tracer->seedTangent(p, tet);
    // Written only when it changes: the seed tangents are set before a parallel trace, so that
    // two tetrahedra beside one seed then only read it.
    Vector3& seedSlot = p->sideTangents[tangentSlot(p->face, tet)];
    if (seedSlot != tangent)
        seedSlot = tangent;

    DegeneratePoint* E = new DegeneratePoint(*p);
    auto* section = new DegenerateCurve(E, tracer);
    const int stepLimit = std::max(sectionMinimumStepLimit,
                                   static_cast<int>(std::ceil(sectionStepsPerEdge * longestEdge(tet) / sectionStep)));
    for (int steps = 0;; ++steps) {
        if (!tet->barycentric(E->position, lambda))
            return section;
        if (steps >= stepLimit) {
            errorLine("degenerate curve section in tet " + std::to_string(tet->index) + " stopped after " +
                      std::to_string(steps) + " steps");
            return section;
        }
        const Vector3 t = E->sideTangents[tangentSlot(E->face, tet)];
        // A zero tangent makes no progress: the section ends here.
        if (t.lengthSquared() == 0.0)
            return section;
        const Vector3 n = t.normalized();
        const Vector3 a = perpendicularOf(n);
        double h = sectionStep;
        bool advanced = false;
        for (int attempt = 1; attempt <= sectionTries && !advanced; ++attempt, h *= 0.1) {
            const Vector3 P = E->position + t * h;
            Vector3 Q = P;
            if (correctInPlane(tet, Q, P, Vector3::cross(a, n), a, sectionTolerance, sectionMaxStep) != 0)
                continue;
            TetFace* exit = nullptr;
            Vector3 X;
            if (!findExitFace(tet, E->position, Q, exit, X)) {
                auto* N = new DegeneratePoint();
                N->position = Q;
                N->tet = tet;
                N->sideTangents[0] = tracer->curveTangent(tet, Q);
                if (Vector3::dot(N->sideTangents[0], t) < 0.0)
                    N->sideTangents[0] = -N->sideTangents[0];
                section->append(N);
                E = N;
                advanced = true;
                continue;
            }
            DegeneratePoint* seed = nullptr;
            double nearest = 1e14;
            for (DegeneratePoint* candidate : tracer->faceLists[exit]) {
                const double distance = (X - candidate->position).length();
                if (!candidate->curve && distance < nearest) {
                    nearest = distance;
                    seed = candidate;
                }
            }
            if (!seed || nearest > seedCatchDistance)
                continue;
            Tet* other = exit->tets.size() == 2 ? exit->otherTet(tet) : nullptr;
            for (const TetVert* V : exit->vertices) {
                if ((V->position - seed->position).length() >= vertexTolerance)
                    continue;
                if (!V->boundary) {
                    errorLine("Hit interior vertex, can't handle this case!");
                    return section;
                }
                break;
            }
            auto* Z = new DegeneratePoint();
            Z->position = seed->position;
            Z->face = exit;
            Z->tet = other ? other : tet;
            section->append(Z);
            Vector3 t1 = tracer->curveTangent(tet, seed->position);
            if (Vector3::dot(t1, t) < 0.0)
                t1 = -t1;
            Z->sideTangents[tangentSlot(exit, tet)] = t1;
            if (other) {
                Vector3 t2 = tracer->curveTangent(other, seed->position);
                if (Vector3::dot(t2, t1) < 0.0)
                    t2 = -t2;
                Z->sideTangents[tangentSlot(exit, other)] = t2;
            }
            return section;
        }
        if (!advanced)
            return section;
    }
}

void DegenTetWork::printLine(const std::string& line)
{
    if (deferLines)
        lines.emplace_back(false, line);
    else
        consolePrintLine("%s", line.c_str());
}

void DegenTetWork::errorLine(const std::string& line)
{
    if (deferLines)
        lines.emplace_back(true, line);
    else
        consoleError("%s", line.c_str());
}

void DegenTetWork::flushLines()
{
    for (const auto& [isError, text] : lines) {
        if (isError)
            consoleError("%s", text.c_str());
        else
            consolePrintLine("%s", text.c_str());
    }
    lines.clear();
}
