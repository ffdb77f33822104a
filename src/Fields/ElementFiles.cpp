/*
 * Reads and writes the design elements of the tensor fields as text, and imports OBJ polylines as
 * curve elements. Each reader first parses the whole input into plain records or owned elements
 * and checks every index and value. Only after the last record passes does it clear or extend the
 * field, create the elements and run the update or apply step, so an early return leaves the field
 * as it was. Curve points live in the mesh's normalised space in memory and in model coordinates
 * in files, and mapCurve converts between the two. Failures reach the console through fail or the
 * line reader's own fail.
 */
#include "Fields/ElementFiles.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/DegenerateCurvesState.h"
#include "Fields/DesignLimits.h"
#include "Fields/DesignOperations.h"
#include "Fields/Hyperstreamline.h"
#include "Fields/StreamPoint.h"
#include "Fields/TensorCurveElem.h"
#include "Fields/TensorElem2D.h"
#include "Fields/TensorField3D.h"
#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/TextLines.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "gui/console/ConsoleLog.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace {

// OBJ lines longer than this are refused; the refusal message in importObjPolylines spells out the
// same number.
constexpr size_t maxObjLine = 9999;
// Imported polylines are resampled at this spacing (in mesh radii), with this corner tolerance.
constexpr double polylineSpacing = 0.05;
constexpr double polylineCornerTolerance = 10.0;
// What an imported file may resample to in all: a curve crossing the mesh takes about forty
// points, and two points far apart in a file of a few bytes would otherwise ask for billions.
constexpr double maxImportedPoints = 50000;

// Maps every curve point: model coordinates to the mesh's normalised space or back.
void mapCurve(TensorCurveElem& element, const TetMesh& mesh, bool toModel)
{
    // Model = normalised * radius + center, the inverse of the division used on import: with
    // center (1,0,0) and radius 2, the normalised point (0.5,0,0) maps to (2,0,0).
    for (StreamPoint* p = element.curve->head; p; p = p->next)
        p->position = toModel ? p->position * mesh.radius + mesh.center : (p->position - mesh.center) / mesh.radius;
}

// Prints the path and the reason as one console error and returns false, so a caller can simply
// end with return fail(...).
bool fail(const char* path, const std::string& why)
{
    consoleError("%s: %s", path, why.c_str());
    return false;
}

// Reads the token as an integer and then checks it indexes an existing triangle; an out-of-range
// index fails with a message naming the token, such as "no triangle 12".
bool triangleIndex(TextLineReader& in, const std::string& token, const TriMesh& mesh, int& index)
{
    if (!in.integer(token, index))
        return false;
    if (index < 0 || index >= static_cast<int>(mesh.triangles.size()))
        return in.fail("no triangle " + token);
    return true;
}

// One painted stroke sample as read from a region line: a triangle index, a point in that
// triangle's local coordinates and a 2D direction.
struct RegionSample {
    int triangle;
    Vector2 local;
    Vector2 direction;
};

// A region element that has been parsed and checked but not yet created: width, turn, normal part,
// tilt and decay in that order, then its samples.
struct RegionRecord {
    double parameters[5];
    std::vector<RegionSample> samples;
};

} // namespace

bool writeTensElem3dFile(const char* path, const TensorField3D& field)
{
    std::ofstream out(path);
    if (!out)
        return fail(path, "cannot be written");
    // The header records the mesh's tetrahedron count, so the reader can warn when the file is
    // loaded on another mesh.
    out << "numTets=" << field.mesh->tets.size() << std::endl;
    out << "elems(" << field.curveElements.size() << ")={" << std::endl;
    for (const TensorCurveElem* element : field.curveElements) {
        // A copy in model coordinates, so the element in memory keeps its exact points.
        TensorCurveElem copy(*element);
        mapCurve(copy, *field.mesh, true);
        writeTensorCurveElem(out, copy) << std::endl;
    }
    out << "}" << std::endl;
    // Closing flushes the stream, so checking the stream afterwards also catches a write that
    // fails only at the flush.
    out.close();
    return out ? true : fail(path, "cannot be written");
}

