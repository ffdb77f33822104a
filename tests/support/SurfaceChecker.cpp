#include "support/SurfaceChecker.h"

#include "math/ParallelPass.h"
#include "support/SurfaceCheckField.h"
#include "support/SurfaceCheckGeometry.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace surface_check {

const char* faultName(Fault fault)
{
    // In the order of the enumeration.
    static const char* const names[] = {"vertex outside the mesh",
                                        "vertex off the surface",
                                        "direction not the middle eigenvector",
                                        "normal not along the gradient",
                                        "surface far from the reference",
                                        "reference far from the surface",
                                        "area differs from the reference",
                                        "boundary edge inside the mesh",
                                        "edge of more than two triangles",
                                        "neighbours wound against each other",
                                        "triangle facing decreasing value",
                                        "duplicate triangle",
                                        "triangle corner outside the vertices",
                                        "vertex no triangle uses",
                                        "vertex not finite"};
    static_assert(sizeof names / sizeof names[0] == static_cast<int>(Fault::NonFiniteVertex) + 1, "a name per fault");
    return names[static_cast<int>(fault)];
}

int Report::count(Fault fault) const
{
    return static_cast<int>(
        std::count_if(offences.begin(), offences.end(), [fault](const Offence& o) { return o.fault == fault; }));
}

std::vector<int> Report::failingTets() const
{
    std::set<int> tets;
    for (const Offence& o : offences)
        for (int t : {o.tet, o.otherTet})
            if (t >= 0)
                tets.insert(t);
    return {tets.begin(), tets.end()};
}

std::string Report::summary() const
{
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line,
                  "%d vertices, %d triangles (%d degenerate), %d boundary edges; area %.6g, reference %.6g\n", vertices,
                  triangles, degenerateTriangles, boundaryEdges, area, referenceArea);
    text += line;
    std::snprintf(line, sizeof line,
                  "worst: vertex %.3g, direction %.3g, normal %.3g deg, to reference %.3g, from reference %.3g\n",
                  vertexResidual, directionResidual, normalDegrees, distanceToReference, distanceFromReference);
    text += line;
    if (!undefinedTets.empty()) {
        std::snprintf(line, sizeof line, "%zu tetrahedra lie wholly on the surface (first %d)\n", undefinedTets.size(),
                      undefinedTets.front());
        text += line;
    }
    std::map<Fault, std::vector<const Offence*>> byFault;
    for (const Offence& o : offences)
        byFault[o.fault].push_back(&o);
    for (const auto& [fault, list] : byFault) {
        std::string tets;
        std::set<int> named;
        for (const Offence* o : list)
            named.insert(o->tet);
        int shown = 0;
        for (int t : named)
            if (shown++ < 8)
                tets += " " + std::to_string(t);
        std::snprintf(line, sizeof line, "%s: %zu, in %zu tetrahedra:%s%s\n", faultName(fault), list.size(),
                      named.size(), tets.c_str(), named.size() > 8 ? " ..." : "");
        text += line;
        const Offence& o = *list.front();
        std::snprintf(line, sizeof line, "  first: tet %d, figure %.4g, at (%.6g, %.6g, %.6g)-(%.6g, %.6g, %.6g)\n",
                      o.tet, o.value, o.a.x, o.a.y, o.a.z, o.b.x, o.b.y, o.b.z);
        text += line;
    }
    return text;
}

namespace {

using Weights = std::array<double, 4>;

double dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double angleDegrees(const Vector3& a, const Vector3& b)
{
    const double la = a.length(), lb = b.length();
    if (!(la > 0.0) || !(lb > 0.0))
        return 180.0;
    return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0, 1.0)) * 180.0 / M_PI;
}

// The middle-eigenvector figure of unit direction d for tensor T (see Tolerances::direction).
double directionResidual(const Eigen::Matrix3d& T, const Vector3& direction)
{
    const Eigen::Matrix3d A = T / T.norm();
    Eigen::Vector3d d(direction.x, direction.y, direction.z);
    if (!(d.norm() > 0.0))
        return 1.0;
    d.normalize();
    const double mu = d.dot(A * d);
    const double residual = (A * d - mu * d).norm();
    const Eigen::Vector3d lambda =
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(A, Eigen::EigenvaluesOnly).eigenvalues();
    const double toOther = std::min(std::abs(mu - lambda(0)), std::abs(mu - lambda(2)));
    return residual + std::max(0.0, std::abs(mu - lambda(1)) - toOther);
}

