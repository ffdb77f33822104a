// The mode-surface tracer's curves and points, the field's point lists and segment lists through
// the painter's recorder, and the record helpers' vertices through GL's feedback mode.

#include "Fields/LinearFieldMath.h"
#include "Fields/SameFramePoints.h"
#include "OpenGL/FieldPainterTest.h"
#include "OpenGL/PainterColours.h"
#include "QuonOGL/GLReadback.h"
#include "math/GeometryHelpers.h"
#include "support/ModeTracerFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

using QuonMath::Vector3;

namespace {

void expectNear(const Vector3& a, const Vector3& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class PainterModeCurves : public FieldPainterTest {
protected:
    void SetUp() override
    {
        FieldPainterTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        painter->recorder = &record;
        painter->tetMesh = mesh.get();
        painter->zoom = 2.0;
    }

    ModeSurfaceTracer& emptyTracer(double mode = 0.5)
    {
        field->mode_surface_tracer = emptyModeTracer(mode);
        return *field->mode_surface_tracer;
    }
    void curveTracer(double mode = 0.5) { field->mode_surface_tracer = curveModeTracer(mode); }

    const ModeSurfaceVertex& v(int i) const { return field->mode_surface_tracer->mode_tets_verts[i]; }

    PainterRecord record;
};

// The window-space vertices (x, y, z) of everything draw emits, through GL's feedback mode.
std::vector<Vector3> feedbackVertices(const std::function<void()>& draw)
{
    std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const int values = glRenderMode(GL_RENDER);
    std::vector<Vector3> vertices;
    for (int i = 0; i < values;) {
        const auto token = static_cast<GLenum>(buffer[i++]);
        int count = 1;
        if (token == GL_POLYGON_TOKEN)
            count = static_cast<int>(buffer[i++]);
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN)
            count = 2;
        for (int k = 0; k < count; ++k, i += 3)
            vertices.emplace_back(buffer[i], buffer[i + 1], buffer[i + 2]);
    }
    return vertices;
}

// The model point of a window vertex under the half-size model view of the feedback tests
// (64 × 64 viewport, identity projection).
Vector3 modelPoint(const Vector3& window)
{
    const double ndcX = window.x / 32.0 - 1.0, ndcY = window.y / 32.0 - 1.0, ndcZ = 2.0 * window.z - 1.0;
    return Vector3(ndcX, ndcY, ndcZ) * 2.0;
}

void halfSizeModelView()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(0.5, 0.5, 0.5);
}

} // namespace

// The sample and level-set spheres take their colours from kind and flag; on the sphere every
// record is drawn at its direction, in space only the flagged ones at their positions.
TEST_F(PainterModeCurves, SampleAndLevelSetSpheresAreColouredByKindAndFlag)
{
    struct Case {
        int kind, valid;
        Rgba sample, levelSet;
    };
    const Case cases[] = {{4, 1, darkGreen, green}, {4, 0, blue, red},   {7, 1, red, red}, {0, 1, green, green},
                          {0, 0, red, red},         {3, 1, cyan, green}, {2, 0, cyan, red}};
    std::vector<ModeSurfaceVertex> list;
    for (size_t i = 0; i < std::size(cases); ++i)
        list.push_back(modeVertex(Vector3(i, 1, 2), Vector3(0, 0, 1.0 + i), cases[i].kind, cases[i].valid));
    emptyTracer();
    field->modeLevelSetVerts = list;

    for (const bool onSphere : {true, false}) {
        for (const bool levelSets : {false, true}) {
            record = {};
            if (levelSets)
                painter->drawModeTracerSpheres(*field, onSphere);
            else
                painter->drawSampleSpheres(list, onSphere);
            size_t k = 0;
            for (size_t i = 0; i < std::size(cases); ++i) {
                if (!onSphere && cases[i].valid != 1)
                    continue;
                ASSERT_LT(k, record.spheres.size());
                const PainterRecord::Sphere& s = record.spheres[k++];
                EXPECT_EQ(s.color, levelSets ? cases[i].levelSet : cases[i].sample) << i << " " << levelSets;
                EXPECT_DOUBLE_EQ(s.radius, 0.015 * 2.0);
                expectNear(s.position, onSphere ? list[i].direction : list[i].position);
            }
            EXPECT_EQ(record.spheres.size(), k) << onSphere << " " << levelSets;
        }
    }
}

