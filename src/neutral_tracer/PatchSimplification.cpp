#include "neutral_tracer/PatchSimplification.h"

#include "math/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <tuple>

using QuonMath::Vector3;

namespace {

using Triangle = std::array<int, 3>;
using Edge = std::pair<int, int>;

// A triangle a collapse would make is refused when its height over its longest edge is below this
// part of that edge: a sliver's normal says little.
constexpr double sliverHeight = 0.02;
// Points nearer each other than this part of the tolerance are one.
constexpr double weldedPoints = 1e-9;

int face_count(unsigned faces)
{
    int count = 0;
    for (; faces; faces &= faces - 1)
        ++count;
    return count;
}

bool comes_before(const Vector3& a, const Vector3& b)
{
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
}

// The triangles with the points within `within` of each other made one (the lattice's roots on
// sub-edges around a lattice point that lies within rounding of the set), each group by its point
// on the most faces, else its first: triangles left with two corners at one point dropped, two of
// the same corners kept once, or dropped both where they are turned against each other.
std::vector<Triangle> welded_triangles(const SubdividedPatch& patch, double within)
{
    const std::vector<SubdivisionPoint>& points = patch.points;
    // A point that is not finite is near none (and would break the order's sorting).
    std::vector<int> order;
    for (size_t v = 0; v < points.size(); ++v)
        if (points[v].position.isFinite())
            order.push_back(static_cast<int>(v));
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return comes_before(points[a].position, points[b].position); });
    std::vector<int> into(points.size());
    std::iota(into.begin(), into.end(), 0);
    const auto root = [&](int v) {
        while (into[v] != v)
            v = into[v];
        return v;
    };
    const auto better = [&](int a, int b) {
        const int fa = face_count(points[a].faces), fb = face_count(points[b].faces);
        return fa != fb ? fa > fb : a < b;
    };
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && points[order[j]].position.x - points[order[i]].position.x <= within;
             ++j)
            if ((points[order[j]].position - points[order[i]].position).length() <= within) {
                const int a = root(order[i]), b = root(order[j]);
                if (a != b)
                    (better(a, b) ? into[b] : into[a]) = better(a, b) ? a : b;
            }
    std::vector<Triangle> kept;
    for (const Triangle& t : patch.triangles) {
        const Triangle w{root(t[0]), root(t[1]), root(t[2])};
        if (w[0] != w[1] && w[1] != w[2] && w[2] != w[0])
            kept.push_back(w);
    }
    // The triangles by their sorted corners, then by their place: each group's first is kept, once
    // for each turned the other way, and so where their number is odd.
    std::vector<std::pair<std::array<int, 3>, int>> byCorners(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        byCorners[i] = {kept[i], static_cast<int>(i)};
        std::sort(byCorners[i].first.begin(), byCorners[i].first.end());
    }
    std::sort(byCorners.begin(), byCorners.end());
    std::vector<char> keep(kept.size(), 0);
    for (size_t i = 0; i < byCorners.size();) {
        const Triangle& first = kept[byCorners[i].second];
        int count = 1;
        size_t next = i + 1;
        for (; next < byCorners.size() && byCorners[next].first == byCorners[i].first; ++next) {
            // The same corners in the same turn (a cyclic shift) or turned the other way.
            const Triangle& w = kept[byCorners[next].second];
            const bool sameTurn = (first[0] == w[0] && first[1] == w[1]) || (first[0] == w[1] && first[1] == w[2]) ||
                                  (first[0] == w[2] && first[1] == w[0]);
            count += sameTurn ? 0 : 1;
        }
        keep[byCorners[i].second] = count % 2 == 1;
        i = next;
    }
    std::vector<Triangle> welded;
    for (size_t i = 0; i < kept.size(); ++i)
        if (keep[i])
            welded.push_back(kept[i]);
    return welded;
}

// The edges of the triangles whose ends share a face of the tetrahedron and that only one triangle
// uses: the rim of the patch on the faces.
std::vector<Edge> rim_edges(const SubdividedPatch& patch, const std::vector<Triangle>& triangles)
{
    std::vector<Edge> edges;
    for (const Triangle& t : triangles)
        for (int e = 0; e < 3; ++e)
            if (patch.points[t[e]].faces & patch.points[t[(e + 1) % 3]].faces)
                edges.push_back(std::minmax(t[e], t[(e + 1) % 3]));
    std::sort(edges.begin(), edges.end());
    std::vector<Edge> single;
    for (size_t i = 0; i < edges.size();) {
        size_t next = i + 1;
        while (next < edges.size() && edges[next] == edges[i])
            ++next;
        if (next == i + 1)
            single.push_back(edges[i]);
        i = next;
    }
    return single;
}

