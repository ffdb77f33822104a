#include "ShapeObjects/TetGenAdapter.h"

#ifndef TETLIBRARY
#define TETLIBRARY
#endif
#include <tetgen.h>

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using QuonMath::Vector3;
using QuonMath::WorkStatus;

namespace {
// Without "f": the faces it would list are derived by the mesh's own connect.
constexpr const char* tetrahedralizeSwitches = "pQ";
constexpr int cornersUsed = 4;
// How often a stop request is looked at while TetGen works.
constexpr int stopPollMilliseconds = 50;

// What the child sends first: TetGen's error code (0 when it succeeded) and the output counts.
struct ChildHeader {
    int32_t code = 0;
    int32_t corners = 0;
    int64_t points = 0;
    int64_t tets = 0;
};

bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// TetGen takes non-const C strings.
std::vector<char> mutableString(const std::string& s)
{
    return std::vector<char>(s.c_str(), s.c_str() + s.size() + 1);
}

void fillInput(const MeshArrays& surface, tetgenio& in)
{
    const std::vector<Vector3>& points = surface.positions;
    const std::vector<std::array<int, 3>>& triangles = surface.triangles;
    in.firstnumber = 0;
    in.numberofpoints = static_cast<int>(points.size());
    in.pointlist = new REAL[3 * points.size()];
    for (size_t i = 0; i < points.size(); ++i) {
        in.pointlist[3 * i] = points[i].x;
        in.pointlist[3 * i + 1] = points[i].y;
        in.pointlist[3 * i + 2] = points[i].z;
    }
    in.numberoffacets = static_cast<int>(triangles.size());
    in.facetlist = new tetgenio::facet[triangles.size()];
    in.facetmarkerlist = new int[triangles.size()];
    for (size_t i = 0; i < triangles.size(); ++i) {
        tetgenio::facet& f = in.facetlist[i];
        tetgenio::init(&f);
        f.numberofpolygons = 1;
        f.polygonlist = new tetgenio::polygon[1];
        tetgenio::init(&f.polygonlist[0]);
        f.polygonlist[0].numberofvertices = 3;
        f.polygonlist[0].vertexlist = new int[3]{triangles[i][0], triangles[i][1], triangles[i][2]};
        in.facetmarkerlist[i] = 0;
    }
}

// The child: runs TetGen and sends the header, then the point and corner arrays. Never returns.
[[noreturn]] void runChild(tetgenio& in, int out, int log)
{
    // TetGen's own messages go to the log the parent reads the reason from.
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    tetgenio result;
    ChildHeader header;
    std::vector<char> switches = mutableString(tetrahedralizeSwitches);
    try {
        tetrahedralize(switches.data(), &in, &result);
    } catch (int code) {
        header.code = code == 0 ? -1 : code;
    } catch (...) {
        header.code = -1;
    }
    std::fflush(stdout);
    if (header.code == 0) {
        header.corners = result.numberofcorners;
        header.points = result.numberofpoints;
        header.tets = result.numberoftetrahedra;
        // Corners rebased to 0 here, so the parent needs no numbering of TetGen's.
        for (int64_t k = 0; k < header.tets * header.corners; ++k)
            result.tetrahedronlist[k] -= result.firstnumber;
    }
    const bool sent =
        writeAll(out, &header, sizeof header) &&
        (header.code != 0 ||
         (writeAll(out, result.pointlist, sizeof(REAL) * 3 * static_cast<size_t>(header.points)) &&
          writeAll(out, result.tetrahedronlist, sizeof(int) * static_cast<size_t>(header.tets * header.corners))));
    _exit(sent ? 0 : 1);
}

const char* tetgenFailure(int code)
{
    switch (code) {
    case 1: return "TetGen ran out of memory";
    case 2: return "TetGen met an internal error";
    case 3: return "TetGen found a self-intersection";
    case 4: return "TetGen found a very small input feature";
    case 5: return "TetGen found two very close input facets";
    case 10: return "TetGen found an input error";
    default: return "TetGen failed";
    }
}

// The last non-empty line TetGen printed, or empty.
std::string lastLogLine(FILE* log)
{
    std::rewind(log);
    std::string last;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, log)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!line.empty())
            last = line;
    }
    return last;
}

