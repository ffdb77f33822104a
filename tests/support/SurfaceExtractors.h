#pragma once
// Runs every surface extractor on a corpus case and judges what it returns with the surface
// checker. The contract: an extraction passes the checker, or every tetrahedron where it fails is
// named on a console line the extractor wrote while it ran; anything else is silently wrong.
//
// A console line names tetrahedra by the word "tet", "tets", "tetrahedron" or "tetrahedra" (any
// case), an optional ':' or '#', and then their indices in the mesh's tetrahedron records,
// separated by commas or blanks: "tet 12(112): tracing too short", "tetrahedra 3, 5, 7 not
// triangulated". (The drivers' count "There are problematic tets %d" names none.)

#include "neutral_tracer/NeutralSurfaceRecords.h"
#include "neutral_tracer/TracerMeshInput.h"
#include "support/SurfaceChecker.h"
#include "support/SurfaceCorpus.h"

#include <array>
#include <string>
#include <vector>

class ModeSurfaceTracer;
class NeutralSurfaceTracer;
class NeutralSurfaceParamTracer;
namespace mode_mesh {
struct ModeMesh;
}

namespace surface_corpus {

enum class Extractor {
    // ModeSurfaceTracer on the case's mesh, traced tetrahedra, as the field's driver sets it up.
    ModeTracer,
    // TensorField3D::buildModeSurface with "Show MS inside TET" (linear cases only).
    ModeDriver,
    // NeutralSurfaceTracer (the angle grid, its clip triangles) on every tetrahedron of the case.
    NeutralClassified,
    // NeutralSurfaceTracer (the icosphere, its clip triangles) on every tetrahedron of the case, as
    // "Show icos parameterization" builds it.
    NeutralIcosphere,
    // NeutralSurfaceParamTracer on the case's mesh.
    NeutralParameterised,
    // The field's marching-tetrahedra surfaces of the vertex modes and determinants.
    MarchingMode,
    MarchingDet
};
constexpr std::array<Extractor, 7> allExtractors = {
    Extractor::ModeTracer,           Extractor::ModeDriver,   Extractor::NeutralClassified, Extractor::NeutralIcosphere,
    Extractor::NeutralParameterised, Extractor::MarchingMode, Extractor::MarchingDet};
const char* extractorName(Extractor extractor);
// Whether it extracts the neutral surface (else a mode or iso surface).
bool neutral(Extractor extractor);
// Whether it runs once per mode value of a case (else once per case).
bool perMode(Extractor extractor);
bool appliesTo(Extractor extractor, const CorpusCase& c);

struct Extraction {
    // What the surface is checked against: the mesh and field the extractor was given.
    surface_check::FieldMesh field;
    surface_check::SurfaceFunction function;
    surface_check::Options options;
    surface_check::Surface surface;
    // The mesh the field's driver makes of the surface for the painter and the PLY export (the
    // driver's run only): its positions and triangles, whose vertex list the judge checks too.
    surface_check::Surface builtMesh;
    std::vector<std::string> consoleLines;
    // What the extractor printed on standard output, and the text of an exception that left it.
    std::vector<std::string> stdoutLines;
    std::string thrown;
    // The extractor's own list of problematic tetrahedra, where it keeps one.
    std::vector<int> problematicTets;
    double seconds = 0.0;
};

// The sampling the field's drivers use at the default sphere level 4.
constexpr int defaultSampling = 36;

// The tracers' records of a case, faces numbered as found, every tetrahedron's id its index (so a
// line may name either).
mode_mesh::ModeMesh tracerRecords(const surface_check::FieldMesh& field);

// What each extractor returned, for the checker, and the field it was given.
surface_check::Surface surfaceOf(const ModeSurfaceTracer& tracer);
// Triangles of independent corners; the checker finds each one's tetrahedron.
surface_check::Surface surfaceOf(const NeutralSurfaceTracer& tracer);
surface_check::Surface surfaceOf(const NeutralSurfaceParamTracer& tracer);
surface_check::FieldMesh fieldOf(const std::vector<MeshVertexRecord>& vertices, const std::vector<MeshTetRecord>& tets);
// Four vertices of their own for each tetrahedron (check with Options::patchesPerTet).
surface_check::FieldMesh fieldOf(const std::vector<NeutralTetInput>& tets);

Extraction extract(Extractor extractor, const CorpusCase& c, double mode);

// The tetrahedra the lines name (sorted, unique).
std::vector<int> tetsNamedIn(const std::vector<std::string>& lines);

enum class Verdict { Passed, Reported, Silent };
const char* verdictName(Verdict verdict);

struct Judgement {
    Verdict verdict = Verdict::Passed;
    surface_check::Report report;
    // Tetrahedra the console names, and those failing that it does not (−1: no tetrahedron).
    std::vector<int> namedTets;
    std::vector<int> unreportedTets;
    // Silent on the console, but every failing tetrahedron is named on standard output.
    bool namedOnStdoutOnly = false;
};
Judgement judge(const Extraction& extraction);

} // namespace surface_corpus
