#include "Fields/BoundSurfTensorField.h"
#include "Fields/SurfaceFieldFixtures.h"
#include "ShapeObjects/TetGridFixture.h"
#include "ShapeObjects/TetMesh.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include "support/ThreadCount.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <vector>

using QuonMath::GPVector;
using QuonMath::Vector2;
using QuonMath::Vector3;
using surface_field_fixtures::flatPatch;
using surface_field_fixtures::setFlatLines;
using surface_field_fixtures::SurfaceField;
using surface_field_fixtures::triangleNear;

namespace {

using QuonMath::pi;

// A patch with one point element in its middle, applied.
SurfaceField patchWithElement(int type)
{
    SurfaceField s = flatPatch(12, 0.5);
    Triangle* t = triangleNear(*s.mesh, 4.5, 2.6);
    s.field->elements.add(new TensorElem2D(t, type, t->localCentroid.x, t->localCentroid.y, 0.1));
    ConsoleCapture quiet;
    s.field->applyElements();
    return s;
}

// Sets every vertex to the line of the unit projection of a fixed world direction onto its
// tangent plane.
void setProjectedLines(BoundSurfTensorField& f, const Vector3& direction)
{
    for (Vertex* v : f.mesh->vertices) {
        const Vector2 d = v->worldToTangent(v->projectToTangentPlane(direction));
        const double a = 2.0 * std::atan2(d.y, d.x);
        f.setVertexValue(v, std::cos(a), std::sin(a));
    }
}

} // namespace

TEST(BoundSurfSingularity, ConstantAndZeroFieldsHaveNone)
{
    SurfaceField s = flatPatch(8, 1.0);
    BoundSurfTensorField& f = *s.field;
    ConsoleCapture console;
    for (const double angle : {0.0, 0.7, 2.0}) {
        setFlatLines(f, angle);
        f.findSingularities();
        EXPECT_TRUE(f.singularities.empty()) << angle;
    }
    for (Vertex* v : s.mesh->vertices)
        f.setVertexValue(v, 0.0, 0.0);
    f.findSingularities();
    EXPECT_TRUE(f.singularities.empty());
    EXPECT_FALSE(console.contains("ERROR"));
    EXPECT_EQ(f.countSingularities(GPVector<Triangle>()), 0);
}

TEST(BoundSurfSingularity, PointElementsGiveOneSingularityWithItsSeparatrixDirections)
{
    const struct {
        int type;
        int index;
        size_t directions;
    } cases[] = {{TensorElem2D::wedge, 1, 1}, {TensorElem2D::trisector, -1, 3}};
    for (const auto& c : cases) {
        SurfaceField s = patchWithElement(c.type);
        const BoundSurfTensorField& f = *s.field;
        ASSERT_EQ(f.singularities.size(), 1u) << c.type;
        const BoundSurfSingularity* found = f.singularities[0];
        EXPECT_EQ(found->index, c.index);
        EXPECT_EQ(found->GPElement::index, 0);
        const TensorElem2D* e = f.elements[0];
        EXPECT_LT((found->position - e->position).length(), 0.5 * 0.5) << c.type;
        ASSERT_EQ(found->directions2D.size(), c.directions) << c.type;
        ASSERT_EQ(found->directions3D.size(), c.directions);
        double previous = -1.0;
        for (size_t k = 0; k < c.directions; ++k) {
            const Vector2& d = found->directions2D[k];
            EXPECT_NEAR(d.length(), 1.0, 1e-15);
            const double angle = std::atan2(d.y, d.x) < 0 ? std::atan2(d.y, d.x) + 2 * pi : std::atan2(d.y, d.x);
            EXPECT_GT(angle, previous);
            previous = angle;
            const Vector3 world = found->triangle->axisU * d.x + found->triangle->axisV * d.y;
            EXPECT_NEAR((world - found->directions3D[k]).length(), 0.0, 1e-15);
        }
        // The trisector's three separatrices are a third of a turn apart.
        if (c.directions == 3) {
            for (size_t k = 0; k < 3; ++k) {
                const Vector2& a = found->directions2D[k];
                const Vector2& b = found->directions2D[(k + 1) % 3];
                EXPECT_NEAR(a.x * b.x + a.y * b.y, std::cos(2 * pi / 3), 0.05);
            }
        }
    }
}

