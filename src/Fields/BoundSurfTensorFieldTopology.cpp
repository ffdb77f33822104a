// Cancelling a pair of singularities and moving one: the field is rewritten only inside a region
// grown around a path of steepest cost descent between the two ends, as a vector field relative
// to a smooth reference field, and kept only when the region then holds the expected number of
// singularities.

#include "Fields/BoundSurfTensorField.h"

#include "Fields/BoundSurfValueMath.h"
#include "Fields/SingularityEdit.h"
#include "ShapeObjects/TangentCoupling.h"
#include "gui/console/ConsoleLog.h"
#include "math/ColorHelpers.h"
#include "math/GeometryHelpers.h"
#include "math/SkipList.h"
#include "math/SparseMatrixN.h"
#include "math/VectorN.h"

#include <algorithm>
#include <cmath>
#include <vector>

using QuonMath::GPVector;
using QuonMath::SparseMatrixN;
using QuonMath::Vector2;
using QuonMath::Vector3;
using QuonMath::VectorN;

namespace {

constexpr double regionRadius = SingularityEdit::regionRadius;
// The sources of a move's radiating field reach this far (0.4·0.2 in double arithmetic).
constexpr double moveSourceRadius = regionRadius * 0.2;
// The vertices a move's region march reached are coloured over this range.
constexpr double keyColourRange = 1.4;
// Iteration caps and tolerances of the reference and region solves; quiet turns the solver's
// progress output off.
constexpr int referenceIterations = 5000;
constexpr double referenceTolerance = 1e-7;
constexpr int regionIterations = 1500;
constexpr double regionTolerance = 1e-7;
constexpr int quiet = 0;
// Number of trial rotations in moveSingularity; attempt a rotates the seeded field by
// a·2π/(moveAttempts−1), e.g. attempt 1 by 2π/5.
constexpr int moveAttempts = 6;

// Position of each listed vertex in its mark; a vertex is listed when the mark points back to it.
struct ListNumbering {
    // Overwrites every listed vertex's mark with its list position, so only one numbering can be
    // in use at a time; the list is held by reference and must outlive this object.
    explicit ListNumbering(const GPVector<Vertex>& list_) : list(list_)
    {
        for (unsigned i = 0; i < list.size(); ++i)
            list[i]->mark = static_cast<int32_t>(i);
    }
    bool contains(const Vertex* v) const
    {
        // The range check and the back-pointer reject marks left by other lists or by earlier
        // numberings.
        return v->mark >= 0 && v->mark < static_cast<int32_t>(list.size()) && list[v->mark] == v;
    }
    const GPVector<Vertex>& list;
};

// Angle of the edge v→j in the tangent frames of v and j, unprojected: the turn from j's frame into v's.
double unprojectedTurn(const Vertex* v, const Vertex* j)
{
    const Vector3 e = j->position - v->position;
    return QuonMath::angleDifference(boundsurf::angleOf(v->worldToTangent(e)), boundsurf::angleOf(j->worldToTangent(e)));
}

} // namespace

// Orders corners by the key of the triangle across them, smallest first; corners with no opposite
// sort after all others.
int compareAcrossTriangleKey(const void* a, const void* b)
{
    const auto* p = static_cast<const Corner*>(a);
    const auto* q = static_cast<const Corner*>(b);
    if (p->opposite && q->opposite) {
        const double kp = p->opposite->triangle->key;
        const double kq = q->opposite->triangle->key;
        return kp < kq ? -1 : (kp > kq ? 1 : 0);
    }
    if (p->opposite)
        return -1;
    return q->opposite ? 1 : 0;
}