// Below this relative size a gradient has no direction to test against.
constexpr double flatGradient = 1e-8;
// Twice the area, relative to the squared diameter of the tetrahedron, of a triangle with no area.
constexpr double degenerateArea = 1e-12;

// What the checks need of the mesh once: each tetrahedron's function, the boundary faces.
struct CheckContext {
    const FieldMesh& field;
    const SurfaceFunction& function;
    const Options& options;
    std::vector<TetFunction> functions;
    TetLocator locator;
    double meshDiameter = 0.0;
    // The tetrahedra of every face (sorted corners): one on the mesh's boundary.
    std::map<std::array<int, 3>, std::vector<int>> faceTets;

    static std::array<int, 3> face(const std::array<int, 4>& tet, int k)
    {
        std::array<int, 3> f{tet[(k + 1) % 4], tet[(k + 2) % 4], tet[(k + 3) % 4]};
        std::sort(f.begin(), f.end());
        return f;
    }

    CheckContext(const FieldMesh& f, const SurfaceFunction& fn, const Options& o)
        : field(f), function(fn), options(o), locator(f.positions, f.tets)
    {
        functions.reserve(f.tets.size());
        for (size_t t = 0; t < f.tets.size(); ++t)
            functions.emplace_back(f, fn, static_cast<int>(t));
        if (!f.positions.empty()) {
            Vector3 lo = f.positions[0], hi = lo;
            for (const Vector3& p : f.positions)
                for (int i = 0; i < 3; ++i) {
                    lo[i] = std::min(lo[i], p[i]);
                    hi[i] = std::max(hi[i], p[i]);
                }
            meshDiameter = (hi - lo).length();
        }
        for (size_t t = 0; t < f.tets.size(); ++t)
            for (int k = 0; k < 4; ++k)
                faceTets[face(f.tets[t], k)].push_back(static_cast<int>(t));
    }
};

// Positions closer than the tolerance become one vertex: returns the vertex of every position.
std::vector<int> weld(const std::vector<Vector3>& positions, double tolerance)
{
    std::vector<int> vertexOf(positions.size());
    const double cell = std::max(tolerance, 1e-300) * 2.0;
    struct Key {
        long x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        size_t operator()(const Key& k) const
        {
            return size_t(k.x) * 73856093u ^ size_t(k.y) * 19349663u ^ size_t(k.z) * 83492791u;
        }
    };
    std::unordered_map<Key, std::vector<int>, Hash> cells;
    std::vector<Vector3> representatives;
    for (size_t i = 0; i < positions.size(); ++i) {
        const Vector3& p = positions[i];
        if (!std::isfinite(p.x + p.y + p.z)) {
            vertexOf[i] = static_cast<int>(representatives.size());
            representatives.push_back(p);
            continue;
        }
        const Key k{std::lround(std::floor(p.x / cell)), std::lround(std::floor(p.y / cell)),
                    std::lround(std::floor(p.z / cell))};
        int found = -1;
        for (long dx = -1; dx <= 1 && found < 0; ++dx)
            for (long dy = -1; dy <= 1 && found < 0; ++dy)
                for (long dz = -1; dz <= 1 && found < 0; ++dz) {
                    const auto at = cells.find({k.x + dx, k.y + dy, k.z + dz});
                    if (at == cells.end())
                        continue;
                    for (int r : at->second)
                        if ((representatives[r] - p).length() <= tolerance) {
                            found = r;
                            break;
                        }
                }
        if (found < 0) {
            found = static_cast<int>(representatives.size());
            representatives.push_back(p);
            cells[k].push_back(found);
        }
        vertexOf[i] = found;
    }
    return vertexOf;
}

