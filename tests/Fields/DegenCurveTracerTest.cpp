#include "DegenerateFieldFixtures.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DegenerateTopology.h"
#include "Fields/DesignOperations.h"
#include "Fields/FieldFiles.h"
#include "Fields/LinearFieldPipeline.h"
#include "ShapeObjects/TetMeshFixtures.h"
#include "math/Constants.h"
#include "math/DebugDrawRecorder.h"
#include "math/GeometryHelpers.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// Distance of p from the line of LF2.
double lf2Distance(const Vector3& p)
{
    const Vector3 a = lf2Line(0.0), d = (lf2Line(1.0) - a).normalized();
    const Vector3 r = p - a;
    return (r - d * Vector3::dot(r, d)).length();
}

std::vector<const DegeneratePoint*> pointsOf(const DegenerateCurve* c)
{
    std::vector<const DegeneratePoint*> out;
    int32_t k = 0;
    for (const DegeneratePoint* p = c->head; p && k < c->count; p = p->next, ++k)
        out.push_back(p);
    return out;
}

bool onBoundary(const Vector3& p)
{
    return std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) > 1.0 - 1e-9;
}

// Everything a trace produces, to compare two runs exactly.
struct TraceRecord {
    std::vector<std::vector<double>> values;
    bool operator==(const TraceRecord& o) const { return values == o.values; }
};

TraceRecord recordOf(const DegenCurveTracer& tracer)
{
    TraceRecord r;
    for (const DegenerateCurve* c : tracer.curves) {
        std::vector<double> v = {double(c->count), double(c->closed), c->length};
        for (const DegeneratePoint* p : pointsOf(c)) {
            for (const Vector3& x : {p->position, p->frameNormal, p->frameTangent, p->uniqueEigenvector,
                                     p->sideTangents[0], p->sideTangents[1]})
                v.insert(v.end(), {x.x, x.y, x.z});
            v.insert(v.end(), {double(p->type), double(p->wedgeSign), double(p->boundaryCode),
                               double(p->separatrices.size()), p->color()[0], p->color()[1], p->color()[2]});
        }
        r.values.push_back(v);
    }
    return r;
}

std::vector<std::string> untimedLines(const ConsoleCapture& console)
{
    static const std::regex time(R"(\d\d:\d\d:\d+\.\d\d)");
    std::vector<std::string> out;
    for (const std::string& line : console.lines())
        out.push_back(std::regex_replace(line, time, "T"));
    return out;
}
} // namespace

// Every field once as written (traceless) and once with a varying trace added, which must not
// change the curves.
class DegenCurveTracerTest : public DegenerateFieldTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        traced = GetParam();
        DegenerateFieldTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Fields, DegenCurveTracerTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Traced" : "Traceless"; });

TEST_P(DegenCurveTracerTest, FacesAreSearchedOnlyWithAStrongVertexAndNoZeroOne)
{
    struct Case {
        double norms[3];
        double fourth;
        bool searchable;
    };
    const Case cases[] = {{{1.0, 1.0, 1.0}, 1.0, true},  {{0.1, 0.1, 0.1}, 1.0, false},
                          {{0.1, 0.2, 0.1}, 1.0, true},  {{0.0, 1.0, 1.0}, 1.0, false},
                          {{0.0, 0.0, 0.0}, 0.0, false}, {{1e-14, 1.0, 1.0}, 1.0, false}};
    for (const Case& c : cases) {
        Tet* tet = mesh->tets[0];
        TetFace* face = tet->faces[0];
        const auto tensorOfNorm = [](double n) { return Matrix33::diagonal(1.0, -1.0, 0.0) * (n / std::sqrt(2.0)); };
        field->vertexTensors[tet->vertices[0]] = tensorOfNorm(c.fourth);
        for (int k = 0; k < 3; ++k)
            field->vertexTensors[face->vertices[k]] = tensorOfNorm(c.norms[k]);
        field->tetMaxNorm[face->tets[0]] = std::max({c.norms[0], c.norms[1], c.norms[2], c.fourth});
        EXPECT_EQ(tracer().isFaceSearchable(face), c.searchable) << c.norms[0] << " " << c.norms[1];
    }
}