namespace {

// The curve elements of a ".tensElem3d" stream, in model coordinates, and the tetrahedron count
// it names; what is wrong with it, or empty. The element reader's own messages land in messages.
std::string parseTensElem3d(std::istream& in, int& tetCount, std::vector<std::unique_ptr<TensorCurveElem>>& elements,
                            const ConsoleDiversion& messages)
{
    const std::string tetsLabel = "numTets=", elementsOpen = "elems(", elementsClose = ")={";
    std::string word;
    int count = 0;
    in >> word;
    // rfind(prefix, 0) == 0 tests that the word starts with the prefix, and the rest must be an
    // integer, so "numTets=120" gives 120.
    if (word.rfind(tetsLabel, 0) != 0 || !parseInteger(std::string_view(word).substr(tetsLabel.size()), tetCount))
        return "no \"numTets=\" line";
    in >> word;
    // close is where the ")={" suffix would start, clamped at 0 for short words; for "elems(3)={"
    // it is 7, so the count is the one character at position 6, giving 3. The length check keeps
    // that slice from having a negative length.
    const size_t close = word.size() - std::min(word.size(), elementsClose.size());
    if (word.rfind(elementsOpen, 0) != 0 || word.compare(close, std::string::npos, elementsClose) != 0 ||
        close < elementsOpen.size() ||
        !parseInteger(std::string_view(word).substr(elementsOpen.size(), close - elementsOpen.size()), count) ||
        count < 0)
        return "no \"elems(n)={\" line";
    for (int i = 0; i < count; ++i) {
        // Each element is held by a unique_ptr until the caller takes it, so a read that stops
        // midway frees whatever it had already read.
        auto element = std::make_unique<TensorCurveElem>();
        if (!readTensorCurveElem(in, *element)) {
            // The element reader's last error, caught by the diversion, is appended, so the single
            // line also says why that element failed.
            const std::string why = messages.lastError();
            return "curve element " + std::to_string(i + 1) + " does not read" + (why.empty() ? "" : ": " + why);
        }
        elements.push_back(std::move(element));
    }
    // The list must end with a lone "}" right after exactly count elements; an extra element or a
    // missing brace refuses the file.
    if (!(in >> word) || word != "}")
        return "no closing \"}\"";
    return std::string();
}

} // namespace

bool readTensElem3dFile(const char* path, TensorField3D& field)
{
    const FileBytes file(path);
    if (!file.report())
        return false;
    // The whole file is parsed from the bytes already in memory.
    std::istringstream in{std::string(file.text())};
    int tetCount = 0;
    std::vector<std::unique_ptr<TensorCurveElem>> elements;
    std::string error;
    {
        // A refused file says why in one line naming it; an accepted one passes the notes on.
        ConsoleDiversion messages;
        error = parseTensElem3d(in, tetCount, elements, messages);
        if (error.empty())
            messages.release();
    }
    if (!error.empty())
        return fail(path, error);
    // A different tetrahedron count only warns; the elements still load.
    if (tetCount != static_cast<int>(field.mesh->tets.size()))
        consolePrintLine("WARNING: this element file originally created for another model.");
    // The clearing happens only now, after the whole file has parsed, so the file's elements
    // replace the design and a refused file leaves it untouched.
    clearDesignElements(field, field, field, field.degenerateCurves(), field, field);
    for (auto& element : elements) {
        // Points are mapped back to normalised space before the field takes ownership through
        // release.
        mapCurve(*element, *field.mesh, false);
        field.curveElements.add(element.release());
    }
    // The design is recomputed once, after all the elements are in.
    updateDesign(field, field, field, field.boundSurfField);
    return true;
}