// Vertex positions, directions and normals.
// vertexTets: per vertex, the tetrahedra of the triangles of non-zero area that use it (a vertex of
// zero-area triangles alone has no facing to check).
void checkVertices(const CheckContext& c, const Surface& s, const std::vector<std::vector<int>>& vertexTets,
                   Report& report)
{
    const Tolerances& tol = c.options.tolerances;
    struct VertexResult {
        double residual = 0.0, direction = 0.0, normal = 0.0;
        std::vector<Offence> offences;
    };
    // Only what the triangles draw.
    std::vector<char> used(s.positions.size(), 0);
    for (const auto& t : s.triangles)
        for (const int v : t)
            used[v] = 1;
    std::vector<VertexResult> results(s.positions.size());
    QuonMath::parallelFor(s.positions.size(), [&](int i) {
        if (!used[i])
            return;
        VertexResult& r = results[i];
        const Vector3& p = s.positions[i];
        const TetLocator::Location at = c.locator.locate(p);
        if (at.tet < 0 || !(at.inside >= -1e-7)) {
            r.offences.push_back({Fault::OutsideMesh, at.tet, at.inside, p, p});
            return;
        }
        const TetFunction& f = c.functions[at.tet];
        const Eigen::Matrix3d T = f.tensor(at.weights);
        const bool zeroTensor =
            c.function.condition != Condition::VertexValues && T.norm() <= tol.zeroTensor * f.scale();
        if (zeroTensor)
            return; // every mode surface passes through a zero tensor, which has no eigenvectors
        const double value = f.value(at.weights);
        r.residual = c.function.condition == Condition::Mode      ? std::abs(value)
                     : c.function.condition == Condition::Neutral ? std::abs(tensorMode(T))
                                                                  : std::abs(value) / f.valueRange();
        if (r.residual > tol.vertex)
            r.offences.push_back({Fault::OffSurface, at.tet, r.residual, p, p});
        if (!s.directions.empty()) {
            r.direction = directionResidual(T, s.directions[i]);
            if (r.direction > tol.direction)
                r.offences.push_back({Fault::WrongDirection, at.tet, r.direction, p, p});
        }
        if (!s.normals.empty() && !vertexTets[i].empty()) {
            // The gradient jumps across faces: on a face or edge the normal may follow any
            // tetrahedron of the vertex's triangles, or their mean.
            // Each tetrahedron once: a mean that counted the located one twice would lean to it.
            std::vector<int> tets = vertexTets[i];
            if (std::find(tets.begin(), tets.end(), at.tet) == tets.end())
                tets.push_back(at.tet);
            Vector3 mean(0, 0, 0);
            double best = 180.0;
            for (const int t : tets) {
                const TetFunction& ft = c.functions[t];
                const Vector3 g = ft.gradient(c.locator.weights(t, p));
                const double scale = c.function.condition == Condition::VertexValues ? ft.valueRange() : 1.0;
                if (g.length() * ft.diameter() <= flatGradient * scale)
                    continue;
                best = std::min(best, angleDegrees(s.normals[i], g));
                mean += g.normalized();
            }
            if (mean.length() > 0.0) {
                r.normal = std::min(best, angleDegrees(s.normals[i], mean));
                if (r.normal > tol.normalDegrees)
                    r.offences.push_back({Fault::WrongNormal, at.tet, r.normal, p, p});
            }
        }
    });
    for (const VertexResult& r : results) {
        report.vertexResidual = std::max(report.vertexResidual, r.residual);
        report.directionResidual = std::max(report.directionResidual, r.direction);
        report.normalDegrees = std::max(report.normalDegrees, r.normal);
        report.offences.insert(report.offences.end(), r.offences.begin(), r.offences.end());
    }
}

// The tetrahedron of every triangle: given, or the one holding its centroid.
std::vector<int> triangleTets(const CheckContext& c, const Surface& s)
{
    const bool given = s.triangleTets.size() == s.triangles.size();
    std::vector<int> tets(s.triangles.size());
    QuonMath::parallelFor(s.triangles.size(), [&](int i) {
        const int t = given ? s.triangleTets[i] : -1;
        if (t >= 0 && t < static_cast<int>(c.field.tets.size())) {
            tets[i] = t;
            return;
        }
        const auto& tri = s.triangles[i];
        tets[i] = c.locator.locate((s.positions[tri[0]] + s.positions[tri[1]] + s.positions[tri[2]]) / 3.0).tet;
    });
    return tets;
}

