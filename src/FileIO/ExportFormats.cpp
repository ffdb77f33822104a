/*
 * Writes PLY, JavaView XML, .tensGrid and .fld text from plain arrays, and reads back the per-face
 * vectors and matchings of a JavaView surface. The text writers hand a lambda to writeText and
 * return its result; writeFldArrays uses a stream instead. Reading goes through JvxLines, a single
 * cursor over the loaded file that skipPast and next both advance, so lookups must be made in the
 * order the blocks appear. taggedNumbers parses the one line each lookup stops at.
 */
#include "FileIO/ExportFormats.h"

#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/TextLines.h"

#include <cstring>
#include <fstream>
#include <limits>

using QuonMath::Vector3;

namespace {

// The first two lines shared by both JavaView writers.
constexpr const char* jvxHeader = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n"
                                  "<!DOCTYPE jvx-model SYSTEM \"http://www.javaview.de/rsrc/jvx.dtd\">\n";
constexpr const char* jvxReadError = "ERROR: can't read jvx file.";

// Each point is written as "%f" text with six decimals, one <p> line per point.
void writePoints(std::FILE* f, const std::vector<Vector3>& points)
{
    for (const Vector3& p : points)
        std::fprintf(f, "\t\t\t\t\t<p>%f %f %f</p>\n", p.x, p.y, p.z);
}

// The num attribute is the vector count, so it always matches the lines that follow.
void writeDirections(std::FILE* f, const char* name, const std::vector<Vector3>& vectors)
{
    std::fprintf(f, "\t\t\t<vectorField vector=\"hide\" name=\"%s\" base=\"element\">\n", name);
    std::fprintf(f, "\t\t\t\t<vectors num=\"%d\">\n", static_cast<int>(vectors.size()));
    for (const Vector3& v : vectors)
        std::fprintf(f, "\t\t\t\t\t<v>%f %f %f</v>\n", v.x, v.y, v.z);
    std::fprintf(f, "\t\t\t\t</vectors>\n\t\t\t</vectorField>\n");
}

// The numbers between "<tag>" and "</tag>" on one line.
bool taggedNumbers(const std::string& line, const char* tag, size_t count, double* out)
{
    // E.g. line "<f>0 1 2</f>" with tag "f" and count 3 yields 0, 1, 2; two or four numbers, or
    // text that does not parse, give false.
    const std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
    const size_t start = line.find(open), end = line.find(close);
    // Both tags must be on this line, with the closing one after the opening one.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return false;
    const std::vector<std::string> tokens =
        splitTokens(line.substr(start + open.size(), end - start - open.size()), " \t\r");
    if (tokens.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!parseNumber(tokens[i], Precision::full, out[i]))
            return false;
    return true;
}

// The lines of a JavaView surface in order, each found by its tag.
class JvxLines {
public:
    explicit JvxLines(const char* path) : file_(path) {}
    // True when the file was read whole; else false, with one console line naming it and why.
    bool whole() const { return file_.report(); }
    // Skips to the line holding the marker.
    bool skipPast(const char* marker)
    {
        const std::string_view text = file_.text();
        // Each examined line is consumed, the matching one too, so the next lookup starts after
        // it.
        while (at_ < text.size())
            if (nextLine(text, at_).find(marker) != std::string_view::npos)
                return true;
        return false;
    }
    // The next line holding "<tag>", after skipping the lines between blocks.
    bool next(const char* tag, size_t count, double* out)
    {
        const std::string open = std::string("<") + tag + ">";
        const std::string_view text = file_.text();
        // Only the first line holding the tag is tried: if its numbers are wrong, the lookup fails
        // rather than searching on.
        while (at_ < text.size()) {
            const std::string_view line = nextLine(text, at_);
            if (line.find(open) != std::string_view::npos)
                return taggedNumbers(std::string(line), tag, count, out);
        }
        return false;
    }

private:
    FileBytes file_;
    size_t at_ = 0;
};

// In int's range first: converting a double beyond it is undefined.
bool isInteger(double v)
{
    // E.g. 3.0 passes, 2.5 fails on the round trip, and 3e10 fails the range test before any
    // conversion.
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() &&
           v == static_cast<double>(static_cast<int>(v));
}

} // namespace

bool writePlyAsciiArrays(const char* path, const std::vector<Vector3>& positions, const std::vector<Vector3>& normals,
                         const std::vector<TriangleIndices>& faces)
{
    return writeText(path, [&](std::FILE* f) {
        // The header counts come from the array sizes; normals is read at every position index, so
        // it must be at least as long as positions.
        std::fprintf(f, "ply\nformat ascii 1.0\ncomment created by Morvel\nelement vertex %d\n",
                     static_cast<int>(positions.size()));
        // Nine float properties per vertex, matching the nine numbers written on each vertex line.
        for (const char* p : {"x", "y", "z", "nx", "ny", "nz", "vx", "vy", "vz"})
            std::fprintf(f, "property float32 %s\n", p);
        std::fprintf(f, "element face %d\nproperty list uint8 int32 vertex_indices\nend_header\n",
                     static_cast<int>(faces.size()));
        for (size_t i = 0; i < positions.size(); ++i) {
            const Vector3 &p = positions[i], &n = normals[i];
            std::fprintf(f, "%f %f %f %f %f %f %f %f %f\n", p.x, p.y, p.z, n.x, n.y, n.z, 0.0, 0.0, 0.0);
        }
        for (const TriangleIndices& t : faces)
            std::fprintf(f, "3 %d %d %d \n", t[0], t[1], t[2]);
    });
}

