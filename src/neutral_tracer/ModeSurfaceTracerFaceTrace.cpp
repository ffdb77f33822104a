// The face tracer: the curve equation in a triangle's barycentric coordinates, integrated by a
// Bulirsch–Stoer stepper with dense output; edge crossings and orientation changes located on the
// dense output by TOMS 748; the curve closed on the nearest unused edge point.
#include "math/DenseSolvers.h"
#include "neutral_tracer/ModeFaceTracing.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/ModeSurfaceTracer.h"

#include <boost/math/tools/toms748_solve.hpp>
#include <boost/numeric/odeint/stepper/bulirsch_stoer_dense_out.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using State = std::array<double, 3>;
using Stepper = boost::numeric::odeint::bulirsch_stoer_dense_out<State>;

// A continuation this deep means the curve keeps flipping orientation.
constexpr int maxDepth = 10;
constexpr int maxSteps = 10000;
// The stepper: relative error per step, first step length (the curve moves at unit speed).
constexpr double stepTolerance = 1e-9;
constexpr double firstStepLength = 0.1;
// A face-curve chord sags at most this far from the curve, in barycentric length, in at most this
// many parts of one step.
constexpr double maxChordSag = 1e-3;
constexpr int maxRecordParts = 32;
// Newton steps that move a point of the dense output onto the curve, and the mode residual they stop at.
constexpr int maxPolishSteps = 8;
constexpr double polishTolerance = 1e-13;
// In the first step the edge bracket starts here, so the start point is not its own crossing.
constexpr double firstBracketStart = 1e-9;
// TOMS 748: brackets of relative width 2^-30, at most 20 iterations.
constexpr int rootBits = 31;
constexpr std::uintmax_t rootIterations = 20;
// Consecutive records or directions this close (relative) make one vertex.
constexpr double sameRecord = 1e-14;
// Start of the nearest-point search and of the best score of the exact m = 0 crossing.
constexpr double noDistance = 1e8;
constexpr double noScore = -1e8;
// An orientation value this small is zero to within rounding.
constexpr double orientationNoise = 1e-12;

Eigen::Vector3d vectorOf(const State& s)
{
    return {s[0], s[1], s[2]};
}

// The eigen-decomposition of T (ascending) with its middle eigenvector turned towards r.
struct OrientedFrame {
    Eigen::Matrix3d vectors;
    Eigen::Vector3d values;
};
OrientedFrame oriented_frame(const Eigen::Matrix3d& T, const Eigen::Vector3d& r)
{
    const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(T);
    OrientedFrame frame{eigen.eigenvectors, eigen.eigenvalues};
    if (frame.vectors.col(1).dot(r) < 0.0)
        frame.vectors.col(1) = -frame.vectors.col(1);
    return frame;
}

// The upper end of the TOMS 748 bracket of a root of f between a and b.
template <class F>
double root_upper_end(F f, double a, double b, double fa, double fb)
{
    std::uintmax_t iterations = rootIterations;
    return boost::math::tools::toms748_solve(f, a, b, fa, fb, boost::math::tools::eps_tolerance<double>(rootBits),
                                             iterations)
        .second;
}

// The orientation value of one tetrahedron along the last step; every evaluation turns the
// reference direction to the middle eigenvector there.
struct mode_orientation_root_function {
    const Stepper& stepper;
    const mode_trace_rhs& field;
    Eigen::Vector3d& reference;
    const ModeSurfaceTracer& tracer;
    const Eigen::Matrix3d& N;

    double operator()(double tau) const
    {
        State x;
        stepper.calc_state(tau, x);
        const OrientedFrame frame = oriented_frame(field.tensor_at(vectorOf(x)), reference);
        reference = frame.vectors.col(1);
        return medium_orientation_value(frame.vectors, frame.values, tracer.mode_value, tracer.beta, N);
    }
};

struct StepRecord {
    Eigen::Vector3d point;
    Eigen::Vector3d direction;
};

