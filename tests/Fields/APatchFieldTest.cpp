// The field's A-patch of the mode surface: set-up, refresh copies, the patch on the default field,
// and one surface over a small mesh.

#include "FieldFixtures.h"
#include "Fields/DesignOperations.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "Fields/TetTensFldModeEvaluator.h"
#include "Miscellaneous/APatchSurfaceCheck.h"
#include "Miscellaneous/APatchTet.h"

#include <cmath>
#include <functional>
#include <random>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// The cubic Bernstein interpolant of the mode function along a point's sub-edge, at the point.
double interpolantAtPoint(TensorField3D& field, const APatchVertex& v, double& scale)
{
    // The evaluator is bound to the tetrahedron that holds the point, so every evaluate call below
    // samples the mode function inside that one tetrahedron.
    const Tet* tet = field.mesh->tets[v.tetIndex];
    TetTensFldModeEvaluator evaluator(field, field.modeValue);
    evaluator.setTet(tet);
    // Maps local coordinates to world space: x, y and z weight vertices 0, 1 and 2, and vertex 3
    // takes the rest. For example, (0,0,0) is vertex 3 and (1,0,0) is vertex 0.
    const auto world = [tet](const Vector3& r) {
        return tet->vertices[0]->position * r.x + tet->vertices[1]->position * r.y + tet->vertices[2]->position * r.z +
               tet->vertices[3]->position * (1.0 - r.x - r.y - r.z);
    };
    // The sub-edge ends are in the tetrahedron's local coordinates. The world points a and b are
    // needed only to find where the patch point sits along the edge.
    const Vector3 r0 = v.subEdge->end0->position, r1 = v.subEdge->end1->position;
    const Vector3 a = world(r0), b = world(r1);
    // This is the parameter of the point's projection onto the segment from a to b. A point at the
    // midpoint gives t = 0.5, and one at a gives t = 0.
    const double t = Vector3::dot(v.position - a, b - a) / (b - a).lengthSquared();
    static const QuonMath::BernsteinBasis segment(3, 1);
    double values[4], c[4];
    // The four samples are spaced evenly from r0 (i = 0) to r1 (i = 3), at the parameters 0, 1/3,
    // 2/3 and 1 that the cubic is later evaluated with.
    for (int i = 0; i < 4; ++i)
        values[i] = evaluator.evaluate(r0 * (1.0 - i / 3.0) + r1 * (i / 3.0));
    segment.applySparse(values, c);
    // The Bernstein basis is non-negative and sums to one on [0,1], so the sum of absolute
    // coefficients bounds the interpolant. The callers compare the value at the point against this
    // bound, which makes the root test relative to the function's size.
    scale = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]);
    const double s = 1.0 - t;
    return c[0] * s * s * s + 3.0 * c[1] * t * s * s + 3.0 * c[2] * t * t * s + c[3] * t * t * t;
}

// One sub-face lies inside the other (the same face, or one refines the other).
bool nested(const SubFace* a, const SubFace* b)
{
    // Walks up from a through its parents looking for b, then from b looking for a. Equal pointers
    // match on the first step.
    for (const SubFace* up = a; up; up = up->parent)
        if (up == b)
            return true;
    for (const SubFace* up = b; up; up = up->parent)
        if (up == a)
            return true;
    return false;
}

} // namespace

// FieldOnCube is expected to have four tetrahedra, one log line each. Twenty is the number of
// control points of a cubic over a tetrahedron.
TEST_F(FieldOnCube, SetupAPatchLogsItsDegreeAndControlPointCounts)
{
    // Mode 1 everywhere against mode value 0.5: no zero anywhere, so only the five lines.
    field->vertexTensors.values.assign(field->vertexTensors.values.size(), Matrix33::diagonal(2.0, -1.0, -1.0));
    field->modeValue = 0.5;
    // The patch must not exist yet, so the test shows that setupAPatch creates it.
    ASSERT_EQ(field->aPatch, nullptr);
    ConsoleCapture console;
    field->setupAPatch(*field);
    const std::vector<std::string> expected = {
        "Apatch degree: 3", "number of control points ApatchTet[0]: 20", "number of control points ApatchTet[1]: 20",
        "number of control points ApatchTet[2]: 20", "number of control points ApatchTet[3]: 20"};
    EXPECT_EQ(console.lines(), expected);
    ASSERT_NE(field->aPatch, nullptr);
    // With no zero in the field, the patch is left with no evaluator and no cells.
    EXPECT_EQ(field->aPatch->evaluator, nullptr);
    EXPECT_TRUE(field->aPatch->cells.empty());
}