// Writes two geometries: first the model with its points, tets, per-tet matching codes and three
// direction fields, then its boundary with points, faces and one colour per face. Each block's num
// is taken from the size of the array it prints.
bool writeJvxTetArrays(const char* path, const JvxTetRecord& r)
{
    return writeText(path, [&](std::FILE* f) {
        std::fputs(jvxHeader, f);
        std::fputs("<jvx-model>\n\t<version type=\"dump\">0.10</version>\n\t<title>My_Scene</title>\n"
                   "\t<geometries>\n\t\t<geometry name=\"My_Model\">\n",
                   f);
        std::fprintf(f, "\t\t\t<pointSet point=\"hide\" dim=\"3\">\n\t\t\t\t<points num=\"%d\">\n",
                     static_cast<int>(r.positions.size()));
        writePoints(f, r.positions);
        std::fputs("\t\t\t\t</points>\n\t\t\t</pointSet>\n", f);
        std::fprintf(f,
                     "\t\t\t<tetraSet colorEdge=\"show\" texture=\"show\" edge=\"hide\" face=\"hide\">\n"
                     "\t\t\t\t<tetras num=\"%d\">\n",
                     static_cast<int>(r.tets.size()));
        for (const auto& t : r.tets)
            std::fprintf(f, "\t\t\t\t\t<tet>%d %d %d %d</tet>\n", t[0], t[1], t[2], t[3]);
        std::fputs("\t\t\t\t</tetras>\n\t\t\t</tetraSet>\n", f);
        std::fprintf(f,
                     "\t\t\t<vectorField vector=\"hide\" name=\"matching\" material=\"hide\" base=\"element\">\n"
                     "\t\t\t\t<vectors num=\"%d\">\n",
                     static_cast<int>(r.matchings.size()));
        for (const auto& m : r.matchings)
            std::fprintf(f, "\t\t\t\t\t<v>%d %d %d %d</v>\n", m[0], m[1], m[2], m[3]);
        std::fputs("\t\t\t\t</vectors>\n\t\t\t</vectorField>\n", f);
        const char* names[] = {"Field0", "Field1", "Field2"};
        for (int k = 0; k < 3; ++k)
            writeDirections(f, names[k], r.directions[k]);
        std::fputs("\t\t</geometry>\n\t\t<geometry name=\"Bnd[0] of My_Model\">\n", f);
        std::fprintf(f, "\t\t\t<pointSet point=\"hide\" dim=\"3\">\n\t\t\t\t<points num=\"%d\">\n",
                     static_cast<int>(r.boundaryPositions.size()));
        writePoints(f, r.boundaryPositions);
        std::fputs("\t\t\t\t</points>\n\t\t\t</pointSet>\n", f);
        std::fprintf(f, "\t\t\t<faceSet color=\"show\" edge=\"hide\" face=\"show\">\n\t\t\t\t<faces num=\"%d\">\n",
                     static_cast<int>(r.boundaryFaces.size()));
        for (const auto& t : r.boundaryFaces)
            std::fprintf(f, "\t\t\t\t\t<f>%d %d %d</f>\n", t[0], t[1], t[2]);
        std::fputs("\t\t\t\t</faces>\n", f);
        std::fprintf(f, "\t\t\t\t<colors num=\"%d\" type=\"rgb\">\n", static_cast<int>(r.boundaryLabels.size()));
        for (int label : r.boundaryLabels)
            std::fputs(label == 0   ? "\t\t\t\t\t<c>255 0 0</c>\n"
                       : label == 1 ? "\t\t\t\t\t<c>0 255 0</c>\n"
                                    : "\t\t\t\t\t<c>0 0 255</c>\n",
                       f);
        std::fputs("\t\t\t\t</colors>\n\t\t\t</faceSet>\n\t\t</geometry>\n\t</geometries>\n</jvx-model>\n", f);
    });
}