TEST_P(DegenCurveTracerTest, StraightLineFieldGivesOneSeedPerCrossedFaceAndOneOpenCurve)
{
    sample(3, lf2Tensor);
    tracer().findFacePoints();
    int seeds = 0;
    for (const TetFace* f : mesh->faces) {
        const auto& list = tracer().faceLists[f];
        seeds += static_cast<int>(list.size());
        EXPECT_LE(list.size(), 1u) << "face " << f->index;
        for (const DegeneratePoint* p : list) {
            EXPECT_LT(lf2Distance(p->position), 1e-6);
            double w[3];
            EXPECT_TRUE(f->barycentric(p->position, w));
        }
    }
    EXPECT_EQ(seeds, static_cast<int>(tracer().points.size()));
    // Exactly the faces the line crosses carry a seed.
    const Vector3 bottom = lf2Line(-1.0), top = lf2Line(1.0);
    int crossed = 0;
    for (const TetFace* f : mesh->faces) {
        double u, v, t;
        const bool hit = QuonMath::intersectRayTriangle(f->vertices[0]->position, f->vertices[1]->position,
                                                        f->vertices[2]->position, bottom, top - bottom, u, v, t) &&
                         t >= 0.0 && t <= 1.0;
        crossed += hit;
        EXPECT_EQ(tracer().faceLists[f].size(), hit ? 1u : 0u) << "face " << f->index;
    }
    EXPECT_EQ(seeds, crossed);
    EXPECT_GE(seeds, 6);

    ConsoleCapture console;
    traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
    ASSERT_EQ(tracer().curves.size(), 1u);
    const DegenerateCurve* curve = tracer().curves[0];
    EXPECT_FALSE(curve->closed);
    const std::vector<const DegeneratePoint*> pts = pointsOf(curve);
    ASSERT_GE(pts.size(), 50u);
    EXPECT_TRUE(onBoundary(pts.front()->position));
    EXPECT_TRUE(onBoundary(pts.back()->position));
    EXPECT_EQ(pts.front()->boundaryCode, 2);
    EXPECT_EQ(pts.back()->boundaryCode, 2);
    // The line crosses the cube from z = −1 to z = 1: 2·√(1 + 0.05² + 0.03²) long.
    EXPECT_NEAR((pts.back()->position - pts.front()->position).length(), 2.0 * std::sqrt(1.0034), 1e-6);
    double longest = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const DegeneratePoint* p = pts[i];
        EXPECT_LT(lf2Distance(p->position), 1e-4) << i;
        EXPECT_EQ(p->type, 0) << i;
        EXPECT_EQ(p->wedgeSign, 1) << i;
        EXPECT_EQ(std::vector<double>(p->color(), p->color() + 4), (std::vector<double>{1.0, 0.7, 0.0, 1.0}));
        ASSERT_NE(p->tensorInfo, nullptr);
        EXPECT_NEAR(std::fabs(p->uniqueEigenvector.z), 1.0, 1e-9);
        EXPECT_EQ(p->separatrices.size(), 1u);
        if (i > 0) {
            const double gap = (p->position - pts[i - 1]->position).length();
            longest = std::max(longest, gap);
            // Section ends met from both sides are one point after the finishing.
            EXPECT_FALSE(p->face && p->face == pts[i - 1]->face && gap < 0.005) << i;
        }
    }
    EXPECT_LE(longest, 0.02 + 1e-6);
    EXPECT_GT(pts.size(), static_cast<size_t>(2.0 / 0.02));
    EXPECT_EQ(field->pickedDegeneratePoint, nullptr);
    EXPECT_EQ(field->slicePlaneEnabled, 0);

    // Seeds and sections are gone after the run, and the run's lists with them.
    EXPECT_TRUE(tracer().points.empty());
    EXPECT_EQ(tracer().faceLists.size(), 0u);
    EXPECT_EQ(tracer().tetLists.size(), 0u);

    const std::vector<std::string> expected = {
        "traceAllCurves -- BEGIN",
        "find initial face intersections....Done. ",
        "T",
        "trace curves in tets....Done. ",
        "T",
        "connect tet curve sections (Boundary)....Done [1 open curves found]. ",
        "T",
        "connect tet curve sections (loops)....Done [0 loops found]. ",
        "T",
        ".Done. ",
        "T",
        "traceAllCurves -- END -- [1 open curves/loops found] T",
    };
    EXPECT_EQ(untimedLines(console), expected);
}

