// The surface extractors on a part of the corpus (bench_surface_sweep runs all of it): each
// extraction passes the surface checker, or every tetrahedron where it fails is named on the
// console by the extractor. Nothing silently wrong, but the open faults listed below.
#include "support/SurfaceExtractors.h"

#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "support/ConsoleCapture.h"

#include <Eigen/SVD>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace surface_corpus;

namespace {

struct CorpusRun {
    std::string caseName;
    Extractor extractor;
};

// What a failing run prints of its parameter.
void PrintTo(const CorpusRun& run, std::ostream* out)
{
    *out << extractorName(run.extractor) << " on " << run.caseName;
}

const std::vector<CorpusCase>& ciCases()
{
    static const std::vector<CorpusCase> cases = [] {
        std::vector<CorpusCase> out = structuredCases();
        const std::vector<CorpusCase> sweep = sparseSweep();
        out.insert(out.end(), sweep.begin(), sweep.begin() + 4);
        out.push_back(meshCases().front());
        return out;
    }();
    return cases;
}

const CorpusCase& caseNamed(const std::string& name)
{
    const auto& cases = ciCases();
    return *std::find_if(cases.begin(), cases.end(), [&](const CorpusCase& c) { return c.name == name; });
}

// Every extractor on every case, but the driver (whose input is the tracer's) on the default field
// and the degenerate points only, and the classified and icosphere neutral surfaces (which the field
// hands one tetrahedron, and which sample a sphere of directions in each) not on the mesh.
std::vector<CorpusRun> runs()
{
    std::vector<CorpusRun> out;
    for (const CorpusCase& c : ciCases())
        for (const Extractor extractor : allExtractors) {
            const bool driverCase = c.name == "default field" || c.name.find("degenerate point") != std::string::npos;
            const bool mesh = c.field.tets.size() > 1;
            if (appliesTo(extractor, c) && (extractor != Extractor::ModeDriver || driverCase) &&
                ((extractor != Extractor::NeutralClassified && extractor != Extractor::NeutralIcosphere) || !mesh))
                out.push_back({c.name, extractor});
        }
    return out;
}

std::string testName(const testing::TestParamInfo<CorpusRun>& info)
{
    std::string name;
    for (const char ch : std::string(extractorName(info.param.extractor)) + "_" + info.param.caseName)
        name += std::isalnum(static_cast<unsigned char>(ch)) ? std::string(1, ch)
                : ch == '+'                                  ? "plus"
                : ch == '-'                                  ? "minus"
                                                             : "_";
    return name;
}

std::string lines(const char* title, const std::vector<std::string>& text)
{
    std::string out = std::string(title) + ":\n";
    for (size_t i = 0; i < text.size() && i < 12; ++i)
        out += "  " + text[i] + "\n";
    return out;
}

// Runs still wrong without a word: open faults of the extractors. Each must stay wrong in at
// least one of its levels, so a mended run cannot stay listed; the list only shrinks.
const std::set<std::string>& knownSilentFaults()
{
    static const std::set<std::string> runs;
    return runs;
}

class SurfaceCorpus : public testing::TestWithParam<CorpusRun> {};

} // namespace

TEST_P(SurfaceCorpus, PassesOrNamesEveryFailingTetrahedron)
{
    const CorpusCase& c = caseNamed(GetParam().caseName);
    const Extractor extractor = GetParam().extractor;
    const bool known = knownSilentFaults().count(std::string(extractorName(extractor)) + " on " + c.name) > 0;
    bool silent = false;
    for (const double mode : perMode(extractor) ? c.modes : std::vector<double>{0.0}) {
        SCOPED_TRACE(perMode(extractor) ? "mode " + std::to_string(mode) : "neutral");
        const Extraction e = extract(extractor, c, mode);
        const Judgement j = judge(e);
        silent = silent || j.verdict == Verdict::Silent;
        if (!known) {
            EXPECT_NE(j.verdict, Verdict::Silent)
                << "thrown: " << e.thrown << "\n"
                << j.report.summary() << lines("console", e.consoleLines) << lines("standard output", e.stdoutLines);
        }
    }
    EXPECT_TRUE(!known || silent) << "mended: take it off knownSilentFaults";
}