// Grows region best-first by increasing triangle key, crossing edges into neighbours, and flags
// each added triangle in regionFlags. A triangle is added only if the last march reached it
// (triangleDone), its key is at most limit and excluded does not flag it.
void BoundSurfTensorField::growRegion(GPVector<Triangle>& region, std::vector<char>& regionFlags,
                                      const std::vector<char>& excluded, double limit) const
{
    const SurfaceFastMarching& fm = *fastMarching;
    QuonMath::SkipList queue(compareAcrossTriangleKey, static_cast<int>(mesh->triangles.size()));
    // Only triangles the last march reached carry a key of this edit; the others lie beyond it.
    auto enqueue = [&](Corner* c) {
        if (!c->opposite)
            return;
        const Triangle* across = c->opposite->triangle;
        if (!regionFlags[across->index] && fm.triangleDone[across])
            queue.insert(c);
    };
    for (const Triangle* t : region)
        for (Corner* c : t->corners)
            enqueue(c);
    // A triangle can be queued through several edges, so the flags are checked again when it is
    // taken; excluded and limit are checked only here.
    while (void* item = queue.first()) {
        queue.remove(item);
        const Corner* q = static_cast<Corner*>(item);
        Triangle* t = q->opposite->triangle;
        if (regionFlags[t->index] || excluded[t->index] || t->key > limit)
            continue;
        regionFlags[t->index] = 1;
        region.add(t);
        // The opposite corner lies in the new triangle; its next and prev corners face that
        // triangle's other two edges, so growth continues outward.
        enqueue(q->opposite->next);
        enqueue(q->opposite->prev);
    }
}

// Solves for a smooth unit direction field over the list (every mesh vertex when vertexList is
// null, further limited by regionFlags), pinned at the seed's three corners to the seed's u axis.
// Results are stored by global vertex index, while the system is numbered by mark.
void BoundSurfTensorField::computeReferenceField(Triangle* seed, std::vector<Vector2>& reference,
                                                 const GPVector<Vertex>* vertexList,
                                                 const std::vector<char>* regionFlags)
{
    const GPVector<Vertex>& list = vertexList ? *vertexList : mesh->vertices;
    reference.resize(mesh->vertices.size());
    const ListNumbering numbering(list);
    auto inRegion = [&](const Vertex* v) {
        return numbering.contains(v) && (!regionFlags || (*regionFlags)[v->index]);
    };
    for (const Vertex* v : seed->vertices) {
        // Every seed corner must be an unknown, since its mark indexes fixed below; otherwise
        // nothing is solved.
        if (!inRegion(v)) {
            consoleError("Seed tri not in region");
            return;
        }
    }
    std::vector<char> fixed(list.size(), 0);
    for (const Corner* c : seed->corners) {
        fixed[c->vertex->mark] = 1;
        // The triangle's u axis seen from the corner's polar frame.
        const double alpha = boundsurf::angleOf(seed->localCentroid - c->localPos);
        reference[c->vertex->index] = boundsurf::unitComplex(-polarToTriangleRotation(c, alpha));
    }
    const int m = static_cast<int>(list.size());
    SparseMatrixN matrix(2 * m);
    VectorN rightSide(2 * m);
    VectorN x(2 * m);
    auto setEntry = [&matrix](int row, int column, double value) { matrix.setElement(row, column, value); };
    matrix.beginLoading();
    for (int i = 0; i < m; ++i) {
        const Vertex* v = list[i];
        const int row = 2 * i;
        // Every row pair has an identity diagonal. A pinned row reads x_v = its pinned value. A
        // free row reads x_v minus its weighted, rotated free neighbours, equal to the pinned
        // neighbours' sum.
        matrix.setElement(row, row, 1.0);
        matrix.setElement(row + 1, row + 1, 1.0);
        if (fixed[i]) {
            const Vector2& r = reference[v->index];
            rightSide[row] = x[row] = r.x;
            rightSide[row + 1] = x[row + 1] = r.y;
            continue;
        }
        // The initial guess is the seed's u axis expressed in v's tangent frame.
        const Vector2 start = v->worldToTangent(seed->axisU);
        x[row] = start.x;
        x[row + 1] = start.y;
        // Mean-value weights are normalized over in-region neighbours only, so each free row's
        // weights sum to 1.
        double sum = 0.0;
        for (const Vertex* j : v->neighbors)
            if (inRegion(j))
                sum += v->meanValueWeight(j);
        Vector2 carried;
        for (const Vertex* j : v->neighbors) {
            if (!inRegion(j))
                continue;
            const double w = v->meanValueWeight(j) / sum;
            const double psi = unprojectedTurn(v, j);
            if (fixed[j->mark])
                carried = carried + boundsurf::rotated(reference[j->index], psi) * w;
            else
                rotationBlock(setEntry, row, 2 * j->mark, w, psi);
        }
        rightSide[row] = carried.x;
        rightSide[row + 1] = carried.y;
    }
    matrix.endLoading();
    matrix.solveInPlace(rightSide, x, referenceIterations, quiet, referenceTolerance);
    // Solved vectors are made unit; only their direction serves as the reference.
    for (int i = 0; i < m; ++i)
        reference[list[i]->index] = boundsurf::unit(Vector2(x[2 * i], x[2 * i + 1]));
}