TEST_P(DegenCurveTracerTest, AFieldWithoutDegeneratePointsGivesNothing)
{
    sample(2, spreadTensor);
    ConsoleCapture console;
    tracer().traceAllCurves();
    EXPECT_TRUE(tracer().curves.empty());
    EXPECT_TRUE(tracer().points.empty());
    EXPECT_TRUE(console.contains("traceAllCurves -- END -- [0 open curves/loops found] "));
}

TEST_P(DegenCurveTracerTest, AClosedCurveInsideTheMeshIsALoop)
{
    sample(6, loopTensor);
    ConsoleCapture console;
    tracer().traceAllCurves();
    ASSERT_EQ(tracer().curves.size(), 1u);
    const DegenerateCurve* loop = tracer().curves[0];
    EXPECT_TRUE(console.contains("LOOP"));
    EXPECT_TRUE(console.contains("[0 open curves found]"));
    EXPECT_TRUE(console.contains("[1 loops found]"));
    EXPECT_EQ(loop->closed, 1);
    EXPECT_EQ(loop->head->position, loop->tail->position);
    EXPECT_EQ(loop->head->frameNormal, loop->tail->frameNormal);
    // The field interpolates (x − 0.03)² + (y + 0.02)² linearly over cells of 1/3, which
    // overestimates it by at most the weighted variance of a cell's xy corners, (√2/3)²/4.
    for (const DegeneratePoint* p : pointsOf(loop)) {
        EXPECT_NEAR(loopRadial(p->position), -0.03, 0.03);
        EXPECT_NEAR(p->position.z, 0.07 + 0.05 * p->position.x, 0.02);
    }
}

TEST_P(DegenCurveTracerTest, TwoRunsAndOneOrManyThreadsGiveTheSameCurves)
{
    sample(6, loopTensor);
    ConsoleCapture quiet;
    TraceRecord one;
    {
        ThreadCount single(1);
        tracer().traceAllCurves();
        one = recordOf(tracer());
    }
    ASSERT_FALSE(one.values.empty());
    tracer().traceAllCurves();
    EXPECT_TRUE(recordOf(tracer()) == one);
    {
        ThreadCount many(std::max(4, availableThreads()));
        tracer().traceAllCurves();
        EXPECT_TRUE(recordOf(tracer()) == one);
    }
}

// The tracer reads only the mesh, the vertex tensors and the norms: built on plain arrays of the
// sampled field, without the field, it finds the field's curves.
TEST_F(DegenerateFieldTest, ATracerOnPlainArraysFindsTheFieldsCurves)
{
    sample(4, loopTensor);
    ConsoleCapture quiet;
    tracer().traceAllCurves();
    const TraceRecord expected = recordOf(tracer());
    ASSERT_FALSE(expected.values.empty());

    QuonMath::GPAttribute<TetVert, Matrix33> tensors(mesh->vertices, Matrix33());
    for (const TetVert* v : mesh->vertices)
        tensors[v] = loopTensor(v->position);
    QuonMath::GPAttribute<Tet, double> norms(mesh->tets, 0.0);
    for (const Tet* t : mesh->tets)
        for (const TetVert* v : t->vertices)
            norms[t] = std::max(norms[t], tensors[v].frobeniusNorm());
    DegenCurveTracer plain({mesh.get(), tensors, norms});
    plain.traceAllCurves();
    EXPECT_TRUE(recordOf(plain) == expected);
}