double triangleArea(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return 0.5 * Vector3::cross(b - a, c - a).length();
}

// Whether the edge (a, b) lies on the triangle of the three mesh vertices.
bool edgeOnFace(const FieldMesh& field, const Vector3& a, const Vector3& b, const std::array<int, 3>& face,
                double within)
{
    const Vector3 &p = field.positions[face[0]], &q = field.positions[face[1]], &r = field.positions[face[2]];
    return pointTriangleDistance(a, p, q, r) <= within && pointTriangleDistance(b, p, q, r) <= within &&
           pointTriangleDistance((a + b) * 0.5, p, q, r) <= within;
}

// A boundary edge of a triangle of tetrahedron t is sound on a boundary face of the mesh (with
// independent patches, on any face of t); otherwise the offence names t and, for an edge on a face
// between two tetrahedra, the one across it, where the surface fails to go on.
std::optional<Offence> boundaryEdgeOffence(const CheckContext& c, const Vector3& a, const Vector3& b, int t)
{
    const double within = c.options.tolerances.boundary * (t >= 0 ? c.functions[t].diameter() : c.meshDiameter);
    // An edge along a mesh edge lies on two faces of t, and on faces of other tetrahedra: sound where
    // any of them is on the boundary.
    std::optional<Offence> inside;
    if (t >= 0)
        for (int k = 0; k < 4; ++k) {
            const std::array<int, 3> face = CheckContext::face(c.field.tets[t], k);
            if (!edgeOnFace(c.field, a, b, face, within))
                continue;
            const std::vector<int>& sides = c.faceTets.at(face);
            if (sides.size() == 1 || c.options.patchesPerTet)
                return std::nullopt;
            if (!inside)
                inside = Offence{Fault::InteriorBoundaryEdge, t, (b - a).length(), a, b, sides[0] == t ? sides[1] : sides[0]};
        }
    // A located tetrahedron may be a neighbour of the one the triangle was made in.
    for (const auto& [face, sides] : c.faceTets)
        if (sides.size() == 1 && edgeOnFace(c.field, a, b, face, within))
            return std::nullopt;
    return inside ? inside : Offence{Fault::InteriorBoundaryEdge, t, (b - a).length(), a, b};
}

