// The hyperstreamline tracer: its worker and the published lines, the lines a constant field
// gives, the separation test, the direction choice, and edits of the field waiting for a run.
#include "Fields/HyperstreamlineTracer.h"
#include "FieldFixtures.h"
#include "Fields/DesignOperations.h"
#include "Fields/TensorField3D.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// A field on a slab x ∈ [−1, 1], y and z ∈ [−0.2, 0.2] of cubic cells 0.2 wide.
struct FieldOnSlab {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;

    explicit FieldOnSlab(const Matrix33& tensor = Matrix33::diagonal(1, 0, -1), double width = 0.2)
    {
        ConsoleCapture quiet;
        mesh = boxTetMesh(10, 2, 2);
        for (TetVert* v : mesh->vertices)
            v->position = Vector3(v->position.x, width * v->position.y, width * v->position.z);
        mesh->build();
        field = TensorField3D::create(mesh.get());
        field->vertexTensors = tensor;
        field->updateTensorInfos();
    }
    HyperstreamlineTracer& tracer() const { return *field->streamTracer; }
};

// The published lines, read as the painter reads them: under the read side.
std::vector<std::vector<Vector3>> publishedLines(const HyperstreamlineTracer& tracer)
{
    std::vector<std::vector<Vector3>> lines;
    for (const Hyperstreamline* line : tracer.readPublishedLines()) {
        lines.emplace_back();
        for (const StreamPoint* p = line->head; p; p = p->next)
            lines.back().push_back(p->position);
    }
    return lines;
}

} // namespace

TEST(HyperstreamlineTracer, SecondStartIsRefusedWhileARunIsActiveAndSucceedsAfterTheJoin)
{
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    int debugClears = 0;
    tracer.clearDebugDrawing = [&debugClears] { ++debugClears; };
    {
        // Holding the read side as the painter does keeps the run from clearing the old lines,
        // so it is certainly still active at the second start.
        const PublishedLines painting = tracer.readPublishedLines();
        ASSERT_TRUE(tracer.startTracing());
        ConsoleCapture console;
        EXPECT_FALSE(tracer.startTracing());
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{"Identical thread running for this object. Retry when finished."});
        EXPECT_TRUE(tracer.busy);
    }
    tracer.waitForRun();
    EXPECT_FALSE(tracer.busy);
    const size_t firstRun = publishedLines(tracer).size();
    EXPECT_GT(firstRun, 0u);
    ASSERT_TRUE(tracer.startTracing());
    tracer.waitForRun();
    EXPECT_EQ(debugClears, 2);
    // Each run replaces the lines of the one before; the seed angles repeat, so do the lines.
    EXPECT_EQ(publishedLines(tracer).size(), firstRun);
}

TEST(HyperstreamlineTracer, ConstantFieldGivesStraightLinesAboutASeparationApart)
{
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    ASSERT_TRUE(tracer.startTracing());
    tracer.waitForRun();
    const auto lines = publishedLines(tracer);
    ASSERT_GT(lines.size(), 20u);
    // Two halves of at most maxHalfLength, each possibly one step past it.
    const double longest = 2 * (tracer.maxHalfLength + tracer.stepSize) + 1e-12;
    std::vector<double> nearestLine;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        const Vector3 head = line.front();
        EXPECT_GE(line.back().x - head.x, 0.3 - 1e-12) << "line " << i;
        EXPECT_LE(std::abs(line.back().x - head.x), longest) << "line " << i;
        for (const Vector3& p : line) {
            EXPECT_NEAR(p.y, head.y, 1e-12);
            EXPECT_NEAR(p.z, head.z, 1e-12);
        }
        // The nearest other line that runs beside this one.
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < lines.size(); ++j) {
            const auto& other = lines[j];
            const bool beside = std::min(other.back().x, line.back().x) > std::max(other.front().x, head.x);
            if (j != i && beside)
                nearest = std::min(nearest, std::hypot(other.front().y - head.y, other.front().z - head.z));
        }
        // A line comes no closer to another than the stop distance (less the spacing of the
        // other line's points, 0.02, over which it is approached).
        EXPECT_GE(nearest, 0.022) << "line " << i;
        if (std::isfinite(nearest))
            nearestLine.push_back(nearest);
    }
    std::nth_element(nearestLine.begin(), nearestLine.begin() + nearestLine.size() / 2, nearestLine.end());
    const double median = nearestLine[nearestLine.size() / 2];
    // Seeds lie a separation from a line, but a line grown from beyond another's end may pass
    // beside it down to the stop distance.
    EXPECT_GT(median, tracer.stopFactor * tracer.separation);
    EXPECT_LE(median, tracer.separation);
}