TEST(DegenerateClassification, LinearAndPlanarTypes)
{
    EXPECT_EQ(isLinearTypeTensor(Matrix33::diagonal(3, 1, 1)), 1);
    EXPECT_EQ(isLinearTypeTensor(Matrix33::diagonal(1, 3, 1)), 1);
    EXPECT_EQ(isLinearTypeTensor(Matrix33::diagonal(3, 3, 1)), 0);
    EXPECT_EQ(isLinearTypeTensor(Matrix33::diagonal(-1, 2, -1)), 1);
}

TEST(DegenerateClassification, WedgeAndTrisectorSeparatrices)
{
    const Vector3 u(1, 0, 0), v(0, 1, 0);
    struct Case {
        double a, b, c, d;
        std::vector<double> degrees;
    };
    const Case cases[] = {
        {1, 0, 0, 1, {0.0}},                // wedge
        {1, 0, 0, -1, {0.0, 120.0, 240.0}}, // trisector
    };
    for (const Case& c : cases) {
        std::vector<Vector3> directions = {Vector3(9, 9, 9)};
        separatrixDirections(u, v, directions, c.a, c.b, c.c, c.d);
        ASSERT_EQ(directions.size(), c.degrees.size() + 1);
        EXPECT_EQ(directions[0], Vector3(9, 9, 9));
        for (size_t i = 0; i < c.degrees.size(); ++i) {
            const double phi = c.degrees[i] * QuonMath::pi / 180.0;
            EXPECT_NEAR(directions[i + 1].x, std::cos(phi), 1e-9);
            EXPECT_NEAR(directions[i + 1].y, std::sin(phi), 1e-9);
        }
    }
}

TEST_P(DegenCurveTracerTest, SeparatricesGetAProperFrameForEveryAxisDirection)
{
    sample(2, lf2Tensor);
    for (const Vector3& w : {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(-1, 0, 0), Vector3(0, -1, 0),
                             Vector3(1, 1, 1).normalized() * -1.0}) {
        DegeneratePoint q;
        q.position = lf2Line(0.2);
        for (Tet* t : mesh->tets)
            if (t->contains(q.position))
                q.tet = t;
        ASSERT_NE(q.tet, nullptr);
        q.uniqueEigenvector = w;
        tracer().computeSeparatrices(&q);
        EXPECT_NE(q.wedgeSign, 0);
        EXPECT_FALSE(q.separatrices.empty());
        for (const Vector3& s : q.separatrices) {
            EXPECT_NEAR(s.length(), 1.0, 1e-9) << w.x << w.y << w.z;
            EXPECT_NEAR(Vector3::dot(s, w), 0.0, 1e-9);
        }
    }
    // On the LF2 line the unique eigenvector is ±e_z and the point is a wedge.
    DegeneratePoint q;
    q.position = lf2Line(0.2);
    for (Tet* t : mesh->tets)
        if (t->contains(q.position))
            q.tet = t;
    q.uniqueEigenvector = Vector3(0, 0, -1);
    tracer().computeSeparatrices(&q);
    EXPECT_EQ(q.wedgeSign, 1);
    EXPECT_EQ(q.separatrices.size(), 1u);
}

TEST_P(DegenCurveTracerTest, ACurveThatCannotBeClassifiedLeavesTheOthersClassified)
{
    sample(3, lf2Tensor);
    {
        ConsoleCapture quiet;
        tracer().traceAllCurves();
    }
    ASSERT_EQ(tracer().curves.size(), 1u);
    DegenerateCurve* good = tracer().curves[0];
    for (const DegeneratePoint* p : pointsOf(good)) {
        delete p->tensorInfo;
        const_cast<DegeneratePoint*>(p)->tensorInfo = nullptr;
    }
    // A one-point curve on an inner face has no direction to start from.
    TetFace* inner =
        *std::find_if(mesh->faces.begin(), mesh->faces.end(), [](const TetFace* f) { return f->tets.size() == 2; });
    auto* lone = new DegeneratePoint();
    lone->face = inner;
    lone->tet = inner->tets[0];
    lone->position = inner->centroid();
    tracer().curves.items.insert(tracer().curves.items.begin(), new DegenerateCurve(lone, &tracer()));

    ConsoleCapture console;
    tracer().classifyPoints();
    EXPECT_TRUE(console.contains("degenerate curve 0 starts on an inner face without a second point: not classified"));
    EXPECT_EQ(lone->tensorInfo, nullptr);
    // Not coloured as either type.
    tracer().curves[0]->setColors();
    EXPECT_EQ(lone->type, unclassifiedType);
    EXPECT_EQ(std::vector<double>(lone->color(), lone->color() + 4), (std::vector<double>{0.5, 0.5, 0.5, 1.0}));
    for (const DegeneratePoint* p : pointsOf(good))
        EXPECT_NE(p->tensorInfo, nullptr);
}