// Sets order 1 and rewrites each listed vertex as a vector doubled in angle relative to its
// reference q, keeping the length: a direction 30° from q becomes a value 60° from q.
void BoundSurfTensorField::toVectorField(const std::vector<Vector2>& reference, const GPVector<Vertex>& vertexList)
{
    symmetryOrder = 1;
    for (Vertex* v : vertexList) {
        const Vector2& q = reference[v->index];
        const Vector2 qp = q.perp();
        const Vector2 d = vertexDirection[v];
        const double alpha = std::atan2(boundsurf::dot(d, qp), boundsurf::dot(d, q));
        const Vector2 value = (q * std::cos(2.0 * alpha) + qp * std::sin(2.0 * alpha)) * d.length();
        setVertexValue(v, value.x, value.y);
    }
}

// Sets the line order and maps each value back. Its angle from q is halved to give w, and the line
// value sits at twice w's absolute angle. With q at 30° and a value at 120°, beta = 45°, w lies at
// 75° and the line at 150°.
void BoundSurfTensorField::toLineField(const std::vector<Vector2>& reference, const GPVector<Vertex>& vertexList)
{
    symmetryOrder = lineSymmetry;
    for (Vertex* v : vertexList) {
        const Vector2& q = reference[v->index];
        const Vector2 qp = q.perp();
        const Vector2 value = vertexValue[v];
        const double beta = 0.5 * std::atan2(boundsurf::dot(value, qp), boundsurf::dot(value, q));
        const Vector2 w = q * std::cos(beta) + qp * std::sin(beta);
        const Vector2 line = boundsurf::unitComplex(2.0 * boundsurf::angleOf(w)) * value.length();
        setVertexValue(v, line.x, line.y);
    }
}

// Mirrors each value across the reference axis, keeping the q component and negating the
// perpendicular one; a value along q.perp() flips to its negative.
void BoundSurfTensorField::reflectAbout(const std::vector<Vector2>& reference, const GPVector<Vertex>& vertexList)
{
    for (Vertex* v : vertexList) {
        const Vector2& q = reference[v->index];
        const Vector2 qp = q.perp();
        const Vector2 value = vertexValue[v];
        const Vector2 reflected = q * boundsurf::dot(q, value) - qp * boundsurf::dot(qp, value);
        setVertexValue(v, reflected.x, reflected.y);
    }
}

// Solves value and mean over the unknowns with an identity diagonal. Free neighbours (flagged in
// regionFlags, listed and not fixed) become matrix entries. Every other neighbour, fixed ones
// included, adds its current value to the right side. Fixed unknowns keep their current value, and
// every unknown's result is written back.
void BoundSurfTensorField::solveRegion(const GPVector<Vertex>& unknowns, const std::vector<char>& regionFlags,
                                       const std::vector<char>* fixedFlags)
{
    const ListNumbering numbering(unknowns);
    auto isFixed = [&](const Vertex* v) { return fixedFlags && (*fixedFlags)[v->index]; };
    auto isFree = [&](const Vertex* v) { return regionFlags[v->index] && numbering.contains(v) && !isFixed(v); };
    const int m = static_cast<int>(unknowns.size());
    SparseMatrixN matrix(3 * m);
    VectorN rightSide(3 * m);
    VectorN x(3 * m);
    auto setEntry = [&matrix](int row, int column, double value) { matrix.setElement(row, column, value); };
    matrix.beginLoading();
    for (int i = 0; i < m; ++i) {
        const Vertex* v = unknowns[i];
        const int row = 3 * i;
        for (int c = 0; c < 3; ++c)
            matrix.setElement(row + c, row + c, 1.0);
        x[row] = vertexValue[v].x;
        x[row + 1] = vertexValue[v].y;
        x[row + 2] = vertexMean[v];
        if (isFixed(v)) {
            rightSide[row] = x[row];
            rightSide[row + 1] = x[row + 1];
            rightSide[row + 2] = x[row + 2];
            continue;
        }
        Vector2 carried;
        double mean = 0.0;
        for (const Vertex* j : v->neighbors) {
            const NeighborCoupling k = coupleNeighbors(v, j);
            // The coupling's turn is doubled for lines; this field's order may be 1.
            const double psi = 0.5 * symmetryOrder * k.rotation;
            if (isFree(j)) {
                rotationBlock(setEntry, row, 3 * j->mark, k.weight, psi);
                matrix.setElement(row + 2, 3 * j->mark + 2, -k.weight);
            } else {
                carried = carried + boundsurf::rotated(vertexValue[j], psi) * k.weight;
                mean += k.weight * vertexMean[j];
            }
        }
        rightSide[row] = carried.x;
        rightSide[row + 1] = carried.y;
        rightSide[row + 2] = mean;
    }
    matrix.endLoading();
    matrix.solveInPlace(rightSide, x, regionIterations, quiet, regionTolerance);
    for (int i = 0; i < m; ++i) {
        Vertex* v = unknowns[i];
        setVertexValue(v, x[3 * i], x[3 * i + 1]);
        vertexMean[v] = x[3 * i + 2];
    }
}