INSTANTIATE_TEST_SUITE_P(Corpus, SurfaceCorpus, testing::ValuesIn(runs()), testName);

TEST(SurfaceCorpus, ConsoleLinesNameTetrahedraByNumber)
{
    struct Case {
        const char* line;
        std::vector<int> tets;
    };
    const Case cases[] = {{"[Error] tet 12(112) find_tet_boundaries: tracing too short", {12}},
                          {"Error while triangulating tetrahedron 7: Found edge twice", {7}},
                          {"Mode surface: tetrahedra 3, 5, 9 not triangulated", {3, 5, 9}},
                          {"face: 4, tet: 2,- (2,-)while finding face intersections", {2}},
                          {"Tets: 1 4", {1, 4}},
                          {"There are problematic tets 3", {}},
                          {"triangulation of the stereographic plane failed", {}},
                          {"settle 5 points", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(tetsNamedIn({c.line}), c.tets) << c.line;
}

TEST(SurfaceCorpus, SparseSweepHas156WellPosedDistinctFields)
{
    const std::vector<CorpusCase> sweep = sparseSweep();
    ASSERT_EQ(sweep.size(), 156u);
    for (const CorpusCase& c : sweep) {
        ASSERT_TRUE(c.linear.has_value());
        int zeros = 0;
        for (double v : *c.linear) {
            EXPECT_TRUE(v == 0.0 || v == 0.5 || v == -0.5 || v == 1.0 || v == -1.0) << c.name;
            zeros += v == 0.0;
        }
        EXPECT_GT(zeros, 0) << c.name;
        for (const auto& t : c.field.tensors)
            EXPECT_GT(t.norm(), 0.0) << c.name;
    }
    // The same fields on every run: a fixed-seed generator.
    EXPECT_EQ(sparseSweep()[100].linear, sweep[100].linear);
}

TEST(SurfaceCorpus, StructuredCasesHoldTheirFeatureExactly)
{
    struct Point {
        const char* name;
        QuonMath::Vector3 at;
        double sign;
    };
    // ±diag(2, −1, −1), of mode ±1, at the midpoint of the edge between corners 0 and 1, at corner
    // 0, and at the centre.
    const Point points[] = {{"degenerate point (mode +1) at an edge's midpoint", {0, 0, -1}, 1.0},
                            {"degenerate point (mode -1) at an edge's midpoint", {0, 0, -1}, -1.0},
                            {"degenerate point (mode +1) at a corner", {-1, -1, -1}, 1.0},
                            {"degenerate point (mode -1) at a corner", {-1, -1, -1}, -1.0},
                            {"mode +1 degenerate curve through the inside", {0, 0, 0}, 1.0},
                            {"mode -1 degenerate curve through the inside", {0, 0, 0}, -1.0}};
    for (const Point& p : points) {
        const std::array<double, 5> expected = {2 * p.sign, 0, 0, -p.sign, 0};
        EXPECT_EQ(QuonMath::fiveComponents(caseNamed(p.name).linear->at(p.at)), expected) << p.name;
    }
    const CorpusCase& edge = caseNamed("det 0 along an edge");
    for (double s : {0.0, 0.25, 0.5, 1.0})
        EXPECT_EQ(
            edge.linear->at(QuonMath::Vector3(-1, -1, -1) * (1 - s) + QuonMath::Vector3(1, 1, -1) * s).determinant(),
            0.0);
    for (const char* name : {"dependent: TZ = 0 turned", "dependent: TZ = TX + TY"}) {
        Eigen::Matrix<double, 5, 4> corners;
        for (int k = 0; k < 4; ++k)
            corners.col(k) = caseNamed(name).field.tensors[k];
        const Eigen::Vector4d sigma = Eigen::JacobiSVD<Eigen::Matrix<double, 5, 4>>(corners).singularValues();
        EXPECT_LT(sigma(3), 1e-12 * sigma(0)) << name;
        EXPECT_GT(sigma(2), 0.1 * sigma(0)) << name;
    }
}

TEST(SurfaceCorpus, OnlyTheTetrahedraTheConsoleNamesAreExcused)
{
    // Two tetrahedra on the face y = 0, the neutral surface x = 0.3 through both; nothing extracted.
    Extraction e;
    e.field.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}};
    e.field.tets = {{0, 1, 2, 3}, {0, 1, 3, 4}};
    for (const QuonMath::Vector3& p : e.field.positions)
        e.field.tensors.push_back((QuonMath::Vector5d() << p.x - 0.3, 0, 0, 1, 0).finished());
    e.function = {surface_check::Condition::Neutral, 0.0};
    struct Case {
        std::vector<std::string> console;
        std::vector<std::string> out;
        Verdict verdict;
        std::vector<int> unreported;
        bool stdoutOnly;
    };
    const Case cases[] = {
        {{"tet 0: no surface"}, {}, Verdict::Silent, {1}, false},
        {{"tetrahedra 0, 1 not done"}, {}, Verdict::Reported, {}, false},
        {{"There are problematic tets 2"}, {"tet 0 failed", "tet 1 failed"}, Verdict::Silent, {0, 1}, true},
    };
    for (const Case& c : cases) {
        e.consoleLines = c.console;
        e.stdoutLines = c.out;
        const Judgement j = judge(e);
        EXPECT_EQ(j.verdict, c.verdict) << j.report.summary();
        EXPECT_EQ(j.unreportedTets, c.unreported);
        EXPECT_EQ(j.namedOnStdoutOnly, c.stdoutOnly);
    }
}