// The critical points come in antipodal pairs coloured by kind: pushed out along their direction
// (a zero direction stays at the origin) and mapped onto the unit sphere, or with marked only at
// the positions of the kinds other than 0.
TEST_F(PainterModeCurves, PointSpheresArePairsColouredByKind)
{
    const Rgba byKind[4] = {red, {1, 0.5f, 0, 1}, blue, green};
    for (int kind = 0; kind < 4; ++kind) {
        ModeCriticalPoint p;
        p.barycentric = Eigen::Vector3d(kind == 3 ? 0.0 : 1.0, 2.0, kind == 3 ? 0.0 : 2.0) * (kind == 3 ? 0.0 : 1.0);
        p.position = Eigen::Vector3d(kind, 5, 6);
        p.kind = kind;
        field->criticalPoints.push_back(p);
    }
    painter->drawPointSpheres(*field, false, true);
    ASSERT_EQ(record.spheres.size(), 8u);
    for (int kind = 0; kind < 4; ++kind) {
        const PainterRecord::Sphere &a = record.spheres[2 * kind], &b = record.spheres[2 * kind + 1];
        EXPECT_EQ(a.color, byKind[kind]);
        EXPECT_EQ(b.color, byKind[kind]);
        EXPECT_DOUBLE_EQ(a.radius, 0.05 * 2.0);
        expectNear(b.position, a.position * -1.0);
        if (kind == 3)
            expectNear(a.position, Vector3());
        else
            expectNear(a.position, Vector3(1, 2, 2) * (1.0 / 3.0), 1e-7);
    }
    record = {};
    painter->drawPointSpheres(*field, true, true);
    ASSERT_EQ(record.spheres.size(), 6u);
    for (int kind = 1; kind < 4; ++kind)
        expectNear(record.spheres[2 * (kind - 1)].position, Vector3(kind, 5, 6));
}

// The curve walks: blue tubes except between two complex-boundary vertices, those alone green or
// yellow, none for a one-entry curve; on the sphere a mirrored entry is the negated direction.
TEST_F(PainterModeCurves, CurveTubesSplitAtTheComplexBoundary)
{
    curveTracer();
    painter->drawModeCurveTubes(*field, false);
    // (v0, v1), (v1, v2) of the first record; (v3, v1), (v1, v2) of the second.
    ASSERT_EQ(record.tubes.size(), 4u);
    const std::pair<int, int> ends[4] = {{0, 1}, {1, 2}, {3, 1}, {1, 2}};
    for (size_t i = 0; i < 4; ++i) {
        expectNear(record.tubes[i].p0, v(ends[i].first).position);
        expectNear(record.tubes[i].p1, v(ends[i].second).position);
        expectNear(record.tubes[i].color0, Vector3(0, 0, 1));
        EXPECT_DOUBLE_EQ(record.tubes[i].radius, 0.015 * 2.0);
    }
    record = {};
    painter->drawModeCurveTubes(*field, true);
    ASSERT_EQ(record.tubes.size(), 4u);
    expectNear(record.tubes[0].p0, v(0).direction);
    expectNear(record.tubes[0].p1, v(1).direction * -1.0);
    expectNear(record.tubes[2].p1, v(1).direction);

    for (const bool yellowCurves : {false, true}) {
        field->showComplexYellow = yellowCurves;
        record = {};
        painter->drawModeCurveKind4Tubes(*field, false);
        ASSERT_EQ(record.tubes.size(), 1u);
        expectNear(record.tubes[0].p0, v(2).position);
        expectNear(record.tubes[0].p1, v(3).position);
        expectNear(record.tubes[0].color1, yellowCurves ? Vector3(1, 1, 0) : Vector3(0, 1, 0));
    }
}

