#include "neutral_tracer/SubdividedTetSurface.h"

#include "math/DenseSolvers.h"
#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"
#include "neutral_tracer/ModeSurfaceParams.h"
#include "neutral_tracer/PatchSimplification.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <boost/math/tools/toms748_solve.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

using QuonMath::Vector3;
using QuonMath::Vector5d;

// Within this of 0, a point's weight of corner k puts it on the face opposite k.
constexpr double onFaceWeight = 1e-9;
// The steps of the judge's search for the level set within the reach.
constexpr int reachSteps = 16;
// The face curves' lattice is halved at most this often below its 16 steps: the reach is at least
// judgedSag of every face edge, so three halvings come within twice the reach.
constexpr int maxFaceCurveHalvings = 3;

// How far a thinned patch may lie from the lattice's points, as a part of the reach: the judge
// then still finds the set within the reach from the thinned triangles.
constexpr double thinningShare = 0.5;
// Up to these steps the whole lattice is marched: a small piece of surface that a neighbour's
// patch ends on may lie between the coarser steps' cubes (finer steps only look about what 48
// found).
constexpr int uniformTetSubdivisions = 4 * tetSubdivisions;

// Samples along a sub-edge from a lattice point on the set, for a sheet of the set that crosses it.
constexpr int zeroEndSamples = 8;

// The mode's evaluation (a norm, a scaling and a determinant) stays within this of the exact one.
constexpr double modeRounding = 256.0 * std::numeric_limits<double>::epsilon();

// Points at which an edge is sampled to find it on the level all along: along an edge the mode's
// level set is the zero set of 54·det² − level²·|T|⁶, of degree six (det T's of three).
constexpr int levelEdgeSamples = 7;

// The root's bracket is narrowed to the last bit.
constexpr int rootBits = 53;
constexpr std::uintmax_t maxRootIterations = 200;

// A point of the lattice: integer weights of the four corners summing to the divisions, its
// tensor and position summed over the corners in the order of their vertex ids, and the key that
// orders lattice points alike in every tetrahedron that holds them: (id, weight) of its corners
// with a weight, by id.
struct LatticePoint {
    Vector5d tensor = Vector5d::Zero();
    Eigen::Vector3d position = Eigen::Vector3d::Zero();
    double value = 0.0;
    std::array<std::pair<int, int>, 4> key{};
    int keyLength = 0;
    // Bit k: the weight of corner k is 0 (the point lies on the face opposite it).
    unsigned faces = 0;
    // The crossings (patch points) on the sub-edges from it to the point (x, y, z) + d, for the
    // seven steps d in {0, 1}³ (the lattice's sub-edges all step so from their first end), by
    // d.x + 2·d.y + 4·d.z − 1; −1 where not yet found.
    std::array<int, 7> crossings{-1, -1, -1, -1, -1, -1, -1};
    // Whether it is in the march's list of points on the set.
    bool listedOnSet = false;
};

bool comesFirst(const LatticePoint& a, const LatticePoint& b)
{
    return std::lexicographical_compare(a.key.begin(), a.key.begin() + a.keyLength, b.key.begin(),
                                        b.key.begin() + b.keyLength);
}

Eigen::Matrix3d tensorOf(const Vector5d& t)
{
    return QuonMath::tensor5_to_matrix(t);
}

using CornerTensors = std::array<Eigen::Matrix3d, 4>;

CornerTensors cornerTensorsOf(const SubdivisionTet& tet)
{
    CornerTensors C;
    for (int k = 0; k < 4; ++k)
        C[k] = tensorOf(tet.coeffs[k]);
    return C;
}

// The spatial gradient of the function at tensor T of the tetrahedron (corner tensors C, weight
// gradients rows of M for corners 1..3), scaled to unit length.
Eigen::Vector3d levelGradient(const TensorLevel& level, const Eigen::Matrix3d& T, const CornerTensors& C,
                              const Eigen::Matrix3d& M)
{
    const Eigen::Matrix3d adj = adjugate(T);
    Eigen::Vector4d g;
    for (int k = 0; k < 4; ++k)
        g(k) = adj.cwiseProduct(C[k]).sum();
    // The mode's gradient has a second term; det T's is the adjugate's alone.
    if (level.kind == TensorLevel::Mode) {
        const double squared = T.squaredNorm();
        const double scale = squared > 0.0 ? 3.0 * T.determinant() / squared : 0.0;
        for (int k = 0; k < 4; ++k)
            g(k) -= scale * T.cwiseProduct(C[k]).sum();
    }
    return unit_or_zero(M.transpose() * (g.tail<3>().array() - g(0)).matrix());
}

// One sign for the directions of each connected piece of the patch, so that a colouring by
// direction does not tear inside it: each point takes the sign nearer the neighbour it is met from.
void orient_directions(SubdividedPatch& patch)
{
    const size_t n = patch.points.size();
    std::vector<std::vector<int>> neighbours(n);
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e) {
            neighbours[t[e]].push_back(t[(e + 1) % 3]);
            neighbours[t[(e + 1) % 3]].push_back(t[e]);
        }
    std::vector<char> seen(n, 0);
    std::vector<int> stack;
    for (size_t start = 0; start < n; ++start) {
        if (seen[start])
            continue;
        seen[start] = 1;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            for (const int q : neighbours[p]) {
                if (seen[q])
                    continue;
                seen[q] = 1;
                QuonMath::Vector3& d = patch.points[q].direction;
                if (QuonMath::Vector3::dot(d, patch.points[p].direction) < 0.0)
                    d = -d;
                stack.push_back(q);
            }
        }
    }
}

} // namespace

double tensor_level_value(const TensorLevel& level, const Vector5d& t)
{
    const Eigen::Matrix3d T = tensorOf(t);
    if (level.kind == TensorLevel::Determinant)
        return T.determinant();
    const double norm = T.norm();
    // Scaled first, so tiny tensors neither underflow nor give 0/0; where the determinant itself is
    // exactly 0 the scaled one would be rounding noise of either sign.
    const double mode = norm > 0.0 && T.determinant() != 0.0 ? 3.0 * std::sqrt(6.0) * (T / norm).determinant() : 0.0;
    return std::clamp(mode, -1.0, 1.0) - level.value;
}

namespace {

// The place of lattice point (x, y, z) in the lattice n ≥ x ≥ y ≥ z ≥ 0, stored layer by layer of x.
int lattice_index(int x, int y, int z)
{
    return x * (x + 1) * (x + 2) / 6 + y * (y + 1) / 2 + z;
}

// A cube of the lattice by its corner of the smallest coordinates: (x, y, z) with n > x ≥ y ≥ z ≥ 0.
using Cube = std::array<int, 3>;

// Marching tetrahedra over cubes of the Kuhn subdivision of a tetrahedron into n³ sub-tetrahedra
// (the simplices from a lattice point one step along each axis in every order that stay within
// the lattice n ≥ x ≥ y ≥ z ≥ 0, whose point (x, y, z) has the corner weights (n − x, x − y, y − z,
// z) / n), its lattice points made where first met: over all cubes, or from some cubes on to every
// cube beside one whose corners lie on both sides of the level. The points of the patch have no
// directions yet.
class LatticeMarch {
public:
    LatticeMarch(const SubdivisionTet& tet, const TensorLevel& level, int divisions)
        : tet(tet), level(level), n(std::max(divisions, 1)), cornerTensors(cornerTensorsOf(tet)),
          slotOf(static_cast<size_t>(lattice_index(n + 1, 0, 0)), -1), pointAt(64, hash_position)
    {
        // The whole lattice is met where it is all marched; beyond, only about the surface.
        if (n <= uniformTetSubdivisions)
            lattice.reserve(slotOf.size());
        std::iota(byId.begin(), byId.end(), 0);
        std::sort(byId.begin(), byId.end(), [&tet](int a, int b) { return tet.ids[a] < tet.ids[b]; });
        Eigen::Matrix3d edges;
        for (int k = 0; k < 3; ++k)
            edges.col(k) = toEigen(tet.points[k + 1] - tet.points[0]);
        weightGradients = edges.inverse();
        patch.divisions = n;
    }