// What the tracers write while they run reaches the judge, which excuses only the tetrahedra named.
// A dependent tetrahedron redone right on a subdivision is not named, so the judge excuses nothing.
TEST(SurfaceCorpus, ExtractionsKeepTheExtractorsConsoleLines)
{
    for (const Extractor extractor :
         {Extractor::NeutralClassified, Extractor::NeutralIcosphere, Extractor::NeutralParameterised}) {
        const Extraction e = extract(extractor, caseNamed("dependent: TZ = TX + TY"), 0.0);
        EXPECT_TRUE(e.consoleLines.empty()) << extractorName(extractor) << ": " << e.consoleLines.front();
        EXPECT_FALSE(e.surface.triangles.empty()) << extractorName(extractor);
        EXPECT_EQ(judge(e).verdict, Verdict::Passed) << extractorName(extractor);
    }
}

// The patch of one tetrahedron of the cube at m = 0.5 curves more than the mesh's coarse reference
// follows: that reference alone calls it wrong, a finer one finds it right; half the patch gone is
// wrong under either.
TEST(SurfaceCorpus, AFinerReferenceDecidesWhereTheCoarseOneDisagrees)
{
    const CorpusCase cube = meshCases().front();
    CorpusCase one{"tetrahedron 367 of the cube", {}, std::nullopt, {0.5}};
    for (const int v : cube.field.tets[367]) {
        one.field.positions.push_back(cube.field.positions[v]);
        one.field.tensors.push_back(cube.field.tensors[v]);
    }
    one.field.tets = {{0, 1, 2, 3}};
    Extraction e = extract(Extractor::ModeTracer, one, 0.5);
    // Its traced patch sags more than half a per cent: the patch is a subdivision's, none off, so
    // nothing is named.
    ASSERT_TRUE(e.consoleLines.empty()) << e.consoleLines.front();
    // The cube's divisions per tetrahedron.
    e.options.referenceDivisions = 6;
    Extraction half = e;
    half.surface.triangles.resize(e.surface.triangles.size() / 2);
    half.surface.triangleTets.resize(half.surface.triangles.size());
    using surface_check::Fault;
    struct Case {
        const Extraction* extraction;
        int refined;
        bool passes;
    };
    for (const Case& c : {Case{&e, 1, false}, Case{&e, 4, true}, Case{&half, 1, false}, Case{&half, 4, false}}) {
        Extraction run = *c.extraction;
        run.options.refinedDivisions = c.refined;
        const surface_check::Report r = judge(run).report;
        EXPECT_EQ(r.passed(), c.passes) << "refined " << c.refined << "\n" << r.summary();
        if (!c.passes) {
            EXPECT_GT(r.count(Fault::AreaMismatch) + r.count(Fault::MissingPiece), 0) << r.summary();
        }
    }
}