// Marks the rim points on face k that Douglas–Peucker gives up within the tolerance (none where it is
// not positive): the chains of boundary edges on the face between points on the tetrahedron's edges
// or where chains meet, each taken from the end that comes first by its coordinates. Closed chains
// without such a point keep all of theirs.
void mark_rim_drops(const SubdividedPatch& patch, const std::vector<Edge>& rimEdges, int k, double tolerance,
                    std::vector<char>& dropped)
{
    if (!(tolerance > 0.0))
        return;
    const unsigned bit = 1u << k;
    const auto at = [&](int v) -> const Vector3& { return patch.points[v].position; };
    // The rim's edges on the face, both ways, sorted: a point's neighbours are one run.
    std::vector<Edge> rim;
    for (const Edge& edge : rimEdges)
        if ((patch.points[edge.first].faces & bit) && (patch.points[edge.second].faces & bit)) {
            rim.push_back(edge);
            rim.emplace_back(edge.second, edge.first);
        }
    if (rim.empty())
        return;
    std::sort(rim.begin(), rim.end());
    const auto neighbours = [&](int v) {
        return std::equal_range(rim.begin(), rim.end(), Edge{v, -1},
                                [](const Edge& a, const Edge& b) { return a.first < b.first; });
    };
    const auto anchor = [&](int v) {
        const auto [from, to] = neighbours(v);
        return face_count(patch.points[v].faces) >= 2 || to - from != 2;
    };
    const auto thin = [&](const auto& self, const std::vector<int>& chain, size_t first, size_t last) -> void {
        double farthest = -1.0;
        size_t split = first;
        for (size_t i = first + 1; i < last; ++i) {
            Vector3 nearest;
            const double d = QuonMath::closestPointOnSegment(at(chain[first]), at(chain[last]), at(chain[i]), nearest);
            if (d > farthest) {
                farthest = d;
                split = i;
            }
        }
        if (split == first)
            return;
        // A chord between two points of one edge of the tetrahedron would run along that edge, no
        // longer on the face alone.
        const bool alongEdge = face_count(patch.points[chain[first]].faces & patch.points[chain[last]].faces) >= 2;
        if (farthest <= tolerance && !alongEdge) {
            for (size_t i = first + 1; i < last; ++i)
                dropped[chain[i]] = 1;
            return;
        }
        self(self, chain, first, split);
        self(self, chain, split, last);
    };
    std::vector<char> walked(rim.size(), 0);
    const auto walk = [&](int from, int to) {
        walked[std::lower_bound(rim.begin(), rim.end(), Edge{from, to}) - rim.begin()] = 1;
        walked[std::lower_bound(rim.begin(), rim.end(), Edge{to, from}) - rim.begin()] = 1;
    };
    std::vector<int> chain;
    for (size_t e = 0; e < rim.size(); ++e) {
        if (walked[e] || !anchor(rim[e].first))
            continue;
        chain.assign(1, rim[e].first);
        int previous = rim[e].first, current = rim[e].second;
        walk(previous, current);
        while (!anchor(current)) {
            chain.push_back(current);
            const auto [from, to] = neighbours(current);
            const int following = from->second == previous ? (from + 1)->second : from->second;
            previous = current;
            current = following;
            walk(previous, current);
        }
        chain.push_back(current);
        const Vector3 &head = at(chain.front()), &tail = at(chain.back());
        if (comes_before(tail, head) ||
            (head == tail && chain.size() > 2 && comes_before(at(chain[chain.size() - 2]), at(chain[1]))))
            std::reverse(chain.begin(), chain.end());
        thin(thin, chain, 0, chain.size() - 1);
    }
}