    void march_all()
    {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                for (int k = 0; k <= j; ++k)
                    march({i, j, k});
    }

    // From the seeds on, each cube once; the seeds outside the lattice left out.
    void march_from(const std::vector<Cube>& seeds)
    {
        // Cubes by the index of their first corner.
        std::vector<char> queued(slotOf.size(), 0);
        std::deque<Cube> queue;
        const auto add = [&](const Cube& c) {
            if (c[2] < 0 || c[2] > c[1] || c[1] > c[0] || c[0] >= n)
                return;
            char& seen = queued[static_cast<size_t>(lattice_index(c[0], c[1], c[2]))];
            if (!seen) {
                seen = 1;
                queue.push_back(c);
            }
        };
        for (const Cube& c : seeds)
            add(c);
        while (!queue.empty()) {
            const Cube c = queue.front();
            queue.pop_front();
            if (!march(c))
                continue;
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int dk = -1; dk <= 1; ++dk)
                        add({c[0] + di, c[1] + dj, c[2] + dk});
        }
    }

    // The cube of the lattice holding the point of corner weights w (the nearest one for a point
    // outside).
    Cube cube_of(const Eigen::Vector4d& w) const
    {
        const int x = std::clamp(static_cast<int>(std::floor(n * (1.0 - w(0)))), 0, n - 1);
        const int y = std::clamp(static_cast<int>(std::floor(n * (w(2) + w(3)))), 0, x);
        return {x, y, std::clamp(static_cast<int>(std::floor(n * w(3))), 0, y)};
    }

    SubdividedPatch patch;
    // The cubes marched whose corners lie on both sides of the level, in the order marched.
    std::vector<Cube> mixed;
    // The lattice points on the set (the value 0 exactly, as with simple coefficients) that are
    // corners of a simplex the set crosses: points of the surface that the marching may pass by
    // (it takes the crossing where the function rises from such a point, which may lie elsewhere).
    std::vector<Vector3> onSet;

private:
    // Marches the simplices of cube c; whether its corners lie on both sides of the level.
    bool march(const Cube& c)
    {
        bool above = false, below = false;
        // The slots of the cube's corners inside the lattice, by d.x + 2·d.y + 4·d.z of their step d.
        std::array<int, 8> cornerSlot;
        for (int corner = 0; corner < 8; ++corner) {
            const int x = c[0] + (corner & 1), y = c[1] + (corner >> 1 & 1), z = c[2] + (corner >> 2 & 1);
            if (x >= y && y >= z) {
                cornerSlot[corner] = point(x, y, z);
                (lattice[cornerSlot[corner]].value > 0.0 ? above : below) = true;
            }
        }
        if (!above || !below)
            return false;
        mixed.push_back(c);
        static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (const auto& order : orders) {
            std::array<std::array<int, 3>, 4> v;
            v[0] = c;
            bool inside = true;
            for (int s = 0; s < 3 && inside; ++s) {
                v[s + 1] = v[s];
                ++v[s + 1][order[s]];
                inside = v[s + 1][0] >= v[s + 1][1] && v[s + 1][1] >= v[s + 1][2];
            }
            if (!inside)
                continue;
            // The simplex's corners (by their number in v) above the level and not above it.
            std::array<int, 4> slot{}, up{}, down{};
            int ups = 0, downs = 0;
            Eigen::Vector3d upSide = Eigen::Vector3d::Zero(), downSide = Eigen::Vector3d::Zero();
            for (int k = 0; k < 4; ++k) {
                slot[k] = cornerSlot[(v[k][0] - c[0]) + 2 * (v[k][1] - c[1]) + 4 * (v[k][2] - c[2])];
                const LatticePoint& p = lattice[slot[k]];
                if (p.value > 0.0) {
                    up[ups++] = k;
                    upSide += p.position;
                } else {
                    down[downs++] = k;
                    downSide += p.position;
                }
            }
            if (ups == 0 || downs == 0)
                continue;
            // A corner on the set where the sign changes across the simplex is a corner of the
            // surface there (where the function only touches 0, a point of no piece of it).
            bool crossed = false;
            for (int k = 0; k < downs; ++k)
                crossed = crossed || lattice[slot[down[k]]].value < 0.0;
            for (int k = 0; k < downs && crossed; ++k) {
                LatticePoint& p = lattice[slot[down[k]]];
                if (p.value == 0.0 && !p.listedOnSet) {
                    p.listedOnSet = true;
                    onSet.push_back(fromEigen(p.position));
                }
            }
            const Eigen::Vector3d towardsUp = upSide / ups - downSide / downs;
            // The crossing on the sub-edge between corners a and b: the later corner lies one step
            // in {0, 1}³ from the earlier one.
            const auto crossingOf = [&](int a, int b) {
                const int first = std::min(a, b), second = std::max(a, b);
                const int towards = (v[second][0] - v[first][0]) + 2 * (v[second][1] - v[first][1]) +
                                    4 * (v[second][2] - v[first][2]) - 1;
                return crossing(slot[first], slot[second], towards);
            };
            if (ups == 1 || downs == 1) {
                int q[3];
                for (int e = 0; e < 3; ++e)
                    q[e] = ups == 1 ? crossingOf(down[e], up[0]) : crossingOf(down[0], up[e]);
                add_triangle(q[0], q[1], q[2], towardsUp);
            } else {
                // The quad around the four crossed edges, in order.
                const int q0 = crossingOf(down[0], up[0]), q1 = crossingOf(down[0], up[1]);
                const int q2 = crossingOf(down[1], up[1]), q3 = crossingOf(down[1], up[0]);
                add_triangle(q0, q1, q2, towardsUp);
                add_triangle(q0, q2, q3, towardsUp);
            }
        }
        return true;
    }

    // The slot in `lattice` of the point of those coordinates (position, tensor, level value and
    // key), made where first met.
    int point(int x, int y, int z)
    {
        int& at = slotOf[static_cast<size_t>(lattice_index(x, y, z))];
        if (at >= 0)
            return at;
        at = static_cast<int>(lattice.size());
        LatticePoint& p = lattice.emplace_back();
        const std::array<int, 4> a{n - x, x - y, y - z, z};
        // Summed with the integer weights and scaled once: where the corner tensors are short
        // binary fractions the sum is exact, and a lattice point that lies on the set has the
        // value 0, not rounding noise of either sign.
        Vector5d sum = Vector5d::Zero();
        for (int k : byId) {
            if (a[k] == 0) {
                p.faces |= 1u << k;
                continue;
            }
            sum += double(a[k]) * tet.coeffs[k];
            p.position += double(a[k]) * toEigen(tet.points[k]);
            p.key[p.keyLength++] = {tet.ids[k], a[k]};
        }
        p.tensor = sum / double(n);
        p.position /= double(n);
        p.value = level.kind == TensorLevel::Determinant ? tensor_level_value(level, sum) / (double(n) * n * n)
                                                         : tensor_level_value(level, sum);
        return at;
    }