bool writeTensElem2dFile(const char* path, const BoundSurfTensorField& field)
{
    const bool written = writeText(path, [&](std::FILE* f) {
        // One line with the element count, then one line per element with the triangle index,
        // angle, phase and type, in the order readTensElem2dFile reads them.
        std::fprintf(f, "%d\n", static_cast<int>(field.elements.size()));
        for (const TensorElem2D* e : field.elements)
            std::fprintf(f, "%d %f %f %d\n", e->triangle->index, e->angle, e->phase, e->type);
    });
    return written ? true : fail(path, "cannot be written");
}

bool readTensElem2dFile(const char* path, BoundSurfTensorField& field)
{
    TextLineReader in(path);
    if (!in.whole())
        return false;
    int count = 0;
    if (!in.count(count))
        return false;
    struct Record {
        int triangle, type;
        double angle, phase;
    };
    // Grown as records arrive: the count line alone must not decide what is allocated.
    std::vector<Record> records;
    // Exactly count lines are read, and each must hold four values.
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> tokens;
        if (!in.next(tokens))
            return false;
        if (tokens.size() != 4)
            return in.fail("expected 4 values");
        Record r;
        if (!triangleIndex(in, tokens[0], *field.mesh, r.triangle) ||
            !in.number(tokens[1], Precision::single, r.angle) || !in.number(tokens[2], Precision::single, r.phase) ||
            !in.integer(tokens[3], r.type))
            return false;
        // Only what the view can draw: a known kind, spokes at a finite angle.
        if (!TensorElem2D::knownType(r.type))
            return in.fail("element " + std::to_string(i + 1) + ": the type " + tokens[3] +
                           " is none of 0 (Regular), 1 (Wedge) and -1 (Trisector)");
        if (!TensorElem2D::drawableAngles(r.type, r.angle, r.phase))
            return in.fail("element " + std::to_string(i + 1) + ": the angle and phase are too large to draw");
        records.push_back(r);
    }
    // Elements are created only after every record has passed, so a refused file adds nothing.
    for (const Record& r : records) {
        Triangle* t = field.mesh->triangles[r.triangle];
        // Each element is placed at its triangle's centroid with size 0.1, because the file stores
        // no position or size.
        auto* e = new TensorElem2D(t, r.type, t->localCentroid.x, t->localCentroid.y, 0.1);
        e->angle = r.angle;
        e->phase = r.phase;
        e->updateGeometry();
        field.elements.add(e);
    }
    // The elements are applied once, after all of them have been added.
    field.applyElements();
    return true;
}

bool writeSurfPntElemFile(const char* path, const BoundSurfTensorField& field)
{
    const bool written = writeText(path, [&](std::FILE* f) {
        // The header holds the region element count and the triangle count. Each element line then
        // gives width, turn, normal part, tilt, decay and the sample count, followed by "tri <x y>
        // <dx dy>" for each sample, e.g. "0.5 0 0 0 1 1 7 <0.2 0.3> <1 0>".
        std::fprintf(f, "%d %d\n", static_cast<int>(field.regionElems.size()),
                     static_cast<int>(field.mesh->triangles.size()));
        for (const BoundSurfTensorRegionElem* e : field.regionElems) {
            std::fprintf(f, "%f %f %f %f %f %d", e->width, e->turn, e->normalPart, e->tilt, e->decay,
                         static_cast<int>(e->strokeLocal.size()));
            for (size_t i = 0; i < e->strokeLocal.size(); ++i)
                std::fprintf(f, " %d <%f %f> <%f %f>", e->strokeTriangles[static_cast<int>(i)]->index,
                             e->strokeLocal[i].x, e->strokeLocal[i].y, e->strokeDirections[i].x,
                             e->strokeDirections[i].y);
            std::fprintf(f, "\n");
        }
    });
    return written ? true : fail(path, "cannot be written");
}