TEST(HyperstreamlineTracer, RunWhoseFirstLineIsTooShortStartsAgainFromTheNextTets)
{
    // Across the slab, 0.2 wide, near its end x = −1 where the first tet lies; along it elsewhere.
    FieldOnSlab slab(Matrix33(), 0.1);
    for (const TetVert* v : slab.mesh->vertices)
        slab.field->vertexTensors[v] =
            v->position.x < -0.7 ? Matrix33::diagonal(0, 1, -1) : Matrix33::diagonal(1, 0, -1);
    HyperstreamlineTracer& tracer = slab.tracer();
    ASSERT_TRUE(tracer.startTracing());
    tracer.waitForRun();
    const auto lines = publishedLines(tracer);
    EXPECT_GT(lines.size(), 5u);
    for (const auto& line : lines)
        EXPECT_GT(std::abs(line.back().x - line.front().x), 0.25);
}

TEST(HyperstreamlineTracer, LineReachingTheBoundaryEndsOnTheBoundaryFace)
{
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    ASSERT_TRUE(tracer.startTracing());
    tracer.waitForRun();
    int boundaryEnds = 0;
    for (const Hyperstreamline* line : tracer.readPublishedLines())
        for (const StreamPoint* end : {line->head, line->tail}) {
            if (end->tet)
                continue;
            ++boundaryEnds;
            EXPECT_NEAR(std::abs(end->position.x), 1.0, 1e-14);
        }
    EXPECT_GT(boundaryEnds, 0);
}

