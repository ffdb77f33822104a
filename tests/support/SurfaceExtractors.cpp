/*
 * Runs each surface extractor on one corpus case, records what it returned and printed, and judges
 * that record. extract picks a run function for the extractor and wraps it in console and
 * standard-output capture and a timer. Each run function fills the Extraction's field, check
 * function and surface, using the tracerRecords, surfaceOf and fieldOf adapters to turn the
 * extractors' own records into the checker's arrays. judge runs the surface checker and the
 * built-mesh vertex-list check, then compares each offence's tetrahedra with those named on the
 * console to decide passed, reported or silently wrong.
 */
#include "support/SurfaceExtractors.h"

#include "Fields/DesignOperations.h"
#include "Fields/InvariantIsoSurfaces.h"
#include "Fields/ModeSurfaceDrivers.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/TriMesh.h"
#include "math/Constants.h"
#include "neutral_tracer/ModeMeshFixture.h"
#include "neutral_tracer/ModeSurfaceChecks.h"
#include "neutral_tracer/ModeSurfaceTracer.h"
#include "neutral_tracer/NeutralSurfaceParamTracer.h"
#include "neutral_tracer/NeutralSurfaceTracer.h"
#include "support/ConsoleCapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <unistd.h>

using QuonMath::Vector3;
using QuonMath::Vector5d;
using surface_check::Condition;
using surface_check::FieldMesh;
using surface_check::Surface;