// The line field of a fixed direction projected onto a sphere turns around both poles: indices
// sum to N times the Euler characteristic, and no midpoint disagrees with its end values.
TEST(BoundSurfSingularity, IndicesOnASphereSumToTwiceTheEulerCharacteristic)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(3));
    BoundSurfTensorField& f = *s.field;
    setProjectedLines(f, Vector3(0.3, 0.2, 1.0).normalized());
    ConsoleCapture console;
    f.findSingularities();
    int sum = 0;
    for (const BoundSurfSingularity* found : f.singularities)
        sum += found->index;
    EXPECT_EQ(sum, 2 * s.mesh->eulerCharacteristic);
    EXPECT_GE(f.singularities.size(), 2u);
    EXPECT_FALSE(console.contains("ERROR in midpoint calc"));
}

// The same on the boundary surface of a tetrahedral mesh, as the scene builds the field: a cube
// with sharp edges and corners whose angle sums fall short of 2π.
TEST(BoundSurfSingularity, IndicesOnATetMeshBoundarySumToTwiceTheEulerCharacteristic)
{
    std::unique_ptr<TetMesh> cube = cubeTetMesh(3);
    {
        ConsoleCapture quiet;
        cube->build();
    }
    TriMesh* surface = cube->boundarySurface;
    ASSERT_NE(surface, nullptr);
    BoundSurfTensorField f(surface);
    setProjectedLines(f, Vector3(0.3, 0.2, 1.0).normalized());
    ConsoleCapture console;
    f.findSingularities();
    int sum = 0;
    for (const BoundSurfSingularity* found : f.singularities)
        sum += found->index;
    EXPECT_EQ(sum, 2 * surface->eulerCharacteristic);
    EXPECT_EQ(surface->eulerCharacteristic, 2);
    EXPECT_FALSE(console.contains("ERROR in midpoint calc"));
}

TEST(BoundSurfSingularity, SearchGivesTheSameRecordsOnOneThreadAndOnMany)
{
    SurfaceField s(trimesh_fixtures::makeIcosphere(3));
    BoundSurfTensorField& f = *s.field;
    for (Vertex* v : s.mesh->vertices) {
        const Vector3& p = v->position;
        f.setVertexValue(v, std::sin(5 * p.x + p.z), std::cos(4 * p.y - 2 * p.z));
    }
    auto search = [&f](int threads) {
        ConsoleCapture console;
        {
            const ThreadCount count(threads);
            f.findSingularities();
        }
        std::vector<double> out;
        for (const BoundSurfSingularity* found : f.singularities)
            out.insert(out.end(), {double(found->index), found->u, found->v, double(found->triangle->index)});
        return std::make_pair(out, console.text());
    };
    const auto one = search(1);
    ASSERT_FALSE(one.first.empty());
    EXPECT_EQ(search(4), one);
}

