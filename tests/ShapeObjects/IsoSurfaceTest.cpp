#include "ShapeObjects/IsoSurface.h"
#include "ShapeObjects/TetMesh.h"
#include "TetGridFixture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

using QuonMath::GPAttribute;
using QuonMath::Vector3;

namespace {

// The unit corner tetrahedron as a mesh of its own; only the element lists are filled, which is
// all an extraction reads.
std::unique_ptr<TetMesh> unitTetMesh()
{
    auto mesh = std::make_unique<TetMesh>();
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& c : corners)
        mesh->vertices.add(new TetVert(c));
    mesh->tets.add(new Tet(mesh->vertices[0], mesh->vertices[1], mesh->vertices[2], mesh->vertices[3]));
    return mesh;
}

double area(const IsoTriangle& t)
{
    return 0.5 * Vector3::cross(t.points[1] - t.points[0], t.points[2] - t.points[0]).length();
}

} // namespace

TEST(IsoSurface, CasesOfOneTetrahedron)
{
    struct Case {
        const char* name;
        std::array<double, 4> values;
        int triangles;
        double area;
    };
    // Level 0.5 over the unit corner tetrahedron.
    const Case cases[] = {
        {"all above", {1, 1, 2, 3}, 0, 0.0},
        {"all below", {0, 0.1, -1, 0.5}, 0, 0.0},
        // Only vertex 0 below: the cut is the corner triangle at half the edges.
        {"one below", {0, 1, 1, 1}, 1, std::sqrt(3.0) / 8.0},
        // A value equal to the level counts as below; the cut shrinks to that vertex.
        {"one at the level", {1, 0.5, 1, 1}, 1, 0.0},
        // Vertices 0 and 1 below: a quadrilateral split along a diagonal.
        {"two below", {0, 0, 1, 1}, 2, -1.0},
        // Only vertex 3 above: the right triangle at half the edges to it.
        {"three below", {0, 0, 0, 1}, 1, 0.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = unitTetMesh();
        GPAttribute<TetVert, double> values(mesh->vertices, 0.0);
        values = c.values.data();
        IsoSurface surface(mesh.get());
        EXPECT_EQ(surface.extract(0.5, values, nullptr), c.triangles);
        ASSERT_EQ(surface.triangles.size(), size_t(c.triangles));
        EXPECT_EQ(surface.isoValue, 0.5);
        double total = 0.0;
        for (const IsoTriangle& t : surface.triangles) {
            total += area(t);
            EXPECT_EQ(t.tet, mesh->tets[0]);
            // A triangle without area keeps a zero normal.
            EXPECT_NEAR(t.normal.length(), area(t) > 0.0 ? 1.0 : 0.0, 1e-15);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(t.colors[i], Vector3(0.5, 0.5, 0.5));
                // Every crossing point interpolates the values to the level.
                double lambda[4];
                lambda[1] = t.points[i].x;
                lambda[2] = t.points[i].y;
                lambda[3] = t.points[i].z;
                lambda[0] = 1.0 - lambda[1] - lambda[2] - lambda[3];
                double value = 0.0;
                for (int k = 0; k < 4; ++k)
                    value += lambda[k] * c.values[k];
                EXPECT_NEAR(value, 0.5, 1e-15);
            }
        }
        if (c.area >= 0.0) {
            EXPECT_NEAR(total, c.area, 1e-15);
        }
    }
}

TEST(IsoSurface, TwoBelowGivesTheWholeQuadrilateral)
{
    // Values x + y: the level 0.5 cuts the four edges from {v0, v3} to {v1, v2} at their midpoints.
    auto mesh = unitTetMesh();
    GPAttribute<TetVert, double> values(mesh->vertices, 0.0);
    for (TetVert* v : mesh->vertices)
        values[v] = v->position.x + v->position.y;
    IsoSurface surface(mesh.get());
    ASSERT_EQ(surface.extract(0.5, values, nullptr), 2);
    double total = 0.0;
    for (const IsoTriangle& t : surface.triangles) {
        total += area(t);
        // Both halves lie in the plane x + y = 0.5 and face the same way.
        EXPECT_NEAR(std::fabs(Vector3::dot(t.normal, Vector3(1, 1, 0).normalized())), 1.0, 1e-15);
        EXPECT_NEAR(Vector3::dot(t.normal, surface.triangles[0].normal), 1.0, 1e-15);
    }
    // The rectangle with corners (0.5,0,0), (0,0.5,0), (0,0.5,0.5), (0.5,0,0.5).
    EXPECT_NEAR(total, 0.5 * std::sqrt(0.5), 1e-15);
}

TEST(IsoSurface, TrianglesFaceIncreasingValueInTetrahedraOfEitherOrientation)
{
    // Two tetrahedra on the face (b, c, d): (a, b, c, d) positively oriented, (c, b, d, e) negatively.
    // The level 1.5 of x + 2y + 3z crosses that face from (0.5, 0.5, 0) on b–c to (0.75, 0, 0.25) on b–d.
    TetMesh mesh;
    for (const Vector3& p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1)})
        mesh.vertices.add(new TetVert(p));
    const auto v = [&mesh](int i) { return mesh.vertices[i]; };
    mesh.tets.add(new Tet(v(0), v(1), v(2), v(3)));
    mesh.tets.add(new Tet(v(2), v(1), v(3), v(4)));
    const Vector3 gradient(1, 2, 3);
    GPAttribute<TetVert, double> values(mesh.vertices, 0.0);
    for (TetVert* vertex : mesh.vertices)
        values[vertex] = Vector3::dot(gradient, vertex->position);
    IsoSurface surface(&mesh);
    ASSERT_GT(surface.extract(1.5, values, nullptr), 0);

    const Vector3 p(0.5, 0.5, 0), q(0.75, 0, 0.25);
    const auto near = [](const Vector3& a, const Vector3& b) { return (a - b).length() < 1e-12; };
    int forward = 0, backward = 0;
    for (const IsoTriangle& t : surface.triangles) {
        const Vector3 winding = Vector3::cross(t.points[1] - t.points[0], t.points[2] - t.points[0]);
        EXPECT_GT(Vector3::dot(winding, gradient), 0.0);
        EXPECT_GT(Vector3::dot(t.normal, gradient.normalized()), 0.99);
        // The edge the two tetrahedra's triangles share, run once each way.
        for (int i = 0; i < 3; ++i) {
            forward += near(t.points[i], p) && near(t.points[(i + 1) % 3], q);
            backward += near(t.points[i], q) && near(t.points[(i + 1) % 3], p);
        }
    }
    EXPECT_EQ(forward, 1);
    EXPECT_EQ(backward, 1);
}