TEST_F(FieldOnCube, RefreshRebuildsThePatchAfterAModeChangeAndCopiesItsLists)
{
    {
        // The capture only silences the output produced inside its scope.
        ConsoleCapture quiet;
        loadDefaultLinearField(*field);
    }
    field->showAPatch = true;
    field->modeValue = 0.5;
    {
        ConsoleCapture quiet;
        refreshVisualizations(*field);
    }
    ASSERT_NE(field->aPatch, nullptr);
    // The cell count at mode 0.5 is kept so the rebuild at −0.5 can be told apart from a stale
    // patch.
    const size_t firstCells = field->aPatch->cells.size();
    EXPECT_GT(firstCells, 0u);
    field->modeValue = -0.5;
    {
        ConsoleCapture quiet;
        refreshVisualizations(*field);
    }
    const APatchTet& patch = *field->aPatch;
    EXPECT_NE(patch.cells.size(), firstCells);
    // Every record belongs to the new mode's zero set.
    for (const auto& cell : patch.cells)
        for (const APatchHalfEdge* h = cell->first; cell->valid && h; h = h->next == cell->first ? nullptr : h->next)
            EXPECT_EQ(h->cell, cell.get());
    // The field's copies must match the rebuilt patch: 20 control points per tetrahedron, plus the
    // same polygons and unresolved list.
    EXPECT_EQ(field->aPatchControlPoints.size(), 20 * mesh->tets.size());
    ASSERT_EQ(field->aPatchPolygons.size(), patch.polygons.size());
    EXPECT_EQ(field->aPatchPolygons.back().points, patch.polygons.back().points);
    EXPECT_EQ(field->aPatchUnresolvedTets, patch.unresolvedTets);
}

