#include "neutral_tracer/PatchSeams.h"

#include "math/GeometryHelpers.h"
#include "math/ParallelPass.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>

using QuonMath::Vector3;

namespace {

// Relative to the size of the face or edge: a vertex this near its plane or line lies on it; rim
// points of two patches this close are one point (roots of one crossing solved on different
// brackets, or by an edge pass and a subdivision, differ in their last bits); and a rim point lies
// on the other patch's rim edge within this distance (both rims' chords keep within patchSag of the
// tetrahedron's size of the curve).
constexpr double onSeam = 1e-9;
constexpr double samePoint = 1e-9;
constexpr double alongRim = 0.02;
// Rounds of redoing patches that do not join.
constexpr int maxRounds = 4;
// A fan's triangle smaller than this, relative to the face's size squared, has no facing.
constexpr double flatArea = 1e-14;

// Vertices joined into one: each set's smallest index stands for it.
class JoinedVertices {
public:
    int of(int v) const
    {
        while (v < static_cast<int>(into.size()) && into[v] != v)
            v = into[v];
        return v;
    }
    // Joins the sets of v and with; moved(u) is called for every vertex u that another vertex
    // stands for afterwards.
    template <class Moved>
    void join(int v, int with, Moved&& moved)
    {
        const int a = of(v), b = of(with);
        if (a == b)
            return;
        const int kept = std::min(a, b), gone = std::max(a, b);
        for (int i = static_cast<int>(into.size()); i <= gone; ++i)
            into.push_back(i);
        into[gone] = kept;
        std::vector<int>& keptMembers = members[kept];
        if (keptMembers.empty())
            keptMembers.push_back(kept);
        const auto goneMembers = members.find(gone);
        if (goneMembers == members.end()) {
            keptMembers.push_back(gone);
            moved(gone);
            return;
        }
        for (const int u : goneMembers->second) {
            keptMembers.push_back(u);
            moved(u);
        }
        members.erase(goneMembers);
    }
    void join(int v, int with)
    {
        join(v, with, [](int) {});
    }

private:
    std::vector<int> into;
    // The vertices of each set of more than one, by the vertex that stands for it.
    std::unordered_map<int, std::vector<int>> members;
};

// An edge of a patch's rim, as its triangle runs it: from the triangle's corner `corner` to the
// next.
struct RimEdge {
    int from;
    int to;
    int triangle;
    int corner;
};

// The triangles the joins work on: each tetrahedron's as the patches hold them until a join changes
// them, then a copy of its own, so that a round whose joins fail leaves the patches as they were.
class JoinTriangles {
public:
    explicit JoinTriangles(const TetPatches& patches) : patches(patches) {}
    const TetPatches& base() const { return patches; }
    const std::vector<std::array<int, 3>>& of(int t) const
    {
        const auto found = changed.find(t);
        return found == changed.end() ? patches.triangles[t] : found->second;
    }
    std::vector<std::array<int, 3>>& edit(int t)
    {
        const auto [at, added] = changed.emplace(t, std::vector<std::array<int, 3>>());
        if (added)
            at->second = patches.triangles[t];
        return at->second;
    }
    void move_into(TetPatches& target)
    {
        for (auto& [t, triangles] : changed)
            target.triangles[t] = std::move(triangles);
    }

private:
    const TetPatches& patches;
    std::map<int, std::vector<std::array<int, 3>>> changed;
};

// Splits the rim edge of tetrahedron t's patch at the points, in order from its first end: its
// triangle fanned from the third corner.
void split(JoinTriangles& joinTriangles, int t, const RimEdge& edge, const std::vector<int>& points)
{
    std::vector<std::array<int, 3>>& triangles = joinTriangles.edit(t);
    const int third = triangles[edge.triangle][(edge.corner + 2) % 3];
    int from = edge.from;
    for (size_t i = 0; i <= points.size(); ++i) {
        const int to = i < points.size() ? points[i] : edge.to;
        const std::array<int, 3> part{from, to, third};
        if (i == 0)
            triangles[edge.triangle] = part;
        else
            triangles.push_back(part);
        from = to;
    }
}

// Tetrahedron t's triangle edges whose ends both pass `on`, each as its triangle runs it, in
// joined vertices; those of a triangle with two corners at one vertex left out. The test is cheap
// (a plane's distance): it runs at every corner, which costs less than remembering it per vertex.
template <class On>
std::vector<RimEdge> edges_on(const JoinTriangles& joinTriangles, const JoinedVertices& joined, int t, On&& on)
{
    std::vector<RimEdge> edges;
    const std::vector<Vector3>& positions = joinTriangles.base().positions;
    const std::vector<std::array<int, 3>>& triangles = joinTriangles.of(t);
    for (size_t i = 0; i < triangles.size(); ++i) {
        std::array<int, 3> v;
        std::array<bool, 3> passes;
        for (int k = 0; k < 3; ++k) {
            v[k] = joined.of(triangles[i][k]);
            passes[k] = on(positions[v[k]]);
        }
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        for (int k = 0; k < 3; ++k)
            if (passes[k] && passes[(k + 1) % 3])
                edges.push_back({v[k], v[(k + 1) % 3], static_cast<int>(i), k});
    }
    return edges;
}

// The edges of a list that no other edge of it runs between the same vertices.
std::vector<RimEdge> single_edges(std::vector<RimEdge> edges)
{
    std::map<std::pair<int, int>, int> uses;
    for (const RimEdge& e : edges)
        ++uses[std::minmax(e.from, e.to)];
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](const RimEdge& e) { return uses[std::minmax(e.from, e.to)] != 1; }),
                edges.end());
    return edges;
}