TEST(HyperstreamlineTracer, DirectionFollowsTheEigenvectorBestAlignedWithTheLastStep)
{
    FieldOnSlab slab(Matrix33::diagonal(1, 0.5, -1.5));
    HyperstreamlineTracer& tracer = slab.tracer();
    const Vector3 x(0.05, 0.01, -0.02);
    const Tet* t = slab.mesh->locatePoint(x);
    ASSERT_NE(t, nullptr);
    const struct {
        Vector3 reference, expected;
    } cases[] = {
        {{0, -1, 0}, {0, -1, 0}},     // the medium eigenvector, signed to follow
        {{0.6, 0.8, 0}, {0, 1, 0}},   // the medium one is the better aligned
        {{-0.8, 0.6, 0}, {-1, 0, 0}}, // the major one, reversed
        {{0, 0, 1}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        const Vector3 d = tracer.tensorDirection(x, t, c.reference);
        EXPECT_NEAR((d - c.expected).length(), 0.0, 1e-12) << c.reference.x << " " << c.reference.y;
    }
    EXPECT_NEAR(std::abs(tracer.tensorDirection(x, t, Vector3()).x), 1.0, 1e-12);

    ConsoleCapture console;
    EXPECT_EQ(tracer.tensorDirection(Vector3(0.9, 0.1, 0.1), t, Vector3(1, 0, 0)), Vector3());
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_EQ(console.lines()[0], "ERROR [quonError]: Point not in tet during tracing!");
    slab.field->vertexTensors = Matrix33(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(tracer.tensorDirection(x, t, Vector3(1, 0, 0)), Vector3());
    EXPECT_EQ(console.lines().back(), "ERROR [quonError]: Couldn't find next direction.");
}

TEST(HyperstreamlineTracer, SeparationTestSeesItsOwnTetAndFacesAsFarAsTheDistanceAsked)
{
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    tracer.tetPoints.init(slab.mesh->tets, nullptr);
    tracer.visited.init(slab.mesh->tets, 0);
    // A line with one point just past the cell wall x = 0.2.
    Hyperstreamline line(Vector3(0.205, -0.1, -0.13), nullptr);
    Tet* beyond = slab.mesh->locatePoint(line.head->position);
    ASSERT_NE(beyond, nullptr);
    tracer.registerPoint(line.head, beyond);

    const struct {
        const char* name;
        Vector3 x;
        double d;
        bool hit;
    } cases[] = {
        {"same tet, 0.01 away", {0.205, -0.1, -0.12}, 0.045, true},
        {"across the wall, 0.04 away", {0.165, -0.1, -0.13}, 0.045, true},
        {"across the wall, beyond d", {0.165, -0.1, -0.13}, 0.025, false},
        {"same side, beyond d", {0.205, -0.1, -0.08}, 0.045, false},
    };
    for (const auto& c : cases) {
        Tet* t = slab.mesh->locatePoint(c.x);
        // Only the first case has the query in the point's own tet.
        EXPECT_EQ(t == beyond, &c == cases) << c.name;
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(tracer.findNearbyPoint(c.x, t, nullptr, nullptr, c.d) == line.head, c.hit) << c.name;
        EXPECT_TRUE(
            std::all_of(tracer.visited.values.begin(), tracer.visited.values.end(), [](int v) { return v == 0; }));
    }
    // Points of a discarded line, and the line's own latest points, do not count.
    Tet* t = slab.mesh->locatePoint(cases[0].x);
    EXPECT_EQ(tracer.findNearbyPoint(cases[0].x, t, &line, nullptr, 0.045), nullptr);
    line.done = 1;
    EXPECT_EQ(tracer.findNearbyPoint(cases[0].x, t, nullptr, nullptr, 0.045), nullptr);
    line.done = 0;
    tracer.releaseRunData();
}

TEST(HyperstreamlineTracer, ReadersSeeTheLinesGrowWhileTheWorkerPublishes)
{
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    ASSERT_TRUE(tracer.startTracing());
    size_t lastCount = 0;
    int passes = 0;
    do {
        {
            const PublishedLines lines = tracer.readPublishedLines();
            EXPECT_GE(lines.size(), lastCount);
            lastCount = lines.size();
        }
        ++passes;
        std::this_thread::yield();
    } while (tracer.busy);
    tracer.waitForRun();
    EXPECT_EQ(tracer.readPublishedLines().size(), tracer.streamlines.size());
    EXPECT_GT(tracer.streamlines.size(), 0u);
    EXPECT_GT(passes, 0);
}

TEST(HyperstreamlineTracer, RestartedRunsWaitForAReaderOnAnotherThreadBeforeDeletingItsLines)
{
    // The painter draws the lines on the GUI thread while "Trace Streamtubes" is pressed again:
    // each new run deletes the lines of the one before, which a reader may be drawing.
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    std::atomic<bool> stop{false};
    std::atomic<int> shortLines{0};
    std::atomic<long> pointsRead{0};
    std::thread painter([&] {
        while (!stop) {
            {
                const PublishedLines lines = tracer.readPublishedLines();
                for (const Hyperstreamline* line : lines) {
                    // What the tube drawing reads; a published line is never shorter than a run keeps.
                    shortLines += line->length < 0.3;
                    for (const StreamPoint* p = line->head; p; p = p->next)
                        pointsRead += std::isfinite(p->position.x + p->LX.y + p->fade);
                }
            }
            // Frames come apart; a reader that never lets go would hold every run back.
            std::this_thread::yield();
        }
    });
    for (int run = 0; run < 12; ++run) {
        tracer.waitForRun();
        EXPECT_TRUE(tracer.startTracing());
    }
    tracer.waitForRun();
    // However late a loaded machine lets the reader start, it reads lines before it stops (the
    // bound only ends a hung test).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pointsRead == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    stop = true;
    painter.join();
    EXPECT_GT(pointsRead, 0);
    EXPECT_EQ(shortLines, 0);
    EXPECT_FALSE(publishedLines(tracer).empty());
}

TEST(HyperstreamlineTracer, EditsWaitForARunningTraceWhileThePainterReadsItsLines)
{
    // The scene of a ThreadSanitizer run: the GUI thread draws the published lines while the
    // worker traces, then edits the field, which must not overlap the worker's reads.
    FieldOnSlab slab;
    HyperstreamlineTracer& tracer = slab.tracer();
    ASSERT_TRUE(tracer.startTracing());
    size_t reads = 0;
    while (tracer.busy) {
        for (const Hyperstreamline* line : tracer.readPublishedLines()) {
            EXPECT_GE(line->length, 0.3);
            for (const StreamPoint* p = line->head; p; p = p->next)
                reads += p->fade >= 0.0f;
        }
    }
    tracer.waitForRun();

    const std::vector<void (*)(TensorField3D&)> edits = {
        [](TensorField3D& f) { rotateTensorsAboutAxis(f, f, f, 0.3); },
        [](TensorField3D& f) {
            QuonMath::Vector3 r(0, 0, 1);
            eraseAt(f, f, f, QuonMath::Vector3(), r);
        },
        [](TensorField3D& f) { normalizeTensors(f, f); },
        [](TensorField3D& f) { clearTensors(f, f); },
        [](TensorField3D& f) { setTestField(f, f, 1.0); },
    };
    for (auto edit : edits) {
        slab.field->vertexTensors = Matrix33::diagonal(1, 0, -1);
        ASSERT_TRUE(tracer.startTracing());
        edit(*slab.field);
        EXPECT_FALSE(tracer.busy);
    }
    EXPECT_FALSE(publishedLines(tracer).empty());

    // Destroying the field with a run active waits for it.
    ASSERT_TRUE(tracer.startTracing());
    slab.field.reset();
}
