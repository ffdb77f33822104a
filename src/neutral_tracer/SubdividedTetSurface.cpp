#include "neutral_tracer/SubdividedTetSurface.h"

#include "math/DenseSolvers.h"
#include "math/GeometryHelpers.h"
#include "neutral_tracer/ModeSurfaceParams.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <boost/math/tools/toms748_solve.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

using QuonMath::Vector3;
using QuonMath::Vector5d;

// Within this of 0, a point's weight of corner k puts it on the face opposite k.
constexpr double onFaceWeight = 1e-9;
// The steps of the judge's search for the level set within the reach.
constexpr int reachSteps = 16;

// Samples along a sub-edge from a lattice point on the set, for a sheet of the set that crosses it.
constexpr int zeroEndSamples = 8;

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
    const double squared = T.squaredNorm();
    const double scale = level.kind == TensorLevel::Mode && squared > 0.0 ? 3.0 * T.determinant() / squared : 0.0;
    Eigen::Vector4d g;
    for (int k = 0; k < 4; ++k)
        g(k) = adj.cwiseProduct(C[k]).sum() - scale * T.cwiseProduct(C[k]).sum();
    return unit_or_zero(M.transpose() * (g.tail<3>().array() - g(0)).matrix());
}

// A segment between two points of a face's lattice, its ends in a fixed order (by their bytes), so
// that both triangles beside it name it alike: the same ends are the same bits in both, being
// halved from the same lattice points.
class SubEdge {
public:
    SubEdge() = default;
    SubEdge(const Eigen::Vector3d& a, const Eigen::Vector3d& b)
    {
        const bool aFirst = std::memcmp(a.data(), b.data(), 3 * sizeof(double)) < 0;
        std::memcpy(ends.data(), (aFirst ? a : b).data(), 3 * sizeof(double));
        std::memcpy(ends.data() + 3, (aFirst ? b : a).data(), 3 * sizeof(double));
    }
    bool operator==(const SubEdge& other) const { return std::memcmp(ends.data(), other.ends.data(), sizeof ends) == 0; }
    size_t hash() const
    {
        std::uint64_t h = 0;
        for (const double x : ends) {
            std::uint64_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }

private:
    std::array<double, 6> ends{};
};

// What is known of each sub-edge met so far: open addressing in one block, no allocation per entry.
template <class Value>
class SubEdgeTable {
public:
    // The entry of the sub-edge (valid until the next emplace), and whether it was just made
    // (holding `initial`).
    std::pair<Value*, bool> emplace(const SubEdge& key, const Value& initial)
    {
        if (2 * (count + 1) > slots.size())
            grow();
        const size_t mask = slots.size() - 1;
        for (size_t i = key.hash() & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (!slot.used) {
                slot = Slot{key, initial, true};
                ++count;
                return {&slot.value, true};
            }
            if (slot.key == key)
                return {&slot.value, false};
        }
    }

private:
    struct Slot {
        SubEdge key;
        Value value;
        bool used;
    };
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(256, 2 * slots.size()), Slot{SubEdge(), Value(), false});
        old.swap(slots);
        count = 0;
        for (const Slot& slot : old)
            if (slot.used)
                emplace(slot.key, slot.value);
    }
    std::vector<Slot> slots;
    size_t count = 0;
};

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
    const double mode =
        norm > 0.0 && T.determinant() != 0.0 ? 3.0 * std::sqrt(6.0) * (T / norm).determinant() : 0.0;
    return std::clamp(mode, -1.0, 1.0) - level.value;
}

namespace {

// The place of lattice point (x, y, z) in the lattice n ≥ x ≥ y ≥ z ≥ 0, stored layer by layer of x.
int lattice_index(int x, int y, int z)
{
    return x * (x + 1) * (x + 2) / 6 + y * (y + 1) / 2 + z;
}

// The lattice of n steps with corner weights (n − x, x − y, y − z, z): each point's position,
// tensor, level value and key.
std::vector<LatticePoint> level_lattice(const SubdivisionTet& tet, const TensorLevel& level, int n)
{
    std::array<int, 4> byId{0, 1, 2, 3};
    std::sort(byId.begin(), byId.end(), [&tet](int a, int b) { return tet.ids[a] < tet.ids[b]; });
    std::vector<LatticePoint> lattice(static_cast<size_t>(n + 1) * (n + 2) * (n + 3) / 6);
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y <= x; ++y)
            for (int z = 0; z <= y; ++z) {
                const std::array<int, 4> a{n - x, x - y, y - z, z};
                LatticePoint& p = lattice[lattice_index(x, y, z)];
                // Summed with the integer weights and scaled once: where the corner tensors are
                // short binary fractions the sum is exact, and a lattice point that lies on the set
                // has the value 0, not rounding noise of either sign.
                Vector5d sum = Vector5d::Zero();
                for (int k : byId) {
                    if (a[k] == 0)
                        continue;
                    sum += double(a[k]) * tet.coeffs[k];
                    p.position += double(a[k]) * toEigen(tet.points[k]);
                    p.key[p.keyLength++] = {tet.ids[k], a[k]};
                }
                p.tensor = sum / double(n);
                p.position /= double(n);
                p.value = level.kind == TensorLevel::Determinant
                              ? tensor_level_value(level, sum) / (double(n) * n * n)
                              : tensor_level_value(level, sum);
            }
    return lattice;
}

} // namespace