bool readSurfPntElemFile(const char* path, BoundSurfTensorField& field, TensorField3D& field3D)
{
    TextLineReader in(path);
    if (!in.whole())
        return false;
    std::vector<std::string> tokens;
    int count = 0;
    if (!in.next(tokens))
        return false;
    if (tokens.size() != 2)
        return in.fail("expected the element and triangle counts");
    if (!in.integer(tokens[0], count))
        return false;
    if (count < 0)
        return in.fail("the element count is negative");
    // Grown as records arrive: the count line alone must not decide what is allocated.
    std::vector<RegionRecord> records;
    for (int i = 0; i < count; ++i) {
        // "<" and ">" only group the numbers.
        if (!in.next(tokens))
            return false;
        // The record is appended before it is checked; a failing line returns at once, and since
        // records is local, nothing reaches the field.
        RegionRecord& r = records.emplace_back();
        std::vector<std::string> values;
        // Splitting every token on < and > turns "<0.2" and "0.3>" into "0.2" and "0.3", so a line
        // with one sample yields 6 + 5 = 11 values.
        for (const std::string& token : tokens)
            for (const std::string& part : splitTokens(token, "<>"))
                values.push_back(part);
        int samples = 0;
        if (values.size() < 6)
            return in.fail("expected five parameters and a sample count");
        if (!in.integer(values[5], samples))
            return false;
        // The values must be five parameters, the count, and five per sample (triangle, two local
        // coordinates, two direction components), so 2 samples make 16 values.
        if (samples < 0 || values.size() != 6 + 5 * static_cast<size_t>(samples))
            return in.fail("the sample count does not match the line");
        // Only what the design panel can show when the element is selected.
        const struct {
            const char* name;
            ValueSpan span;
        } parameters[5] = {{"width", DesignLimits::regionWidth},
                           {"turn", DesignLimits::regionTurn},
                           {"normal part", DesignLimits::regionNormalPart},
                           {"tilt", DesignLimits::regionTilt},
                           {"decay", DesignLimits::regionDecay}};
        // Each parameter must parse and lie within its slider's span; the message names both the
        // parameter and the span.
        for (int k = 0; k < 5; ++k) {
            if (!in.number(values[k], Precision::single, r.parameters[k]))
                return false;
            if (!parameters[k].span.holds(r.parameters[k]))
                return in.fail("element " + std::to_string(i + 1) + ": the " + parameters[k].name + " " + values[k] +
                               " lies outside " + parameters[k].span.text());
        }
        r.samples.resize(samples);
        for (int s = 0; s < samples; ++s) {
            // Sample s starts at value 6 + 5s, so sample 1 starts at value 11.
            const std::string* v = &values[6 + 5 * s];
            RegionSample& sample = r.samples[s];
            double x[4];
            if (!triangleIndex(in, v[0], *field.mesh, sample.triangle))
                return false;
            for (int k = 0; k < 4; ++k)
                if (!in.number(v[1 + k], Precision::single, x[k]))
                    return false;
            sample.local = Vector2(x[0], x[1]);
            sample.direction = Vector2(x[2], x[3]);
        }
    }
    // Elements are built only after every line has passed its checks.
    for (const RegionRecord& r : records) {
        auto* e = new BoundSurfTensorRegionElem();
        e->width = r.parameters[0];
        e->turn = r.parameters[1];
        e->normalPart = r.parameters[2];
        e->tilt = r.parameters[3];
        e->decay = r.parameters[4];
        for (const RegionSample& s : r.samples) {
            Triangle* t = field.mesh->triangles[s.triangle];
            // The world position is computed from the triangle and the local point; the file does
            // not store it.
            e->appendSample(t, s.local, t->localToWorld(s.local.x, s.local.y), s.direction);
        }
        field.regionElems.add(e);
        // Each element is updated as it is added, and the 3D field is applied once after the loop.
        field.updateRegionElem(e);
    }
    applyRegionElements(field3D, field3D, field);
    return true;
}