// Whether p lies on the segment's line, within the tolerance; its place along it (0 at a, 1 at b).
std::optional<double> place_on_line(const Vector3& a, const Vector3& b, const Vector3& p, double within)
{
    const Vector3 along = b - a;
    const double t = Vector3::dot(p - a, along) / along.lengthSquared();
    if ((a + along * t - p).length() > within)
        return std::nullopt;
    return t;
}

// A face between two tetrahedra: its corners' vertex ids, ascending, and the two tetrahedra.
struct SharedFace {
    std::array<int, 3> corners;
    std::array<int, 2> tets;
};

std::vector<SharedFace> shared_faces(const TracerMeshInput& mesh)
{
    std::vector<std::pair<std::array<int, 3>, int>> sides;
    sides.reserve(4 * mesh.tets.size());
    for (size_t t = 0; t < mesh.tets.size(); ++t)
        for (int k = 0; k < 4; ++k) {
            std::array<int, 3> corners;
            for (int c = 0, i = 0; c < 4; ++c)
                if (c != k)
                    corners[i++] = mesh.tets[t].vertices[c];
            std::sort(corners.begin(), corners.end());
            sides.emplace_back(corners, static_cast<int>(t));
        }
    QuonMath::parallelSort(sides.begin(), sides.end());
    std::vector<SharedFace> faces;
    for (size_t i = 0; i + 1 < sides.size(); ++i)
        if (sides[i].first == sides[i + 1].first) {
            faces.push_back({sides[i].first, {sides[i].second, sides[i + 1].second}});
            ++i;
        }
    return faces;
}

// The plane of a face: which points lie on it, and which on its boundary (the mesh's edges).
struct FacePlane {
    std::array<Vector3, 3> corners;
    Vector3 normal;
    double size = 0.0;

    FacePlane(const TracerMeshInput& mesh, const SharedFace& face)
    {
        for (int k = 0; k < 3; ++k)
            corners[k] = mesh.vertices[face.corners[k]].position;
        normal = Vector3::cross(corners[1] - corners[0], corners[2] - corners[0]).normalized();
        for (int k = 0; k < 3; ++k)
            size = std::max(size, (corners[(k + 1) % 3] - corners[k]).length());
    }
    bool holds(const Vector3& p) const { return std::abs(Vector3::dot(p - corners[0], normal)) <= onSeam * size; }
    // The face edges whose lines hold p, as bits (bit k: the edge from corner k to the next): both
    // of a corner's, since a patch's edge may run from the corner along either.
    unsigned edges_holding(const Vector3& p) const
    {
        unsigned edges = 0;
        for (int k = 0; k < 3; ++k)
            if (place_on_line(corners[k], corners[(k + 1) % 3], p, onSeam * size))
                edges |= 1u << k;
        return edges;
    }
};

// A patch's rim on the face: its edges on the face that no other of its edges runs. Those along the
// face's own edges are the mesh edges' business, and a triangle lying flat in the face (where the
// surface runs through lattice points of it, or a fold of a traced patch) is no rim.
std::vector<RimEdge> rim_of(const JoinTriangles& joinTriangles, const JoinedVertices& joined, int t,
                            const FacePlane& plane)
{
    const std::vector<Vector3>& positions = joinTriangles.base().positions;
    std::vector<RimEdge> edges =
        single_edges(edges_on(joinTriangles, joined, t, [&plane](const Vector3& p) { return plane.holds(p); }));
    const std::vector<std::array<int, 3>>& triangles = joinTriangles.of(t);
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](const RimEdge& e) {
                                   const int third = joined.of(triangles[e.triangle][(e.corner + 2) % 3]);
                                   return (plane.edges_holding(positions[e.from]) &
                                           plane.edges_holding(positions[e.to])) != 0 ||
                                          plane.holds(positions[third]);
                               }),
                edges.end());
    return edges;
}

// A join's changes: vertices that become one, and rim edges split at points.
struct JoinPlan {
    std::vector<std::pair<int, int>> same;
    struct Split {
        int tet;
        RimEdge edge;
        std::vector<int> points;
    };
    std::vector<Split> splits;
};