namespace surface_corpus {

namespace {

// Collects what is written to standard output while it is alive (through a temporary file).
class StdoutCapture {
public:
    StdoutCapture() : file_(std::tmpfile())
    {
        // Flushed before redirecting, so text already buffered goes to the real output and not
        // into the capture.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        // If the temporary file or the dup fails, standard output is left where it was and nothing
        // is captured.
        if (file_ && saved_ >= 0)
            dup2(fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture()
    {
        restore();
        if (file_)
            std::fclose(file_);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Restores standard output first, so the file holds everything written while capturing; after
    // this call, output goes to the real standard output again.
    std::vector<std::string> lines()
    {
        restore();
        std::vector<std::string> out;
        if (!file_)
            return out;
        std::rewind(file_);
        char buffer[1024];
        std::string line;
        while (std::fgets(buffer, sizeof buffer, file_)) {
            line += buffer;
            // A line longer than the buffer arrives over several fgets calls and is joined here
            // until its newline; a final line without a newline is still kept.
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                out.push_back(line);
                line.clear();
            }
        }
        if (!line.empty())
            out.push_back(line);
        return out;
    }

private:
    // Idempotent: saved_ is set to −1, so the destructor's call after lines() does nothing;
    // stdio's buffer is flushed into the file before the descriptor is switched back.
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

// The tensor mode 3√6·det(T)/‖T‖³ of the traceless tensor, in [−1, 1]; for diag(2, −1, −1), ‖T‖ =
// √6 and det = 2, so the mode is 3√6·2/(6√6) = 1. A zero tensor gives 0 instead of dividing by
// zero.
double tensorModeOf(const Vector5d& t)
{
    const QuonMath::Matrix33 T = QuonMath::tracelessFromFive(t.data());
    const double n = T.frobeniusNorm();
    return n > 0.0 ? 3.0 * std::sqrt(6.0) * T.determinant() / (n * n * n) : 0.0;
}

// A field over a mesh built from the case's arrays, with the case's tensors as its vertex tensors.
struct FieldOverCase {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;

    // Its own ConsoleCapture swallows what the set-up prints, so the extraction's captured lines
    // hold only the extraction. Tensors are taken by each vertex's index after build; a mesh that
    // cannot hold a field throws, and extract records the throw.
    explicit FieldOverCase(const FieldMesh& arrays)
    {
        ConsoleCapture quiet;
        mesh = std::make_unique<TetMesh>();
        for (const Vector3& p : arrays.positions)
            mesh->vertices.add(new TetVert(p));
        for (const std::array<int, 4>& t : arrays.tets)
            mesh->tets.add(
                new Tet(mesh->vertices[t[0]], mesh->vertices[t[1]], mesh->vertices[t[2]], mesh->vertices[t[3]]));
        mesh->build();
        field = TensorField3D::create(mesh.get());
        if (!field)
            throw std::runtime_error("the case's mesh cannot hold a field");
        writeTensors(*field, *field, [&] {
            for (const TetVert* v : mesh->vertices)
                field->vertexTensors.values[v->index] = QuonMath::tracelessFromFive(arrays.tensors[v->index].data());
        });
    }

    // The mesh as built (its tetrahedra may list their corners in another order).
    FieldMesh arrays(const FieldMesh& source) const
    {
        // Vertices are listed in the mesh's order and corners as the built tetrahedra list them,
        // so vertex values and triangle tetrahedron indices line up with what the field iterated.
        FieldMesh out;
        for (const TetVert* v : mesh->vertices) {
            out.positions.push_back(v->position);
            out.tensors.push_back(source.tensors[v->index]);
        }
        for (const Tet* t : mesh->tets)
            out.tets.push_back(
                {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
        return out;
    }
};

void runModeTracer(const CorpusCase& c, double mode, Extraction& e)
{
    e.field = c.field;
    e.function = {Condition::Mode, mode};
    // Each tetrahedron's id is its index, so a console line naming either one is matched.
    const mode_mesh::ModeMesh r = tracerRecords(c.field);
    const ModeSurfaceTracer tracer(r.vertices, r.faces, r.tets, defaultSampling, 0, mode, true, false);
    e.surface = surfaceOf(tracer);
    e.problematicTets = tracer.problematic_tets;
}

// Dereferences c.linear, so it may run only where appliesTo holds; the case's linear field
// replaces the field's coefficients before the mode surface is built.
void runModeDriver(const CorpusCase& c, double mode, Extraction& e)
{
    FieldOverCase over(c.field);
    TensorField3D& field = *over.field;
    field.linCoeffs = *c.linear;
    field.modeValue = mode;
    field.showModeSurfaceInTet = true;
    field.releaseModeSurfaceTracers();
    {
        ConsoleCapture console;
        field.buildModeSurface(modeSurfaceInput(field, field, field, field.panelText), true);
        e.consoleLines = console.lines();
    }
    // Vertices are numbered in the order of the built vertex list. A triangle corner missing from
    // that list makes number.at throw std::out_of_range, which extract records as thrown.
    if (field.modeSurfaceMesh) {
        std::map<const Vertex*, int> number;
        for (const Vertex* v : field.modeSurfaceMesh->vertices) {
            number.emplace(v, static_cast<int>(e.builtMesh.positions.size()));
            e.builtMesh.positions.push_back(v->position);
        }
        for (const Triangle* t : field.modeSurfaceMesh->triangles)
            e.builtMesh.triangles.push_back(
                {number.at(t->vertices[0]), number.at(t->vertices[1]), number.at(t->vertices[2])});
    }
    // Checked against the linear field at the tetrahedron the driver reads, not its records.
    e.field = {};
    // The driver's tetrahedron corners are the columns of tetCornerPoints, and each corner's
    // tensor is the linear field evaluated there, giving a single-tetrahedron field.
    for (int k = 0; k < 4; ++k) {
        const Vector3 p(field.tetCornerPoints(0, k), field.tetCornerPoints(1, k), field.tetCornerPoints(2, k));
        const std::array<double, 5> five = QuonMath::fiveComponents(c.linear->at(p));
        e.field.positions.push_back(p);
        e.field.tensors.push_back(Vector5d(five[0], five[1], five[2], five[3], five[4]));
    }
    e.field.tets = {{0, 1, 2, 3}};
    // The check uses the mode clamped to ±0.9999, so a case mode of 1 is checked at 0.9999.
    e.function = {Condition::Mode, std::clamp(mode, -0.9999, 0.9999)};
    if (field.mode_surface_tracer) {
        e.surface = surfaceOf(*field.mode_surface_tracer);
        e.problematicTets = field.mode_surface_tracer->problematic_tets;
    }
}

// The classified neutral surface (the angle grid, chain B) or the icosphere's (chain A).
void runNeutralTracer(const CorpusCase& c, bool icosphere, Extraction& e)
{
    e.field = c.field;
    e.function = {Condition::Neutral, 0.0};
    // Each tetrahedron's patch is made on its own and keeps the triangles wholly inside it.
    e.options.patchesPerTet = true;
    // Every tetrahedron gets its own copy of its four corners' positions and tensors, so a shared
    // vertex appears once per tetrahedron that uses it.
    std::vector<NeutralTetInput> tets;
    for (const std::array<int, 4>& t : c.field.tets) {
        NeutralTetInput in;
        for (int k = 0; k < 4; ++k) {
            in.points[k] = c.field.positions[t[k]];
            in.coeffs[k] = c.field.tensors[t[k]];
        }
        tets.push_back(in);
    }
    // The console is extract's own capture: a nested one here would leave it empty.
    NeutralSurfaceTracer tracer(4, defaultSampling, defaultSampling, tets.data(), tets.data() + tets.size());
    // The icosphere fill gives chain A, the angle-grid fill chain B; either one leaves its
    // triangles in clip_triangles.
    icosphere ? tracer.fill_vertex_buffer_a() : tracer.fill_vertex_buffer_b();
    e.surface = surfaceOf(tracer);
}

// Samples with 4·36 = 144, 36 and 36 and an angle step of π/36 (5°); only the tetrahedron of each
// problem record is kept.
void runNeutralParameterised(const CorpusCase& c, Extraction& e)
{
    e.field = c.field;
    e.function = {Condition::Neutral, 0.0};
    const mode_mesh::ModeMesh r = tracerRecords(c.field);
    NeutralSurfaceParamTracer tracer(r.vertices, r.faces, r.tets, 4 * defaultSampling, defaultSampling, defaultSampling,
                                     QuonMath::pi / defaultSampling);
    e.surface = surfaceOf(tracer);
    for (const NeutralTetProblem& p : tracer.problematic_tets)
        e.problematicTets.push_back(p.tet);
}

// The field already holds the case's tensors; the iso level 0 is the value the surfaces are cut
// at.
void runMarching(Extractor extractor, const CorpusCase& c, double mode, Extraction& e)
{
    FieldOverCase over(c.field);
    TensorField3D& field = *over.field;
    field.modeValue = mode;
    field.invariantIsoLevel = 0.0;
    {
        ConsoleCapture console;
        const InvariantIsoSurfacesInput input = invariantIsoSurfacesInput(field, field, field, field);
        if (extractor == Extractor::MarchingMode)
            field.isoSurfaces().extractModeIsoSurface(input);
        else
            field.isoSurfaces().extractDetIsoSurface(input);
        e.consoleLines = console.lines();
    }
    // Vertex values make the check a zero crossing: for the mode surface, mode(t) − mode (a vertex
    // of mode 0.3 at mode 0.5 gives −0.2); for the determinant surface, det(T) itself.
    e.field = over.arrays(c.field);
    for (const Vector5d& t : e.field.tensors)
        e.field.values.push_back(extractor == Extractor::MarchingMode
                                     ? tensorModeOf(t) - mode
                                     : QuonMath::tracelessFromFive(t.data()).determinant());
    e.function = {Condition::VertexValues, 0.0};
    // Each iso triangle gets three vertices of its own, all carrying the triangle's normal, plus
    // the index of the tetrahedron it was cut from.
    for (const IsoTriangle& t : field.isoSurfaces().isoSurface.triangles) {
        const int first = static_cast<int>(e.surface.positions.size());
        for (const Vector3& p : t.points) {
            e.surface.positions.push_back(p);
            e.surface.normals.push_back(t.normal);
        }
        e.surface.triangles.push_back({first, first + 1, first + 2});
        e.surface.triangleTets.push_back(t.tet->index);
    }
}

} // namespace

mode_mesh::ModeMesh tracerRecords(const FieldMesh& field)
{
    return mode_mesh::withVertexTensors(field.positions, field.tets, field.tensors);
}

Surface surfaceOf(const ModeSurfaceTracer& tracer)
{
    return mode_mesh::tracedSurface(tracer);
}

// Three new vertices per clip triangle, with nothing shared and no tetrahedron listed.
Surface surfaceOf(const NeutralSurfaceTracer& tracer)
{
    Surface s;
    for (const NeutralClipTriangle& t : tracer.clip_triangles) {
        const int first = static_cast<int>(s.positions.size());
        for (const NeutralSurfacePoint& p : t.p) {
            s.positions.push_back(p.pos);
            s.directions.push_back(p.dir);
            s.normals.push_back(p.normal);
        }
        s.triangles.push_back({first, first + 1, first + 2});
    }
    return s;
}

// Vertices are shared, and the tracer's triangles are copied with its own indices.
Surface surfaceOf(const NeutralSurfaceParamTracer& tracer)
{
    Surface s;
    for (const NeutralParamVertex& v : tracer.neutral_verts) {
        s.positions.push_back(v.pos);
        s.directions.push_back(v.dir);
        s.normals.push_back(v.normal);
    }
    s.triangles = tracer.neutral_triangles;
    return s;
}

// Vertices stay shared: each tetrahedron record's corner indices are copied as they stand.
FieldMesh fieldOf(const std::vector<MeshVertexRecord>& vertices, const std::vector<MeshTetRecord>& tets)
{
    FieldMesh field;
    for (const MeshVertexRecord& v : vertices) {
        field.positions.push_back(v.position);
        field.tensors.push_back(v.coeffs);
    }
    for (const MeshTetRecord& t : tets)
        field.tets.push_back(t.vertices);
    return field;
}

// Two tetrahedra give eight positions and the corner lists {0, 1, 2, 3} and {4, 5, 6, 7}.
FieldMesh fieldOf(const std::vector<NeutralTetInput>& tets)
{
    FieldMesh field;
    for (const NeutralTetInput& t : tets) {
        const int first = static_cast<int>(field.positions.size());
        for (int k = 0; k < 4; ++k) {
            field.positions.push_back(t.points[k]);
            field.tensors.push_back(t.coeffs[k]);
        }
        field.tets.push_back({first, first + 1, first + 2, first + 3});
    }
    return field;
}

const char* extractorName(Extractor extractor)
{
    switch (extractor) {
    case Extractor::ModeTracer: return "traced mode surface";
    case Extractor::ModeDriver: return "traced mode surface (driver)";
    case Extractor::NeutralClassified: return "classified neutral surface";
    case Extractor::NeutralIcosphere: return "icosphere neutral surface";
    case Extractor::NeutralParameterised: return "parameterised neutral surface";
    case Extractor::MarchingMode: return "marching-tetrahedra mode";
    case Extractor::MarchingDet: return "marching-tetrahedra det";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool neutral(Extractor extractor)
{
    return extractor == Extractor::NeutralClassified || extractor == Extractor::NeutralIcosphere ||
           extractor == Extractor::NeutralParameterised;
}

bool perMode(Extractor extractor)
{
    return extractor == Extractor::ModeTracer || extractor == Extractor::ModeDriver ||
           extractor == Extractor::MarchingMode;
}

bool appliesTo(Extractor extractor, const CorpusCase& c)
{
    // Only the driver is restricted: it needs the case's linear field.
    return extractor != Extractor::ModeDriver || c.linear.has_value();
}

Extraction extract(Extractor extractor, const CorpusCase& c, double mode)
{
    Extraction e;
    const auto start = std::chrono::steady_clock::now();
    {
        // The drivers and the marching tetrahedra capture the console themselves, around the
        // extraction alone (not the field's set-up).
        std::unique_ptr<ConsoleCapture> console;
        // The mode tracer and the neutral tracers print straight to the console, so extract
        // captures for them; the driver and marching runs capture inside, around the extraction
        // alone.
        const bool ownConsole = extractor == Extractor::ModeTracer || neutral(extractor);
        if (ownConsole)
            console = std::make_unique<ConsoleCapture>();
        // Destroyed before the console capture, and read after the run even when it threw; only
        // std::exception is caught.
        StdoutCapture out;
        try {
            switch (extractor) {
            case Extractor::ModeTracer: runModeTracer(c, mode, e); break;
            case Extractor::ModeDriver: runModeDriver(c, mode, e); break;
            case Extractor::NeutralClassified:
            case Extractor::NeutralIcosphere: runNeutralTracer(c, extractor == Extractor::NeutralIcosphere, e); break;
            case Extractor::NeutralParameterised: runNeutralParameterised(c, e); break;
            case Extractor::MarchingMode:
            case Extractor::MarchingDet: runMarching(extractor, c, mode, e); break;
            }
        } catch (const std::exception& error) {
            e.thrown = error.what();
        }
        e.stdoutLines = out.lines();
        if (console)
            e.consoleLines = console->lines();
    }
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Without this, a run that threw or set no field would be checked against an empty mesh. A
    // neutral extractor is then checked for Neutral, with the given mode passed along.
    if (e.field.tets.empty()) {
        // Nothing ran far enough to say what it was given: check against the case.
        e.field = c.field;
        e.function = {neutral(extractor) ? Condition::Neutral : Condition::Mode, mode};
    }
    return e;
}

std::vector<int> tetsNamedIn(const std::vector<std::string>& lines)
{
    // A word must start at the line's start or after a non-letter, so "subtet 4" names nothing.
    // "tet#4 and tets 6 8" gives 4, 6 and 8; "tet 12(112)" gives only 12, since the list stops at
    // the parenthesis.
    static const std::regex naming(
        R"((?:^|[^A-Za-z])(?:tet|tets|tetrahedron|tetrahedra)\s*[:#]?\s*(\d+(?:(?:\s*,\s*|\s+)\d+)*))",
        std::regex::icase);
    static const std::regex number(R"(\d+)");
    std::set<int> named;
    for (const std::string& line : lines) {
        // The drivers' count line holds a number that is not a tetrahedron.
        if (line.rfind("There are problematic tets", 0) == 0)
            continue;
        for (auto m = std::sregex_iterator(line.begin(), line.end(), naming); m != std::sregex_iterator(); ++m) {
            const std::string list = (*m)[1];
            for (auto n = std::sregex_iterator(list.begin(), list.end(), number); n != std::sregex_iterator(); ++n)
                named.insert(std::stoi(n->str()));
        }
    }
    return {named.begin(), named.end()};
}

const char* verdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed: return "passed";
    case Verdict::Reported: return "reported";
    case Verdict::Silent: return "silently wrong";
    }
    return "?";
}

Judgement judge(const Extraction& e)
{
    Judgement j;
    // The built-mesh offences are added to the checker's own, so they count in the verdict just as
    // surface offences do.
    j.report = surface_check::checkSurface(e.field, e.function, e.surface, e.options);
    for (const surface_check::Offence& o :
         surface_check::vertexListOffences(e.builtMesh.positions, e.builtMesh.triangles))
        j.report.offences.push_back(o);
    j.namedTets = tetsNamedIn(e.consoleLines);
    const std::vector<int> onStdout = tetsNamedIn(e.stdoutLines);
    // binary_search is valid because tetsNamedIn returns a sorted list.
    const auto in = [](const std::vector<int>& list, int t) { return std::binary_search(list.begin(), list.end(), t); };
    std::set<int> unreported;
    bool stdoutNamesAll = true;
    for (const surface_check::Offence& o : j.report.offences) {
        // An offence counts as reported if the console names either tetrahedron it involves.
        if (in(j.namedTets, o.tet) || in(j.namedTets, o.otherTet))
            continue;
        unreported.insert(o.tet);
        stdoutNamesAll = stdoutNamesAll && (in(onStdout, o.tet) || in(onStdout, o.otherTet));
    }
    j.unreportedTets.assign(unreported.begin(), unreported.end());
    // Example: offences at tetrahedra 3 and 7 with only 3 named on the console leaves {7}
    // unreported, giving Silent; if standard output names 7, namedOnStdoutOnly is also true.
    j.verdict = j.report.passed() ? Verdict::Passed : unreported.empty() ? Verdict::Reported : Verdict::Silent;
    j.namedOnStdoutOnly = j.verdict == Verdict::Silent && stdoutNamesAll;
    return j;
}

} // namespace surface_corpus