// A set of vertex numbers, taken in increasing order from any number on.
class VertexSet {
public:
    explicit VertexSet(size_t size) : words((size + 63) / 64, 0) {}
    void add(int v) { words[static_cast<size_t>(v) / 64] |= bit(v); }
    void remove(int v) { words[static_cast<size_t>(v) / 64] &= ~bit(v); }
    // The least member from `from` on, or −1.
    int next(int from) const
    {
        size_t word = static_cast<size_t>(from) / 64;
        if (word >= words.size())
            return -1;
        std::uint64_t rest = words[word] & (~std::uint64_t(0) << (from % 64));
        while (rest == 0) {
            if (++word == words.size())
                return -1;
            rest = words[word];
        }
        return static_cast<int>(word * 64 + static_cast<size_t>(__builtin_ctzll(rest)));
    }

private:
    static std::uint64_t bit(int v) { return std::uint64_t(1) << (v % 64); }
    std::vector<std::uint64_t> words;
};

// The patch over the given triangles: the points they use, in their order.
SubdividedPatch over_points_used(const SubdividedPatch& patch, const std::vector<Triangle>& triangles)
{
    SubdividedPatch out;
    out.divisions = patch.divisions;
    out.follows = patch.follows;
    std::vector<int> renumbered(patch.points.size(), -1);
    for (const Triangle& t : triangles)
        for (const int v : t)
            renumbered[v] = 0;
    for (size_t v = 0; v < renumbered.size(); ++v)
        if (renumbered[v] == 0) {
            renumbered[v] = static_cast<int>(out.points.size());
            out.points.push_back(patch.points[v]);
        }
    for (const Triangle& t : triangles)
        out.triangles.push_back({renumbered[t[0]], renumbered[t[1]], renumbered[t[2]]});
    return out;
}

class Simplifier {
public:
    Simplifier(const SubdividedPatch& patch, double tolerance, const std::array<double, 4>& rimTolerances)
        : patch(patch), tolerance(tolerance), rimTolerances(rimTolerances),
          triangles(welded_triangles(patch, weldedPoints * tolerance)), triangleAlive(triangles.size(), 1),
          around(patch.points.size()), firstCovered(triangles.size(), -1), nextCovered(patch.points.size(), -1),
          vertexAlive(patch.points.size(), 1), kind(patch.points.size(), Fixed), pending(patch.points.size())
    {
        for (std::vector<int>& list : around)
            list.reserve(8);
        for (size_t t = 0; t < triangles.size(); ++t)
            for (const int v : triangles[t])
                around[v].push_back(static_cast<int>(t));
        const std::vector<Edge> rimEdges = rim_edges(patch, triangles);
        std::vector<char> dropped(patch.points.size(), 0);
        for (int k = 0; k < 4; ++k)
            mark_rim_drops(patch, rimEdges, k, rimTolerances[k], dropped);
        for (size_t v = 0; v < patch.points.size(); ++v) {
            const int w = static_cast<int>(v);
            const unsigned faces = patch.points[v].faces;
            const std::optional<bool> closed = single_fan(w);
            if (faces == 0 && closed == true)
                kind[v] = Free;
            else if (dropped[v] && face_count(faces) == 1 && closed == false && open_ends_on(w, faces))
                kind[v] = Rim;
        }
    }

    // Takes vertices out along short edges first: in rounds that allow edges up to a length that
    // doubles from the tolerance to the patch's size (one round without a limit where the size is not
    // finite), each vertex collapsing into its nearest neighbour that makes the collapse sound. A
    // vertex tries its longer edges in later rounds, and all of them again once its triangles have
    // changed.
    void run()
    {
        if (patch.points.empty())
            return;
        Vector3 low = position(0), high = low;
        for (const SubdivisionPoint& p : patch.points)
            for (int i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], p.position[i]);
                high[i] = std::max(high[i], p.position[i]);
            }
        const double size = (high - low).length();
        // Each vertex's shortest edge (squared; −1: to be found), and the longest it has tried.
        std::vector<double> shortest(kind.size(), -1.0), tried(kind.size(), -1.0);
        for (double longest = tolerance;; longest *= 2.0) {
            const bool last = !(longest <= size) || !std::isfinite(size);
            const double limit = last ? INFINITY : longest * longest;
            // Passes in index order over the vertices still to try, until one makes no collapse: a
            // vertex whose triangles a collapse changes is tried again, in this pass where it lies
            // ahead, else in the next (the same order as passes over all vertices, without them).
            for (size_t v = 0; v < kind.size(); ++v)
                if (kind[v] != Fixed && vertexAlive[v])
                    pending.add(static_cast<int>(v));
            bool again = false;
            for (int v = pending.next(0);; v = pending.next(v + 1)) {
                if (v < 0) {
                    if (!again)
                        break;
                    again = false;
                    v = pending.next(0);
                    if (v < 0)
                        break;
                }
                pending.remove(v);
                if (shortest[v] < 0.0)
                    shortest[v] = nearest(v);
                if (shortest[v] > limit || tried[v] >= limit)
                    continue;
                const double triedBefore = tried[v];
                tried[v] = limit;
                sorted_neighbours(v);
                for (const auto& [distance, u] : targets) {
                    if (distance > limit)
                        break;
                    if (distance <= triedBefore || !collapse(v, u))
                        continue;
                    for (const int t : around[u])
                        for (const int w : triangles[t]) {
                            shortest[w] = -1.0;
                            tried[w] = -1.0;
                            if (kind[w] != Fixed)
                                pending.add(w);
                        }
                    again = true;
                    break;
                }
            }
            if (last)
                break;
        }
    }

    SubdividedPatch result() const
    {
        std::vector<Triangle> living;
        for (size_t t = 0; t < triangles.size(); ++t)
            if (triangleAlive[t])
                living.push_back(triangles[t]);
        return over_points_used(patch, living);
    }