// The random field with mode +1 at an edge's midpoint, in the middle cell of the 162-tetrahedron
// cube (its six tetrahedra around the main diagonal): at m = 0.5 a face's curve changes orientation
// exactly where it meets the diagonal. The face pass made a complex-boundary point on top of the
// edge point there and the tetrahedra around the diagonal took one or the other, each point with a
// normal that leant towards tetrahedra whose triangles did not use it. One vertex there now.
TEST(SurfaceCorpus, AnOrientationChangeOnAnEdgePointIsThatPoint)
{
    const std::vector<CorpusCase> meshes = meshCases();
    const CorpusCase& random = *std::find_if(meshes.begin(), meshes.end(), [](const CorpusCase& c) {
        return c.name == "random field with mode +1 at an edge's midpoint on 162 tetrahedra";
    });
    CorpusCase cell{"the middle cell", {}, std::nullopt, {0.5}};
    std::map<int, int> vertexOf;
    for (const std::array<int, 4>& tet : random.field.tets) {
        if (!std::all_of(tet.begin(), tet.end(), [&](int v) {
                const QuonMath::Vector3& p = random.field.positions[v];
                return std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}) < 0.34;
            }))
            continue;
        std::array<int, 4> corners;
        for (int k = 0; k < 4; ++k) {
            const auto [at, added] = vertexOf.emplace(tet[k], static_cast<int>(cell.field.positions.size()));
            if (added) {
                cell.field.positions.push_back(random.field.positions[tet[k]]);
                cell.field.tensors.push_back(random.field.tensors[tet[k]]);
            }
            corners[k] = at->second;
        }
        cell.field.tets.push_back(corners);
    }
    ASSERT_EQ(cell.field.tets.size(), 6u);
    const Extraction e = extract(Extractor::ModeTracer, cell, 0.5);
    const Judgement j = judge(e);
    EXPECT_EQ(j.report.count(surface_check::Fault::WrongNormal), 0) << j.report.summary();
    EXPECT_EQ(j.verdict, Verdict::Passed) << j.report.summary();
    // The points the triangles use on the diagonal, each one vertex.
    std::set<int> used;
    for (const std::array<int, 3>& t : e.surface.triangles)
        used.insert(t.begin(), t.end());
    std::vector<QuonMath::Vector3> onDiagonal;
    for (const int v : used) {
        const QuonMath::Vector3& p = e.surface.positions[v];
        if (std::abs(p.x - p.y) < 1e-9 && std::abs(p.y - p.z) < 1e-9)
            onDiagonal.push_back(p);
    }
    EXPECT_FALSE(onDiagonal.empty());
    for (size_t a = 0; a < onDiagonal.size(); ++a)
        for (size_t b = a + 1; b < onDiagonal.size(); ++b)
            EXPECT_GT((onDiagonal[a] - onDiagonal[b]).length(), 1e-9);
}