// Orientation, duplicates and the edges of the welded triangles.
void checkTopology(const CheckContext& c, const Surface& s, const std::vector<int>& tets, Report& report)
{
    const Tolerances& tol = c.options.tolerances;
    const std::vector<int> vertexOf = weld(s.positions, tol.weld * c.meshDiameter);
    struct Use {
        int triangle;
        bool forward; // the edge runs from its smaller to its larger vertex in the triangle's winding
    };
    std::map<std::pair<int, int>, std::vector<Use>> edges;
    std::set<std::array<int, 3>> seen;
    std::vector<Vector3> positionOf(s.positions.size());
    for (size_t i = 0; i < s.positions.size(); ++i)
        positionOf[vertexOf[i]] = s.positions[i];
    for (size_t i = 0; i < s.triangles.size(); ++i) {
        const auto& tri = s.triangles[i];
        const std::array<int, 3> v{vertexOf[tri[0]], vertexOf[tri[1]], vertexOf[tri[2]]};
        const Vector3 &a = s.positions[tri[0]], &b = s.positions[tri[1]], &d = s.positions[tri[2]];
        const int t = tets[i];
        const double diameter = t >= 0 ? c.functions[t].diameter() : c.meshDiameter;
        const Vector3 winding = Vector3::cross(b - a, d - a);
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2] ||
            !(winding.length() > degenerateArea * diameter * diameter)) {
            ++report.degenerateTriangles;
            if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
                continue;
        }
        std::array<int, 3> key = v;
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second)
            report.offences.push_back({Fault::DuplicateTriangle, t, 0.0, (a + b + d) / 3.0, (a + b + d) / 3.0});
        for (int e = 0; e < 3; ++e) {
            const int p = v[e], q = v[(e + 1) % 3];
            edges[{std::min(p, q), std::max(p, q)}].push_back({static_cast<int>(i), p < q});
        }
        // Facing: the winding against the sum of the unit gradients at the corners.
        if (t < 0 || !(winding.length() > degenerateArea * diameter * diameter))
            continue;
        const TetFunction& f = c.functions[t];
        Vector3 gradient(0, 0, 0);
        for (int k = 0; k < 3; ++k)
            gradient += f.gradient(c.locator.weights(t, s.positions[tri[k]])).normalized();
        if (gradient.length() > 0.5 && dot(winding, gradient) < 0.0)
            report.offences.push_back(
                {Fault::AgainstGradient, t, angleDegrees(winding, gradient), (a + b + d) / 3.0, (a + b + d) / 3.0});
    }

    for (const auto& [edge, uses] : edges) {
        const Vector3 &a = positionOf[edge.first], &b = positionOf[edge.second];
        const int t = tets[uses.front().triangle];
        if (uses.size() == 1) {
            ++report.boundaryEdges;
            if (const std::optional<Offence> offence = boundaryEdgeOffence(c, a, b, t))
                report.offences.push_back(*offence);
        } else if (uses.size() > 2) {
            for (const Use& use : uses)
                report.offences.push_back({Fault::NonManifoldEdge, tets[use.triangle], double(uses.size()), a, b});
        } else if (uses[0].forward == uses[1].forward) {
            report.offences.push_back({Fault::InconsistentEdge, t, 0.0, a, b});
        }
    }
}