private:
    // Fixed: stays. Free: inside the patch, off the tetrahedron's faces, its triangles one closed
    // fan. Rim: a rim point on one face that the face's thinning gives up, its triangles one open
    // fan whose two ends lie on that face.
    enum Kind : unsigned char { Fixed, Free, Rim };

    const Vector3& position(int v) const { return patch.points[v].position; }

    // The squared distance from v to its nearest neighbour.
    double nearest(int v) const
    {
        double shortest = INFINITY;
        for (const int t : around[v])
            for (const int w : triangles[t])
                if (w != v)
                    shortest = std::min(shortest, (position(w) - position(v)).lengthSquared());
        return shortest;
    }

    // v's neighbours into nv, and by their distance (the nearest first) into `targets`: those at a
    // distance that is a number (no collapse reaches a point that is not one).
    void sorted_neighbours(int v)
    {
        neighbours(v, nv);
        targets.clear();
        for (const int w : nv) {
            const double distance = (position(w) - position(v)).lengthSquared();
            if (std::isfinite(distance))
                targets.emplace_back(distance, w);
        }
        std::sort(targets.begin(), targets.end());
    }

    // v's triangles as (v, a, b) in their winding: the corner after v and the one before it.
    void fan_of(int v, std::vector<Edge>& fan) const
    {
        fan.clear();
        for (const int t : around[v]) {
            const Triangle& tri = triangles[t];
            const int at = tri[0] == v ? 0 : tri[1] == v ? 1 : 2;
            fan.emplace_back(tri[(at + 1) % 3], tri[(at + 2) % 3]);
        }
    }

    // Whether v's triangles, wound alike, form one fan around v: closed (true), open (false), or
    // neither.
    std::optional<bool> single_fan(int v)
    {
        fan_of(v, fan);
        if (fan.empty())
            return std::nullopt;
        const auto indexOf = [&](int first) {
            size_t found = fan.size();
            for (size_t i = 0; i < fan.size(); ++i)
                if (fan[i].first == first)
                    found = found == fan.size() ? i : fan.size() + 1;
            return found;
        };
        // Each corner first in one triangle and second in one at most; an open fan starts at the
        // triangle whose first corner follows no other.
        size_t start = 0;
        int starts = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            int asFirst = 0, asSecond = 0;
            for (const Edge& e : fan) {
                asFirst += e.first == fan[i].first;
                asSecond += e.second == fan[i].second;
            }
            if (asFirst != 1 || asSecond != 1)
                return std::nullopt;
            if (std::none_of(fan.begin(), fan.end(), [&](const Edge& e) { return e.second == fan[i].first; })) {
                start = i;
                ++starts;
            }
        }
        if (starts > 1)
            return std::nullopt;
        size_t visited = 1;
        for (size_t at = indexOf(fan[start].second); at < fan.size() && at != start; at = indexOf(fan[at].second))
            ++visited;
        if (visited != fan.size())
            return std::nullopt;
        return starts == 0;
    }

    // The two ends of v's open fan.
    std::array<int, 2> open_ends(int v)
    {
        fan_of(v, fan);
        std::array<int, 2> ends{-1, -1};
        for (const Edge& e : fan) {
            if (std::none_of(fan.begin(), fan.end(), [&](const Edge& f) { return f.second == e.first; }))
                ends[0] = e.first;
            if (std::none_of(fan.begin(), fan.end(), [&](const Edge& f) { return f.first == e.second; }))
                ends[1] = e.second;
        }
        return ends;
    }

    bool open_ends_on(int v, unsigned faces)
    {
        const std::array<int, 2> ends = open_ends(v);
        return ends[0] >= 0 && ends[1] >= 0 && (patch.points[ends[0]].faces & faces) &&
               (patch.points[ends[1]].faces & faces);
    }

    // v's neighbours, sorted, each once: inserted in place (a vertex has a handful).
    void neighbours(int v, std::vector<int>& out) const
    {
        out.clear();
        for (const int t : around[v])
            for (const int w : triangles[t]) {
                if (w == v)
                    continue;
                auto at = out.end();
                while (at != out.begin() && *(at - 1) > w)
                    --at;
                if (at == out.begin() || *(at - 1) != w)
                    out.insert(at, w);
            }
    }

    // The neighbours of u, the target of the collapse under way, found where first asked for.
    const std::vector<int>& neighbours_of_target(int u)
    {
        if (!nuFound) {
            neighbours(u, nu);
            nuFound = true;
        }
        return nu;
    }

    static bool holds(const Triangle& t, int v) { return t[0] == v || t[1] == v || t[2] == v; }

    // Takes v out by moving its triangles' corner onto its neighbour u, where that keeps the
    // patch's topology, faces and distance; false (and nothing changed) otherwise. nv holds v's
    // neighbours (sorted_neighbours).
    bool collapse(int v, int u)
    {
        onEdge.clear();
        others.clear();
        for (const int t : around[v])
            (holds(triangles[t], u) ? onEdge : others).push_back(t);
        // Inside, the edge has a triangle on each side; on the rim, it is the rim's edge on its face.
        const unsigned rimFace = kind[v] == Rim ? patch.points[v].faces : 0;
        if (others.empty() || onEdge.size() != (kind[v] == Free ? 2u : 1u) ||
            (kind[v] == Rim && !(patch.points[u].faces & rimFace)))
            return false;
        // On the rim, the edge to the fan's other end moves along the face.
        int rimNext = -1;
        if (kind[v] == Rim) {
            const std::array<int, 2> ends = open_ends(v);
            rimNext = ends[0] == u ? ends[1] : ends[0];
        }
        nuFound = false;
        made.clear();
        for (const int t : others) {
            Triangle next = triangles[t];
            for (int& w : next)
                if (w == v)
                    w = u;
            if (!sound(triangles[t], next, u, rimNext))
                return false;
            made.push_back(next);
        }
        // The link condition: the ends' only common neighbours are the corners across the edge.
        across.clear();
        for (const int t : onEdge)
            for (const int w : triangles[t])
                if (w != v && w != u)
                    across.push_back(w);
        std::sort(across.begin(), across.end());
        common.clear();
        const std::vector<int>& targetNeighbours = neighbours_of_target(u);
        std::set_intersection(nv.begin(), nv.end(), targetNeighbours.begin(), targetNeighbours.end(),
                              std::back_inserter(common));
        if (common != across)
            return false;
        // Every point the fan stood for, and v, within the tolerance of a new triangle (a rim point's
        // within its face's rim tolerance where that is larger): first by the distance to its plane,
        // a bound from below.
        const double allowed =
            kind[v] == Rim ? std::max(tolerance, rimTolerances[__builtin_ctz(patch.points[v].faces)]) : tolerance;
        normals.clear();
        for (const Triangle& m : made)
            normals.push_back(
                Vector3::cross(position(m[1]) - position(m[0]), position(m[2]) - position(m[0])).normalized());
        const auto within = [&](int p, size_t i) {
            const Vector3& a = position(made[i][0]);
            if (std::abs(Vector3::dot(position(p) - a, normals[i])) > allowed)
                return false;
            const Vector3 q =
                QuonMath::closestPointOnTriangle(position(p), a, position(made[i][1]), position(made[i][2]));
            return (q - position(p)).lengthSquared() <= allowed * allowed;
        };
        // Mostly the triangle that replaces the one a point lay by.
        assigned.clear();
        const auto place = [&](int p, size_t first) {
            for (size_t n = 0; n < made.size(); ++n) {
                const size_t i = (first + n) % made.size();
                if (within(p, i)) {
                    assigned.emplace_back(static_cast<int>(i), p);
                    return true;
                }
            }
            return false;
        };
        if (!place(v, 0))
            return false;
        for (const int t : onEdge)
            for (int p = firstCovered[t]; p >= 0; p = nextCovered[p])
                if (!place(p, 0))
                    return false;
        for (size_t i = 0; i < others.size(); ++i)
            for (int p = firstCovered[others[i]]; p >= 0; p = nextCovered[p])
                if (!place(p, i))
                    return false;
        for (const int t : onEdge) {
            triangleAlive[t] = 0;
            for (const int w : triangles[t])
                if (w != v)
                    around[w].erase(std::find(around[w].begin(), around[w].end(), t));
        }
        for (size_t i = 0; i < others.size(); ++i) {
            triangles[others[i]] = made[i];
            firstCovered[others[i]] = -1;
            around[u].push_back(others[i]);
        }
        for (const auto& [i, p] : assigned) {
            nextCovered[p] = firstCovered[others[i]];
            firstCovered[others[i]] = p;
        }
        around[v].clear();
        vertexAlive[v] = 0;
        return true;
    }

    // Whether `next`, made from `before` by the collapse into u, is sound: not lying in a face of
    // the tetrahedron, no edge inside the patch along a face (but the rim's own, to rimNext), not
    // a sliver, turned neither over nor against its corners' gradients.
    bool sound(const Triangle& before, const Triangle& next, int u, int rimNext)
    {
        const auto faces = [&](int w) { return patch.points[w].faces; };
        if (faces(next[0]) & faces(next[1]) & faces(next[2]))
            return false;
        for (const int w : next)
            if (w != u && w != rimNext && (faces(w) & faces(u)) &&
                !std::binary_search(neighbours_of_target(u).begin(), neighbours_of_target(u).end(), w))
                return false;
        const Vector3 normal = normal_of(next);
        if (sliver(next, normal))
            return false;
        // Turned over against the triangle it was (where that one had a facing at all).
        const Vector3 old = normal_of(before);
        if (!sliver(before, old) && Vector3::dot(normal, old) <= 0.0)
            return false;
        const Vector3 up = patch.points[next[0]].normal + patch.points[next[1]].normal + patch.points[next[2]].normal;
        return Vector3::dot(normal, up) > 0.0;
    }

    Vector3 normal_of(const Triangle& t) const
    {
        return Vector3::cross(position(t[1]) - position(t[0]), position(t[2]) - position(t[0]));
    }

    bool sliver(const Triangle& t, const Vector3& normal) const
    {
        const Vector3 &a = position(t[0]), &b = position(t[1]), &c = position(t[2]);
        const double longest = std::max({(b - a).lengthSquared(), (c - b).lengthSquared(), (a - c).lengthSquared()});
        return !(normal.length() >= sliverHeight * longest);
    }

    const SubdividedPatch& patch;
    const double tolerance;
    const std::array<double, 4> rimTolerances;
    std::vector<Triangle> triangles;
    std::vector<char> triangleAlive;
    // Each vertex's living triangles.
    std::vector<std::vector<int>> around;
    // The points taken out that each triangle stands for: a list through nextCovered.
    std::vector<int> firstCovered;
    std::vector<int> nextCovered;
    std::vector<char> vertexAlive;
    std::vector<Kind> kind;
    // The vertices a pass of run is still to try.
    VertexSet pending;
    // Scratch lists, kept between collapses.
    std::vector<std::pair<double, int>> targets;
    std::vector<int> onEdge, others, across, nv, nu, common;
    // Whether nu holds the neighbours of the collapse's target yet.
    bool nuFound = false;
    std::vector<Edge> fan;
    std::vector<Triangle> made;
    std::vector<Vector3> normals;
    std::vector<std::pair<int, int>> assigned;
};

} // namespace

SubdividedPatch simplified_patch(const SubdividedPatch& patch, double tolerance,
                                 const std::array<double, 4>& rimTolerances)
{
    // No distance to thin within: the rounds would never pass the patch's size.
    if (!(tolerance > 0.0 && std::isfinite(tolerance)))
        return over_points_used(patch, patch.triangles);
    Simplifier simplifier(patch, tolerance, rimTolerances);
    simplifier.run();
    return simplifier.result();
}