std::string too_short_message(const ModeFaceInfo& fi, const std::vector<MeshTetRecord>& tets)
{
    char text[96];
    if (fi.num_tets > 1)
        std::snprintf(text, sizeof text, "tracing too short. tets[0]: %d, tets[1]:%d", tets[fi.tets[0]].id,
                      tets[fi.tets[1]].id);
    else
        std::snprintf(text, sizeof text, "tracing too short. tets: %d", tets[fi.tets[0]].id);
    return text;
}

} // namespace

mode_trace_rhs::mode_trace_rhs(const Eigen::Matrix<double, 5, 3>& tensors, double m_) : m(m_)
{
    for (int i = 0; i < 3; ++i)
        corner_tensors[i] = QuonMath::tensor5_to_matrix(tensors.col(i));
}

Eigen::Matrix3d mode_trace_rhs::tensor_at(const Eigen::Vector3d& b) const
{
    return b(0) * corner_tensors[0] + b(1) * corner_tensors[1] + b(2) * corner_tensors[2];
}

Eigen::Vector3d mode_trace_rhs::onto_curve(Eigen::Vector3d b) const
{
    for (int step = 0; step < maxPolishSteps; ++step) {
        const Eigen::Matrix3d T = tensor_at(b);
        const double residual = mode_of_tensor(T) - m;
        if (!(std::abs(residual) > polishTolerance))
            break;
        const Eigen::Matrix3d D = mode_derivative(T);
        Eigen::Vector3d g;
        for (int i = 0; i < 3; ++i)
            g(i) = D.cwiseProduct(corner_tensors[i]).sum();
        g.array() -= g.mean(); // the plane of weights summing to 1
        if (!(g.squaredNorm() > 0.0))
            break;
        b -= residual / g.squaredNorm() * g;
    }
    return b;
}

void mode_trace_rhs::operator()(const State& b, State& dbdt, double) const
{
    const Eigen::Matrix3d T = tensor_at(vectorOf(b));
    const Eigen::Matrix3d K = adjugate(T); // the cofactor matrix of a symmetric T
    Eigen::Matrix3d G = K;
    if (m != 0.0) {
        const double det = T.row(0).dot(K.col(0));
        const double n2 = T.squaredNorm();
        G = 2.0 * det * (K - K.trace() / 3.0 * Eigen::Matrix3d::Identity()) - m * m / 9.0 * n2 * n2 * T;
    }
    Eigen::Vector3d g;
    for (int i = 0; i < 3; ++i)
        g(i) = G.cwiseProduct(corner_tensors[i]).sum();
    const Eigen::Vector3d d = unit_or_zero(Eigen::Vector3d(g(1) - g(2), g(2) - g(0), g(0) - g(1)));
    dbdt = {d(0), d(1), d(2)};
}

Eigen::Vector3d face_curve_direction(const Eigen::Matrix<double, 5, 3>& tensors, double m, const Eigen::Vector3d& b)
{
    if (b(0) < 0.0 || b(1) < 0.0 || b(2) < 0.0)
        return Eigen::Vector3d::Zero();
    State d;
    mode_trace_rhs(tensors, m)({b(0), b(1), b(2)}, d, 0.0);
    return vectorOf(d);
}

Eigen::Vector3d solve_unit_z_direction(const Eigen::Matrix3d& A)
{
    return QuonMath::householderQTimes(A.transpose(), Eigen::Vector3d::UnitZ());
}

bool close_relative(const Eigen::Vector3d& a, const Eigen::Vector3d& b, double r)
{
    return (a - b).squaredNorm() <= r * r * std::min(a.squaredNorm(), b.squaredNorm());
}

bool ModeSurfaceTracer::min_branch_positive(const ModeFaceTriangle& triangle, const ModeFacePoint& point) const
{
    const Eigen::Vector3d b(point.barycentric[0], point.barycentric[1], point.barycentric[2]);
    int smallest = 0;
    double least = noDistance;
    for (int i = 0; i < 3; ++i)
        if (b(i) < least) {
            least = b(i);
            smallest = i;
        }
    return face_curve_direction(triangle.tensors, mode_value, b)(smallest) > 0.0;
}