TEST(IsoSurface, SecondExtractionReplacesTheFirst)
{
    auto mesh = cubeTetMesh(4);
    GPAttribute<TetVert, double> values(mesh->vertices, 0.0);
    for (TetVert* v : mesh->vertices)
        values[v] = v->position.z;
    IsoSurface surface(mesh.get());
    const int first = surface.extract(0.1, values, nullptr);
    ASSERT_GT(first, 0);
    EXPECT_EQ(surface.extract(0.1, values, nullptr), first);
    EXPECT_EQ(surface.extract(5.0, values, nullptr), 0);
    EXPECT_TRUE(surface.triangles.empty());
    EXPECT_EQ(surface.isoValue, 5.0);
    surface.extract(0.1, values, nullptr);
    surface.clear();
    EXPECT_TRUE(surface.triangles.empty());
}

// Each point is coloured by |medium eigenvector| of the linear field there.
TEST(IsoSurface, ColoursFromTheLinearField)
{
    struct Case {
        double t00, t11;
        Vector3 color;
    };
    // diag(1, 0, −1): medium eigenvector y; diag(1, −1, 0): medium eigenvector z.
    const Case cases[] = {{1, 0, {0, 1, 0}}, {1, -1, {0, 0, 1}}};
    for (const Case& c : cases) {
        auto mesh = unitTetMesh();
        GPAttribute<TetVert, double> values(mesh->vertices, 1.0);
        values[mesh->vertices[0]] = 0.0;
        QuonMath::LinearCoefficients coefficients = {};
        coefficients(0, QuonMath::LinearCoefficients::Constant) = c.t00;
        coefficients(3, QuonMath::LinearCoefficients::Constant) = c.t11;
        IsoSurface surface(mesh.get());
        ASSERT_EQ(surface.extract(0.5, values, &coefficients), 1);
        for (const Vector3& color : surface.triangles[0].colors)
            EXPECT_NEAR((color - c.color).length(), 0.0, 1e-12);
    }
}

// The iso-surface |x| = r of a fine mesh approaches the sphere's area 4πr².
TEST(IsoSurface, SphereArea)
{
    constexpr int cells = 40;
    constexpr double r = 0.6;
    auto mesh = cubeTetMesh(cells);
    GPAttribute<TetVert, double> values(mesh->vertices, 0.0);
    for (TetVert* v : mesh->vertices)
        values[v] = v->position.length();
    IsoSurface surface(mesh.get());
    ASSERT_GT(surface.extract(r, values, nullptr), 0);
    double total = 0.0;
    double worstRadius = 0.0;
    for (const IsoTriangle& t : surface.triangles) {
        total += area(t);
        for (const Vector3& p : t.points)
            worstRadius = std::max(worstRadius, std::fabs(p.length() - r));
    }
    // Along an edge of length at most d = √3·h (h the cell size) linear interpolation of |x|
    // misses by at most d²/8 times its curvature 1/|x| ≥ 1/(r − d), and |x| has unit gradient.
    // Flat triangles across the sphere lose area of relative order (h/r)².
    const double h = 2.0 / cells;
    const double d = std::sqrt(3.0) * h;
    EXPECT_LT(worstRadius, d * d / (8.0 * (r - d)));
    EXPECT_NEAR(total / (4.0 * M_PI * r * r), 1.0, 0.5 * (h / r) * (h / r));
}

// Threads take chunks of tetrahedra as they come free; the result keeps the mesh order for any
// thread count.
TEST(IsoSurface, SameTrianglesWithOneThreadAndAll)
{
    // Several chunks' worth of tetrahedra.
    auto mesh = cubeTetMesh(24);
    GPAttribute<TetVert, double> values(mesh->vertices, 0.0);
    for (TetVert* v : mesh->vertices)
        values[v] = v->position.x * v->position.x + 0.5 * v->position.y - v->position.z * v->position.z;
    IsoSurface serial(mesh.get()), parallel(mesh.get());
    const int several = std::max(availableThreads(), 4);
    {
        const ThreadCount one(1);
        serial.extract(0.1, values, nullptr);
    }
    {
        const ThreadCount many(several);
        parallel.extract(0.1, values, nullptr);
    }
    ASSERT_GT(serial.triangles.size(), 0u);
    ASSERT_EQ(parallel.triangles.size(), serial.triangles.size());
    for (size_t i = 0; i < serial.triangles.size(); ++i) {
        EXPECT_EQ(parallel.triangles[i].tet, serial.triangles[i].tet);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(parallel.triangles[i].points[k], serial.triangles[i].points[k]);
        EXPECT_EQ(parallel.triangles[i].normal, serial.triangles[i].normal);
    }
}