bool importObjPolylines(const char* path, TensorField3D& field)
{
    const FileBytes file(path);
    if (!file.report())
        return false;
    const std::string_view text = file.text();
    std::vector<Vector3> points;
    std::vector<std::vector<int>> lines;
    // The points the polylines read so far resample to, at most.
    double resampledPoints = 0.0;
    int lineNumber = 0;
    // A last line without a line break is read too.
    for (size_t at = 0; at < text.size();) {
        const std::string line(nextLine(text, at));
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.size() > maxObjLine)
            return fail(path, where + "longer than 9999 characters");
        // Splitting on spaces and carriage returns accepts CRLF line ends, and blank lines give no
        // tokens and are skipped.
        const std::vector<std::string> tokens = splitTokens(line, " \r");
        if (tokens.empty())
            continue;
        if (tokens[0] == "v") {
            double p[3];
            if (tokens.size() != 4)
                return fail(path, where + "expected three coordinates");
            for (int k = 0; k < 3; ++k)
                if (!parseNumber(tokens[1 + k], Precision::full, p[k]))
                    return fail(path, where + notANumber(tokens[1 + k], Precision::full));
            // Points are normalised by the mesh's centre and radius as they are read, so the
            // spacing and the point budget below are in mesh radii.
            points.emplace_back((Vector3(p[0], p[1], p[2]) - field.mesh->center) / field.mesh->radius);
        } else if (tokens[0] == "l") {
            if (tokens.size() < 2)
                return fail(path, where + "a polyline without points");
            std::vector<int> indices;
            for (size_t k = 1; k < tokens.size(); ++k) {
                long i = 0;
                // OBJ indices are 1-based and must name a point already read, so "l 1 3" after two
                // "v" lines fails on 3; zero and negative indices are refused.
                if (!parseInteger(tokens[k], i) || i < 1 || i > static_cast<long>(points.size()))
                    return fail(path, where + "no point " + quotedToken(tokens[k]));
                indices.push_back(static_cast<int>(i - 1));
            }
            // A sample per spacing along each segment, and each point kept as a corner.
            resampledPoints += static_cast<double>(indices.size()) + 1.0;
            for (size_t k = 1; k < indices.size(); ++k)
                resampledPoints += (points[indices[k]] - points[indices[k - 1]]).length() / polylineSpacing;
            // Written as !(x <= max) so that a NaN total, which compares false with everything, is
            // refused too.
            if (!(resampledPoints <= maxImportedPoints))
                return fail(path, where + "the polylines would resample to more than " +
                                      std::to_string(static_cast<int>(maxImportedPoints)) + " points");
            lines.push_back(std::move(indices));
        }
    }
    // A mesh's OBJ has faces and no polyline: nothing to import, which is no failure of the file.
    if (lines.empty()) {
        consoleStatus("%s: no polyline (\"l\" record) to import; the design is left as it is", path);
        return false;
    }
    consolePrintLine("IMPORT");
    for (const std::vector<int>& indices : lines) {
        // The first point starts the curve and the rest follow in the polyline's order; resample
        // then respaces them at polylineSpacing.
        auto* element = new TensorCurveElem(points[indices[0]]);
        element->singType = field.newElemSingType;
        element->lpFactor = field.newElemLpFactor;
        element->influenceDist = field.newElemInfluenceDist;
        for (size_t k = 1; k < indices.size(); ++k)
            element->curve->addPoint(points[indices[k]]);
        element->curve->resample(polylineSpacing, polylineCornerTolerance);
        element->curve->computeFrames();
        // Orientation constraints go on the resampled curve's head and tail, and
        // interpolateOrientations then runs over the curve.
        element->addOConst(element->curve->head);
        element->addOConst(element->curve->tail);
        element->interpolateOrientations();
        field.curveElements.add(element);
    }
    // The design is updated once, after every polyline has become an element.
    updateDesign(field, field, field, field.boundSurfField);
    return true;
}