namespace {

// One call of ModeSurfaceTracer::trace_face: the curve followed from its start through the
// triangle, its points recorded, and the piece closed on the nearest unused edge point or handed
// on where an orientation changes. run() takes the stages in order.
class FaceCurveTrace {
public:
    FaceCurveTrace(const ModeSurfaceTracer& tracer, const ModeFaceTriangle& triangle, const ModeFaceInfo& fi,
                   std::vector<ModeFacePoint>& edge_points, std::vector<std::vector<ModeFacePoint>>& curves,
                   std::vector<ModeSurfaceVertex>& worker, int depth, ModeFacePoint start)
        : tracer(tracer), triangle(triangle), fi(fi), edge_points(edge_points), curves(curves), worker(worker),
          depth(depth), start(start), m(tracer.mode_value),
          firstWorkerIndex(static_cast<int>(tracer.record_vertex_count())), tetCount(std::min(fi.num_tets, 2)),
          field(triangle.tensors, m), stepper(0.0, stepTolerance, 0.0, 1.0, 0.0, true)
    {
        const ModeSurfaceVertex& startVertex = vertex_at(start.vertex, worker, tracer);
        startsAtOrientationChange = startVertex.kind == ModeSurfaceVertex::ComplexBoundary;
        startTet = startVertex.source_a;
        startSecondTet = startVertex.source_b;
        r = toEigen(startVertex.direction);
        stepper.initialize(State{start.barycentric[0], start.barycentric[1], start.barycentric[2]}, 0.0,
                           firstStepLength);
    }

    void run()
    {
        follow_curve();
        make_piece();
        if (exit == OrientationChanged)
            hand_on();
        else
            close_on_edge_point();
    }

private:
    enum Exit { Running = 0, ReachedEdge = 2, OrientationChanged = 3 };

    Eigen::Vector3d state_at(double tau) const
    {
        State s;
        stepper.calc_state(tau, s);
        return vectorOf(s);
    }

    // Steps along the curve, recording its points, until it leaves the triangle or an orientation
    // of a tetrahedron of the face changes.
    void follow_curve()
    {
        int stepsTaken = 0;
        for (int step = 0; step < maxSteps; ++step) {
            Eigen::Vector3d x = vectorOf(stepper.current_state());
            double t = stepper.current_time();
            const double tLow = stepsTaken >= 2 ? stepper.previous_time() : firstBracketStart;
            if (step > 0)
                find_edge_exit(x, t, tLow);
            find_orientation_changes(step, x, t, tLow);
            if (m == 0.0 && step == 1 && startsAtOrientationChange) {
                const Eigen::Vector3d near = state_at(0.1 * t + 0.9 * firstBracketStart);
                records.push_back({near, oriented_frame(field.tensor_at(near), r).vectors.col(1)});
            }
            if (m != 0.0 && step > 0)
                record_chord_points(x, t);
            records.push_back({x, r});
            recordTimes.push_back(t);
            if (exit != Running)
                break;
            stepper.do_step(std::cref(field));
            ++stepsTaken;
        }
    }

    // Where the last step left the triangle: the step cut back to the edge it crossed.
    void find_edge_exit(Eigen::Vector3d& x, double& t, double tLow)
    {
        const Eigen::Vector3d old = vectorOf(stepper.previous_state());
        auto locateEdge = [&](int j) {
            t = root_upper_end([&](double tau) { return state_at(tau)(j); }, tLow, t, old(j), x(j));
            x = state_at(t);
            for (int i = 0; i <= j; ++i)
                x(i) = std::max(x(i), 0.0);
        };
        if (x(0) > 0.0 && x(1) > 0.0 && x(2) > 0.0) {
            // A tangency can dip out of the triangle and back within one step.
            const Eigen::Vector3d middle = state_at((tLow + t) / 2.0);
            for (int i = 0; i < 3; ++i) {
                const double e = x(i), mu = middle(i), o = old(i);
                const double kappa = -4.0 * (mu - e) + 2.0 * (o - e), beta = 4.0 * (mu - e) - (o - e);
                const double s = -beta / (2.0 * kappa);
                if (!(s >= 0.0 && s <= 1.0) || !(kappa * s * s + beta * s + e < 0.0))
                    continue;
                const double tDip = (1.0 - s) * t + s * tLow;
                if (tDip < t) {
                    t = tDip;
                    x = state_at(tDip);
                }
                locateEdge(i);
                exit = ReachedEdge;
                break;
            }
        } else if (x(0) < 0.0 || x(1) < 0.0 || x(2) < 0.0) {
            for (int j = 0; j < 3; ++j)
                if (x(j) < 0.0)
                    locateEdge(j);
            exit = ReachedEdge;
        }
    }