TEST_P(DegenCurveTracerTest, AZeroTangentEndsTheSectionInsteadOfSteppingInPlace)
{
    // A zero field: every point is degenerate, the correction never moves and the tangent is zero.
    sample(2, [](const Vector3&) { return Matrix33(); });
    Tet* tet = mesh->tets[0];
    DegeneratePoint seed;
    seed.face = tet->faces[0];
    seed.tet = tet;
    seed.position = seed.face->centroid();
    tracer().setupTet(tet);
    DegenerateCurve* section = tracer().work.traceSection(&seed, tet);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->count, 1);
    EXPECT_EQ(section->tail->face, seed.face);
    delete section;
}

TEST_P(DegenCurveTracerTest, ALineThroughAnInteriorVertexIsReportedAndSplitNotCrashed)
{
    // x = y = 0 runs along mesh edges through the cube's centre vertex.
    sample(2, [](const Vector3& p) { return inPlaneDeviator(p.x, p.y); });
    ConsoleCapture console;
    tracer().traceAllCurves();
    EXPECT_TRUE(console.contains("Hit interior vertex, can't handle this case!"));
    EXPECT_TRUE(console.contains("traceAllCurves -- END"));
    // What was traced up to the vertex is kept as open curves from the boundary.
    EXPECT_FALSE(tracer().curves.empty());
    for (const DegenerateCurve* c : tracer().curves)
        for (const DegeneratePoint* p : pointsOf(c)) {
            EXPECT_NEAR(p->position.x, 0.0, 1e-6);
            EXPECT_NEAR(p->position.y, 0.0, 1e-6);
        }
}

TEST_P(DegenCurveTracerTest, TheStartUpFieldGivesWholeCurvesAndNoErrorLine)
{
    // The default mesh with the default linear field, as the program starts.
    std::unique_ptr<TetMesh> sphere;
    std::unique_ptr<TensorField3D> start;
    {
        ConsoleCapture quiet;
        sphere = std::make_unique<TetMesh>("../data/common_models/sphere_vec.tetobj");
        ASSERT_TRUE(sphere->isValid());
        start = TensorField3D::create(sphere.get());
        ASSERT_NE(start, nullptr);
        loadDefaultLinearField(*start);
        if (traced) {
            for (TetVert* v : sphere->vertices)
                start->vertexTensors[v] = withAddedTrace(start->vertexTensors[v], v->position);
            start->updateTensorInfos();
        }
    }
    ConsoleCapture console;
    traceDegenerateCurves(start->degenerateCurves(), *start, *start, *start);
    EXPECT_FALSE(console.contains("ERROR")) << console.text();
    const DegenCurveTracer& tracer = *start->degenerateCurves().degenCurveTracer;
    ASSERT_FALSE(tracer.curves.empty());
    // Every curve is closed or runs from the boundary to the boundary.
    for (const DegenerateCurve* c : tracer.curves) {
        if (c->closed)
            continue;
        for (const DegeneratePoint* end : {c->head, c->tail}) {
            ASSERT_NE(end->face, nullptr);
            EXPECT_LT(end->face->tets.size(), 2u);
        }
    }
}