// Where point x lies along a rim: the edge it lies on and its place there (from 0 at the edge's
// first end to 1 at its last); none when it lies on none.
std::optional<std::pair<size_t, double>> place_on_rim(const std::vector<Vector3>& positions,
                                                      const std::vector<RimEdge>& rim, const Vector3& x, double within)
{
    const auto at = [&](int v) -> const Vector3& { return positions[v]; };
    size_t best = rim.size();
    double bestDistance = within;
    for (size_t e = 0; e < rim.size(); ++e) {
        Vector3 nearest;
        const double d = QuonMath::closestPointOnSegment(at(rim[e].from), at(rim[e].to), x, nearest);
        if (d <= bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    if (best == rim.size())
        return std::nullopt;
    const Vector3 a = at(rim[best].from), b = at(rim[best].to);
    const double t = Vector3::dot(x - a, b - a) / (b - a).lengthSquared();
    if (t > 0.0 && t < 1.0)
        return std::pair{best, t};
    // Nearest to a corner of the rim: on the edge from it that leads most nearly towards x, just
    // past the corner.
    const int corner = t <= 0.0 ? rim[best].from : rim[best].to;
    const Vector3 offset = x - at(corner);
    double bestLead = -2.0;
    for (size_t e = 0; e < rim.size(); ++e) {
        if (rim[e].from != corner && rim[e].to != corner)
            continue;
        const Vector3 lead = (at(rim[e].from == corner ? rim[e].to : rim[e].from) - at(corner)).normalized();
        const double along = Vector3::dot(offset, lead);
        if (along > bestLead) {
            bestLead = along;
            best = e;
        }
    }
    const double nudge = std::min(1e-3, offset.length() / (at(rim[best].to) - at(rim[best].from)).length());
    return std::pair{best, rim[best].from == corner ? nudge : 1.0 - nudge};
}

// How the two patches on a face join: the changes (none when they join already), or nothing where
// they cannot.
std::optional<JoinPlan> plan_join(const JoinTriangles& joinTriangles, const JoinedVertices& joined,
                                  const FacePlane& plane, const SharedFace& face, const LevelOf& levelOf)
{
    std::array<std::vector<RimEdge>, 2> rims;
    for (int s = 0; s < 2; ++s)
        rims[s] = rim_of(joinTriangles, joined, face.tets[s], plane);
    JoinPlan plan;
    if (rims[0].empty() && rims[1].empty())
        return plan;
    const std::vector<Vector3>& positions = joinTriangles.base().positions;
    const auto at = [&](int v) -> const Vector3& { return positions[v]; };
    std::array<std::set<int>, 2> points;
    for (int s = 0; s < 2; ++s)
        for (const RimEdge& e : rims[s]) {
            points[s].insert(e.from);
            points[s].insert(e.to);
        }
    // The second patch's points at a point of the first become that vertex.
    std::map<int, int> same;
    for (const int b : points[1]) {
        if (points[0].count(b))
            continue;
        for (const int a : points[0])
            if ((at(a) - at(b)).length() <= samePoint * plane.size) {
                same[b] = a;
                plan.same.emplace_back(b, a);
                break;
            }
    }
    const auto one = [&same](int v) {
        const auto found = same.find(v);
        return found == same.end() ? v : found->second;
    };
    for (std::vector<RimEdge>& rim : rims) {
        for (RimEdge& e : rim) {
            e.from = one(e.from);
            e.to = one(e.to);
        }
        rim.erase(std::remove_if(rim.begin(), rim.end(), [](const RimEdge& e) { return e.from == e.to; }), rim.end());
    }
    for (std::set<int>& side : points) {
        std::set<int> renamed;
        for (const int v : side)
            renamed.insert(one(v));
        side = renamed;
    }
    // Each patch's rim edges split at the other's points along them; the two must then end in the
    // same edges.
    std::array<std::set<std::pair<int, int>>, 2> joinedEdges;
    for (int s = 0; s < 2; ++s) {
        std::vector<std::vector<std::pair<double, int>>> along(rims[s].size());
        for (const int x : points[1 - s]) {
            if (points[s].count(x))
                continue;
            const auto place = place_on_rim(positions, rims[s], at(x), alongRim * plane.size);
            if (!place)
                return std::nullopt;
            along[place->first].emplace_back(place->second, x);
        }
        for (size_t e = 0; e < rims[s].size(); ++e) {
            const RimEdge& edge = rims[s][e];
            std::sort(along[e].begin(), along[e].end());
            std::vector<int> chain{edge.from};
            for (const auto& [place, x] : along[e])
                chain.push_back(x);
            chain.push_back(edge.to);
            for (size_t i = 0; i + 1 < chain.size(); ++i)
                joinedEdges[s].insert(std::minmax(chain[i], chain[i + 1]));
            if (along[e].empty())
                continue;
            // Where the triangle faces increasing values, so does each of its fan: against the sum of
            // the unit gradients at its corners, as the surfaces' checker has it.
            const std::array<int, 3>& triangle = joinTriangles.of(face.tets[s])[edge.triangle];
            const Vector3& r = at(joined.of(triangle[(edge.corner + 2) % 3]));
            const TetLevelFunction level = levelOf(face.tets[s]);
            const double flat = flatArea * plane.size * plane.size;
            const auto facesDown = [&](const Vector3& p, const Vector3& q) {
                const Vector3 winding = Vector3::cross(q - p, r - p);
                const Vector3 up = level.unit_gradient(p) + level.unit_gradient(q) + level.unit_gradient(r);
                return winding.length() > flat && Vector3::dot(winding, up) < 0.0;
            };
            const bool facesUp = !facesDown(at(edge.from), at(edge.to));
            for (size_t i = 0; i + 1 < chain.size() && facesUp; ++i)
                if (facesDown(at(chain[i]), at(chain[i + 1])))
                    return std::nullopt;
            plan.splits.push_back({face.tets[s], edge, {chain.begin() + 1, chain.end() - 1}});
        }
    }
    if (joinedEdges[0] != joinedEdges[1])
        return std::nullopt;
    return plan;
}

// Whether the two patches on a face are joined as the joins left them: each one's rim there runs
// along edges of the other's triangles on the face. A triangle lying flat in the face makes no rim
// of its own, yet its edges close the other's rim once the joins along the mesh edges made their
// ends one; the face's join, which matches rim with rim, fails there.
bool seam_closed(const JoinTriangles& joinTriangles, const JoinedVertices& joined, const FacePlane& plane,
                 const SharedFace& face)
{
    for (int s = 0; s < 2; ++s) {
        std::set<std::pair<int, int>> others;
        for (const RimEdge& e : edges_on(joinTriangles, joined, face.tets[1 - s],
                                         [&plane](const Vector3& p) { return plane.holds(p); }))
            others.insert(std::minmax(e.from, e.to));
        for (const RimEdge& e : rim_of(joinTriangles, joined, face.tets[s], plane))
            if (!others.count(std::minmax(e.from, e.to)))
                return false;
    }
    return true;
}

// The corner of tetrahedron t that its neighbour `other` lacks: the one opposite their face.
int corner_off(const TracerMeshInput& mesh, int t, int other)
{
    const std::array<int, 4>& theirs = mesh.tets[other].vertices;
    int k = 0;
    while (k < 3 && std::find(theirs.begin(), theirs.end(), mesh.tets[t].vertices[k]) != theirs.end())
        ++k;
    return k;
}

// The faces beside a redone patch.
std::vector<SharedFace> seams_of(const TetPatches& patches, const std::vector<SharedFace>& faces)
{
    std::vector<SharedFace> seams;
    for (const SharedFace& face : faces)
        if (patches.divisions[face.tets[0]] > 0 || patches.divisions[face.tets[1]] > 0)
            seams.push_back(face);
    return seams;
}

// A weight of a point in a tetrahedron below this is zero: the point lies on the opposite face.
// Looser than onSeam, so that every point a join may make one with another counts.
constexpr double onSide = 1e-6;

// The weights of a tetrahedron's corners at points.
class CornerWeights {
public:
    CornerWeights(const TracerMeshInput& mesh, int t) : P(mesh.get_tet_points(mesh.tets[t]))
    {
        Eigen::Matrix3d edgeMatrix;
        for (int k = 0; k < 3; ++k)
            edgeMatrix.col(k) = (P.row(k + 1) - P.row(0)).transpose();
        inverse = edgeMatrix.inverse();
    }
    Eigen::Vector4d at(const Vector3& p) const
    {
        const Eigen::Vector3d w = inverse * (Eigen::Vector3d(p.x, p.y, p.z) - P.row(0).transpose());
        Eigen::Vector4d weights;
        weights << 1.0 - w.sum(), w;
        return weights;
    }

private:
    Eigen::Matrix<double, 4, 3> P;
    Eigen::Matrix3d inverse;
};

// The tetrahedra beside the seams of a round, as the round starts: the vertices their triangles
// use, and the mesh edges and corners of theirs that those vertices lie on (where the points of
// all the tetrahedra around are joined into one).
class SeamTets {
public:
    SeamTets(const TetPatches& patches, const TracerMeshInput& mesh, const std::vector<SharedFace>& seams)
        : mesh(mesh)
    {
        for (size_t f = 0; f < seams.size(); ++f)
            for (const int t : seams[f].tets)
                seamsOfTet.emplace_back(t, static_cast<int>(f));
        std::sort(seamsOfTet.begin(), seamsOfTet.end());
        for (const auto& [t, f] : seamsOfTet)
            if (tets.empty() || tets.back() != t)
                tets.push_back(t);
        std::vector<std::vector<int>> vertices(tets.size());
        onSides.resize(tets.size());
        // Each thread marks the vertices a tetrahedron uses with its place in the list, plus one.
        struct Marks {
            std::vector<int> of;
        };
        QuonMath::parallelForWithScratch<Marks>(tets.size(), [&](int i, Marks& marks) {
            marks.of.resize(patches.positions.size(), 0);
            std::vector<int>& used = vertices[i];
            for (const std::array<int, 3>& triangle : patches.triangles[tets[i]])
                for (const int v : triangle)
                    if (marks.of[v] != i + 1) {
                        marks.of[v] = i + 1;
                        used.push_back(v);
                    }
            onSides[i] = sides_holding(tets[i], used, patches.positions);
        });
        firstUser.assign(patches.positions.size() + 1, 0);
        for (const std::vector<int>& used : vertices)
            for (const int v : used)
                ++firstUser[v + 1];
        for (size_t v = 1; v < firstUser.size(); ++v)
            firstUser[v] += firstUser[v - 1];
        users.resize(firstUser.back());
        std::vector<int> next(firstUser.begin(), firstUser.end() - 1);
        for (size_t i = 0; i < tets.size(); ++i)
            for (const int v : vertices[i])
                users[next[v]++] = tets[i];
    }

    // The order in which the faces' joins may run: the faces of one level are planned at once,
    // each on what the levels before it left, then applied in face order. A face comes after
    // every earlier face that shares a tetrahedron with it; and a face whose tetrahedra have points
    // on one of its mesh edges or corners (which its joins may make one with the points of the
    // tetrahedra around) after every earlier face of a tetrahedron with points there, before every
    // later one. So each face is planned on what joining one face after another leaves it, unless
    // a join makes one points that lie off such edges and corners (JoinRound checks).
    std::vector<int> levels(const std::vector<SharedFace>& seams) const
    {
        // The last level that read and the last that changed each tetrahedron's triangles and the
        // points on each mesh edge and corner.
        struct Uses {
            int read = 0;
            int changed = 0;
        };
        std::unordered_map<uint64_t, Uses> uses;
        const uint64_t tetCount = mesh.tets.size(), vertexCount = mesh.vertices.size();
        const auto cornerKey = [&](int v) { return tetCount + static_cast<uint64_t>(v); };
        const auto edgeKey = [&](int a, int b) {
            const auto [low, high] = std::minmax(a, b);
            return tetCount + vertexCount * (1 + static_cast<uint64_t>(low)) + static_cast<uint64_t>(high);
        };
        std::vector<int> levels;
        levels.reserve(seams.size());
        std::vector<uint64_t> reads, changes;
        for (const SharedFace& face : seams) {
            reads.clear();
            changes.clear();
            std::set<uint64_t> held;
            for (const int t : face.tets) {
                changes.push_back(static_cast<uint64_t>(t));
                const std::array<int, 4>& corners = mesh.tets[t].vertices;
                const unsigned sides = onSides[index_of(t)];
                for (int a = 0; a < 4; ++a) {
                    if (sides & cornerBit(a))
                        held.insert(cornerKey(corners[a]));
                    for (int b = a + 1; b < 4; ++b)
                        if (sides & edgeBit(a, b))
                            held.insert(edgeKey(corners[a], corners[b]));
                }
            }
            reads.assign(held.begin(), held.end());
            for (int k = 0; k < 3; ++k)
                for (const uint64_t key :
                     {cornerKey(face.corners[k]), edgeKey(face.corners[k], face.corners[(k + 1) % 3])})
                    if (held.count(key))
                        changes.push_back(key);
            int level = 0;
            for (const uint64_t key : reads)
                level = std::max(level, uses[key].changed);
            for (const uint64_t key : changes)
                level = std::max({level, uses[key].read, uses[key].changed});
            ++level;
            for (const uint64_t key : reads)
                uses[key].read = std::max(uses[key].read, level);
            for (const uint64_t key : changes) {
                uses[key].read = std::max(uses[key].read, level);
                uses[key].changed = level;
            }
            levels.push_back(level);
        }
        return levels;
    }

    // Calls visit(t) for each tetrahedron whose triangles use vertex v as the round starts.
    template <class Visit>
    void each_user(int v, Visit&& visit) const
    {
        for (int i = firstUser[v]; i < firstUser[v + 1]; ++i)
            visit(users[i]);
    }

    // Calls visit(f) for each seam of tetrahedron t.
    template <class Visit>
    void each_seam(int t, Visit&& visit) const
    {
        for (auto at = std::lower_bound(seamsOfTet.begin(), seamsOfTet.end(), std::pair{t, -1});
             at != seamsOfTet.end() && at->first == t; ++at)
            visit(at->second);
    }

private:
    static unsigned cornerBit(int c) { return 1u << c; }
    static unsigned edgeBit(int a, int b) { return 1u << (4 + a * 4 + b); }

    // The edges and corners of tetrahedron t that a vertex lies on, as bits.
    unsigned sides_holding(int t, const std::vector<int>& vertices, const std::vector<Vector3>& positions) const
    {
        const CornerWeights weightsOf(mesh, t);
        unsigned sides = 0;
        for (const int v : vertices) {
            const Eigen::Vector4d weights = weightsOf.at(positions[v]);
            std::array<int, 4> on{};
            int count = 0;
            for (int c = 0; c < 4; ++c)
                if (std::abs(weights(c)) > onSide)
                    on[count++] = c;
            if (count == 1)
                sides |= cornerBit(on[0]);
            else if (count == 2)
                sides |= edgeBit(on[0], on[1]);
        }
        return sides;
    }

    int index_of(int t) const
    {
        return static_cast<int>(std::lower_bound(tets.begin(), tets.end(), t) - tets.begin());
    }

    const TracerMeshInput& mesh;
    // The tetrahedra, ascending, and the edges and corners of each that its vertices lie on.
    std::vector<int> tets;
    std::vector<unsigned> onSides;
    // The tetrahedra using each vertex v: users[firstUser[v]] to users[firstUser[v + 1] − 1].
    std::vector<int> firstUser;
    std::vector<int> users;
    // (tetrahedron, seam), sorted.
    std::vector<std::pair<int, int>> seamsOfTet;
};

// One round of joins over the seams, on what the patches hold.
class JoinRound {
public:
    JoinRound(const TetPatches& patches, const TracerMeshInput& mesh, const std::vector<SharedFace>& seams)
        : joinTriangles(patches), mesh(mesh), seams(seams)
    {
    }

    // Joins every seam, one level after another (SeamTets::levels). Each join that makes one
    // vertex stand for another checks that every seam of a tetrahedron using that vertex is
    // planned on the right side of it (before it if the seam comes earlier, after it if later),
    // as joining one face after another would plan them; false where one is not (the round must
    // then go face by face). Without tetrahedra to check against, the levels must follow the faces.
    bool run(const std::vector<int>& levels, const LevelOf& levelOf, const SeamTets* check = nullptr)
    {
        const int deepest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
        std::vector<std::vector<int>> byLevel(static_cast<size_t>(deepest) + 1);
        for (size_t f = 0; f < seams.size(); ++f)
            byLevel[levels[f]].push_back(static_cast<int>(f));
        for (const std::vector<int>& faces : byLevel) {
            std::vector<std::optional<JoinPlan>> plans(faces.size());
            QuonMath::parallelForCostly(faces.size(), [&](int i) {
                const SharedFace& face = seams[faces[i]];
                plans[i] = plan_join(joinTriangles, joined, FacePlane(mesh, face), face, levelOf);
            });
            for (size_t i = 0; i < faces.size(); ++i) {
                const int by = faces[i];
                if (!plans[i]) {
                    unjoined.push_back(by);
                    continue;
                }
                bool inTurn = true;
                const auto inTurnOf = [&](int t) {
                    check->each_seam(t, [&](int f) {
                        if (f != by && (f < by) != (levels[f] <= levels[by]))
                            inTurn = false;
                    });
                };
                for (const auto& [v, with] : plans[i]->same)
                    joined.join(v, with, [&](int u) {
                        if (!check)
                            return;
                        check->each_user(u, inTurnOf);
                        for (auto [at, end] = givenTo.equal_range(u); at != end; ++at)
                            inTurnOf(at->second);
                    });
                if (!inTurn)
                    return false;
                for (const JoinPlan::Split& piece : plans[i]->splits) {
                    split(joinTriangles, piece.tet, piece.edge, piece.points);
                    // The points are vertices that none other stood for so far.
                    for (const int p : piece.points)
                        givenTo.emplace(p, piece.tet);
                }
            }
        }
        std::sort(unjoined.begin(), unjoined.end());
        return true;
    }

    JoinTriangles joinTriangles;
    JoinedVertices joined;
    // The seams whose patches did not join, ascending.
    std::vector<int> unjoined;

private:
    const TracerMeshInput& mesh;
    const std::vector<SharedFace>& seams;
    // Vertices a split gave to a tetrahedron's triangles.
    std::unordered_multimap<int, int> givenTo;
};

using MeshEdge = std::pair<int, int>;

// Tetrahedron t's triangle edges along its own edges, by the mesh edge.
std::map<MeshEdge, std::vector<RimEdge>> edges_along_edges(const JoinTriangles& joinTriangles,
                                                           const JoinedVertices& joined, const TracerMeshInput& mesh,
                                                           int t)
{
    const std::array<int, 4>& corners = mesh.tets[t].vertices;
    const CornerWeights cornerWeights(mesh, t);
    // Computed at every corner: cheaper than remembering them per vertex.
    const auto weightsOf = [&](int v) { return cornerWeights.at(joinTriangles.base().positions[v]); };
    std::map<MeshEdge, std::vector<RimEdge>> along;
    const std::vector<std::array<int, 3>>& triangles = joinTriangles.of(t);
    for (size_t i = 0; i < triangles.size(); ++i) {
        std::array<int, 3> v;
        for (int k = 0; k < 3; ++k)
            v[k] = joined.of(triangles[i][k]);
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            continue;
        const std::array<Eigen::Vector4d, 3> weights{weightsOf(v[0]), weightsOf(v[1]), weightsOf(v[2])};
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector4d &wa = weights[k], &wb = weights[(k + 1) % 3];
            // Both ends off the two corners not on the edge.
            std::array<int, 4> on{};
            int count = 0;
            for (int c = 0; c < 4; ++c)
                if (std::abs(wa(c)) > onSeam || std::abs(wb(c)) > onSeam)
                    on[count++] = c;
            if (count == 2)
                along[std::minmax(corners[on[0]], corners[on[1]])].push_back(
                    {v[k], v[(k + 1) % 3], static_cast<int>(i), k});
        }
    }
    return along;
}

// Where the surface runs along a mesh edge beside a redone patch: every patch's edges on it split
// at all the points the patches put on it, points at one place made one vertex.
void join_along_edges(JoinTriangles& joinTriangles, JoinedVertices& joined, const TracerMeshInput& mesh)
{
    const TetPatches& patches = joinTriangles.base();
    // Each tetrahedron's edges along mesh edges, found once until a split changes its triangles.
    std::map<int, std::map<MeshEdge, std::vector<RimEdge>>> known;
    const auto alongOf = [&](int t) -> const std::map<MeshEdge, std::vector<RimEdge>>& {
        const auto [at, added] = known.emplace(t, std::map<MeshEdge, std::vector<RimEdge>>());
        if (added)
            at->second = edges_along_edges(joinTriangles, joined, mesh, t);
        return at->second;
    };
    // The redone tetrahedra's, found on all threads before any join here changes them.
    std::vector<int> redone;
    for (size_t t = 0; t < mesh.tets.size(); ++t)
        if (patches.divisions[t] > 0)
            redone.push_back(static_cast<int>(t));
    std::vector<std::map<MeshEdge, std::vector<RimEdge>>> redoneAlong(redone.size());
    QuonMath::parallelForCostly(redone.size(), [&](int i) {
        redoneAlong[i] = edges_along_edges(joinTriangles, joined, mesh, redone[i]);
    });
    std::set<MeshEdge> edges;
    for (size_t i = 0; i < redone.size(); ++i) {
        for (const auto& [key, pieces] : redoneAlong[i])
            edges.insert(key);
        known.emplace(redone[i], std::move(redoneAlong[i]));
    }
    if (edges.empty())
        return;
    // The tetrahedra around each mesh edge.
    std::vector<std::pair<MeshEdge, int>> around;
    for (size_t t = 0; t < mesh.tets.size(); ++t)
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                around.emplace_back(std::minmax(mesh.tets[t].vertices[a], mesh.tets[t].vertices[b]),
                                    static_cast<int>(t));
    QuonMath::parallelSort(around.begin(), around.end());
    for (const MeshEdge& key : edges) {
        const Vector3 &a = mesh.vertices[key.first].position, &b = mesh.vertices[key.second].position;
        const double length = (b - a).length();
        const auto placeOf = [&](int v) {
            return Vector3::dot(patches.positions[v] - a, b - a) / (length * length);
        };
        std::vector<std::pair<int, std::vector<RimEdge>>> onEdge;
        std::vector<std::pair<double, int>> points;
        for (auto at = std::lower_bound(around.begin(), around.end(), std::pair{key, -1});
             at != around.end() && at->first == key; ++at) {
            const std::map<MeshEdge, std::vector<RimEdge>>& along = alongOf(at->second);
            const auto pieces = along.find(key);
            if (pieces == along.end())
                continue;
            onEdge.emplace_back(at->second, pieces->second);
            for (const RimEdge& e : pieces->second)
                for (const int v : {e.from, e.to})
                    points.emplace_back(placeOf(v), v);
        }
        std::sort(points.begin(), points.end());
        for (size_t i = 1; i < points.size(); ++i)
            if (points[i].first - points[i - 1].first <= samePoint)
                joined.join(points[i].second, points[i - 1].second);
        std::vector<std::pair<double, int>> distinct;
        for (const auto& [place, v] : points)
            if (distinct.empty() || distinct.back().second != joined.of(v))
                distinct.emplace_back(place, joined.of(v));
        for (const auto& [t, pieces] : onEdge) {
            bool changed = false;
            for (const RimEdge& e : pieces) {
                const int from = joined.of(e.from), to = joined.of(e.to);
                const double p = placeOf(from), q = placeOf(to);
                std::vector<int> inside;
                for (const auto& [place, v] : distinct)
                    if (v != from && v != to && place > std::min(p, q) && place < std::max(p, q))
                        inside.push_back(v);
                if (p > q)
                    std::reverse(inside.begin(), inside.end());
                if (!inside.empty()) {
                    split(joinTriangles, t, {from, to, e.triangle, e.corner}, inside);
                    changed = true;
                }
            }
            if (changed)
                known.erase(t);
        }
    }
}

} // namespace

