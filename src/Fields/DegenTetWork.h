#pragma once
// The working state of the degenerate-curve tracer inside one tetrahedron: the tetrahedron's
// normalised linear field in its local frame, the Bernstein sign test of the face search, and
// the console lines of the work. The tracer keeps one for its own calls; its parallel passes
// give each thread another, and print the lines of every element in element order afterwards.

#include "Fields/BernsteinTriEvaluator.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TriangleFrame.h"
#include "math/Matrix33.h"
#include "math/ParallelPass.h"
#include "math/Vector3.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DegenCurveTracer;
class DegenerateCurve;
class DegeneratePoint;
class Tet;
class TetFace;
struct SubFace;

class DegenTetWork {
public:
    // With deferLines set the console lines are kept in lines until flushLines.
    DegenTetWork(DegenCurveTracer* tracer, bool deferLines);

    // The tetrahedron's field divided by its scale, in its local frame: T(ξ) = B0 + ξx·B1 + ξy·B2 + ξz·B3.
    void setupTet(Tet* tet);
    // The loaded field at a world point, read in the frame of currentTet.
    QuonMath::Matrix33 localTensorAt(const QuonMath::Vector3& world) const;
    // Moves Q within the plane through P spanned by the orthonormal u and v until the loaded
    // field is degenerate there; tet supplies the frame. 0 on success; on failure Q becomes
    // the projection of its start onto the plane.
    int correctInPlane(const Tet* tet, QuonMath::Vector3& Q, const QuonMath::Vector3& P, const QuonMath::Vector3& u,
                       const QuonMath::Vector3& v, double tolerance, double maxStep) const;

    // --- The face search ---
    // Whether all seven degeneracy functions may vanish on the world triangle (Bernstein signs).
    bool passesSignTest(const QuonMath::Vector3& c0, const QuonMath::Vector3& c1, const QuonMath::Vector3& c2);
    // The same for the triangle whose corners carry the (local-frame) tensors T0, T1, T2.
    bool passesSignTestOf(const QuonMath::Matrix33& T0, const QuonMath::Matrix33& T1, const QuonMath::Matrix33& T2);
    // The descent over the hierarchy placed on the mesh face, in the frame of the face's first
    // tetrahedron; finest survivors are refined into out (loading that tetrahedron's field).
    void searchFaceTriangle(const SubFace* node, const TetFace* face, std::vector<TriangleFrame>& out);
    // The descent inside a world triangle; the finest survivors go to out.
    void refineTriangle(const SubFace* node, const TriangleFrame& world, std::vector<TriangleFrame>& out);
    // 0 success, 1 the solver failed, 3 converged outside the candidate triangle.
    int solveOnFace(const Tet* tet, const TetFace* face, QuonMath::Vector3& Y, double tolerance, double maxStep,
                    const TriangleFrame* candidate) const;
    // The degenerate points on a searchable face, without two closer than the end-point tolerance.
    std::vector<QuonMath::Vector3> findPointsOnFace(TetFace* face);

    // --- Sections ---
    // A new section traced from the seed p (on a face of tet, the loaded tetrahedron) through tet,
    // or null when p does not lie on its face.
    DegenerateCurve* traceSection(DegeneratePoint* p, Tet* tet);

    // --- Console lines ---
    void printLine(const std::string& line);
    void errorLine(const std::string& line);
    // Prints the kept lines in order and forgets them.
    void flushLines();

    DegenCurveTracer* tracer;
    std::array<QuonMath::Matrix33, 4> localField;
    Tet* currentTet = nullptr;
    // currentTet's frame, taken once per load.
    TetFrame currentFrame;
    BernsteinTriEvaluator triangleEvaluator;
    bool deferLines;
    // (is an error line, text).
    std::vector<std::pair<bool, std::string>> lines;

private:
    // The face's vertex tensors in its first tetrahedron's frame, divided by its scale.
    void loadFaceTensors(const TetFace* face);
    QuonMath::Matrix33 faceTensors[3];
    // Scratch of the sign test: one function's values at the domain points.
    std::vector<double> functionValues;
};

// --- The tracer's parallel passes ---------------------------------------------------------------

template <class T>
using Numbered = std::pair<int, T>;

template <class T>
void sortByElement(std::vector<Numbered<T>>& items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Numbered<T>& a, const Numbered<T>& b) { return a.first < b.first; });
}

// Runs work(i, thread's working state, out) for i < count on all threads, where work appends
// element i's results to out; prints the console lines of all elements in element order and
// returns the results in element order, each with its element.
template <class Result, class Work>
std::vector<Numbered<Result>> parallelTracerPass(DegenCurveTracer* tracer, size_t count, Work&& work)
{
    using Line = std::pair<bool, std::string>;
    struct PerThread {
        std::optional<DegenTetWork> state;
        std::vector<Numbered<Line>> lines;
        std::vector<Numbered<Result>> results;
    };
    tbb::enumerable_thread_specific<PerThread> perThread;
    QuonMath::parallelFor(count, [&](int i) {
        PerThread& local = perThread.local();
        if (!local.state)
            local.state.emplace(tracer, true);
        std::vector<Result> results;
        work(i, *local.state, results);
        for (Result& r : results)
            local.results.emplace_back(i, std::move(r));
        for (Line& line : local.state->lines)
            local.lines.emplace_back(i, std::move(line));
        local.state->lines.clear();
    });
    std::vector<Numbered<Line>> lines;
    std::vector<Numbered<Result>> results;
    for (PerThread& local : perThread) {
        lines.insert(lines.end(), std::make_move_iterator(local.lines.begin()),
                     std::make_move_iterator(local.lines.end()));
        results.insert(results.end(), std::make_move_iterator(local.results.begin()),
                       std::make_move_iterator(local.results.end()));
    }
    sortByElement(lines);
    sortByElement(results);
    DegenTetWork printer(tracer, true);
    for (Numbered<Line>& line : lines)
        printer.lines.push_back(std::move(line.second));
    printer.flushLines();
    return results;
}