    // The point where the function crosses the level between the lattice points in slots i and j
    // (one above it, one not), j lying `towards` from i, solved along the sub-edge from its first end.
    int crossing(int i, int j, int towards)
    {
        int& found = lattice[i].crossings[towards];
        if (found >= 0)
            return found;
        const LatticePoint &pi = lattice[i], &pj = lattice[j];
        const bool forward = comesFirst(pi, pj);
        const LatticePoint& a = forward ? pi : pj;
        const LatticePoint& b = forward ? pj : pi;
        const Vector5d step = b.tensor - a.tensor;
        const auto f = [&](double s) { return tensor_level_value(level, a.tensor + s * step); };
        // The root in [s0, s1], where the function takes values f0 and f1 of the two signs.
        const auto rootIn = [&](double s0, double s1, double f0, double f1) {
            if (f0 == 0.0)
                return s0;
            if (f1 == 0.0)
                return s1;
            std::uintmax_t iterations = maxRootIterations;
            const std::pair<double, double> bracket = boost::math::tools::toms748_solve(
                f, s0, s1, f0, f1, boost::math::tools::eps_tolerance<double>(rootBits), iterations);
            return std::abs(f(bracket.first)) <= std::abs(f(bracket.second)) ? bracket.first : bracket.second;
        };
        // A lattice point on the set counts as below it. The crossing is that point where the
        // function rises from it towards the other end; where it first falls, another sheet of the
        // set crosses the sub-edge, and the crossing is that sheet's root nearest the end above
        // (pulled onto the point it would pinch the two sheets together there).
        double s = 0.0;
        if (a.value == 0.0 || b.value == 0.0) {
            const bool fromA = a.value == 0.0;
            s = fromA ? 0.0 : 1.0;
            double previous = fromA ? b.value : a.value;
            for (int k = zeroEndSamples - 1; k > 0; --k) {
                const double at = fromA ? double(k) / zeroEndSamples : 1.0 - double(k) / zeroEndSamples;
                const double value = f(at);
                if (value <= 0.0) {
                    const double next = fromA ? at + 1.0 / zeroEndSamples : at - 1.0 / zeroEndSamples;
                    s = fromA ? rootIn(at, next, value, previous) : rootIn(next, at, previous, value);
                    break;
                }
                previous = value;
            }
        } else {
            s = rootIn(0.0, 1.0, a.value, b.value);
        }
        const Eigen::Vector3d position = a.position + s * (b.position - a.position);
        const unsigned faces = s == 0.0 ? a.faces : s == 1.0 ? b.faces : a.faces & b.faces;
        const auto [known, isNew] = pointAt.emplace(std::array<double, 3>{position.x(), position.y(), position.z()},
                                                    static_cast<int>(patch.points.size()));
        // The same place reached along another sub-edge lies on its faces too.
        if (!isNew)
            patch.points[known->second].faces |= faces;
        if (isNew) {
            const Eigen::Matrix3d T = tensorOf(a.tensor + s * step);
            SubdivisionPoint point;
            point.position = fromEigen(position);
            point.normal = fromEigen(levelGradient(level, T, cornerTensors, weightGradients));
            point.faces = faces;
            patch.points.push_back(point);
        }
        return found = known->second;
    }

    // Wound towards the corners above the level, so neighbours agree. (By the gradients at the
    // corners instead, folds the lattice cannot resolve would wind against their neighbours.)
    void add_triangle(int p, int q, int r, const Eigen::Vector3d& up)
    {
        if (p == q || q == r || r == p)
            return;
        const Eigen::Vector3d a = toEigen(patch.points[p].position);
        const Eigen::Vector3d normal =
            (toEigen(patch.points[q].position) - a).cross(toEigen(patch.points[r].position) - a);
        patch.triangles.push_back(normal.dot(up) >= 0.0 ? std::array<int, 3>{p, q, r} : std::array<int, 3>{p, r, q});
    }

    // Hashed by its coordinates as numbers (0 and −0 alike, as an ordered map would have them).
    static size_t hash_position(const std::array<double, 3>& p)
    {
        std::uint64_t h = 0;
        for (const double x : p) {
            const double number = x == 0.0 ? 0.0 : x;
            std::uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }

    const SubdivisionTet& tet;
    const TensorLevel level;
    const int n;
    const CornerTensors cornerTensors;
    Eigen::Matrix3d weightGradients;
    // The corners by their vertex ids.
    std::array<int, 4> byId;
    // The lattice points met, and their slots in it by lattice_index (−1: not met).
    std::vector<LatticePoint> lattice;
    std::vector<int> slotOf;
    // Looked up only: the crossings by their positions.
    std::unordered_map<std::array<double, 3>, int, size_t (*)(const std::array<double, 3>&)> pointAt;
};

// Whether no edge of the patch has more than two triangles: where two sheets of the set cross
// along a line of lattice points, each sheet's triangles end on it, four on an edge.
bool manifold(const SubdividedPatch& patch)
{
    // The edges' other ends grouped by their first end (the lower index): few per point.
    std::vector<int> firstOf(patch.points.size() + 1, 0);
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e)
            ++firstOf[static_cast<size_t>(std::min(t[e], t[(e + 1) % 3])) + 1];
    std::partial_sum(firstOf.begin(), firstOf.end(), firstOf.begin());
    std::vector<int> others(3 * patch.triangles.size());
    std::vector<int> filled(firstOf.begin(), firstOf.end() - 1);
    for (const std::array<int, 3>& t : patch.triangles)
        for (int e = 0; e < 3; ++e) {
            const auto [a, b] = std::minmax(t[e], t[(e + 1) % 3]);
            others[static_cast<size_t>(filled[static_cast<size_t>(a)]++)] = b;
        }
    // Three triangles on an edge: its other end comes three times in the group of its first end.
    for (size_t a = 0; a < patch.points.size(); ++a) {
        const auto from = others.begin() + firstOf[a], to = others.begin() + firstOf[a + 1];
        for (auto b = from; b != to; ++b)
            if (std::count(b + 1, to, *b) >= 2)
                return false;
    }
    return true;
}

// The middle eigenvector of the tensor at each point of the patch, one sign for each connected
// piece (found where the points are final: most lattice points are thinned away).
void set_directions(SubdividedPatch& patch, const SubdivisionTet& tet)
{
    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k)
        edges.col(k) = toEigen(tet.points[k + 1] - tet.points[0]);
    const Eigen::Matrix3d weightGradients = edges.inverse();
    for (SubdivisionPoint& p : patch.points) {
        const Eigen::Vector3d w = weightGradients * toEigen(p.position - tet.points[0]);
        const Vector5d t =
            (1.0 - w.sum()) * tet.coeffs[0] + w(0) * tet.coeffs[1] + w(1) * tet.coeffs[2] + w(2) * tet.coeffs[3];
        p.direction = fromEigen(QuonMath::symmetricEigen(tensorOf(t)).eigenvectors.col(1));
    }
    orient_directions(patch);
}

} // namespace

SubdividedPatch subdivided_tet_surface(const SubdivisionTet& tet, const TensorLevel& level, int divisions)
{
    LatticeMarch march(tet, level, divisions);
    march.march_all();
    set_directions(march.patch, tet);
    return std::move(march.patch);
}