    // Where the orientation of a tetrahedron of the face changes sign along the last step: the
    // step cut back to the change.
    void find_orientation_changes(int step, Eigen::Vector3d& x, double& t, double tLow)
    {
        OrientedFrame frame = oriented_frame(field.tensor_at(x), r);
        r = frame.vectors.col(1);
        for (int j = 0; j < tetCount; ++j) {
            const ModeTetInfo& info = tracer.tet_infos[fi.tets[j]];
            // A dependent tetrahedron's orientation is noise and would cut the curve anywhere.
            if (changedAtEnd[j] || info.dependent)
                continue;
            const double v = medium_orientation_value(frame.vectors, frame.values, m, tracer.beta, info.normal_tensor);
            const bool changed = step > 0 && (stored[j] < 0.0) != (v < 0.0);
            // The curve leaves an orientation change of this tetrahedron it started on.
            const bool leavingStart =
                step == 1 && startsAtOrientationChange && (startTet == fi.tets[j] || startSecondTet == fi.tets[j]);
            if (!changed || leavingStart) {
                stored[j] = v;
                continue;
            }
            const mode_orientation_root_function f{stepper, field, r, tracer, info.normal_tensor};
            t = root_upper_end(f, stepper.previous_time(), t, stored[j], v);
            x = state_at(t);
            frame = oriented_frame(field.tensor_at(x), r);
            r = frame.vectors.col(1);
            if (m == 0.0) {
                take_section_point(info, x, t, tLow);
                frame = oriented_frame(field.tensor_at(x), r);
            }
            exit = OrientationChanged;
            changedTet = j;
            changedAtEnd[j] = true;
            // Where the field is linear across the face both tetrahedra have one normal tensor and
            // change at the same points; the other's value here is then rounding noise, whose sign
            // would cut the curve again at once. It is named too, the second recorded first.
            const int other = 1 - j;
            if (tetCount == 2 && !changedAtEnd[other] && !tracer.tet_infos[fi.tets[other]].dependent &&
                std::abs(medium_orientation_value(frame.vectors, frame.values, m, tracer.beta,
                                                  tracer.tet_infos[fi.tets[other]].normal_tensor)) <=
                    orientationNoise) {
                changedAtEnd[other] = true;
                changedTet = 1;
            }
        }
    }

    // At mode 0 the exact point of an orientation change: T(b)·n = 0 for a section direction n of
    // the tetrahedron. A point just before it is recorded first.
    void take_section_point(const ModeTetInfo& info, Eigen::Vector3d& x, double t, double tLow)
    {
        bool taken = false;
        double best = noScore;
        Eigen::Vector3d point, direction;
        for (const Eigen::Vector3d& section : info.section_dirs) {
            Eigen::Matrix3d A;
            for (int i = 0; i < 3; ++i)
                A.col(i) = field.corner_tensors[i] * section;
            const Eigen::Vector3d z = solve_unit_z_direction(A);
            if (z.sum() == 0.0)
                throw std::logic_error("orientation change: the null vector's weights sum to 0");
            const Eigen::Vector3d w = normalize_weights3(z(0), z(1), z(2));
            if (w(0) < 0.0 || w(1) < 0.0 || w(2) < 0.0)
                continue;
            const Eigen::Vector3d n = section.dot(r) < 0.0 ? Eigen::Vector3d(-section) : section;
            const double score = n.dot(r);
            if (!(score > 0.0) || (taken && !(score > best)))
                continue;
            taken = true;
            best = score;
            point = w;
            direction = n;
        }
        if (!taken)
            throw std::logic_error("orientation change: no section direction gives weights in the triangle");
        const Eigen::Vector3d before = state_at(0.9 * t + 0.1 * tLow);
        records.push_back({before, oriented_frame(field.tensor_at(before), r).vectors.col(1)});
        x = point;
        r = direction;
    }