// Reads what the child sent into `data`; false when the pipe ends early or a corner names no point.
bool receive(int fd, ChildHeader& header, MeshArrays& data)
{
    if (!readAll(fd, &header, sizeof header))
        return false;
    if (header.code != 0)
        return true;
    if (header.points < 0 || header.tets < 0 || header.corners < cornersUsed)
        return false;
    // Read straight into the arrays the mesh takes, without a second copy of either.
    static_assert(sizeof(Vector3) == 3 * sizeof(REAL) && sizeof(std::array<int, cornersUsed>) == cornersUsed * sizeof(int),
                  "points and corners arrive in the arrays' own layout");
    data.positions.resize(static_cast<size_t>(header.points));
    if (!readAll(fd, data.positions.data(), sizeof(Vector3) * data.positions.size()))
        return false;
    data.tets.resize(static_cast<size_t>(header.tets));
    if (header.corners == cornersUsed) {
        if (!readAll(fd, data.tets.data(), sizeof(int) * cornersUsed * data.tets.size()))
            return false;
    } else {
        // Higher-order tetrahedra: their first four corners are the vertices.
        std::vector<int> corners(static_cast<size_t>(header.corners));
        for (std::array<int, cornersUsed>& t : data.tets) {
            if (!readAll(fd, corners.data(), sizeof(int) * corners.size()))
                return false;
            std::copy(corners.begin(), corners.begin() + cornersUsed, t.begin());
        }
    }
    for (const std::array<int, cornersUsed>& t : data.tets)
        for (const int corner : t)
            if (corner < 0 || corner >= header.points)
                return false;
    return true;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Ends the child whose answer is no longer wanted.
void stopChild(pid_t child, int fd)
{
    kill(child, SIGKILL);
    close(fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits until the child's answer begins to arrive (or the pipe closes); false when a stop was
// requested first. TetGen itself cannot be interrupted, but its process can be ended.
bool awaitAnswer(int fd, const WorkStatus* status)
{
    if (!status)
        return true;
    pollfd ready{fd, POLLIN, 0};
    while (!status->stopRequested()) {
        const int n = poll(&ready, 1, stopPollMilliseconds);
        if (n > 0 || (n < 0 && errno != EINTR))
            return true;
    }
    return false;
}
} // namespace

bool tetgenTetrahedralize(const MeshArrays& surface, MeshArrays& out, std::string& error,
                          const std::function<bool(std::string&)>& check, const WorkStatus* status)
{
    // TetGen's input is the child's: the parent lets its copy go once the child runs.
    auto in = std::make_unique<tetgenio>();
    fillInput(surface, *in);
    std::unique_ptr<FILE, FileCloser> log(std::tmpfile());
    int fds[2];
    if (!log || pipe(fds) != 0) {
        error = "cannot start TetGen: " + std::string(std::strerror(errno));
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        runChild(*in, fds[1], fileno(log.get()));
    }
    in.reset();
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        error = "cannot start TetGen: " + std::string(std::strerror(errno));
        return false;
    }
    // TetGen's answer waits in the pipe (the child blocks on it when it is full) until the check
    // has passed; a refused surface needs no answer.
    if (check && !check(error)) {
        stopChild(child, fds[0]);
        return false;
    }
    if (!awaitAnswer(fds[0], status)) {
        stopChild(child, fds[0]);
        error = "stopped";
        return false;
    }
    ChildHeader header;
    MeshArrays data;
    const bool received = receive(fds[0], header, data);
    // Whatever is left is read, so the child never blocks on a full pipe.
    for (char rest[4096]; read(fds[0], rest, sizeof rest) > 0;) {
    }
    close(fds[0]);
    int exitStatus = 0;
    while (waitpid(child, &exitStatus, 0) < 0 && errno == EINTR) {
    }
    const std::string said = lastLogLine(log.get());
    const std::string after = said.empty() ? std::string() : " after \"" + said + "\"";
    if (WIFSIGNALED(exitStatus)) {
        error = "TetGen crashed (" + std::string(strsignal(WTERMSIG(exitStatus))) + ")" + after;
        return false;
    }
    if (!received) {
        error = "TetGen's output did not arrive whole" + after;
        return false;
    }
    if (header.code != 0) {
        error = tetgenFailure(header.code) + after;
        return false;
    }
    out = std::move(data);
    return true;
}