// Curve ends: spheres at both ends of a curve from complex boundary to complex boundary, twice on
// the sphere; at mode 0 a yellow one at each curve's complex-boundary first point.
TEST_F(PainterModeCurves, CurvePointsMarkTheComplexBoundaryEnds)
{
    curveTracer(0.5);
    painter->drawModeCurvePoints(*field, false);
    // The one-entry curve at v2 (both its ends), then v3 and v2 of the second record's curve.
    ASSERT_EQ(record.spheres.size(), 4u);
    const int ends[4] = {2, 2, 3, 2};
    for (int k = 0; k < 4; ++k) {
        expectNear(record.spheres[k].position, v(ends[k]).position);
        EXPECT_EQ(record.spheres[k].color, green);
        EXPECT_DOUBLE_EQ(record.spheres[k].radius, 0.05 * 2.0);
    }
    record = {};
    painter->drawModeCurvePoints(*field, true);
    ASSERT_EQ(record.spheres.size(), 8u);
    expectNear(record.spheres[4].position, v(3).direction);
    expectNear(record.spheres[5].position, v(3).direction * -1.0);

    curveTracer(0.0);
    record = {};
    painter->drawModeCurvePoints(*field, false);
    // The one-entry curve at v2 and the second record's curve at v3.
    ASSERT_EQ(record.spheres.size(), 2u);
    expectNear(record.spheres[0].position, v(2).position);
    expectNear(record.spheres[1].position, v(3).position);
    EXPECT_EQ(record.spheres[1].color, yellow);
}