TetLevelFunction::TetLevelFunction(const SubdivisionTet& tet_, const TensorLevel& level_)
    : tet(tet_), level(level_), cornerTensors(cornerTensorsOf(tet_))
{
    Eigen::Matrix3d edges;
    double longest = 0.0;
    std::array<double, 4> faceLongest{};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const double length = (tet.points[a] - tet.points[b]).length();
            longest = std::max(longest, length);
            // The edge lies on the two faces opposite the other corners.
            for (int k = 0; k < 4; ++k)
                if (k != a && k != b)
                    faceLongest[k] = std::max(faceLongest[k], length);
        }
    for (int k = 0; k < 3; ++k)
        edges.col(k) = toEigen(tet.points[k + 1] - tet.points[0]);
    weightGradients = edges.inverse();
    reach = judgedSag * longest;
    for (int k = 0; k < 4; ++k)
        faceReach[k] = judgedSag * faceLongest[k];
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            bool onLevel = true;
            for (int i = 0; i < levelEdgeSamples && onLevel; ++i) {
                const double s = double(i) / (levelEdgeSamples - 1);
                Eigen::Vector4d w = Eigen::Vector4d::Zero();
                w(a) = 1.0 - s;
                w(b) = s;
                onLevel = sign_of(w) == 0.0;
            }
            if (onLevel)
                levelEdges.push_back({a, b});
        }
}

Vector5d TetLevelFunction::tensor_of_weights(const Eigen::Vector4d& w) const
{
    return w(0) * tet.coeffs[0] + w(1) * tet.coeffs[1] + w(2) * tet.coeffs[2] + w(3) * tet.coeffs[3];
}

double TetLevelFunction::judged_value(const Vector5d& t) const
{
    const double value = tensor_level_value(level, t);
    return level.kind == TensorLevel::Mode && std::abs(value) <= modeRounding ? 0.0 : value;
}

namespace {

// The rounding of det T from the tensor, and of the cubic from its coefficients, each stays within
// a hundred units of the last place of the largest term (the largest |coefficient| or corner
// tensor cubed); the bound takes ten thousand, so that a sign it decides is the evaluated one.
constexpr double cubicRounding = 1e4 * std::numeric_limits<double>::epsilon();
// Where the terms under- or overflow, rounding is no longer relative: the tensor decides.
constexpr double smallestCubicTerm = 1e-200;
constexpr double largestCubicTerm = 1e200;

} // namespace