// Tetrahedron 1143 of the random smooth field: on the icosphere its small part's chord along the face
// y = 1 sat 0.0023 from the face's curve, beyond the judge's reach but between the curve's points
// the judge sampled, and went unnamed. Its sphere is now sampled finely enough.
TEST(SurfaceCorpus, AChordTheFaceCurveBulgesFromIsNotTakenForIt)
{
    const std::vector<CorpusCase> meshes = meshCases();
    const CorpusCase& random = *std::find_if(meshes.begin(), meshes.end(), [](const CorpusCase& c) {
        return c.name == "random smooth field on 3072 tetrahedra";
    });
    CorpusCase one{"tetrahedron 1143 of the random smooth field", {}, std::nullopt, {0.0}};
    for (const int v : random.field.tets[1143]) {
        one.field.positions.push_back(random.field.positions[v]);
        one.field.tensors.push_back(random.field.tensors[v]);
    }
    one.field.tets = {{0, 1, 2, 3}};
    const Extraction e = extract(Extractor::NeutralIcosphere, one, 0.0);
    const Judgement j = judge(e);
    EXPECT_EQ(j.verdict, Verdict::Passed) << verdictName(j.verdict) << "\n" << j.report.summary();
}

// The random smooth field at m = −0.5 traced with interior variant 3 (no interior points, so more
// traced patches fail and are redone): two neighbours redone on the same steps kept different points
// on their face, and 13 edges of the seam between them stayed open. Every seam inside the mesh is
// closed now, and none is named as not joined.
TEST(SurfaceCorpus, NeighboursRedoneOnTheSameStepsJoinOnTheRandomField)
{
    const std::vector<CorpusCase> meshes = meshCases();
    const CorpusCase& random = *std::find_if(meshes.begin(), meshes.end(), [](const CorpusCase& c) {
        return c.name == "random smooth field on 3072 tetrahedra";
    });
    constexpr double mode = -0.5;
    const mode_mesh::ModeMesh r = tracerRecords(random.field);
    const ConsoleCapture console;
    const ModeSurfaceTracer tracer(r.vertices, r.faces, r.tets, defaultSampling, 3, mode, true, false);
    EXPECT_TRUE(tracer.unjoined_tets.empty());
    EXPECT_FALSE(console.contains(redo_text::notJoined)) << console.text();
    const surface_check::Report report = surface_check::checkSurface(
        random.field, {surface_check::Condition::Mode, mode}, mode_mesh::tracedSurface(tracer));
    EXPECT_EQ(report.count(surface_check::Fault::InteriorBoundaryEdge), 0) << report.summary();
}

// The cube of 384 tetrahedra at m = 0, with each interior variant: the surface runs along mesh edges
// there. A patch's triangle edge from a face's corner along the face's other edge there was taken
// for a rim on the face, and the patch of one tetrahedron is a single triangle lying flat in its
// face, which has no rim for its neighbour's to meet; 13 tetrahedra were named as not joined, though
// every seam was closed. Beside the mesh edges on the set the judge found no sign of the set, and
// three tetrahedra within a quarter per cent of it were named off the surface. None is named now,
// and no edge inside the mesh is open.
TEST(SurfaceCorpus, PatchesAlongMeshEdgesOnTheSetAreNotNamed)
{
    const std::vector<CorpusCase> meshes = meshCases();
    const CorpusCase& cube = *std::find_if(meshes.begin(), meshes.end(), [](const CorpusCase& c) {
        return c.name == "cube of 384 tetrahedra, linear field";
    });
    constexpr double mode = 0.0;
    const mode_mesh::ModeMesh r = tracerRecords(cube.field);
    for (const int variant : {0, 1, 3}) {
        SCOPED_TRACE("boundary variant " + std::to_string(variant));
        const ConsoleCapture console;
        const ModeSurfaceTracer tracer(r.vertices, r.faces, r.tets, defaultSampling, variant, mode, true, false);
        EXPECT_TRUE(tracer.unjoined_tets.empty());
        EXPECT_TRUE(tracer.off_surface_tets.empty());
        EXPECT_FALSE(console.contains(redo_text::notJoined)) << console.text();
        EXPECT_FALSE(console.contains(redo_text::offSurface)) << console.text();
        const surface_check::Report report = surface_check::checkSurface(
            cube.field, {surface_check::Condition::Mode, mode}, mode_mesh::tracedSurface(tracer));
        EXPECT_EQ(report.count(surface_check::Fault::InteriorBoundaryEdge), 0) << report.summary();
    }
}