// The curves themselves, not only their properties, stay when a trace is added.
TEST_F(DegenerateFieldTest, AnAddedTraceChangesNoCurve)
{
    struct Case {
        const char* name;
        int cells;
        TensorOfPoint tensorAt;
    };
    const Case cases[] = {{"line", 3, lf2Tensor}, {"loop", 6, loopTensor}, {"none", 2, spreadTensor}};
    for (const Case& c : cases) {
        std::vector<std::vector<Vector3>> runs[2];
        for (const bool withTrace : {false, true}) {
            traced = withTrace;
            sample(c.cells, c.tensorAt);
            ConsoleCapture quiet;
            traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
            for (const DegenerateCurve* curve : tracer().curves) {
                runs[withTrace].emplace_back();
                for (const DegeneratePoint* p : pointsOf(curve))
                    runs[withTrace].back().push_back(p->position);
            }
        }
        ASSERT_EQ(runs[0].size(), runs[1].size()) << c.name;
        for (size_t i = 0; i < runs[0].size(); ++i) {
            ASSERT_EQ(runs[0][i].size(), runs[1][i].size()) << c.name << " curve " << i;
            for (size_t k = 0; k < runs[0][i].size(); ++k)
                EXPECT_LT((runs[0][i][k] - runs[1][i][k]).length(), 1e-6) << c.name << " curve " << i << " point " << k;
        }
    }
}

// A step leaves through the face it crosses first. A seed lies on its face only up to rounding:
// on a short shallow step inwards that face must not hide the true exit.
TEST(DegenerateExitFace, TheFirstFaceTheStepCrossesOutwards)
{
    std::unique_ptr<TetMesh> mesh;
    {
        ConsoleCapture quiet;
        mesh = tetmesh_fixtures::makeUnitTet();
        mesh->build();
    }
    const Tet* tet = mesh->tets[0];
    // The build may move and scale the mesh: cases are written in the unit tetrahedron's
    // coordinates and mapped onto it.
    const Vector3 P[4] = {mesh->vertices[0]->position, mesh->vertices[1]->position, mesh->vertices[2]->position,
                          mesh->vertices[3]->position};
    const auto at = [&P](double x, double y, double z) {
        return P[0] + (P[1] - P[0]) * x + (P[2] - P[0]) * y + (P[3] - P[0]) * z;
    };
    const auto opposite = [tet](const TetVert* v) { return tet->oppositeFace(v); };
    const TetFace* slanted = opposite(mesh->vertices[0]);
    const TetFace* bottom = opposite(mesh->vertices[3]);
    struct Case {
        const char* name;
        Vector3 A, B;
        const TetFace* face;
        Vector3 X;
    };
    const double d = (0.6 / 0.7 - 1e-6) / 2.0;
    const Case cases[] = {
        // From a seed a rounding step below the bottom face, rising 1e-6 while it crosses the
        // slanted face at t = 0.7.
        {"shallow step in from a seed", at(0.2, 0.2, -1e-13), at(0.2 + d, 0.2 + d, 1e-6 - 1e-13), slanted,
         at(0.2 + 0.7 * d, 0.2 + 0.7 * d, 0.7e-6 - 1e-13)},
        // From a seed on the bottom face going down: it leaves through that face at once.
        {"step out of its own face", at(0.2, 0.2, 0.0), at(0.25, 0.2, -1e-7), bottom, at(0.2, 0.2, 0.0)},
        // Past the edge of the bottom and slanted faces: the bottom comes first (t = 0.2, the
        // slanted face at t = 0.76).
        {"step past an edge", at(0.3, 0.3, 0.02), at(0.6, 0.6, -0.08), bottom, at(0.36, 0.36, 0.0)},
        {"step inside", at(0.1, 0.1, 0.1), at(0.2, 0.2, 0.2), nullptr, {}},
    };
    for (const Case& c : cases) {
        TetFace* face = nullptr;
        Vector3 X;
        EXPECT_EQ(findExitFace(tet, c.A, c.B, face, X), c.face != nullptr) << c.name;
        EXPECT_EQ(face, c.face) << c.name;
        if (c.face) {
            EXPECT_LT((X - c.X).length(), 1e-12) << c.name;
        }
    }
}