// Writes one geometry: points, faces, a per-face vector field and a matchings field whose entries
// use the <m> tag that readJvxSurfaceArrays looks for.
bool writeJvxSurfaceArrays(const char* path, const JvxSurfaceRecord& r)
{
    return writeText(path, [&](std::FILE* f) {
        std::fputs(jvxHeader, f);
        std::fputs("<jvx-model>\n\t<title>My jvx File</title>\n\t<geometries>\n\t\t<geometry name=\"Surface\">\n", f);
        std::fprintf(f, "\t\t\t<pointSet dim=\"3\" point=\"hide\">\n\t\t\t\t<points num=\"%d\">\n",
                     static_cast<int>(r.positions.size()));
        writePoints(f, r.positions);
        std::fputs("\t\t\t\t</points>\n\t\t\t</pointSet>\n", f);
        std::fprintf(f, "\t\t\t<faceSet face=\"show\" edge=\"hide\">\n\t\t\t\t<faces num=\"%d\">\n",
                     static_cast<int>(r.faces.size()));
        for (const auto& t : r.faces)
            std::fprintf(f, "\t\t\t\t\t<f>%d %d %d</f>\n", t[0], t[1], t[2]);
        std::fputs("\t\t\t\t</faces>\n\t\t\t</faceSet>\n", f);
        std::fprintf(f,
                     "\t\t\t<vectorField name=\"SparseField6\" material=\"hide\" base=\"element\" arrow=\"show\">\n"
                     "\t\t\t\t<vectors num=\"%d\">\n",
                     static_cast<int>(r.faceVectors.size()));
        // The faceVectors and matchings counts come from their own arrays, independent of faces.
        for (const Vector3& v : r.faceVectors)
            std::fprintf(f, "\t\t\t\t\t<v>%f %f %f</v>\n", v.x, v.y, v.z);
        std::fputs("\t\t\t\t</vectors>\n\t\t\t</vectorField>\n", f);
        std::fprintf(f,
                     "\t\t\t<vectorField name=\"matchings\" material=\"hide\" base=\"element\" arrow=\"show\">\n"
                     "\t\t\t\t<vectors num=\"%d\">\n",
                     static_cast<int>(r.matchings.size()));
        for (const auto& m : r.matchings)
            std::fprintf(f, "\t\t\t\t\t<m>%d %d %d</m>\n", m[0], m[1], m[2]);
        std::fputs("\t\t\t\t</vectors>\n\t\t\t</vectorField>\n\t\t</geometry>\n\t</geometries>\n</jvx-model>\n", f);
    });
}

bool readJvxSurfaceArrays(const char* path, const std::vector<TriangleIndices>& faces,
                          std::vector<Vector3>& faceVectors, std::vector<TriangleIndices>& matchings)
{
    JvxLines in(path);
    if (!in.whole())
        return false;
    const auto fail = [] {
        consolePrintLine("%s", jvxReadError);
        return false;
    };
    // The point lines are passed over, not parsed; face lines come next.
    if (!in.skipPast("</pointSet>"))
        return fail();
    for (const TriangleIndices& face : faces) {
        double f[3];
        // Each face line must equal the caller's face at the same position, compared as numbers,
        // so a file from another mesh or face order is refused.
        if (!in.next("f", 3, f) || f[0] != face[0] || f[1] != face[1] || f[2] != face[2])
            return fail();
    }
    // One v line per face is read, then one m line per face, in that block order; lines after the
    // last m are ignored.
    std::vector<Vector3> vectors(faces.size());
    std::vector<TriangleIndices> codes(faces.size());
    for (Vector3& v : vectors) {
        double x[3];
        if (!in.next("v", 3, x))
            return fail();
        // Single precision, as the format's scan reads it.
        v = Vector3(static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2]));
    }
    for (TriangleIndices& m : codes) {
        double x[3];
        // Matching codes must be whole numbers in int range before the cast.
        if (!in.next("m", 3, x) || !isInteger(x[0]) || !isInteger(x[1]) || !isInteger(x[2]))
            return fail();
        m = {static_cast<int>(x[0]), static_cast<int>(x[1]), static_cast<int>(x[2])};
    }
    // The outputs are replaced only here, after every line has parsed.
    faceVectors = std::move(vectors);
    matchings = std::move(codes);
    return true;
}

bool writeTensGridText(const char* path, int n, const std::function<TensGridValue(int, int, int)>& value)
{
    return writeText(path, [&](std::FILE* f) {
        // The first line is n, the second a column legend.
        std::fprintf(f, "%d\n# i j k inDomain <a b c d e>\n", n);
        // For n = 2 this writes eight lines: 0 0 0, then 0 0 1, up to 1 1 1; inDomain is printed
        // as a %f number.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const TensGridValue v = value(i, j, k);
                    std::fprintf(f, "%d %d %d %f <%f %f %f %f %f>\n", i, j, k, v.inDomain, v.tensor[0], v.tensor[1],
                                 v.tensor[2], v.tensor[3], v.tensor[4]);
                }
    });
}

bool writeFldArrays(const char* path, const std::vector<std::array<Vector3, 2>>& frames)
{
    // Truncates any existing file; unlike the other writers, this one reports a failure to open
    // directly.
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    // First the frame count, then one line per frame with its two vectors' six coordinates.
    out << frames.size() << "\n";
    for (const auto& frame : frames) {
        for (const Vector3& e : frame)
            out << e.x << " " << e.y << " " << e.z << " ";
        out << "\n";
    }
    // Closing flushes, so the state checked afterwards also covers errors from writing.
    out.close();
    return static_cast<bool>(out);
}