std::vector<std::array<int, 2>> join_patches(TetPatches& patches, const TracerMeshInput& mesh, const LevelOf& levelOf,
                                             const PatchRedo& redo)
{
    const std::vector<SharedFace> faces = shared_faces(mesh);
    patches.unthinnedRims.resize(std::max(patches.unthinnedRims.size(), patches.triangles.size()), 0);
    for (int round = 1;; ++round) {
        // Joined as face after face, each on what the joins before it left (a triangle at two faces
        // is fanned twice), apart from the patches: where joins fail, patches are redone and all is
        // joined again. Faces whose joins touch none of the same triangles and points are planned
        // on all threads; where the levels missed a join's reach, the round goes face by face.
        const std::vector<SharedFace> seams = seams_of(patches, faces);
        const SeamTets seamTets(patches, mesh, seams);
        std::optional<JoinRound> joins(std::in_place, patches, mesh, seams);
        if (!joins->run(seamTets.levels(seams), levelOf, &seamTets)) {
            std::vector<int> oneByOne(seams.size());
            std::iota(oneByOne.begin(), oneByOne.end(), 1);
            joins.emplace(patches, mesh, seams);
            joins->run(oneByOne, levelOf);
        }
        JoinTriangles& joinTriangles = joins->joinTriangles;
        JoinedVertices& joined = joins->joined;
        const std::vector<int>& unjoined = joins->unjoined;
        // The traced side is redone on the other's steps, or the coarser subdivision on the finer's;
        // two subdivisions of the same steps with their rims on the face unthinned, where they were not.
        std::map<int, int> again;
        for (const int f : unjoined) {
            const auto [a, b] = seams[f].tets;
            const int da = patches.divisions[a], db = patches.divisions[b];
            if (da != db) {
                int& steps = again[da < db ? a : b];
                steps = std::max(steps, std::max(da, db));
                continue;
            }
            if (da == 0)
                continue;
            for (const auto& [t, other] : {std::pair{a, b}, std::pair{b, a}}) {
                const unsigned face = 1u << corner_off(mesh, t, other);
                if (patches.unthinnedRims[t] & face)
                    continue;
                patches.unthinnedRims[t] |= face;
                int& steps = again[t];
                steps = std::max(steps, da);
            }
        }
        if (again.empty() || round == maxRounds) {
            join_along_edges(joinTriangles, joined, mesh);
            std::vector<std::array<int, 2>> open;
            for (const int f : unjoined)
                if (!seam_closed(joinTriangles, joined, FacePlane(mesh, seams[f]), seams[f]))
                    open.push_back(seams[f].tets);
            joinTriangles.move_into(patches);
            QuonMath::parallelFor(patches.triangles.size(), [&](int tet) {
                std::vector<std::array<int, 3>>& triangles = patches.triangles[tet];
                for (std::array<int, 3>& t : triangles)
                    for (int& v : t)
                        v = joined.of(v);
                triangles.erase(std::remove_if(triangles.begin(), triangles.end(),
                                               [](const std::array<int, 3>& t) {
                                                   return t[0] == t[1] || t[1] == t[2] || t[2] == t[0];
                                               }),
                                triangles.end());
            });
            return open;
        }
        std::vector<int> tets;
        for (const auto& [t, steps] : again) {
            patches.divisions[t] = steps;
            tets.push_back(t);
        }
        redo(tets, patches);
    }
}