const TetLevelFunction::DeterminantCubic& TetLevelFunction::determinant_cubic() const
{
    if (determinantCubic)
        return *determinantCubic;
    DeterminantCubic cubic;
    // The place of w_i·w_j·w_k (i ≤ j ≤ k) among the coefficients.
    std::array<std::array<std::array<int, 4>, 4>, 4> place{};
    for (int i = 0, n = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            for (int k = j; k < 4; ++k)
                place[i][j][k] = n++;
    // det is linear in each column: det(Σ w_k T_k) = Σ w_a·w_b·w_c det[T_a e0 | T_b e1 | T_c e2].
    double largest = 0.0;
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < 4; ++c) {
                Eigen::Matrix3d columns;
                columns << cornerTensors[a].col(0), cornerTensors[b].col(1), cornerTensors[c].col(2);
                const double term = columns.determinant();
                std::array<int, 3> i{a, b, c};
                std::sort(i.begin(), i.end());
                cubic.coefficients[place[i[0]][i[1]][i[2]]] += term;
                largest += std::abs(term);
            }
    double sizes = 0.0;
    for (const Eigen::Matrix3d& T : cornerTensors)
        sizes += T.norm();
    largest = std::max(largest, sizes * sizes * sizes);
    const bool relative = largest > smallestCubicTerm && largest < largestCubicTerm;
    cubic.rounding = relative ? cubicRounding * largest : std::numeric_limits<double>::infinity();
    // The Bernstein coefficients: the cubic's divided by the number of orders of its indices. A
    // point a little outside (weights rounded) moves the value by far less than the margin.
    cubic.margin = 2.0 * cubic.rounding + 1e-9 * largest;
    const double margin = cubic.margin;
    bool positive = relative, negative = relative;
    for (int i = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            for (int k = j; k < 4; ++k) {
                const int orders = i == k ? 1 : (i == j || j == k) ? 3 : 6;
                const double bernstein = cubic.coefficients[place[i][j][k]] / orders;
                positive = positive && bernstein > margin;
                negative = negative && bernstein < -margin;
            }
    cubic.sign = positive ? 1 : negative ? -1 : 0;
    return determinantCubic.emplace(cubic);
}

namespace {

// Σ c_ijk·w_i·w_j·w_k over i ≤ j ≤ k, nested by the first two weights.
double cubic_value(const std::array<double, 20>& c, const Eigen::Vector4d& w)
{
    const double w0 = w(0), w1 = w(1), w2 = w(2), w3 = w(3);
    return w0 * (w0 * (c[0] * w0 + c[1] * w1 + c[2] * w2 + c[3] * w3) + w1 * (c[4] * w1 + c[5] * w2 + c[6] * w3) +
                 w2 * (c[7] * w2 + c[8] * w3) + c[9] * w3 * w3) +
           w1 * (w1 * (c[10] * w1 + c[11] * w2 + c[12] * w3) + w2 * (c[13] * w2 + c[14] * w3) + c[15] * w3 * w3) +
           w2 * (w2 * (c[16] * w2 + c[17] * w3) + c[18] * w3 * w3) + c[19] * w3 * w3 * w3;
}

double weight_size(const Eigen::Vector4d& w)
{
    return std::abs(w(0)) + std::abs(w(1)) + std::abs(w(2)) + std::abs(w(3));
}

// The cubic on the face of the given corners (ascending): its terms without the fourth corner, as
// Σ f_abc·u_a·u_b·u_c over a ≤ b ≤ c in the face's corner weights u.
std::array<double, 10> face_cubic(const std::array<double, 20>& c, const std::array<int, 3>& corner)
{
    std::array<int, 4> onFace{-1, -1, -1, -1};
    for (int a = 0; a < 3; ++a)
        onFace[corner[a]] = a;
    std::array<double, 10> f{};
    for (int i = 0, n = 0; i < 4; ++i)
        for (int j = i; j < 4; ++j)
            for (int k = j; k < 4; ++k, ++n)
                if (onFace[i] >= 0 && onFace[j] >= 0 && onFace[k] >= 0) {
                    const int a = onFace[i], b = onFace[j], d = onFace[k];
                    // The place of (a, b, d) among the face's terms, in the order of the same loops.
                    static constexpr int place[3][3][3] = {{{0, 1, 2}, {0, 3, 4}, {0, 0, 5}},
                                                           {{0, 0, 0}, {0, 6, 7}, {0, 0, 8}},
                                                           {{0, 0, 0}, {0, 0, 0}, {0, 0, 9}}};
                    f[place[a][b][d]] += c[n];
                }
    return f;
}

// Whether every Bernstein coefficient of the face's cubic lies beyond the margin on one side: det T
// keeps that sign all over the face.
bool face_keeps_sign(const std::array<double, 10>& f, double margin)
{
    // The number of orders of each term's indices, in the order of the terms.
    static constexpr std::array<double, 10> orders{1, 3, 3, 3, 6, 3, 1, 3, 3, 1};
    bool positive = true, negative = true;
    for (size_t i = 0; i < f.size(); ++i) {
        positive = positive && f[i] / orders[i] > margin;
        negative = negative && f[i] / orders[i] < -margin;
    }
    return positive || negative;
}

double face_cubic_value(const std::array<double, 10>& f, double u0, double u1, double u2)
{
    return u0 * (u0 * (f[0] * u0 + f[1] * u1 + f[2] * u2) + u1 * (f[3] * u1 + f[4] * u2) + f[5] * u2 * u2) +
           u1 * (u1 * (f[6] * u1 + f[7] * u2) + f[8] * u2 * u2) + f[9] * u2 * u2 * u2;
}

} // namespace

double TetLevelFunction::sign_of(const Eigen::Vector4d& w) const
{
    if (level.kind == TensorLevel::Determinant) {
        const DeterminantCubic& cubic = determinant_cubic();
        const double value = cubic_value(cubic.coefficients, w);
        const double size = weight_size(w);
        if (std::abs(value) > 2.0 * cubic.rounding * size * size * size)
            return value > 0.0 ? 1.0 : -1.0;
    }
    // As the value's own tests take it: not below 0 and not 0 (a NaN too) is above.
    const double value = judged_value(tensor_of_weights(w));
    return value < 0.0 ? -1.0 : value == 0.0 ? 0.0 : 1.0;
}

Vector3 TetLevelFunction::unit_gradient(const Vector3& x) const
{
    return fromEigen(levelGradient(level, tensorOf(tensor_at(toEigen(x))), cornerTensors, weightGradients));
}

bool TetLevelFunction::follows(const std::array<Vector3, 3>& corners) const
{
    return follows(corners, {nullptr, nullptr, nullptr});
}

bool TetLevelFunction::follows(const std::array<Vector3, 3>& corners,
                               const std::array<MidpointSample*, 3>& midpoints) const
{
    const Eigen::Vector3d a = toEigen(corners[0]), b = toEigen(corners[1]), c = toEigen(corners[2]);
    const Eigen::Vector3d normal = (b - a).cross(c - a);
    const Eigen::Vector3d unitNormal = unit_or_zero(normal);
    const double longestSquared = std::max({(b - a).squaredNorm(), (c - b).squaredNorm(), (a - c).squaredNorm()});
    // The corners lie on the set: no point of a triangle smaller than the reach is farther.
    const bool small = longestSquared <= reach * reach;
    // Turned or not, a triangle this small shows nothing, and its normal is rounding noise.
    const bool seen = longestSquared > 1e-6 * reach * reach;
    const Eigen::Vector3d centre = (a + b + c) / 3.0;
    const std::array<Eigen::Vector3d, 4> samples{centre, Eigen::Vector3d((a + b) / 2.0),
                                                 Eigen::Vector3d((b + c) / 2.0), Eigen::Vector3d((c + a) / 2.0)};
    for (int i = 0; i < 4; ++i) {
        const Eigen::Vector3d& x = samples[i];
        MidpointSample* known = i > 0 ? midpoints[i - 1] : nullptr;
        // Past the centre's facing, a small triangle's samples show nothing; and where the other
        // triangle on the edge found the set along the gradient, the midpoint is done.
        if (i > 0 && (small || (known && known->alongGradient == MidpointSample::yes)))
            continue;
        const Vector5d t = tensor_at(x);
        const double here = judged_value(t);
        const Eigen::Vector3d gradient = levelGradient(level, tensorOf(t), cornerTensors, weightGradients);
        // A triangle that is not a sliver faces increasing values.
        if (x == centre && seen && normal.squaredNorm() > 1e-4 * longestSquared * longestSquared &&
            normal.dot(gradient) < 0.0)
            return false;
        if (small || here == 0.0 || beside_level_edge(x)) {
            if (known)
                known->alongGradient = MidpointSample::yes;
            continue;
        }
        // Along the gradient, or along the triangle's normal where the gradient points along a
        // narrow neck of the set, a change of sign within the reach; stepped outwards in sixteenths
        // of it, since the line can cross a narrow neck or two crossing sheets twice within it.
        // From a point on a face (a chord of the set's curve there) not through that face: the set
        // beyond it is not this patch's.
        const Eigen::Vector4d w = weights_at(x);
        const bool onFace = (w.array().abs() <= onFaceWeight).any();
        const auto reached = [&](const Eigen::Vector3d& across) {
            if (across.isZero())
                return false;
            // Off the faces no side closes: where a far end of the search lies on the other side or
            // on the set, the steps meet the change on the way there, so the ends are asked first.
            if (!onFace)
                for (const double end : {-reach, reach}) {
                    const double far = sign_of(weights_at(x + end * across));
                    if ((far < 0.0) != (here < 0.0) || far == 0.0)
                        return true;
                }
            std::array<double, 2> last{here, here};
            std::array<bool, 2> open{true, true};
            for (int step = 0; step <= reachSteps && (open[0] || open[1]); ++step)
                for (int side = 0; side < 2; ++side) {
                    if (!open[side])
                        continue;
                    const double along = step == 0 ? 0.5 / reachSteps : double(step) / reachSteps;
                    const Eigen::Vector3d y = x + (side == 0 ? -along : along) * reach * across;
                    const Eigen::Vector4d v = weights_at(y);
                    for (int k = 0; k < 4; ++k)
                        open[side] = open[side] && !(std::abs(w(k)) <= onFaceWeight && v(k) < -onFaceWeight);
                    if (!open[side])
                        continue;
                    const double next = sign_of(v);
                    if ((next < 0.0) != (last[side] < 0.0) || next == 0.0)
                        return true;
                    last[side] = next;
                }
            return false;
        };
        // The answers that depend on the point alone, found once for both triangles at a midpoint.
        const auto once = [&](MidpointSample::Answer MidpointSample::*answer, const auto& find) {
            if (known && known->*answer != MidpointSample::unknown)
                return known->*answer == MidpointSample::yes;
            const bool found = find();
            if (known)
                known->*answer = found ? MidpointSample::yes : MidpointSample::no;
            return found;
        };
        if (once(&MidpointSample::alongGradient, [&] { return reached(gradient); }) || reached(unitNormal))
            continue;
        // On a face: within the face, towards the curve.
        const bool inFace = once(&MidpointSample::inFace, [&] {
            for (int k = 0; k < 4; ++k)
                if (std::abs(w(k)) <= onFaceWeight) {
                    const Eigen::Vector3d n = face_normal(k);
                    if (reached(unit_or_zero(gradient - gradient.dot(n) * n)))
                        return true;
                }
            return false;
        });
        if (!inFace)
            return false;
    }
    return true;
}

bool TetLevelFunction::beside_level_edge(const Eigen::Vector3d& x) const
{
    return std::any_of(levelEdges.begin(), levelEdges.end(), [&](const std::array<int, 2>& e) {
        Vector3 nearest;
        return QuonMath::closestPointOnSegment(tet.points[e[0]], tet.points[e[1]], fromEigen(x), nearest) <= reach;
    });
}

bool TetLevelFunction::on_level_edge(const Eigen::Vector4d& w) const
{
    return std::any_of(levelEdges.begin(), levelEdges.end(), [&](const std::array<int, 2>& e) {
        for (int k = 0; k < 4; ++k)
            if (k != e[0] && k != e[1] && std::abs(w(k)) > onFaceWeight)
                return false;
        return true;
    });
}

Eigen::Vector4d TetLevelFunction::weights_at(const Eigen::Vector3d& x) const
{
    const Eigen::Vector3d w = weightGradients * (x - toEigen(tet.points[0]));
    return Eigen::Vector4d(1.0 - w.sum(), w(0), w(1), w(2));
}

Eigen::Vector3d TetLevelFunction::face_normal(int k) const
{
    // The gradient of corner k's weight is normal to the face opposite it.
    const Eigen::Vector3d g = k == 0 ? Eigen::Vector3d(-weightGradients.colwise().sum().transpose())
                                     : Eigen::Vector3d(weightGradients.row(k - 1).transpose());
    return g.normalized();
}

bool TetLevelFunction::judge(const std::vector<std::array<Vector3, 3>>& part) const
{
    return std::all_of(part.begin(), part.end(), [this](const std::array<Vector3, 3>& t) { return follows(t); }) &&
           reaches_face_curves(part);
}

bool TetLevelFunction::judge(const SubdividedPatch& patch) const
{
    // An edge's midpoint is sampled once for the two triangles beside it: the triangles' edges
    // (3·t + e, from corner e to the next) by their first end, then numbered by their other end.
    const size_t count = patch.triangles.size();
    const auto endsOf = [&](size_t edge) {
        const std::array<int, 3>& t = patch.triangles[edge / 3];
        const int e = static_cast<int>(edge % 3);
        return std::minmax(t[e], t[(e + 1) % 3]);
    };
    std::vector<int> firstOf(patch.points.size() + 1, 0);
    for (size_t edge = 0; edge < 3 * count; ++edge)
        ++firstOf[endsOf(edge).first + 1];
    std::partial_sum(firstOf.begin(), firstOf.end(), firstOf.begin());
    std::vector<int> byFirst(3 * count);
    std::vector<int> filled(firstOf.begin(), firstOf.end() - 1);
    for (size_t edge = 0; edge < 3 * count; ++edge)
        byFirst[filled[endsOf(edge).first]++] = static_cast<int>(edge);
    std::vector<int> edgeOf(3 * count);
    int edges = 0;
    for (size_t v = 0; v < patch.points.size(); ++v)
        for (int i = firstOf[v]; i < firstOf[v + 1]; ++i) {
            int same = firstOf[v];
            while (same < i && endsOf(byFirst[same]).second != endsOf(byFirst[i]).second)
                ++same;
            edgeOf[byFirst[i]] = same < i ? edgeOf[byFirst[same]] : edges++;
        }
    std::vector<MidpointSample> midpoints(static_cast<size_t>(edges));
    std::vector<std::array<Vector3, 3>> part;
    part.reserve(count);
    for (size_t t = 0; t < count; ++t) {
        const std::array<int, 3>& corners = patch.triangles[t];
        part.push_back({patch.points[corners[0]].position, patch.points[corners[1]].position,
                        patch.points[corners[2]].position});
        if (!follows(part.back(), {&midpoints[edgeOf[3 * t]], &midpoints[edgeOf[3 * t + 1]],
                                   &midpoints[edgeOf[3 * t + 2]]}))
            return false;
    }
    return reaches_face_curves(part);
}

bool TetLevelFunction::reaches_face_curves(const std::vector<std::array<Vector3, 3>>& part) const
{
    // Each corner's weights, once.
    std::vector<std::array<Eigen::Vector4d, 3>> weights(part.size());
    for (size_t i = 0; i < part.size(); ++i)
        for (int c = 0; c < 3; ++c)
            weights[i][c] = weights_at(toEigen(part[i][c]));
    for (int k = 0; k < 4; ++k) {
        std::vector<std::pair<Vector3, Vector3>> edges;
        for (size_t i = 0; i < part.size(); ++i)
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                if (std::abs(weights[i][e](k)) <= onFaceWeight && std::abs(weights[i][f](k)) <= onFaceWeight)
                    edges.emplace_back(part[i][e], part[i][f]);
            }
        // The points follow the curve: the edge that reached one mostly reaches the next.
        size_t last = 0;
        const auto reaches = [&](size_t e, const Vector3& p) {
            Vector3 nearest;
            return QuonMath::closestPointOnSegment(edges[e].first, edges[e].second, p, nearest) <= reach;
        };
        for (const Vector3& p : face_curve_points(k)) {
            if (last < edges.size() && reaches(last, p))
                continue;
            last = 0;
            while (last < edges.size() && !reaches(last, p))
                ++last;
            if (last == edges.size())
                return false;
        }
    }
    return true;
}