TEST(APatchOnDefaultField, CurvePointsAreRootsAndNeighbouringLoopsShareEdges)
{
    ConsoleCapture quiet;
    // The path is relative, so the test needs the working directory that the data folder sits
    // beside.
    TetMesh mesh("../data/common_models/sphere_vec.tetobj");
    auto field = TensorField3D::create(&mesh);
    ASSERT_NE(field, nullptr);
    loadDefaultLinearField(*field);
    field->modeValue = 0.5;
    field->setupAPatch(*field);
    const APatchTet& patch = *field->aPatch;
    ASSERT_FALSE(patch.points.empty());
    for (const auto& v : patch.points) {
        double scale = 0.0;
        const double value = interpolantAtPoint(*field, *v, scale);
        EXPECT_LT(std::fabs(value), 1e-9 * scale);
    }
    int valid = 0, shared = 0;
    for (const auto& cell : patch.cells) {
        if (!cell->valid)
            continue;
        ++valid;
        int length = 0;
        // Capping the walk at four keeps a broken ring from looping forever. A loop longer than
        // three then fails the length check.
        for (const APatchHalfEdge* h = cell->first; h && length < 4; h = h->next == cell->first ? nullptr : h->next) {
            ++length;
            EXPECT_EQ(h->end, h->next->start);
            // Edges lying on a mesh face are skipped, and only interior edges are checked for a
            // neighbour.
            if (h->edge->meshFace >= 0)
                continue;
            if (h->twin->cell) {
                ++shared;
                continue;
            }
            const SubFace* F = h->edge->subFace;
            bool besideInvalid = false;
            // Looks for an invalid cell in the same tetrahedron whose sub-tetrahedron has a face
            // nested with this edge's sub-face.
            for (const auto& other : patch.cells)
                if (!other->valid && other->tetIndex == cell->tetIndex)
                    for (const SubFace* f : other->subTet->faces)
                        besideInvalid = besideInvalid || nested(f, F);
            // An edge without a cell on its other side borders a cell left without a loop.
            EXPECT_TRUE(besideInvalid);
        }
        EXPECT_EQ(length, 3);
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(shared, 0);
}

TEST_F(FieldOnCube, APatchOfAPiecewiseLinearFieldIsOneSurface)
{
    // The fixed seed makes the random vertex tensors the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    QuonMath::LinearCoefficients structured;
    constexpr double steps[5] = {0.0, 0.5, -0.5, 1.0, -1.0};
    // The index (7i + 3) mod 5 cycles through all five steps: i = 0 gives 1.0, i = 1 gives 0.0,
    // and i = 2 gives −0.5.
    for (size_t i = 0; i < structured.size(); ++i)
        structured[i] = steps[(7 * i + 3) % 5];
    struct Case {
        const char* name;
        std::function<Matrix33(const Vector3&)> tensorAt;
    };
    const Case fields[] = {
        {"random vertex tensors",
         [&](const Vector3&) {
             const double a = uniform(rng), b = uniform(rng), c = uniform(rng), d = uniform(rng), e = uniform(rng);
             // The tensor is symmetric, and its last diagonal entry −a − d makes it traceless.
             return Matrix33(a, b, c, b, d, e, c, e, -a - d);
         }},
        {"a linear field with coefficients from 0, ±0.5, ±1", [&](const Vector3& p) { return structured.at(p); }},
        // det = (2g − s²)(−2 − g): a parabolic sheet, curved differently in each tetrahedron.
        {"a parabolic sheet",
         [](const Vector3& p) {
             const double g = p.z + 0.3 * p.x, s = 0.8 * p.x - 0.6 * p.y + 0.4;
             return Matrix33(2.0, s, 0.0, s, g, 0.0, 0.0, 0.0, -2.0 - g);
         }},
    };
    for (const Case& c : fields)
        for (double mode : {0.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            // Each mesh vertex gets the case's tensor at its own position.
            writeTensors(*field, *field, [&] {
                for (const TetVert* v : mesh->vertices)
                    field->vertexTensors.values[v->index] = c.tensorAt(v->position);
            });
            field->modeValue = mode;
            {
                ConsoleCapture quiet;
                field->setupAPatch(*field);
            }
            TetTensFldModeEvaluator f(*field, field->modeValue);
            const apatch_checks::APatchSurface s = apatch_checks::checkAPatchSurface(*field->aPatch, *mesh, f);
            EXPECT_GT(s.triangles, 0);
            EXPECT_EQ(s.badLoops, 0);
            EXPECT_EQ(s.repeatedSides, 0);
            // Open only around cells left unresolved at the finest level.
            EXPECT_EQ(s.cracks, 0);
            // At mode 0 the function is the cubic √54·det T itself: its roots to the root finder's
            // accuracy.
            if (mode == 0.0) {
                EXPECT_LT(s.worstRelativeValue, 1e-9);
            }
            // Some loop runs through the points of a neighbour that refined further.
            int borrowed = 0;
            for (const auto& cell : field->aPatch->cells)
                for (const APatchHalfEdge* h = cell->first; cell->valid && h;
                     h = h->next == cell->first ? nullptr : h->next)
                    borrowed += h->edge->tetIndex != cell->tetIndex;
            EXPECT_GT(borrowed, 0);
        }
    // With the stop switch set the hand-over ends at the first interior face: cracks.
    field->aPatchHandOverStop = true;
    {
        ConsoleCapture quiet;
        field->setupAPatch(*field);
    }
    TetTensFldModeEvaluator f(*field, field->modeValue);
    EXPECT_GT(apatch_checks::checkAPatchSurface(*field->aPatch, *mesh, f).cracks, 0);
}