// Returns false and changes nothing unless both arrays have one entry per mesh vertex; entries are
// read by vertex index.
bool BoundSurfTensorField::restoreValues(const std::vector<Vector2>& values, const std::vector<double>& means)
{
    const size_t n = mesh->vertices.size();
    if (values.size() != n || means.size() != n) {
        consoleError("field size mismatch.");
        return false;
    }
    for (Vertex* v : mesh->vertices) {
        setVertexValue(v, values[v->index].x, values[v->index].y);
        vertexMean[v] = means[v->index];
    }
    return true;
}

// Runs the edit in order: repulsion and cost between both ends, a descent path from the second
// end, and a region sized by the path length. Then comes a vector-form solve with nothing fixed
// and a return to line form. The result stands only if the region then holds no singularities;
// otherwise the edit is restored. Singularities are found again afterwards, except after the early
// return.
void BoundSurfTensorField::cancelSingularities(BoundSurfSingularity* first, BoundSurfSingularity* second)
{
    consolePrintLine("CANCEL");
    // Exactly one index must be positive and the other negative; a zero index on either side
    // fails.
    const bool opposite = (first->index > 0 && second->index < 0) || (first->index < 0 && second->index > 0);
    if (!opposite) {
        consolePrintLine("Singularies must have opposite index for cancellation.");
        return;
    }
    SingularityEdit edit(*this);
    // Only index −1 sets reflect, which is passed to both form conversions.
    const bool reflect = first->index == -1;
    edit.computeRepulsion(first->triangle, second->triangle);
    edit.computeCost(first->triangle, second->triangle);
    bool success = edit.descendPath(second->triangle);
    if (success) {
        const double radius = SingularityEdit::cancelRadius(edit.pathLength);
        edit.markRegionKeys(radius);
        edit.growRegion(radius);
        edit.colourRegion();
        consolePrintLine("Canceling...");
        edit.toVectorForm(first->triangle, reflect);
        solveRegion(edit.interiorVertices, edit.interiorFlags, nullptr);
        edit.toLineForm(reflect);
        success = countSingularities(edit.region) == 0;
    }
    if (success) {
        consolePrintLine("Success!");
    } else {
        consolePrintLine("Cancelation failed.");
        edit.restore();
    }
    findSingularities();
}