    // The stepper's steps follow the curve's smoothness in the face; the patch's boundary is its
    // chords, which must stay close to the curve too. A chord's sag grows with the square of its
    // length: points between are recorded where it sags.
    void record_chord_points(const Eigen::Vector3d& x, double t)
    {
        const double tLast = recordTimes.back();
        const Eigen::Vector3d from = records.back().point;
        const double sag = (state_at(0.5 * (tLast + t)) - 0.5 * (from + x)).norm();
        // A sag that is not a number (a step the dense output cannot evaluate) cuts nothing.
        const int parts = sag > maxChordSag ? static_cast<int>(std::ceil(std::sqrt(
                                                  std::min(sag / maxChordSag, double(maxRecordParts) * maxRecordParts))))
                                            : 1;
        for (int k = 1; k < parts; ++k) {
            const Eigen::Vector3d between = field.onto_curve(state_at(tLast + (t - tLast) * k / parts));
            records.push_back({between, oriented_frame(field.tensor_at(between), r).vectors.col(1)});
            recordTimes.push_back(tLast + (t - tLast) * k / parts);
        }
    }

    // A new vertex of this trace at the point p, appended to the piece.
    ModeSurfaceVertex& emit(const Eigen::Vector3d& p, const Eigen::Vector3d& direction, int kind,
                            const std::array<uint8_t, 2>& flag)
    {
        ModeFacePoint point;
        point.vertex = firstWorkerIndex + static_cast<int>(worker.size());
        point.barycentric = {p(0), p(1), p(2)};
        point.flag = flag;
        piece.push_back(point);
        ModeSurfaceVertex& vertex = worker.emplace_back();
        vertex.position = fromEigen(triangle.positions * p);
        vertex.direction = fromEigen(direction);
        vertex.kind = kind;
        return vertex;
    }

    // The curve piece: the start point, then one vertex per distinct record inside the triangle.
    void make_piece()
    {
        piece.assign(1, start);
        for (size_t i = 1; i < records.size(); ++i) {
            const Eigen::Vector3d& p = records[i].point;
            const Eigen::Vector3d& e = records[i].direction;
            if (close_relative(p, records[i - 1].point, sameRecord))
                continue;
            if ((p.array() < 0.0).any() || (p.array() > 1.0).any())
                continue;
            if (close_relative(e, toEigen(vertex_at(piece.back().vertex, worker, tracer).direction), sameRecord))
                continue;
            emit(p, e, ModeSurfaceVertex::FaceSegmentPoint, start.flag);
        }
    }

    // The last point's vertex, which this trace made: true when the piece has more than its start.
    ModeSurfaceVertex& own_last_vertex()
    {
        const int index = piece.back().vertex - firstWorkerIndex;
        if (piece.size() < 2 || index != static_cast<int>(worker.size()) - 1)
            throw std::logic_error("face tracing lost its last vertex");
        return worker[index];
    }

    // The piece ends where an orientation changed; the curve goes on from there with that
    // tetrahedron's flag turned.
    void hand_on()
    {
        if (piece.size() < 2) {
            std::printf("tets%d", tracer.tets[fi.tets[0]].id);
            if (fi.num_tets > 1)
                std::printf(" %d", tracer.tets[fi.tets[1]].id);
            std::printf("\n");
            throw std::logic_error("tracing too short");
        }
        if (changedTet < 0)
            throw std::logic_error("tracing is wrong");
        curves.push_back(piece);
        ModeSurfaceVertex& last = own_last_vertex();
        last.kind = ModeSurfaceVertex::ComplexBoundary;
        last.source_a = fi.tets[changedTet];
        ModeFacePoint next = piece.back();
        next.flag[changedTet] ^= 1;
        const int other = 1 - changedTet;
        if (changedAtEnd[other]) {
            last.source_b = fi.tets[other];
            next.flag[other] ^= 1;
        }
        tracer.trace_face(triangle, fi, edge_points, curves, worker, depth + 1, next);
    }