// Edge crossings: every kind-2 vertex at its position, or per tetrahedron at its (mirrored)
// direction; the curve lines put a red sphere at every curve point.
TEST_F(PainterModeCurves, EdgeCrossingsAndCurveLinePoints)
{
    curveTracer();
    painter->drawModeDegeneratePoints(*field, false);
    ASSERT_EQ(record.spheres.size(), 1u);
    expectNear(record.spheres[0].position, v(4).position);
    EXPECT_EQ(record.spheres[0].color, red);
    record = {};
    painter->drawModeDegeneratePoints(*field, true);
    ASSERT_EQ(record.spheres.size(), 1u);
    expectNear(record.spheres[0].position, v(4).direction * -1.0);

    record = {};
    painter->drawModeCurveLines(*field);
    EXPECT_EQ(record.spheres.size(), 8u);
    for (const PainterRecord::Sphere& s : record.spheres) {
        EXPECT_EQ(s.color, red);
        EXPECT_DOUBLE_EQ(s.radius, 0.015 * 2.0);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A zoom of 0 shrinks every tube and sphere to nothing, yet every one is still issued.
TEST_F(PainterModeCurves, ZoomZeroStillIssuesEveryDraw)
{
    curveTracer();
    field->modeLevelSetVerts = {modeVertex(Vector3(1, 0, 0), Vector3(1, 0, 0), 0)};
    const std::function<void()> routines[] = {[&] { painter->drawModeCurveTubes(*field, true); },
                                              [&] { painter->drawModeCurveKind4Tubes(*field, true); },
                                              [&] { painter->drawModeCurvePoints(*field, true); },
                                              [&] { painter->drawModeDegeneratePoints(*field, false); },
                                              [&] { painter->drawModeCurveLines(*field); },
                                              [&] { painter->drawModeTracerSpheres(*field, true); },
                                              [&] { painter->drawSampleSpheres(field->modeLevelSetVerts, true); }};
    for (const auto& draw : routines) {
        painter->zoom = 1.0;
        record = {};
        draw();
        const size_t tubes = record.tubes.size(), spheres = record.spheres.size();
        EXPECT_GT(tubes + spheres, 0u);
        painter->zoom = 0.0;
        record = {};
        draw();
        EXPECT_EQ(record.tubes.size(), tubes);
        EXPECT_EQ(record.spheres.size(), spheres);
        for (const PainterRecord::Tube& t : record.tubes)
            EXPECT_EQ(t.radius, 0.0);
        for (const PainterRecord::Sphere& s : record.spheres)
            EXPECT_EQ(s.radius, 0.0);
    }
}

// The five segment lists: 0 … 3 while the mesh shows the intersection tetrahedron, 4 while it
// shows the infinity intersection, each in its colour or all blue.
TEST_F(PainterModeCurves, SegmentListsAreGatedByTheMeshSwitches)
{
    std::array<std::vector<SphereSegment>, 5> lists;
    for (int k = 0; k < 5; ++k)
        lists[k] = {{Vector3(k, 0, 0), Vector3(k, 1, 0)}};
    const Vector3 colors[5] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    struct Case {
        bool intersectionTet, infinity;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {false, false, {}}, {true, false, {0, 1, 2, 3}}, {false, true, {4}}, {true, true, {0, 1, 2, 3, 4}}};
    for (const Case& c : cases)
        for (const bool allBlue : {false, true}) {
            mesh->showIntersectionTet = c.intersectionTet;
            mesh->showInfinityIntersection = c.infinity;
            record = {};
            painter->drawSegmentTubes(lists, allBlue);
            ASSERT_EQ(record.tubes.size(), c.drawn.size()) << c.intersectionTet << c.infinity;
            for (size_t i = 0; i < c.drawn.size(); ++i) {
                expectNear(record.tubes[i].p0, Vector3(c.drawn[i], 0, 0));
                expectNear(record.tubes[i].color0, allBlue ? colors[3] : colors[c.drawn[i]]);
                EXPECT_DOUBLE_EQ(record.tubes[i].radius, 0.015 * 2.0);
            }
        }
}

// The complex-boundary arcs: a palette of eight by the arc's place (black tubes and the last
// sphere colour past it), all green with green, no tube across a change of flag, the tube ends
// mapped into the unit ball on request.
TEST_F(PainterModeCurves, ComplexBoundaryArcsTakeThePaletteByPlace)
{
    ModeSurfaceTracer& tracer = emptyTracer();
    for (int k = 0; k < 10; ++k) {
        const int first = static_cast<int>(tracer.complexBoundary_verts.size());
        tracer.complexBoundary_verts.push_back(modeVertex(Vector3(k, 0, 0), Vector3(1, 0, 0), 4));
        tracer.complexBoundary_verts.push_back(modeVertex(Vector3(k, 3, 0), Vector3(1, 0, 0), 4));
        tracer.complexBoundary_verts.push_back(modeVertex(Vector3(k, 5, 0), Vector3(1, 0, 0), 4, 0));
        tracer.complex_boundary_arcs.push_back({first, first + 1, first + 2});
    }
    const Vector3 palette[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    painter->drawCurveTubesAndPoints(*field, true, false, false);
    // One tube per arc: the step onto the unflagged third point is left out.
    ASSERT_EQ(record.tubes.size(), 10u);
    ASSERT_EQ(record.spheres.size(), 30u);
    for (int k = 0; k < 10; ++k) {
        expectNear(record.tubes[k].p0, Vector3(k, 0, 0));
        expectNear(record.tubes[k].p1, Vector3(k, 3, 0));
        expectNear(record.tubes[k].color0, k < 8 ? palette[k % 4] : Vector3());
        const Vector3 sphereColor = palette[std::min(k, 7) % 4];
        EXPECT_EQ(record.spheres[3 * k].color,
                  (Rgba{float(sphereColor.x), float(sphereColor.y), float(sphereColor.z), 1}));
        EXPECT_DOUBLE_EQ(record.spheres[3 * k].radius, 0.02 * 2.0);
    }
    record = {};
    painter->drawCurveTubesAndPoints(*field, false, true, true);
    EXPECT_TRUE(record.spheres.empty());
    ASSERT_EQ(record.tubes.size(), 10u);
    for (const PainterRecord::Tube& t : record.tubes)
        expectNear(t.color0, Vector3(0, 1, 0));
    expectNear(record.tubes[2].p1, QuonMath::mapToUnitBall(Vector3(2, 3, 0)));
}

// The dual vertices need a tracer and never build one; the tracer's far vertices are green, the
// field's cyan. The gamma-r points: only the enabled ones, at their directions or their points.
TEST_F(PainterModeCurves, DualVerticesAndGammaRPoints)
{
    field->infiniteDualVerts = {modeVertex(Vector3(3, 4, 0), Vector3(0, 1, 0), 0)};
    painter->drawFieldPointSpheres(*field, false, false);
    EXPECT_TRUE(record.spheres.empty());
    EXPECT_FALSE(field->mode_surface_tracer);

    emptyTracer().far_verts = {modeVertex(Vector3(0, 0, 2), Vector3(1, 0, 0), 0)};
    painter->drawFieldPointSpheres(*field, false, true);
    ASSERT_EQ(record.spheres.size(), 2u);
    EXPECT_EQ(record.spheres[0].color, green);
    expectNear(record.spheres[0].position, QuonMath::mapToUnitBall(Vector3(0, 0, 2)));
    EXPECT_EQ(record.spheres[1].color, cyan);
    record = {};
    painter->drawFieldPointSpheres(*field, true, false);
    expectNear(record.spheres[1].position, Vector3(0, 1, 0));

    field->sameFramePoints().gammaRZeroPoints = {{Vector3(1, 0, 0), Vector3(5, 5, 5), 1},
                                                 {Vector3(0, 1, 0), Vector3(6, 6, 6), 0}};
    for (const bool first : {true, false}) {
        record = {};
        painter->drawConstraintSpheres(field->sameFramePoints(), first);
        ASSERT_EQ(record.spheres.size(), 1u);
        expectNear(record.spheres[0].position, first ? Vector3(1, 0, 0) : Vector3(5, 5, 5));
        EXPECT_DOUBLE_EQ(record.spheres[0].radius, 0.02);
        EXPECT_EQ(record.spheres[0].color, green);
    }
}

// The Veronese view's translucent mode surface lies 1.01 times out on the sphere of directions,
// a mirrored vertex at its negated direction; the mode quads' wire frame at their directions.
TEST_F(PainterModeCurves, VeroneseModeSurfaceSitsJustOutsideTheSphereWithMirroredVerticesNegated)
{
    ModeSurfaceTracer& tracer = emptyTracer();
    const Vector3 d[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (const Vector3& dir : d)
        tracer.mode_tets_verts.push_back(modeVertex(Vector3(9, 9, 9), dir, 0));
    tracer.tet_infos.resize(1);
    tracer.tet_infos[0].boundary_verts = {{0, -1, -1, false}, {1, -1, -1, true}, {2, -1, -1, false}};
    tracer.tet_infos[0].tet_triangles = {{0, 1, 2}};
    halfSizeModelView();
    const std::vector<Vector3> surface = feedbackVertices([&] { painter->drawModeSurfaceColored(*field); });
    // Front faces culled, then back faces: the triangle comes through exactly once.
    ASSERT_EQ(surface.size(), 3u);
    const Vector3 expected[3] = {d[0] * 1.01, d[1] * -1.01, d[2] * 1.01};
    for (int k = 0; k < 3; ++k)
        expectNear(modelPoint(surface[k]), expected[k], 1e-4);

    TetQuad quad;
    for (int k = 0; k < 4; ++k)
        quad.verts[k] = modeVertex(Vector3(7, 7, 7), Vector3(k == 0, k == 1, k >= 2 ? (k == 2 ? 1 : -1) : 0), 0);
    field->modeTetQuads = {quad};
    const std::vector<Vector3> wire = feedbackVertices([&] { drawQuadListWireframeWide(field->modeTetQuads); });
    // Four edges of two ends each, every end a corner's direction.
    ASSERT_EQ(wire.size(), 8u);
    for (const Vector3& w : wire) {
        const Vector3 p = modelPoint(w);
        EXPECT_NEAR(p.length(), 1.0, 1e-4);
    }
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The per-tetrahedron diagnostics draw each boundary piece of the records before the first one
// without pieces, on the sphere of directions.
TEST_F(PainterModeCurves, TetBoundaryDiagnosticsStopAtTheFirstRecordWithoutPieces)
{
    curveTracer();
    ModeSurfaceTracer& tracer = *field->mode_surface_tracer;
    // A third record without pieces hides the fourth.
    tracer.tet_infos.resize(4);
    tracer.tet_infos[3].tet_boundaries = tracer.tet_infos[1].tet_boundaries;
    const Vector3 d0 = v(0).direction, d1 = v(1).direction, d2 = v(2).direction, d3 = v(3).direction;
    const std::vector<Vector3> listed = {d0, d1 * -1.0, d2, d3, d2, d3, d1, d2};
    const int size = GLTest::viewportSize;
    const auto count = [&](auto&& test) { return countPixels(context->readPixels(), size, size, test); };
    const auto isRed = [](const Pixel& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    const auto isMagenta = [](const Pixel& p) { return p[0] > 200 && p[1] < 60 && p[2] > 200; };
    const auto isBlack = [](const Pixel& p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; };
    const auto isGreen = [](const Pixel& p) { return p[1] > p[0] + 40 && p[1] > p[2] + 40; };
    const auto clear = [](float level) {
        halfSizeModelView();
        glClearColor(level, level, level, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };

    // Points: a green sphere at every listed point of the first two records, large enough to see.
    painter->zoom = 10.0;
    clear(0.0f);
    painter->drawModeTetPoints(*field);
    ASSERT_EQ(record.spheres.size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        expectNear(record.spheres[i].position, listed[i]);
        EXPECT_EQ(record.spheres[i].radius, 0.03 * painter->zoom);
        EXPECT_EQ(record.spheres[i].color, green);
    }
    EXPECT_GT(count(isGreen), 0);

    // The selected piece highlighted red, with orange spheres at its record's points; small
    // spheres leave the loops visible.
    painter->zoom = 1.0;
    record = {};
    clear(0.0f);
    painter->drawModeTetBoundaries(*field, 0, 0, 0, true, false, true, false);
    ASSERT_EQ(record.spheres.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        expectNear(record.spheres[i].position, listed[i]);
        EXPECT_EQ(record.spheres[i].radius, 0.02 * painter->zoom);
        EXPECT_EQ(record.spheres[i].color, (Rgba{1, 0.5f, 0, 1}));
    }
    clear(0.0f);
    painter->drawModeTetBoundaries(*field, 0, 0, 0, true, false, false, false);
    EXPECT_GT(count(isRed), 0);
    // A selection in a record after the stop shows nothing.
    clear(0.0f);
    painter->drawModeTetBoundaries(*field, 3, 0, 0, true, false, false, true);
    EXPECT_EQ(count([](const Pixel& p) { return p[0] + p[1] + p[2] > 0; }), 0);

    // Outlines: every piece black, nothing red.
    clear(1.0f);
    painter->drawModeTetBoundaries(*field, 0, 0, 0, false, true, false, false);
    EXPECT_GT(count(isBlack), 0);
    EXPECT_EQ(count(isRed), 0);

    // The selected curve: a magenta loop, its first three points red, green and blue.
    record = {};
    clear(0.0f);
    painter->drawModeTetBoundaries(*field, 1, 0, 0, false, false, false, true);
    EXPECT_GT(count(isMagenta), 0);
    ASSERT_EQ(record.spheres.size(), 3u);
    const Rgba colours[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        expectNear(record.spheres[i].position, listed[5 + i]);
        EXPECT_EQ(record.spheres[i].radius, 0.03 * painter->zoom);
        EXPECT_EQ(record.spheres[i].color, colours[i]);
    }
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_FILL);
}