void BoundSurfTensorField::moveSingularity(BoundSurfSingularity* s, Triangle* target)
{
    SingularityEdit edit(*this);
    const bool reflect = s->index == -1;
    // Repulsion uses the singularity's own triangle for both ends, while the cost runs from it to
    // the target.
    edit.computeRepulsion(s->triangle, s->triangle);
    edit.computeCost(s->triangle, target);
    bool success = edit.descendPath(target);
    if (success) {
        SurfaceFastMarching& fm = *fastMarching;
        edit.markRegionKeys(regionRadius);
        const VectorN zero(static_cast<int>(mesh->vertices.size()));
        colorVerticesByValue(zero, fm.touchedVertices, keyColourRange, mesh, 0.0);
        edit.growRegion(regionRadius);
        edit.colourRegion();

        // A field radiating from the target's centroid.
        fm.reset();
        for (Vertex* v : target->vertices)
            fm.addSource(v, (v->position - target->centroid).length());
        fm.march(moveSourceRadius);
        consolePrintLine("Moving...");
        edit.toVectorForm(target, reflect);
        for (Triangle* t : fm.touchedTriangles) {
            const Vector2& g = fm.triangleGradient[t];
            // Each touched triangle is coloured by its unit 3D gradient direction, with the xyz
            // components used as RGB.
            const Vector3 c = (t->axisU * g.x + t->axisV * g.y).normalized();
            QuonMath::setElementColor(*t, static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
        }

        Linearization lin;
        linearize(s->triangle, lin, s->u, s->v);
        // The angle of the Jacobian's rotational part: for J a rotation by θ, J01−J10 = −2 sin θ
        // and J00+J11 = 2 cos θ, so turn = θ; J = identity gives 0.
        const double turn =
            -std::atan2(lin.jacobian[0][1] - lin.jacobian[1][0], lin.jacobian[0][0] + lin.jacobian[1][1]);
        // kept starts as the interior values before any attempt, in interiorVertices order, and
        // only a good attempt replaces it.
        std::vector<Vector2> kept;
        std::vector<double> keptMeans;
        for (const Vertex* v : edit.interiorVertices) {
            kept.push_back(vertexValue[v]);
            keptMeans.push_back(vertexMean[v]);
        }
        std::vector<char> fixed(mesh->vertices.size(), 0);
        bool good = false;
        for (int attempt = 0; attempt < moveAttempts && !good; ++attempt) {
            const double P = attempt * boundsurf::twoPi / (moveAttempts - 1);
            // Interior vertices the source march touched are pinned to its gradient, rotated and
            // made unit.
            for (Vertex* v : fm.touchedVertices) {
                if (!edit.interiorFlags[v->index])
                    continue;
                const Vector2 value = boundsurf::unit(boundsurf::rotated(fm.vertexGradient[v], turn + P));
                setVertexValue(v, value.x, value.y);
                fixed[v->index] = 1;
            }
            // The target's interior corners are pinned to their outward directions, rotated the
            // same way, then turned back by symmetryOrder times the corner's start offset.
            for (const Corner* k : target->corners) {
                Vertex* v = k->vertex;
                if (!edit.interiorFlags[v->index])
                    continue;
                const Vector2 out = boundsurf::unit(boundsurf::rotated(k->localPos - target->localCentroid, turn + P));
                const Vector2 value = boundsurf::rotated(out, -symmetryOrder * cornerStartOffset[k]);
                setVertexValue(v, value.x, value.y);
                fixed[v->index] = 1;
            }
            // A good attempt leaves exactly one singularity in the region and ends the loop.
            solveRegion(edit.interiorVertices, edit.interiorFlags, &fixed);
            good = countSingularities(edit.region) == 1;
            consolePrintLine(good ? "Config good" : "Config bad");
            if (good) {
                for (unsigned i = 0; i < edit.interiorVertices.size(); ++i) {
                    kept[i] = vertexValue[edit.interiorVertices[i]];
                    keptMeans[i] = vertexMean[edit.interiorVertices[i]];
                }
            }
            // Only interior vertices were pinned, so clearing them resets fixed for the next
            // attempt.
            for (const Vertex* v : edit.interiorVertices)
                fixed[v->index] = 0;
        }
        // Writes back the good attempt's values, or the pre-attempt values if no attempt was good.
        for (unsigned i = 0; i < edit.interiorVertices.size(); ++i) {
            Vertex* v = edit.interiorVertices[i];
            setVertexValue(v, kept[i].x, kept[i].y);
            vertexMean[v] = keptMeans[i];
        }
        // Without a good configuration the kept values still hold the singularity where it was.
        success = good && countSingularities(edit.region) == 1;
        edit.toLineForm(reflect);
    }
    if (success) {
        consolePrintLine("Success!");
    } else {
        consolePrintLine("Movement failed.");
        edit.restore();
    }
    findSingularities();
}
