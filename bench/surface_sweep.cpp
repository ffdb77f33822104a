// Every surface extractor over the whole corpus (tests/support/SurfaceCorpus.h), each extraction
// judged by the surface checker: per extractor, how many extractions pass, are wrong only where
// the extractor names the tetrahedra on the console, or are silently wrong, with the worst figures;
// and how many of the named ones are still drawn off the surface, and how many have open edges;
// the vertices of the output lists that no triangle uses or that are not finite; and the triangles
// each extractor made beside those it made on 2066a7c.
// The marching-tetrahedra surfaces of the same cases are the reference of the time.
//   cd src && ../build/bench/bench_surface_sweep [--benchmark_filter=...]
// VELTRANE_SWEEP_DETAILS=1 prints every failing extraction's report and console; VELTRANE_SWEEP_CASES=text keeps
// the cases whose names contain the text.

#include "support/SurfaceExtractors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace surface_corpus;

namespace {

struct Row {
    int runs = 0;
    int passed = 0;
    int reported = 0;
    int silent = 0;
    // Named, but drawn further from the surface than the checker's distance (half a per cent of the
    // tetrahedron's size) in a named tetrahedron; and runs with an open edge inside the mesh.
    int namedOff = 0;
    int openEdges = 0;
    int stdoutOnly = 0;
    // Silently wrong only in how the triangles and normals face.
    int orientationOnly = 0;
    int threw = 0;
    // Over all runs: the triangles, and the vertices of the output lists (and of the meshes built
    // from them) that no triangle uses or that are not finite.
    long triangles = 0;
    long unusedVertices = 0;
    long nonFiniteVertices = 0;
    double vertex = 0.0, direction = 0.0, normal = 0.0, toReference = 0.0, fromReference = 0.0;
    double smallestArea = INFINITY, largestArea = 0.0;
    double extractSeconds = 0.0, checkSeconds = 0.0;
    std::vector<std::string> silentCases;
    // The named runs drawn off the surface, with their tetrahedra.
    std::vector<std::string> offCases;
    // Silently wrong runs with an offence of each fault in a tetrahedron the console does not name.
    std::map<surface_check::Fault, int> silentByFault;
};

// The triangles each extractor made over the whole corpus on 2066a7c (before the output lists were
// compacted and flipped slivers sent to the redo); −1 where none was measured.
long trianglesOn2066a7c(Extractor extractor)
{
    switch (extractor) {
    case Extractor::ModeTracer: return 1777983;
    case Extractor::ModeDriver: return 1353178;
    case Extractor::NeutralClassified: return 426093;
    case Extractor::NeutralIcosphere: return 386712;
    case Extractor::NeutralParameterised: return 544137;
    case Extractor::MarchingMode: return 5902;
    case Extractor::MarchingDet: return 2831;
    }
    return -1;
}

std::map<Extractor, Row>& table()
{
    static std::map<Extractor, Row> rows;
    return rows;
}

const std::vector<CorpusCase>& corpus()
{
    static const std::vector<CorpusCase> cases = [] {
        std::vector<CorpusCase> all = fullCorpus();
        if (const char* keep = std::getenv("VELTRANE_SWEEP_CASES"))
            all.erase(std::remove_if(all.begin(), all.end(),
                                     [keep](const CorpusCase& c) { return c.name.find(keep) == std::string::npos; }),
                      all.end());
        return all;
    }();
    return cases;
}

void sweep(benchmark::State& state, Extractor extractor)
{
    const bool details = std::getenv("VELTRANE_SWEEP_DETAILS") != nullptr;
    for (auto _ : state) {
        Row row;
        for (const CorpusCase& c : corpus()) {
            if (!appliesTo(extractor, c))
                continue;
            for (const double mode : perMode(extractor) ? c.modes : std::vector<double>{0.0}) {
                const Extraction e = extract(extractor, c, mode);
                const auto start = std::chrono::steady_clock::now();
                const Judgement j = judge(e);
                row.checkSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                row.extractSeconds += e.seconds;
                ++row.runs;
                row.threw += !e.thrown.empty();
                row.triangles += static_cast<long>(e.surface.triangles.size());
                const surface_check::Report& r = j.report;
                row.unusedVertices += r.count(surface_check::Fault::UnusedVertex);
                row.nonFiniteVertices += r.count(surface_check::Fault::NonFiniteVertex);
                row.vertex = std::max(row.vertex, r.vertexResidual);
                row.direction = std::max(row.direction, r.directionResidual);
                row.normal = std::max(row.normal, r.normalDegrees);
                row.toReference = std::max(row.toReference, r.distanceToReference);
                row.fromReference = std::max(row.fromReference, r.distanceFromReference);
                if (r.referenceArea > 0.0) {
                    row.smallestArea = std::min(row.smallestArea, r.area / r.referenceArea);
                    row.largestArea = std::max(row.largestArea, r.area / r.referenceArea);
                }
                const std::string name = c.name + (perMode(extractor) ? " m=" + std::to_string(mode).substr(0, 5) : "");
                using surface_check::Fault;
                std::set<int> offTets;
                for (const surface_check::Offence& o : r.offences)
                    if (o.fault == Fault::FarFromReference || o.fault == Fault::MissingPiece)
                        offTets.insert(o.tet);
                row.openEdges += r.count(Fault::InteriorBoundaryEdge) > 0;
                switch (j.verdict) {
                case Verdict::Passed: ++row.passed; break;
                case Verdict::Reported:
                    ++row.reported;
                    if (!offTets.empty()) {
                        ++row.namedOff;
                        std::string tets;
                        for (const int t : offTets)
                            tets += (tets.empty() ? " tets " : ", ") + std::to_string(t);
                        row.offCases.push_back(name + ":" + tets);
                    }
                    break;
                case Verdict::Silent: {
                    ++row.silent;
                    row.stdoutOnly += j.namedOnStdoutOnly;
                    row.silentCases.push_back(name);
                    std::set<surface_check::Fault> faults;
                    for (const surface_check::Offence& o : r.offences)
                        if (!std::binary_search(j.namedTets.begin(), j.namedTets.end(), o.tet) &&
                            !std::binary_search(j.namedTets.begin(), j.namedTets.end(), o.otherTet))
                            faults.insert(o.fault);
                    for (const surface_check::Fault f : faults)
                        ++row.silentByFault[f];
                    row.orientationOnly += std::all_of(faults.begin(), faults.end(), [](Fault f) {
                        return f == Fault::AgainstGradient || f == Fault::InconsistentEdge || f == Fault::WrongNormal;
                    });
                    break;
                }
                }
                if (details && j.verdict != Verdict::Passed) {
                    std::printf("== %s, %s: %s%s%s\n%s", extractorName(extractor), name.c_str(), verdictName(j.verdict),
                                e.thrown.empty() ? "" : ", threw: ", e.thrown.c_str(), r.summary().c_str());
                    for (const std::string& line : e.consoleLines)
                        std::printf("  console: %s\n", line.c_str());
                }
            }
        }
        state.SetIterationTime(row.extractSeconds);
        table()[extractor] = row;
    }
}

void printTable()
{
    std::string load;
    std::ifstream("/proc/loadavg") >> load;
    std::printf("\nSurface sweep: %zu cases, load average %s on %u threads\n", corpus().size(), load.c_str(),
                std::max(1u, static_cast<unsigned>(benchmark::CPUInfo::Get().num_cpus)));
    std::printf("%-32s %5s %6s %8s %6s %6s %5s %7s %7s %5s %7s %8s | %8s %8s %8s %8s %8s %13s | %8s %8s\n", "extractor",
                "runs", "passed", "reported", "silent", "off", "open", "stdout", "orient.", "threw", "unused",
                "non-fin.", "vertex", "direct.", "normal°", "to ref", "from ref", "area/ref", "extract", "check");
    for (const auto& [extractor, row] : table()) {
        std::printf(
            "%-32s %5d %6d %8d %6d %6d %5d %7d %7d %5d %7ld %8ld | %8.2g %8.2g %8.2g %8.2g %8.2g %6.3g-%-6.3g | "
            "%7.1fs %7.1fs\n",
            extractorName(extractor), row.runs, row.passed, row.reported, row.silent, row.namedOff, row.openEdges,
            row.stdoutOnly, row.orientationOnly, row.threw, row.unusedVertices, row.nonFiniteVertices, row.vertex,
            row.direction, row.normal, row.toReference, row.fromReference,
            std::isfinite(row.smallestArea) ? row.smallestArea : 0.0, row.largestArea, row.extractSeconds,
            row.checkSeconds);
    }
    // Over the whole corpus only: a filtered sweep has no total to set beside them.
    const bool whole = std::getenv("VELTRANE_SWEEP_CASES") == nullptr;
    std::printf("\n%-32s %10s %14s\n", "extractor", "triangles", "on 2066a7c");
    for (const auto& [extractor, row] : table()) {
        const long before = trianglesOn2066a7c(extractor);
        std::printf("%-32s %10ld %14s\n", extractorName(extractor), row.triangles,
                    whole && before >= 0 ? std::to_string(before).c_str() : "-");
    }
    std::printf("(off: named, but drawn further than the checker's distance from the surface in a named tetrahedron;\n"
                " open: an open edge inside the mesh, named or not; stdout: silently wrong on the console, but every\n"
                " failing tetrahedron named on standard output; orient.: silently wrong only in how triangles or\n"
                " normals face; unused, non-fin.: vertices no triangle uses and vertices not finite in the output\n"
                " lists and in the meshes the drivers build from them, and triangles: totals over all runs; worst\n"
                " figures over all runs)\n");
    std::printf("\nSilently wrong runs by fault (a run counts once per fault it shows):\n");
    for (const auto& [extractor, row] : table()) {
        if (row.silentByFault.empty())
            continue;
        std::printf("%s:\n", extractorName(extractor));
        for (const auto& [fault, runs] : row.silentByFault)
            std::printf("  %-40s %5d\n", surface_check::faultName(fault), runs);
    }
    constexpr size_t listed = 24;
    for (const auto& [extractor, row] : table()) {
        if (row.offCases.empty())
            continue;
        std::printf("\nnamed and off the surface, %s (%zu):", extractorName(extractor), row.offCases.size());
        for (size_t i = 0; i < row.offCases.size() && i < listed; ++i)
            std::printf(" [%s]", row.offCases[i].c_str());
        std::printf("%s\n", row.offCases.size() > listed ? " ..." : "");
    }
    for (const auto& [extractor, row] : table()) {
        if (row.silentCases.empty())
            continue;
        std::printf("\nsilently wrong, %s (%zu):", extractorName(extractor), row.silentCases.size());
        for (size_t i = 0; i < row.silentCases.size() && i < listed; ++i)
            std::printf(" [%s]", row.silentCases[i].c_str());
        std::printf("%s\n", row.silentCases.size() > listed ? " ..." : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const Extractor extractor : allExtractors)
        benchmark::RegisterBenchmark((std::string("sweep/") + extractorName(extractor)).c_str(), sweep, extractor)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