TEST(BoundSurfSingularity, CentralTestAcceptsOnlyAWindingSumOfExactlyAFullTurn)
{
    const struct {
        double sum;
        int index;
    } cases[] = {{2 * pi, 1},          {-2 * pi, -1}, {2 * pi + 2e-15, 0}, {2 * pi - 2e-15, 0},
                 {-2 * pi - 2e-15, 0}, {0.0, 0},      {4 * pi, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BoundSurfTensorField::centralIndex(c.sum), c.index) << c.sum;
}

TEST(BoundSurfSingularity, WindingNumberOfFourValuesCountsTurnsWithTheirSign)
{
    const Vector2 e[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    EXPECT_EQ(BoundSurfTensorField::windingNumber4(e[0], e[1], e[2], e[3]), 1);
    EXPECT_EQ(BoundSurfTensorField::windingNumber4(e[3], e[2], e[1], e[0]), -1);
    EXPECT_EQ(BoundSurfTensorField::windingNumber4(e[0], e[1], e[0], e[1]), 0);
}

// The central sub-triangle's zero is where the linear interpolation of its values vanishes.
TEST(BoundSurfSingularity, CentralSingularityLiesAtTheZeroOfTheInterpolation)
{
    SurfaceField s = flatPatch(1, 1.0);
    Triangle* t = s.mesh->triangles[0];
    const std::array<Vector2, 3> p = {Vector2(0, 0), Vector2(1, 0), Vector2(0.5, 1)};
    const Vector2 zero(0.4, 0.3);
    for (const double sign : {1.0, -1.0}) {
        std::array<Vector2, 3> z;
        for (int i = 0; i < 3; ++i)
            z[i] = {p[i].x - zero.x, sign * (p[i].y - zero.y)};
        GPVector<BoundSurfSingularity> out;
        BoundSurfTensorField::findCentralSingularity(t, p, z, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0]->index, sign > 0 ? 1 : -1);
        EXPECT_NEAR(out[0]->u, zero.x, 1e-14);
        EXPECT_NEAR(out[0]->v, zero.y, 1e-14);
        deleteSingularityList(out);
    }
}

// A field without a gradient has no separatrix cubic: no directions rather than roots of 0 = 0.
TEST(BoundSurfSingularity, ConstantFieldAroundAPointGivesNoSeparatrixDirections)
{
    SurfaceField s = flatPatch(4, 1.0);
    setFlatLines(*s.field, 0.5);
    Triangle* t = triangleNear(*s.mesh, 2.0, 1.7);
    BoundSurfSingularity point(t, t->localCentroid.x, t->localCentroid.y);
    point.directions2D.push_back({1.0, 0.0});
    s.field->computeSeparatrixDirections(&point);
    EXPECT_TRUE(point.directions2D.empty());
    EXPECT_TRUE(point.directions3D.empty());
}

// Running out of halvings keeps the estimate reached; it used to put the point at the corner.
TEST(BoundSurfSingularity, BisectionOutOfHalvingsReturnsItsLastEstimate)
{
    SurfaceField s = patchWithElement(TensorElem2D::wedge);
    const BoundSurfTensorField& f = *s.field;
    const BoundSurfSingularity* found = f.singularities[0];
    // The corner of the singularity's triangle whose sub-triangle held it, found again by
    // bisecting each corner's rays with a tolerance that is never met.
    const Triangle* t = found->triangle;
    bool bisected = false;
    for (int g = 0; g < 3 && !bisected; ++g) {
        const Corner* c = t->corners[g];
        const Corner* prev = c->prev;
        const Corner* next = c->next;
        const Vector2 m1 = (c->localPos + next->localPos) * 0.5;
        const Vector2 m2 = (c->localPos + prev->localPos) * 0.5;
        const Vector2 z1 = f.evaluate(t, m1);
        const Vector2 z2 = f.evaluate(t, m2);
        std::vector<std::string> messages;
        const BoundSurfTensorField::CornerSubTriangle sub{&f, c, m1, m2, z1, z2, &messages};
        if (sub.cornerRayPhase(0.0) * sub.cornerRayPhase(1.0) >= 0.0)
            continue;
        const double exact = sub.bisectCornerRay(0.0, 1.0, 1e-14);
        const double exhausted = sub.bisectCornerRay(0.0, 1.0, 0.0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Error: Too many bisections");
        EXPECT_GT(exhausted, 0.0);
        EXPECT_NEAR(exhausted, exact, 1e-13);
        bisected = true;
    }
    EXPECT_TRUE(bisected);
}

// A field linear around a point whose separatrix cubic has a double real root: Laguerre's method
// returns that root as a pair with imaginary parts of rounding size, which used to drop both
// separatrices of the pair. Turned copies of one pattern meet the cubic in every triangle frame.
TEST(BoundSurfSingularity, DoubleRealRootOfTheSeparatrixCubicGivesBothDirections)
{
    // J = [[−1, 1], [−2, 1]]: the slopes solve u³ − 3u + 2 = (u − 1)²(u + 2).
    const double a = -1.0, b = 1.0, c = -2.0, d = 1.0;
    SurfaceField s = flatPatch(3, 1.0);
    BoundSurfTensorField& f = *s.field;
    Triangle* t = triangleNear(*s.mesh, 1.5, 0.9);
    const Vector3 centre = t->centroid;
    for (const double turn : {0.0, 0.1, 0.3, 0.5, 0.7, 1.1, 1.3, 2.0, 2.9}) {
        const double cs = std::cos(turn), sn = std::sin(turn);
        for (Vertex* v : s.mesh->vertices) {
            // The pattern turned by `turn`: the value at p is e^(2i·turn)·J·R(−turn)(p − centre).
            const double x = cs * (v->position.x - centre.x) + sn * (v->position.y - centre.y);
            const double y = -sn * (v->position.x - centre.x) + cs * (v->position.y - centre.y);
            const std::complex<double> world =
                std::complex<double>(a * x + b * y, c * x + d * y) * std::polar(1.0, 2.0 * turn);
            const Vector2 frame = surface_field_fixtures::flatLineValue(f, v, 0.0);
            const std::complex<double> value = world * std::complex<double>(frame.x, frame.y);
            f.setVertexValue(v, value.real(), value.imag());
        }
        BoundSurfSingularity point(t, t->localCentroid.x, t->localCentroid.y);
        f.computeSeparatrixDirections(&point);
        ASSERT_EQ(point.directions2D.size(), 3u) << turn;
        // Two of the three are the double root's direction.
        int coinciding = 0;
        for (size_t k = 0; k < 3; ++k) {
            const Vector2 &p = point.directions2D[k], &q = point.directions2D[(k + 1) % 3];
            coinciding += (p - q).length() < 1e-5 ? 1 : 0;
        }
        EXPECT_EQ(coinciding, 1) << turn;
    }
}

// On the default mesh's closed boundary the indices of the singularities found sum to the Euler
// characteristic unless some were missed; then one console line gives the sum found and the one
// expected. Lines along a fixed direction (two poles of index +1), the same with the values zero on
// a cap around one pole (which hides it from the finder), a zero field, and a field turning fast.
TEST(BoundSurfSingularity, IndexSumOffTheEulerCharacteristicIsReported)
{
    std::unique_ptr<TetMesh> mesh;
    {
        ConsoleCapture quiet;
        mesh = std::make_unique<TetMesh>("../data/common_models/sphere_vec.tetobj");
    }
    ASSERT_TRUE(mesh->isValid());
    BoundSurfTensorField f(mesh->boundarySurface);
    ASSERT_EQ(f.mesh->eulerCharacteristic, 2);
    const Vector3 axis = Vector3(1, 2, 3).normalized();
    const auto along = [&axis](const Vector3&) { return axis; };
    const auto wavy = [](const Vector3& p) {
        return Vector3(std::sin(6 * p.y + 0.3), std::cos(6 * p.z - 0.2), std::sin(6 * p.x + 1.0));
    };
    const struct {
        const char* name;
        std::function<Vector3(const Vector3&)> direction;
        double capStart; // values are zero where p·axis exceeds this
        bool reported;
    } cases[] = {
        {"fixed direction", along, 2.0, false},
        {"one pole in a zero cap", along, 0.9, true},
        {"zero field", along, -2.0, true},
        {"fast turning", wavy, 2.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (Vertex* v : f.mesh->vertices) {
            const Vector2 t = v->worldToTangent(v->projectToTangentPlane(c.direction(v->position)));
            const double a = 2.0 * std::atan2(t.y, t.x);
            const double r = Vector3::dot(v->position, axis) > c.capStart ? 0.0 : 1.0;
            f.setVertexValue(v, r * std::cos(a), r * std::sin(a));
        }
        ConsoleCapture console;
        f.findSingularities();
        int sum = 0;
        for (const BoundSurfSingularity* s : f.singularities)
            sum += s->index;
        EXPECT_EQ(sum != 4, c.reported) << sum;
        char line[128];
        std::snprintf(line, sizeof line,
                      "Singularity indices sum to %g, not to the Euler characteristic 2: some were "
                      "not found",
                      sum / 2.0);
        EXPECT_EQ(console.contains(line), c.reported) << console.text();
        EXPECT_EQ(console.contains("Singularity indices"), c.reported) << console.text();
    }
}

// An open surface fixes no sum: a single singularity on a patch is not reported.
TEST(BoundSurfSingularity, IndexSumOfAnOpenSurfaceIsNotReported)
{
    SurfaceField s = patchWithElement(TensorElem2D::wedge);
    ConsoleCapture console;
    s.field->findSingularities();
    ASSERT_EQ(s.field->singularities.size(), 1u);
    EXPECT_FALSE(console.contains("Singularity indices")) << console.text();
}