    // The nearest edge point not yet used to the piece's end.
    int nearest_edge_point() const
    {
        int match = -1;
        double nearest = noDistance;
        const Eigen::Vector3d end(piece.back().barycentric[0], piece.back().barycentric[1],
                                  piece.back().barycentric[2]);
        for (size_t i = 0; i < edge_points.size(); ++i) {
            if (edge_points[i].used)
                continue;
            const std::array<double, 3>& b = edge_points[i].barycentric;
            const double distance = (Eigen::Vector3d(b[0], b[1], b[2]) - end).norm();
            if (distance < nearest) {
                nearest = distance;
                match = static_cast<int>(i);
            }
        }
        if (match < 0)
            throw std::logic_error("Face tracing did not find edge intersection ends");
        return match;
    }

    // The piece's last point, on an edge, becomes the nearest unused edge point; where their
    // orientations disagree the curve passes an orientation change before it, and is cut there.
    void close_on_edge_point()
    {
        const int match = nearest_edge_point();
        // Without a point of its own the curve would give up its start point and a vertex it did not make.
        if (piece.size() < 2)
            throw std::logic_error(too_short_message(fi, tracer.tets));

        ModeFacePoint& matched = edge_points[match];
        const ModeSurfaceVertex removedVertex = own_last_vertex();
        const Eigen::Vector3d lastDirection = toEigen(removedVertex.direction);
        const bool flip = toEigen(vertex_at(matched.vertex, worker, tracer).direction).dot(lastDirection) < 0.0;
        const ModeFacePoint removed = piece.back();
        piece.pop_back();
        worker.pop_back();

        std::array<uint8_t, 2> xf{};
        for (int j = 0; j < tetCount; ++j)
            if (!tracer.tet_infos[fi.tets[j]].dependent)
                xf[j] = (matched.flag[j] ^ removed.flag[j] ^ static_cast<uint8_t>(flip)) & 1;
        if (xf[0] || xf[1]) {
            Eigen::Vector3d mid;
            for (int i = 0; i < 3; ++i)
                mid(i) = 0.5 * (matched.barycentric[i] + removed.barycentric[i]);
            ModeSurfaceVertex& vertex = emit(mid, oriented_frame(field.tensor_at(mid), lastDirection).vectors.col(1),
                                             ModeSurfaceVertex::ComplexBoundary, removed.flag);
            vertex.source_a = xf[0] ? fi.tets[0] : fi.tets[1];
            vertex.source_b = xf[0] && xf[1] ? fi.tets[1] : -1;
            curves.push_back(piece);
            ModeFacePoint point = piece.back();
            point.flag[0] ^= xf[0];
            point.flag[1] ^= xf[1];
            piece.assign(1, point);
        }
        matched.used = 1;
        piece.push_back(matched);
        curves.push_back(piece);
    }

    const ModeSurfaceTracer& tracer;
    const ModeFaceTriangle& triangle;
    const ModeFaceInfo& fi;
    std::vector<ModeFacePoint>& edge_points;
    std::vector<std::vector<ModeFacePoint>>& curves;
    std::vector<ModeSurfaceVertex>& worker;
    const int depth;
    const ModeFacePoint start;
    const double m;
    const int firstWorkerIndex;
    const int tetCount;
    const mode_trace_rhs field;
    Stepper stepper;
    bool startsAtOrientationChange = false;
    int startTet = -1, startSecondTet = -1;
    // The reference direction, turned to the middle eigenvector at every point met.
    Eigen::Vector3d r;

    // Each tetrahedron's orientation value at the last point.
    std::array<double, 2> stored{};
    std::vector<StepRecord> records;
    std::vector<double> recordTimes; // of records, where m ≠ 0
    Exit exit = Running;
    int changedTet = -1;
    std::array<bool, 2> changedAtEnd{false, false};
    std::vector<ModeFacePoint> piece;
};

} // namespace

void ModeSurfaceTracer::trace_face(const ModeFaceTriangle& triangle, const ModeFaceInfo& fi,
                                   std::vector<ModeFacePoint>& edge_points,
                                   std::vector<std::vector<ModeFacePoint>>& curves,
                                   std::vector<ModeSurfaceVertex>& worker, int depth, ModeFacePoint start) const
{
    if (depth >= maxDepth)
        throw std::logic_error("tracing depth limit");
    FaceCurveTrace(*this, triangle, fi, edge_points, curves, worker, depth, start).run();
}