SubdividedPatch subdivided_tet_surface(const SubdivisionTet& tet, const TensorLevel& level, int divisions)
{
    const int n = std::max(divisions, 1);
    const std::vector<LatticePoint> lattice = level_lattice(tet, level, n);

    Eigen::Matrix3d edges;
    for (int k = 0; k < 3; ++k)
        edges.col(k) = toEigen(tet.points[k + 1] - tet.points[0]);
    const Eigen::Matrix3d weightGradients = edges.inverse();
    const CornerTensors cornerTensors = cornerTensorsOf(tet);

    SubdividedPatch patch;
    // Looked up only: hashed, the sub-edge by its two lattice points, the point by its coordinates
    // as numbers (0 and −0 alike, as an ordered map would have them).
    std::unordered_map<std::uint64_t, int> crossings;
    const auto hashPosition = [](const std::array<double, 3>& p) {
        std::uint64_t h = 0;
        for (const double x : p) {
            const double number = x == 0.0 ? 0.0 : x;
            std::uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    };
    std::unordered_map<std::array<double, 3>, int, decltype(hashPosition)> pointAt(64, hashPosition);
    // The point where the function crosses the level between lattice points i (not above) and j
    // (above), solved along the sub-edge from its first end.
    const auto crossing = [&](int i, int j) {
        const auto [at, added] = crossings.emplace(
            static_cast<std::uint64_t>(std::min(i, j)) << 32 | static_cast<std::uint64_t>(std::max(i, j)), -1);
        if (!added)
            return at->second;
        const bool forward = comesFirst(lattice[i], lattice[j]);
        const LatticePoint& a = lattice[forward ? i : j];
        const LatticePoint& b = lattice[forward ? j : i];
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
        const auto [known, isNew] = pointAt.emplace(std::array<double, 3>{position.x(), position.y(), position.z()},
                                                    static_cast<int>(patch.points.size()));
        if (isNew) {
            const Vector5d t = a.tensor + s * step;
            const Eigen::Matrix3d T = tensorOf(t);
            const QuonMath::SymmetricEigen3 eigen = QuonMath::symmetricEigen(T);
            SubdivisionPoint point;
            point.position = fromEigen(position);
            point.direction = fromEigen(eigen.eigenvectors.col(1));
            point.normal = fromEigen(levelGradient(level, T, cornerTensors, weightGradients));
            patch.points.push_back(point);
        }
        return at->second = known->second;
    };
    // Wound towards the corners above the level, so neighbours agree. (By the gradients at the
    // corners instead, folds the lattice cannot resolve would wind against their neighbours.)
    const auto addTriangle = [&](int p, int q, int r, const Eigen::Vector3d& up) {
        if (p == q || q == r || r == p)
            return;
        const Eigen::Vector3d a = toEigen(patch.points[p].position);
        const Eigen::Vector3d normal =
            (toEigen(patch.points[q].position) - a).cross(toEigen(patch.points[r].position) - a);
        patch.triangles.push_back(normal.dot(up) >= 0.0 ? std::array<int, 3>{p, q, r} : std::array<int, 3>{p, r, q});
    };

    // The Kuhn simplices of the unit cubes that lie in the lattice: from (i, j, k) one step along
    // each axis in every order.
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            for (int k = 0; k <= j; ++k)
                for (const auto& order : orders) {
                    std::array<std::array<int, 3>, 4> v;
                    v[0] = {i, j, k};
                    bool inside = true;
                    for (int s = 0; s < 3 && inside; ++s) {
                        v[s + 1] = v[s];
                        ++v[s + 1][order[s]];
                        inside = v[s + 1][0] >= v[s + 1][1] && v[s + 1][1] >= v[s + 1][2];
                    }
                    if (!inside)
                        continue;
                    std::array<int, 4> corner, up{}, down{};
                    int ups = 0, downs = 0;
                    Eigen::Vector3d upSide = Eigen::Vector3d::Zero(), downSide = Eigen::Vector3d::Zero();
                    for (int c = 0; c < 4; ++c) {
                        corner[c] = lattice_index(v[c][0], v[c][1], v[c][2]);
                        const LatticePoint& p = lattice[corner[c]];
                        if (p.value > 0.0) {
                            up[ups++] = corner[c];
                            upSide += p.position;
                        } else {
                            down[downs++] = corner[c];
                            downSide += p.position;
                        }
                    }
                    if (ups == 0 || downs == 0)
                        continue;
                    const Eigen::Vector3d towardsUp = upSide / ups - downSide / downs;
                    if (ups == 1 || downs == 1) {
                        int p[3];
                        for (int e = 0; e < 3; ++e)
                            p[e] = ups == 1 ? crossing(down[e], up[0]) : crossing(down[0], up[e]);
                        addTriangle(p[0], p[1], p[2], towardsUp);
                    } else {
                        // The quad around the four crossed edges, in order.
                        const int q0 = crossing(down[0], up[0]), q1 = crossing(down[0], up[1]);
                        const int q2 = crossing(down[1], up[1]), q3 = crossing(down[1], up[0]);
                        addTriangle(q0, q1, q2, towardsUp);
                        addTriangle(q0, q2, q3, towardsUp);
                    }
                }
    orient_directions(patch);
    patch.divisions = n;
    return patch;
}

TetLevelFunction::TetLevelFunction(const SubdivisionTet& tet_, const TensorLevel& level_)
    : tet(tet_), level(level_), cornerTensors(cornerTensorsOf(tet_))
{
    Eigen::Matrix3d edges;
    double longest = 0.0;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            longest = std::max(longest, (tet.points[a] - tet.points[b]).length());
    for (int k = 0; k < 3; ++k)
        edges.col(k) = toEigen(tet.points[k + 1] - tet.points[0]);
    weightGradients = edges.inverse();
    reach = judgedSag * longest;
}

Vector5d TetLevelFunction::tensor_of_weights(const Eigen::Vector4d& w) const
{
    return w(0) * tet.coeffs[0] + w(1) * tet.coeffs[1] + w(2) * tet.coeffs[2] + w(3) * tet.coeffs[3];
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
    cubic.largest = largest;
    // A weight's rounding at x is a few units of the last place of |x| (and of the first corner's
    // position) times the weight's gradient; a point halved from two others some ten times over
    // drifts off their line by about as much per halving.
    double farthest = 0.0;
    for (const Vector3& p : tet.points)
        farthest = std::max({farthest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    const double gradients = 3.0 * weightGradients.cwiseAbs().rowwise().sum().maxCoeff();
    cubic.weightSlack = 64.0 * std::numeric_limits<double>::epsilon() * gradients * (farthest + reach / judgedSag);
    // The Bernstein coefficients: the cubic's divided by the number of orders of its indices. A
    // point a little outside (weights rounded) moves the value by far less than the margin.
    const double margin = 2.0 * cubic.rounding + 1e-9 * largest;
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

} // namespace

TetLevelFunction::SegmentSigns::SegmentSigns(const TetLevelFunction& function_, const Eigen::Vector3d& a,
                                             const Eigen::Vector3d& b)
    : function(function_)
{
    if (function.level.kind != TensorLevel::Determinant)
        return;
    const DeterminantCubic& form = function.determinant_cubic();
    const Eigen::Vector4d wa = function.weights_at(a), wb = function.weights_at(b);
    std::array<double, 4> p;
    double size = 0.0;
    for (int i = 0; i < 4; ++i) {
        const Eigen::Vector4d w = wa + (i / 3.0) * (wb - wa);
        p[i] = cubic_value(form.coefficients, w);
        size = std::max(size, weight_size(w));
    }
    p0 = p[0];
    d1 = p[1] - p[0];
    d2 = p[2] - 2.0 * p[1] + p[0];
    d3 = p[3] - 3.0 * p[2] + 3.0 * p[1] - p[0];
    // Newton's basis stays within 1, 3 and 3 on the segment, so the values' rounding grows at
    // most 27 times; the rest is the point's weights off the line, and the form's own rounding.
    const double sizeSquared = size * size;
    bound = 64.0 * form.rounding * sizeSquared * size + 12.0 * form.largest * sizeSquared * form.weightSlack +
            32.0 * std::numeric_limits<double>::epsilon() *
                (std::abs(p0) + 3.0 * std::abs(d1) + 3.0 * std::abs(d2) + std::abs(d3));
    cubic = bound < std::numeric_limits<double>::infinity();
}

double TetLevelFunction::SegmentSigns::at(double s, const Eigen::Vector3d& x) const
{
    if (cubic) {
        const double t = 3.0 * s;
        const double value = p0 + t * (d1 + 0.5 * (t - 1.0) * (d2 + (t - 2.0) / 3.0 * d3));
        if (std::abs(value) > bound)
            return value > 0.0 ? 1.0 : -1.0;
    }
    return function.sign_at(x);
}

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
    const double value = tensor_level_value(level, tensor_of_weights(w));
    return value < 0.0 ? -1.0 : value == 0.0 ? 0.0 : 1.0;
}

Vector3 TetLevelFunction::unit_gradient(const Vector3& x) const
{
    return fromEigen(levelGradient(level, tensorOf(tensor_at(toEigen(x))), cornerTensors, weightGradients));
}

bool TetLevelFunction::follows(const std::array<Vector3, 3>& corners) const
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
    for (const Eigen::Vector3d& x : {centre, Eigen::Vector3d((a + b) / 2.0), Eigen::Vector3d((b + c) / 2.0),
                                     Eigen::Vector3d((c + a) / 2.0)}) {
        const Vector5d t = tensor_at(x);
        const double here = tensor_level_value(level, t);
        const Eigen::Vector3d gradient = levelGradient(level, tensorOf(t), cornerTensors, weightGradients);
        // A triangle that is not a sliver faces increasing values.
        if (x == centre && seen && normal.squaredNorm() > 1e-4 * longestSquared * longestSquared &&
            normal.dot(gradient) < 0.0)
            return false;
        if (small || here == 0.0)
            continue;
        // Along the gradient, or along the triangle's normal where the gradient points along a
        // narrow neck of the set, a change of sign within the reach; stepped outwards in sixteenths
        // of it, since the line can cross a narrow neck or two crossing sheets twice within it.
        // From a point on a face (a chord of the set's curve there) not through that face: the set
        // beyond it is not this patch's.
        const Eigen::Vector4d w = weights_at(x);
        const auto reached = [&](const Eigen::Vector3d& across) {
            if (across.isZero())
                return false;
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
        if (reached(gradient) || reached(unitNormal))
            continue;
        // On a face: within the face, towards the curve.
        bool inFace = false;
        for (int k = 0; k < 4 && !inFace; ++k)
            if (std::abs(w(k)) <= onFaceWeight) {
                const Eigen::Vector3d n = face_normal(k);
                inFace = reached(unit_or_zero(gradient - gradient.dot(n) * n));
            }
        if (!inFace)
            return false;
    }
    return true;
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
    std::vector<std::array<Vector3, 3>> part;
    part.reserve(patch.triangles.size());
    for (const std::array<int, 3>& t : patch.triangles)
        part.push_back({patch.points[t[0]].position, patch.points[t[1]].position, patch.points[t[2]].position});
    return judge(part);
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

const std::vector<Vector3>& TetLevelFunction::face_curve_points(int k) const
{
    std::optional<std::vector<Vector3>>& found = faceCurvePoints[k];
    if (found)
        return *found;
    // det T keeps one sign all over the tetrahedron: no value below would change sign.
    if (level.kind == TensorLevel::Determinant && determinant_cubic().sign != 0)
        return found.emplace();
    // Lattice steps per face edge.
    constexpr int divisions = 16;
    // A root is bisected down to this part of the reach.
    constexpr double rootPrecision = 1.0 / 256;
    std::array<Eigen::Vector3d, 3> corners;
    for (int c = 0, i = 0; c < 4; ++c)
        if (c != k)
            corners[i++] = toEigen(tet.points[c]);
    const auto at = [&](int i, int j) {
        return (corners[0] * (divisions - i - j) + corners[1] * i + corners[2] * j) / divisions;
    };
    // Only the function's signs matter below.
    std::vector<double> values;
    for (int i = 0; i <= divisions; ++i)
        for (int j = 0; j <= divisions - i; ++j)
            values.push_back(sign_at(at(i, j)));
    const auto index = [](int i, int j) { return i * (divisions + 1) - i * (i - 1) / 2 + j; };
    std::vector<Vector3> roots;
    // Each sub-edge is met by the two triangles beside it: its middle's value is found once, and
    // its root too, unless the search met the value 0 (it then takes a side by an end's sign, so
    // from the other end it may end elsewhere, and that root is kept as well).
    SubEdgeTable<double> middleValues;
    SubEdgeTable<bool> searched;
    // The root on the segment from a to b where the function takes values of the two signs at its
    // ends; none where an end is on the set.
    const auto root = [&](Eigen::Vector3d a, double fa, Eigen::Vector3d b, double fb) {
        if (fa == 0.0 || fb == 0.0 || (fa < 0.0) == (fb < 0.0))
            return;
        const auto [known, first] = searched.emplace(SubEdge(a, b), true);
        if (!first && *known)
            return;
        bool metZero = false;
        const SegmentSigns signs(*this, a, b);
        double sa = 0.0, sb = 1.0;
        while ((b - a).norm() > rootPrecision * reach) {
            const Eigen::Vector3d m = (a + b) / 2.0;
            const double sm = (sa + sb) / 2.0;
            const double fm = signs.at(sm, m);
            metZero = metZero || fm == 0.0;
            if ((fm < 0.0) == (fa < 0.0)) {
                a = m;
                sa = sm;
                fa = fm;
            } else {
                b = m;
                sb = sm;
            }
        }
        if (first)
            *known = !metZero;
        roots.push_back(fromEigen((a + b) / 2.0));
    };
    const auto middleValue = [&](const Eigen::Vector3d& a, const Eigen::Vector3d& b, const Eigen::Vector3d& m) {
        const auto [known, first] = middleValues.emplace(SubEdge(a, b), 0.0);
        if (first)
            *known = sign_at(m);
        return *known;
    };
    // The lattice triangles the curve crosses are split in four down to twice the reach, and the
    // roots found on the edges of the smallest: so they lie along the curve about the reach apart,
    // and a chord from which the curve bulges further between two lattice edges is found out.
    // Where the function vanishes at a lattice point (a line of the set along an edge of the
    // tetrahedron, say), the edges from it show no change of sign, though the curve can run on
    // from there: the triangles around it are split too.
    const auto split = [&](const auto& self, const std::array<Eigen::Vector3d, 3>& p,
                           const std::array<double, 3>& f) -> void {
        const bool crossed = f[0] == 0.0 || f[1] == 0.0 || f[2] == 0.0 || (f[0] < 0.0) != (f[1] < 0.0) ||
                             (f[1] < 0.0) != (f[2] < 0.0);
        if (!crossed)
            return;
        if (std::max({(p[1] - p[0]).norm(), (p[2] - p[1]).norm(), (p[0] - p[2]).norm()}) <= 2.0 * reach) {
            for (int e = 0; e < 3; ++e)
                root(p[e], f[e], p[(e + 1) % 3], f[(e + 1) % 3]);
            return;
        }
        std::array<Eigen::Vector3d, 3> m;
        std::array<double, 3> fm;
        for (int e = 0; e < 3; ++e) {
            m[e] = (p[e] + p[(e + 1) % 3]) / 2.0;
            fm[e] = middleValue(p[e], p[(e + 1) % 3], m[e]);
        }
        for (int e = 0; e < 3; ++e)
            self(self, {p[e], m[e], m[(e + 2) % 3]}, {f[e], fm[e], fm[(e + 2) % 3]});
        self(self, m, fm);
    };
    for (int i = 0; i < divisions; ++i)
        for (int j = 0; i + j < divisions; ++j) {
            split(split, {at(i, j), at(i + 1, j), at(i, j + 1)},
                  {values[index(i, j)], values[index(i + 1, j)], values[index(i, j + 1)]});
            if (i + j + 1 < divisions)
                split(split, {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)},
                      {values[index(i + 1, j)], values[index(i + 1, j + 1)], values[index(i, j + 1)]});
        }
    return found.emplace(std::move(roots));
}

SubdividedPatch TetLevelFunction::finest_needed_patch(int fewest) const
{
    SubdividedPatch patch;
    for (int divisions = tetSubdivisions; divisions <= finestTetSubdivisions; divisions *= 2) {
        if (divisions < fewest && divisions < finestTetSubdivisions)
            continue;
        patch = subdivided_tet_surface(tet, level, divisions);
        patch.follows = judge(patch);
        if (patch.follows)
            break;
    }
    return patch;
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
