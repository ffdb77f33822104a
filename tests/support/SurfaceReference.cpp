// The checker's reference surface: marching tetrahedra on a fine lattice of every tetrahedron,
// with each point found as the root of the function along its sub-edge.
#include "math/ParallelPass.h"
#include "support/SurfaceCheckField.h"
#include "support/SurfaceChecker.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace surface_check {

double functionValue(const FieldMesh& field, const SurfaceFunction& function, int t, const std::array<double, 4>& b)
{
    return TetFunction(field, function, t).value(b);
}

namespace {

using Weights = std::array<double, 4>;

Weights lerp(const Weights& a, const Weights& b, double s)
{
    return {a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), a[2] + s * (b[2] - a[2]), a[3] + s * (b[3] - a[3])};
}

// The root of the function between a (value fa ≤ 0) and b (fb > 0): regula falsi with the
// Illinois halving, which keeps the bracket and converges superlinearly.
Weights rootBetween(const TetFunction& f, const Weights& a, double fa, const Weights& b, double fb)
{
    if (fa == 0.0)
        return a;
    double s0 = 0.0, s1 = 1.0;
    int side = 0;
    for (int iteration = 0; iteration < 200 && s1 - s0 > 1e-14; ++iteration) {
        double s = (s0 * fb - s1 * fa) / (fb - fa);
        if (!(s > s0 && s < s1))
            s = 0.5 * (s0 + s1);
        const double fs = f.value(lerp(a, b, s));
        if (fs == 0.0)
            return lerp(a, b, s);
        if (fs > 0.0) {
            s1 = s;
            fb = fs;
            if (side == 1)
                fa *= 0.5;
            side = 1;
        } else {
            s0 = s;
            fa = fs;
            if (side == -1)
                fb *= 0.5;
            side = -1;
        }
    }
    return lerp(a, b, 0.5 * (s0 + s1));
}

struct TetReference {
    std::vector<Vector3> points;
    std::vector<std::array<int, 3>> triangles;
    bool undefined = false;
};

// Below this everywhere on the lattice, the function vanishes on the whole tetrahedron.
constexpr double vanishing = 1e-13;

// The lattice n ≥ x ≥ y ≥ z ≥ 0 covers the tetrahedron, (x, y, z) having the weights
// ((n − x)/n, (x − y)/n, (y − z)/n, z/n); the Kuhn simplices of its unit cubes that lie in it
// triangulate it.
TetReference referenceOfTet(const TetFunction& f, int n)
{
    TetReference out;
    const int side = n + 1;
    const auto index = [side](int x, int y, int z) { return (x * side + y) * side + z; };
    const auto weights = [n](int x, int y, int z) {
        return Weights{double(n - x) / n, double(x - y) / n, double(y - z) / n, double(z) / n};
    };
    std::vector<double> value(static_cast<size_t>(side) * side * side, 0.0);
    double largest = 0.0;
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y <= x; ++y)
            for (int z = 0; z <= y; ++z) {
                const double v = f.value(weights(x, y, z));
                value[index(x, y, z)] = v;
                largest = std::max(largest, std::abs(v));
            }
    if (largest <= vanishing) {
        out.undefined = true;
        return out;
    }
    std::unordered_map<long, int> edgePoint;
    // The point on the lattice edge (p, q), p not positive and q positive.
    const auto crossing = [&](const std::array<int, 3>& p, const std::array<int, 3>& q) {
        const int ip = index(p[0], p[1], p[2]), iq = index(q[0], q[1], q[2]);
        const long key = static_cast<long>(ip) * side * side * side + iq;
        const auto [at, added] = edgePoint.emplace(key, static_cast<int>(out.points.size()));
        if (added)
            out.points.push_back(
                f.position(rootBetween(f, weights(p[0], p[1], p[2]), value[ip], weights(q[0], q[1], q[2]), value[iq])));
        return at->second;
    };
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
                    std::array<int, 4> up{}, down{};
                    int ups = 0, downs = 0;
                    for (int c = 0; c < 4; ++c) {
                        if (value[index(v[c][0], v[c][1], v[c][2])] > 0.0)
                            up[ups++] = c;
                        else
                            down[downs++] = c;
                    }
                    if (ups == 0 || downs == 0)
                        continue;
                    if (ups == 1 || downs == 1) {
                        // One corner apart: the triangle across its three edges.
                        int corner[3];
                        for (int e = 0; e < 3; ++e)
                            corner[e] = ups == 1 ? crossing(v[down[e]], v[up[0]]) : crossing(v[down[0]], v[up[e]]);
                        out.triangles.push_back({corner[0], corner[1], corner[2]});
                    } else {
                        // Two and two: the quad around the four crossed edges.
                        const int q0 = crossing(v[down[0]], v[up[0]]), q1 = crossing(v[down[0]], v[up[1]]);
                        const int q2 = crossing(v[down[1]], v[up[1]]), q3 = crossing(v[down[1]], v[up[0]]);
                        out.triangles.push_back({q0, q1, q2});
                        out.triangles.push_back({q0, q2, q3});
                    }
                }
    return out;
}

} // namespace

ReferenceSurface referenceSurface(const FieldMesh& field, const SurfaceFunction& function,
                                  const std::vector<int>& divisions)
{
    std::vector<TetReference> parts(field.tets.size());
    QuonMath::parallelFor(parts.size(), [&](int t) {
        parts[t] = referenceOfTet(TetFunction(field, function, t), std::max(divisions.at(t), 1));
    });
    ReferenceSurface reference;
    for (size_t t = 0; t < parts.size(); ++t) {
        const int base = static_cast<int>(reference.points.size());
        if (parts[t].undefined)
            reference.undefinedTets.push_back(static_cast<int>(t));
        reference.points.insert(reference.points.end(), parts[t].points.begin(), parts[t].points.end());
        reference.pointTets.insert(reference.pointTets.end(), parts[t].points.size(), static_cast<int>(t));
        for (const auto& tri : parts[t].triangles)
            reference.triangles.push_back({tri[0] + base, tri[1] + base, tri[2] + base});
        reference.triangleTets.insert(reference.triangleTets.end(), parts[t].triangles.size(), static_cast<int>(t));
    }
    return reference;
}

} // namespace surface_check