bool TetLevelFunction::faces_up(const SubdividedPatch& patch) const
{
    // Of a triangle this small, relative to the longest edge squared, the winding is rounding; and
    // a triangle nearer than this cosine to standing across its gradients is counted as turned
    // (the gradients, found elsewhere, may differ in their last bits).
    constexpr double noArea = 1e-12;
    constexpr double acrossCosine = 1e-3;
    const double size = reach / judgedSag;
    // The gradients found again from the positions, as an independent check finds them: where the
    // tensor nearly vanishes their direction is noise, and the one the lattice's root gave differs.
    std::vector<Vector3> gradients(patch.points.size());
    for (size_t v = 0; v < gradients.size(); ++v)
        gradients[v] = unit_gradient(patch.points[v].position);
    return std::all_of(patch.triangles.begin(), patch.triangles.end(), [&](const std::array<int, 3>& t) {
        const Vector3 &a = patch.points[t[0]].position, &b = patch.points[t[1]].position,
                      &c = patch.points[t[2]].position;
        const Vector3 winding = Vector3::cross(b - a, c - a);
        const Vector3 up = gradients[t[0]] + gradients[t[1]] + gradients[t[2]];
        return !(winding.length() > noArea * size * size) || !(up.length() > 0.5) ||
               Vector3::dot(winding, up) >= acrossCosine * winding.length() * up.length();
    });
}

bool TetLevelFunction::reaches_points(const SubdividedPatch& patch, const std::vector<Vector3>& points) const
{
    if (points.empty())
        return true;
    // The points themselves are sampled: patchSag of the longest edge, not the judges' share of it.
    const double within = reach / judgedSag * patchSag;
    // The triangles by the cells of a grid their boxes, widened by that, overlap.
    const double cell = 8.0 * within;
    const auto cellOf = [cell](double x) { return static_cast<std::int64_t>(std::floor(x / cell)); };
    const auto key = [](std::int64_t i, std::int64_t j, std::int64_t k) {
        return static_cast<std::uint64_t>(((i * 73856093) ^ (j * 19349663) ^ (k * 83492791)));
    };
    std::unordered_multimap<std::uint64_t, int> cells;
    for (size_t t = 0; t < patch.triangles.size(); ++t) {
        Vector3 low = patch.points[patch.triangles[t][0]].position, high = low;
        for (const int v : patch.triangles[t])
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], patch.points[v].position[i] - within);
                high[i] = std::max(high[i], patch.points[v].position[i] + within);
            }
        for (std::int64_t i = cellOf(low.x); i <= cellOf(high.x); ++i)
            for (std::int64_t j = cellOf(low.y); j <= cellOf(high.y); ++j)
                for (std::int64_t k = cellOf(low.z); k <= cellOf(high.z); ++k)
                    cells.emplace(key(i, j, k), static_cast<int>(t));
    }
    return std::all_of(points.begin(), points.end(), [&](const Vector3& p) {
        const auto [from, to] = cells.equal_range(key(cellOf(p.x), cellOf(p.y), cellOf(p.z)));
        return std::any_of(from, to, [&](const std::pair<const std::uint64_t, int>& entry) {
            const std::array<int, 3>& t = patch.triangles[entry.second];
            const Vector3 q = QuonMath::closestPointOnTriangle(
                p, patch.points[t[0]].position, patch.points[t[1]].position, patch.points[t[2]].position);
            return (q - p).lengthSquared() <= within * within;
        });
    });
}