std::vector<std::pair<int, Vector3>> redone_vertex_normals(const TetPatches& patches, const LevelOf& levelOf)
{
    std::vector<char> redone(patches.positions.size(), 0);
    for (size_t t = 0; t < patches.triangles.size(); ++t)
        if (patches.divisions[t] > 0)
            for (const std::array<int, 3>& triangle : patches.triangles[t])
                for (const int v : triangle)
                    redone[v] = 1;
    // Each tetrahedron's unit gradient at each such vertex its triangles use, once, found on all
    // threads and summed in tetrahedron order.
    const std::vector<std::pair<int, Vector3>> gradients = QuonMath::parallelCollect<std::pair<int, Vector3>>(
        patches.triangles.size(),
        [&](int t, std::vector<std::pair<int, Vector3>>& out) {
            std::vector<int> used;
            for (const std::array<int, 3>& triangle : patches.triangles[t])
                for (const int v : triangle)
                    if (redone[v])
                        used.push_back(v);
            if (used.empty())
                return;
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            const TetLevelFunction level = levelOf(t);
            for (const int v : used)
                out.emplace_back(v, level.unit_gradient(patches.positions[v]));
        },
        16);
    std::vector<Vector3> sums(patches.positions.size(), Vector3(0, 0, 0));
    for (const auto& [v, gradient] : gradients)
        sums[v] += gradient;
    std::vector<std::pair<int, Vector3>> normals;
    for (size_t v = 0; v < sums.size(); ++v)
        if (redone[v])
            normals.emplace_back(static_cast<int>(v), sums[v].lengthSquared() > 0.0 ? sums[v].normalized() : sums[v]);
    return normals;
}