// Hausdorff distances both ways and the area per tetrahedron against the reference, whose
// tetrahedra have the given divisions.
void compareWithReference(const CheckContext& c, const Surface& s, const std::vector<int>& tets,
                          const std::vector<int>& divisions, Report& report)
{
    const auto maxOf = [](int a, int b) { return std::max(a, b); };
    const Tolerances& tol = c.options.tolerances;
    const ReferenceSurface reference = referenceSurface(c.field, c.function, divisions);
    report.undefinedTets = reference.undefinedTets;
    std::vector<char> undefined(c.field.tets.size(), 0);
    for (int t : reference.undefinedTets)
        undefined[t] = 1;

    // Area per tetrahedron.
    std::vector<double> area(c.field.tets.size(), 0.0), referenceArea(c.field.tets.size(), 0.0);
    for (size_t i = 0; i < s.triangles.size(); ++i) {
        const auto& t = s.triangles[i];
        const double a = triangleArea(s.positions[t[0]], s.positions[t[1]], s.positions[t[2]]);
        report.area += a;
        if (tets[i] >= 0)
            area[tets[i]] += a;
    }
    for (size_t i = 0; i < reference.triangles.size(); ++i) {
        const auto& t = reference.triangles[i];
        const double a = triangleArea(reference.points[t[0]], reference.points[t[1]], reference.points[t[2]]);
        report.referenceArea += a;
        referenceArea[reference.triangleTets[i]] += a;
    }
    for (size_t t = 0; t < area.size(); ++t) {
        const double diameter = c.functions[t].diameter();
        const double limit = std::max(tol.area * referenceArea[t], tol.areaFloor * diameter * diameter);
        if (!undefined[t] && std::abs(area[t] - referenceArea[t]) > limit) {
            const Vector3 centre = c.functions[t].position({0.25, 0.25, 0.25, 0.25});
            report.offences.push_back({Fault::AreaMismatch, static_cast<int>(t),
                                       referenceArea[t] > 0.0 ? area[t] / referenceArea[t] : area[t], centre, centre});
        }
    }

    // From the reference: its points lie exactly on the surface. Where the function only touches 0
    // (det T ≥ 0 vanishing along an edge) the reference's roots fall on the sub-tetrahedra's
    // corners and its triangles there have no area: a point only they use is no piece of surface.
    std::vector<char> onPiece(reference.points.size(), 0);
    for (size_t i = 0; i < reference.triangles.size(); ++i) {
        const auto& t = reference.triangles[i];
        const Vector3 &a = reference.points[t[0]], &b = reference.points[t[1]], &d = reference.points[t[2]];
        const double diameter = c.functions[reference.triangleTets[i]].diameter();
        if (Vector3::cross(b - a, d - a).length() > degenerateArea * diameter * diameter)
            for (int p : t)
                onPiece[p] = 1;
    }
    const TriangleDistance toSurface(s.positions, s.triangles);
    std::vector<double> missing(reference.points.size(), 0.0);
    QuonMath::parallelFor(reference.points.size(), [&](int i) {
        if (onPiece[i])
            missing[i] = toSurface.distance(reference.points[i]) / c.functions[reference.pointTets[i]].diameter();
    });
    for (size_t i = 0; i < missing.size(); ++i) {
        report.distanceFromReference = std::max(report.distanceFromReference, missing[i]);
        if (missing[i] > tol.distance)
            report.offences.push_back(
                {Fault::MissingPiece, reference.pointTets[i], missing[i], reference.points[i], reference.points[i]});
    }

    // To the reference: points over every triangle, at most a reference spacing apart.
    const TriangleDistance toReference(reference.points, reference.triangles);
    struct Far {
        double worst = 0.0;
        std::vector<Offence> offences;
    };
    std::vector<Far> far(s.triangles.size());
    QuonMath::parallelFor(s.triangles.size(), [&](int i) {
        const int t = tets[i];
        if (t >= 0 && undefined[t])
            return;
        const auto& tri = s.triangles[i];
        const Vector3 &a = s.positions[tri[0]], &b = s.positions[tri[1]], &d = s.positions[tri[2]];
        const double diameter = t >= 0 ? c.functions[t].diameter() : c.meshDiameter;
        // A triangle without area draws nothing; its corners are checked on the surface as vertices
        // (where the function only touches 0, along a line, the reference has nothing to compare).
        if (!(Vector3::cross(b - a, d - a).length() > degenerateArea * diameter * diameter))
            return;
        const double longest = std::max({(b - a).length(), (d - b).length(), (a - d).length()});
        // Outside the mesh, as densely as anywhere.
        const int n = t >= 0 ? divisions[t] : std::accumulate(divisions.begin(), divisions.end(), 1, maxOf);
        const int k = std::clamp(static_cast<int>(std::ceil(longest * n / diameter)), 2, 64);
        Offence worst{Fault::FarFromReference, t, 0.0, a, a};
        for (int u = 0; u <= k; ++u)
            for (int v = 0; u + v <= k; ++v) {
                const Vector3 p = a + (b - a) * (double(u) / k) + (d - a) * (double(v) / k);
                const double distance = toReference.distance(p) / diameter;
                if (distance > worst.value)
                    worst = {Fault::FarFromReference, t, distance, p, p};
            }
        far[i].worst = worst.value;
        if (worst.value > tol.distance)
            far[i].offences.push_back(worst);
    });
    for (const Far& f : far) {
        report.distanceToReference = std::max(report.distanceToReference, f.worst);
        report.offences.insert(report.offences.end(), f.offences.begin(), f.offences.end());
    }
}

void checkCompleteness(const CheckContext& c, const Surface& s, const std::vector<int>& tets, Report& report)
{
    // A mesh's tetrahedra are small beside the surface's features: fewer divisions each keep the
    // reference's size near that of one finely divided tetrahedron.
    const int n = c.options.referenceDivisions > 0
                      ? c.options.referenceDivisions
                      : std::clamp(static_cast<int>(
                                       std::lround(24.0 / std::cbrt(double(std::max<size_t>(c.field.tets.size(), 1))))),
                                   6, 24);
    std::vector<int> divisions(c.field.tets.size(), n);
    Report result;
    compareWithReference(c, s, tets, divisions, result);
    // Where the surface and the coarse reference disagree, a finer reference decides: its points lie
    // on the surface as exactly, and more densely. Thin tubes take a second refinement at half a
    // per cent.
    while (!result.offences.empty() && c.options.refinedDivisions > 1) {
        bool refined = false;
        for (const int t : result.failingTets())
            if (divisions[t] < c.options.finestDivisions) {
                divisions[t] = std::min(divisions[t] * c.options.refinedDivisions, c.options.finestDivisions);
                refined = true;
            }
        if (!refined)
            break;
        result = Report();
        compareWithReference(c, s, tets, divisions, result);
    }
    report.undefinedTets = result.undefinedTets;
    report.area = result.area;
    report.referenceArea = result.referenceArea;
    report.distanceFromReference = result.distanceFromReference;
    report.distanceToReference = result.distanceToReference;
    report.offences.insert(report.offences.end(), result.offences.begin(), result.offences.end());
}

} // namespace