// The search for the level set's curve on the face opposite one corner (face_curve_points): the
// triangles of a regular lattice on the face that the curve crosses are split in four down to twice
// the reach, and the roots found on the edges of the smallest, so that they lie along the curve
// about the reach apart and a chord from which the curve bulges further between two lattice edges
// is found out. The triangles met lie on the lattice of `steps` per edge, whose points are numbered
// once.
class TetLevelFunction::FaceCurveSearch {
public:
    FaceCurveSearch(const TetLevelFunction& levelFunction, int k) : function(levelFunction)
    {
        for (int c = 0, i = 0; c < 4; ++c)
            if (c != k)
                corner[i++] = c;
        for (int i = 0; i < 3; ++i)
            cornerAt[i] = toEigen(function.tet.points[corner[i]]);
        double longestEdge = 0.0;
        for (int e = 0; e < 3; ++e)
            longestEdge = std::max(longestEdge, (cornerAt[(e + 1) % 3] - cornerAt[e]).norm());
        while (longestEdge / steps > 2.0 * function.reach && steps < (coarseSteps << maxFaceCurveHalvings))
            steps *= 2;
        if (cubic) {
            onFace = face_cubic(function.determinant_cubic().coefficients, corner);
            rounding = function.determinant_cubic().rounding;
        }
    }

    // det T keeps one sign over the face: no value would change sign.
    bool keeps_sign() const { return cubic && face_keeps_sign(onFace, function.determinant_cubic().margin); }

    // The roots on the lattice's edges where the curve crosses them, from each coarse triangle on.
    std::vector<Vector3> roots()
    {
        scratch.start(static_cast<size_t>(index({steps, 0})) + 1);
        const int s = steps / coarseSteps;
        for (int i = 0; i < steps; i += s)
            for (int j = 0; i + j < steps; j += s) {
                split({Point{i, j}, Point{i + s, j}, Point{i, j + s}}, s);
                if (i + j + s < steps)
                    split({Point{i + s, j}, Point{i + s, j + s}, Point{i, j + s}}, s);
            }
        return std::move(found);
    }

private:
    // Lattice steps per face edge where the search starts.
    static constexpr int coarseSteps = 16;
    // A root is narrowed down to this part of the reach.
    static constexpr double rootPrecision = 1.0 / 256;
    // Each lattice edge, from its end (i, j) towards (i + 1, j), (i, j + 1) or (i + 1, j − 1), is met
    // by the two triangles beside it: its root is found once, unless the search met the value 0 (it
    // then takes a side by an end's sign, so from the other end it may end elsewhere, and that root
    // is kept as well).
    enum Searched : unsigned char { rootFound, metZero };

    // What the search knows of its lattice's points and edges, kept per thread between searches:
    // an entry counts only when its stamp is the search's, so nothing is cleared.
    struct Scratch {
        std::uint32_t search = 0;
        std::vector<std::uint32_t> pointStamps;
        std::vector<double> values;
        std::vector<std::uint32_t> edgeStamps;
        std::vector<unsigned char> edgeStates;

        // Starts a search over `points` lattice points.
        void start(size_t points)
        {
            if (pointStamps.size() < points) {
                pointStamps.resize(points, 0);
                values.resize(points);
                edgeStamps.resize(3 * points, 0);
                edgeStates.resize(3 * points);
            }
            if (++search == 0) {
                std::fill(pointStamps.begin(), pointStamps.end(), 0);
                std::fill(edgeStamps.begin(), edgeStamps.end(), 0);
                search = 1;
            }
        }
    };

    using Point = std::array<int, 2>;

    int index(const Point& p) const { return p[0] * (steps + 1) - p[0] * (p[0] - 1) / 2 + p[1]; }

    Eigen::Vector4d weights(const Point& p) const
    {
        Eigen::Vector4d w = Eigen::Vector4d::Zero();
        w(corner[0]) = double(steps - p[0] - p[1]) / steps;
        w(corner[1]) = double(p[0]) / steps;
        w(corner[2]) = double(p[1]) / steps;
        return w;
    }

    Eigen::Vector3d at(const Point& p) const
    {
        return Eigen::Vector3d((cornerAt[0] * (steps - p[0] - p[1]) + cornerAt[1] * p[0] + cornerAt[2] * p[1]) / steps);
    }

    // det T on the face is a cubic in the face's three weights (whose sizes sum to 1): its value, and
    // whether it decides the sign beyond twice its rounding, as sign_of's does; elsewhere, and for
    // the mode, the tensor is evaluated.
    std::pair<double, bool> cubic_value(const Eigen::Vector4d& w) const
    {
        const double v = face_cubic_value(onFace, w(corner[0]), w(corner[1]), w(corner[2]));
        return {v, std::abs(v) > 2.0 * rounding};
    }

    double value_at_weights(const Eigen::Vector4d& w) const
    {
        if (cubic) {
            const auto [v, decides] = cubic_value(w);
            if (decides)
                return v;
        }
        return function.judged_value(function.tensor_of_weights(w));
    }

    // The function's value at a lattice point, found where first asked for.
    double value_at(const Point& p)
    {
        const int i = index(p);
        if (scratch.pointStamps[i] != scratch.search) {
            scratch.pointStamps[i] = scratch.search;
            scratch.values[i] = value_at_weights(weights(p));
        }
        return scratch.values[i];
    }

    // Along the lattice edge from pa to pb where the function's values fa and fb have opposite signs:
    // the place of its root (0 at pa, 1 at pb), by regula falsi (the Illinois variant), halving the
    // bracket where it stalls; and whether the search met the value 0. A value of det T that does
    // not decide its sign is within rounding of the root.
    std::pair<double, bool> root_along(const Point& pa, double fa, const Point& pb, double fb) const
    {
        const Eigen::Vector4d wa = weights(pa), step = weights(pb) - wa;
        // The value at s, and whether it decides the side.
        const auto valueAlong = [&](double s) {
            const Eigen::Vector4d w = wa + s * step;
            return cubic ? cubic_value(w) : std::pair{function.judged_value(function.tensor_of_weights(w)), true};
        };
        const double width = rootPrecision * function.reach / (at(pb) - at(pa)).norm();
        double sa = 0.0, sb = 1.0, s = 0.5;
        bool zero = false, settled = false;
        int kept = 0;
        // Takes the value at s into the bracket; false where s is the root.
        const auto narrow = [&](double next) {
            s = next;
            const auto [f, decides] = valueAlong(s);
            if (!decides || f == 0.0) {
                zero = decides;
                return false;
            }
            if ((f < 0.0) == (fa < 0.0)) {
                sa = s;
                fa = f;
                if (kept == 1)
                    fb /= 2.0;
                kept = 1;
            } else {
                sb = s;
                fb = f;
                if (kept == -1)
                    fa /= 2.0;
                kept = -1;
            }
            return true;
        };
        double before = 2.0, twoBefore = 2.0;
        while (!settled && sb - sa > width) {
            const bool stalled = sb - sa > 0.5 * twoBefore;
            twoBefore = before;
            before = sb - sa;
            double next = stalled ? 0.5 * (sa + sb) : (sa * fb - sb * fa) / (fb - fa);
            if (!(next > sa && next < sb))
                next = 0.5 * (sa + sb);
            settled = !narrow(next);
            // A step of the precision past it, to close the bracket where the root is that near.
            const double past = s == sa ? s + width : s - width;
            if (!settled && sb - sa > width && past > sa && past < sb)
                settled = !narrow(past);
            if (!settled)
                s = 0.5 * (sa + sb);
        }
        return {s, zero};
    }