// A curve passing just outside an edge of a single tetrahedron crosses none of its faces: no
// seed, no section that stops inside it.
TEST(DegenerateFaceSeeds, ACurveJustOutsideAnEdgeGivesNoSeed)
{
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
    {
        ConsoleCapture quiet;
        mesh = tetmesh_fixtures::makeUnitTet();
        mesh->build();
        field = TensorField3D::create(mesh.get());
        ASSERT_NE(field, nullptr);
    }
    // In the unit tetrahedron's coordinates (the mesh holds it moved and scaled): the vertical
    // line x = −1e-4, y = 0.3, beside the face x = 0 and crossing the plane of the bottom face
    // just beyond its edge. A small deviator beside a large trace keeps the discriminant small
    // everywhere, so a loose solve may stop far from the curve.
    const Vector3 P0 = mesh->vertices[0]->position;
    const double size = (mesh->vertices[1]->position - P0).length();
    sampleField(*field, [&](const Vector3& p) {
        const Vector3 u = (p - P0) * (1.0 / size);
        return QuonMath::Matrix33::identity() + inPlaneDeviator(u.x + 1e-4, u.y - 0.3) * 0.01;
    });
    ConsoleCapture console;
    traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
    EXPECT_FALSE(console.contains("ERROR")) << console.text();
    EXPECT_TRUE(field->degenerateCurves().degenCurveTracer->curves.empty());
    field->degenerateCurves().degenCurveTracer->findFacePoints();
    EXPECT_TRUE(field->degenerateCurves().degenCurveTracer->points.empty());
}

// A line through interior vertices is cut into pieces there; those that start and end inside
// the mesh are no loops. (With the trace added the pieces come out as open fragments.)
TEST_F(DegenerateFieldTest, OnlyClosedCurvesCountAsLoops)
{
    traced = true;
    sample(4, [](const Vector3& p) { return inPlaneDeviator(p.x, p.y); });
    ConsoleCapture console;
    tracer().traceAllCurves();
    int closed = 0;
    for (const DegenerateCurve* c : tracer().curves)
        closed += c->closed;
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(console.contains("[0 loops found]")) << console.text();
    EXPECT_GT(tracer().curves.size(), 2u) << console.text();
}

// A straight curve 1e-7 beside the cube mesh's diagonal face planes, crossing them at a grazing
// angle: one whole curve and no error line at every refinement.
TEST_F(DegenerateFieldTest, ACurveGrazingManyFacesIsOneCurveAtEveryRefinement)
{
    for (const int cells : {2, 3, 4}) {
        sample(cells, [](const Vector3& p) {
            return inPlaneDeviator(p.x - p.y - 1e-5 * p.z + 1e-7, p.z - 0.5 * p.y - 0.021);
        });
        ConsoleCapture console;
        tracer().traceAllCurves();
        EXPECT_FALSE(console.contains("ERROR")) << cells << " cells\n" << console.text();
        ASSERT_EQ(tracer().curves.size(), 1u) << cells << " cells";
        const DegenerateCurve* c = tracer().curves[0];
        EXPECT_TRUE(onBoundary(c->head->position)) << cells << " cells";
        EXPECT_TRUE(onBoundary(c->tail->position)) << cells << " cells";
    }
}

// The field's detection traces its tensors once: again only after they are written through
// writeTensors.
TEST_F(DegenerateFieldTest, DetectionTracesAgainAfterATensorWrite)
{
    sample(3, lf2Tensor);
    ConsoleCapture quiet;
    traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
    ASSERT_EQ(tracer().curves.size(), 1u);
    // Tensors set past the write path leave the traced curves standing.
    sampleField(*field, spreadTensor);
    traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
    EXPECT_EQ(tracer().curves.size(), 1u);
    writeTensors(*field, *field, [&] {
        for (TetVert* v : mesh->vertices)
            field->vertexTensors[v] = spreadTensor(v->position);
    });
    traceDegenerateCurves(field->degenerateCurves(), *field, *field, *field);
    EXPECT_TRUE(tracer().curves.empty());
}