std::vector<Offence> vertexListOffences(const std::vector<Vector3>& positions,
                                        const std::vector<std::array<int, 3>>& triangles)
{
    std::vector<char> used(positions.size(), 0);
    for (const std::array<int, 3>& t : triangles)
        for (const int v : t)
            if (v >= 0 && static_cast<size_t>(v) < positions.size())
                used[v] = 1;
    std::vector<Offence> offences;
    for (size_t v = 0; v < positions.size(); ++v) {
        const Vector3& p = positions[v];
        if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)))
            offences.push_back({Fault::NonFiniteVertex, -1, double(v), p, p});
        if (!used[v])
            offences.push_back({Fault::UnusedVertex, -1, double(v), p, p});
    }
    return offences;
}

Report checkSurface(const FieldMesh& field, const SurfaceFunction& function, const Surface& given,
                    const Options& options)
{
    const size_t n = given.positions.size();
    for (const size_t size : {given.normals.size(), given.directions.size()})
        if (size != 0 && size != n)
            throw std::invalid_argument("surface check: normals and directions go one per position");
    Report report;
    report.vertices = static_cast<int>(n);
    report.triangles = static_cast<int>(given.triangles.size());
    report.offences = vertexListOffences(given.positions, given.triangles);
    // A triangle with a corner outside the positions is an offence, and is left out of the checks,
    // as is one with a corner that is not finite.
    Surface surface = given;
    surface.triangles.clear();
    surface.triangleTets.clear();
    const bool tetsGiven = given.triangleTets.size() == given.triangles.size();
    const auto finite = [&given](int v) {
        const Vector3& p = given.positions[v];
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    for (size_t i = 0; i < given.triangles.size(); ++i) {
        const auto& t = given.triangles[i];
        if (std::all_of(t.begin(), t.end(), [n](int v) { return v >= 0 && static_cast<size_t>(v) < n; })) {
            if (!std::all_of(t.begin(), t.end(), finite))
                continue;
            surface.triangles.push_back(t);
            if (tetsGiven)
                surface.triangleTets.push_back(given.triangleTets[i]);
        } else {
            report.offences.push_back({Fault::BadIndex, tetsGiven ? given.triangleTets[i] : -1, double(i),
                                       Vector3(0, 0, 0), Vector3(0, 0, 0)});
        }
    }
    const CheckContext context(field, function, options);
    const std::vector<int> tets = triangleTets(context, surface);
    std::vector<std::vector<int>> vertexTets(surface.positions.size());
    for (size_t i = 0; i < surface.triangles.size(); ++i) {
        const auto& t = surface.triangles[i];
        const Vector3 &a = surface.positions[t[0]], &b = surface.positions[t[1]], &d = surface.positions[t[2]];
        const double diameter = tets[i] >= 0 ? context.functions[tets[i]].diameter() : context.meshDiameter;
        if (tets[i] < 0 || !(Vector3::cross(b - a, d - a).length() > degenerateArea * diameter * diameter))
            continue;
        for (const int v : t)
            if (std::find(vertexTets[v].begin(), vertexTets[v].end(), tets[i]) == vertexTets[v].end())
                vertexTets[v].push_back(tets[i]);
    }
    checkVertices(context, surface, vertexTets, report);
    checkTopology(context, surface, tets, report);
    checkCompleteness(context, surface, tets, report);
    return report;
}

} // namespace surface_check