    // Adds the root on the lattice edge from pa to pb where fa and fb have opposite signs, unless
    // it was found from the edge's other triangle.
    void add_root(const Point& pa, double fa, const Point& pb, double fb)
    {
        if (fa == 0.0 || fb == 0.0 || (fa < 0.0) == (fb < 0.0))
            return;
        const bool fromA = pb[0] > pa[0] || (pb[0] == pa[0] && pb[1] > pa[1]);
        const Point& from = fromA ? pa : pb;
        const Point& to = fromA ? pb : pa;
        const int edge = 3 * index(from) + (to[0] == from[0] ? 1 : to[1] == from[1] ? 0 : 2);
        const bool seen = scratch.edgeStamps[edge] == scratch.search;
        if (seen && scratch.edgeStates[edge] == rootFound)
            return;
        const auto [s, zero] = root_along(pa, fa, pb, fb);
        if (!seen) {
            scratch.edgeStamps[edge] = scratch.search;
            scratch.edgeStates[edge] = zero ? metZero : rootFound;
        }
        const Eigen::Vector3d a = at(pa), b = at(pb);
        found.push_back(fromEigen(a + s * (b - a)));
    }

    // The roots on the edges of lattice triangle p of `size` steps, split in four down to one step
    // where the curve crosses it. Where the function vanishes at a lattice point (a line of the set
    // along an edge of the tetrahedron, say), the edges from it show no change of sign, though the
    // curve can run on from there: the triangles around it are split too.
    void split(const std::array<Point, 3>& p, int size)
    {
        const auto signOf = [](double value) { return value < 0.0 ? -1.0 : value == 0.0 ? 0.0 : 1.0; };
        const std::array<double, 3> f{value_at(p[0]), value_at(p[1]), value_at(p[2])};
        const bool crossed =
            f[0] == 0.0 || f[1] == 0.0 || f[2] == 0.0 || signOf(f[0]) != signOf(f[1]) || signOf(f[1]) != signOf(f[2]);
        if (!crossed)
            return;
        if (size == 1) {
            for (int e = 0; e < 3; ++e)
                add_root(p[e], f[e], p[(e + 1) % 3], f[(e + 1) % 3]);
            return;
        }
        std::array<Point, 3> m;
        for (int e = 0; e < 3; ++e)
            m[e] = {(p[e][0] + p[(e + 1) % 3][0]) / 2, (p[e][1] + p[(e + 1) % 3][1]) / 2};
        for (int e = 0; e < 3; ++e)
            split({p[e], m[e], m[(e + 2) % 3]}, size / 2);
        split(m, size / 2);
    }

    static Scratch& thread_scratch()
    {
        thread_local Scratch scratch;
        return scratch;
    }

    const TetLevelFunction& function;
    // The face's corners, ascending, and their positions.
    std::array<int, 3> corner{};
    std::array<Eigen::Vector3d, 3> cornerAt;
    int steps = coarseSteps;
    const bool cubic = function.level.kind == TensorLevel::Determinant;
    std::array<double, 10> onFace{};
    double rounding = 0.0;
    Scratch& scratch = thread_scratch();
    std::vector<Vector3> found;
};

const std::vector<Vector3>& TetLevelFunction::face_curve_points(int k) const
{
    std::optional<std::vector<Vector3>>& found = faceCurvePoints[k];
    if (found)
        return *found;
    // det T keeps one sign all over the tetrahedron: no value below would change sign.
    if (level.kind == TensorLevel::Determinant && determinant_cubic().sign != 0)
        return found.emplace();
    FaceCurveSearch search(*this, k);
    if (search.keeps_sign())
        return found.emplace();
    return found.emplace(search.roots());
}

SubdividedPatch TetLevelFunction::finest_needed_patch(int fewest, unsigned unthinnedRims) const
{
    const std::array<double, 4> rimTolerances = rim_tolerances(thinningShare, unthinnedRims);
    SubdividedPatch patch;
    // The cubes of the last steps that the surface crossed, and the lattice points of all steps so
    // far that are corners of the surface, but for those on an edge on the set.
    std::vector<Cube> mixed;
    std::vector<Vector3> onSet;
    for (int divisions = tetSubdivisions; divisions <= finestTetSubdivisions; divisions *= 2) {
        LatticeMarch march(tet, level, divisions);
        if (divisions <= uniformTetSubdivisions) {
            march.march_all();
        } else {
            // Finer steps only about the surface: the cubes within those the last steps crossed and
            // those that hold points of its curves on the faces, and on from them.
            std::vector<Cube> seeds;
            for (const Cube& c : mixed)
                for (int corner = 0; corner < 8; ++corner)
                    seeds.push_back(
                        {2 * c[0] + (corner & 1), 2 * c[1] + (corner >> 1 & 1), 2 * c[2] + (corner >> 2 & 1)});
            for (int k = 0; k < 4; ++k)
                for (const Vector3& p : face_curve_points(k))
                    seeds.push_back(march.cube_of(weights_at(toEigen(p))));
            march.march_from(seeds);
        }
        mixed = std::move(march.mixed);
        for (const Vector3& p : march.onSet)
            if (!on_level_edge(weights_at(toEigen(p))))
                onSet.push_back(p);
        if (divisions < fewest && divisions < finestTetSubdivisions)
            continue;
        // The lattice decides whether these steps follow the surface. The lattice points on the
        // set at corners of the surface, on these steps or coarser ones, must be reached too: where
        // a sheet only touches a face there, no sign on the face tells the judge of it, and the
        // marching may take the crossing elsewhere. Where it follows, the patch is the lattice
        // thinned where it lies flat, as far as that still passes the judge.
        const SubdividedPatch& lattice = march.patch;
        bool follows = false;
        const auto judgeLattice = [&] {
            follows = manifold(lattice) && judge(lattice) && faces_up(lattice) && reaches_points(lattice, onSet);
        };
        // On the uniform steps and finer the lattice mostly follows: thinned while it is judged,
        // on another thread where one is free (a tetrahedron redone alone by a join).
        std::optional<SubdividedPatch> thinned;
        if (divisions >= uniformTetSubdivisions)
            QuonMath::runTogether([&] { thinned = simplified_patch(lattice, thinningShare * reach, rimTolerances); },
                                  judgeLattice);
        else
            judgeLattice();
        if (!follows && divisions < finestTetSubdivisions)
            continue;
        patch = thinned ? std::move(*thinned) : simplified_patch(lattice, thinningShare * reach, rimTolerances);
        patch.follows = follows;
        if (follows && !(judge(patch) && faces_up(patch)))
            patch = less_thinned_patch(lattice, unthinnedRims);
        break;
    }
    set_directions(patch, tet);
    return patch;
}

std::array<double, 4> TetLevelFunction::rim_tolerances(double share, unsigned unthinnedRims) const
{
    std::array<double, 4> tolerances{};
    for (int k = 0; k < 4; ++k)
        tolerances[k] = unthinnedRims & (1u << k) ? 0.0 : share * faceReach[k];
    return tolerances;
}

SubdividedPatch TetLevelFunction::less_thinned_patch(const SubdividedPatch& lattice, unsigned unthinnedRims) const
{
    for (const double rimShare : {thinningShare, thinningShare / 4.0}) {
        SubdividedPatch patch =
            simplified_patch(lattice, thinningShare / 4.0 * reach, rim_tolerances(rimShare, unthinnedRims));
        if (judge(patch) && faces_up(patch))
            return patch;
    }
    return lattice;
}

std::string named_tets_line(const char* surface, const std::vector<NamedTets>& groups)
{
    std::string line;
    for (const NamedTets& group : groups) {
        if (group.tets.empty())
            continue;
        line += line.empty() ? std::string(surface) + ": " : "; ";
        line += group.what;
        for (size_t i = 0; i < group.tets.size(); ++i)
            line += (i == 0 ? " in tets " : ", ") + std::to_string(group.tets[i]);
    }
    return line;
}
