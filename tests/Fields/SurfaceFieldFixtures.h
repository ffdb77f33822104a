#pragma once
// Built surfaces with a boundary-surface field on them, for the surface-field tests.

#include "Fields/BoundSurfTensorField.h"
#include "ShapeObjects/TriMeshFixtures.h"
#include "support/ConsoleCapture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace surface_field_fixtures {

// A mesh and the field on it; the field goes first.
struct SurfaceField {
    std::unique_ptr<TriMesh> mesh;
    std::unique_ptr<BoundSurfTensorField> field;

    explicit SurfaceField(std::unique_ptr<TriMesh> unbuilt) : mesh(std::move(unbuilt))
    {
        ConsoleCapture quiet;
        mesh->build(true);
        field = std::make_unique<BoundSurfTensorField>(mesh.get());
    }
};

// A flat patch of equilateral triangles, n × n rows of side h, in the plane z = 0.
inline SurfaceField flatPatch(int n, double h)
{
    return SurfaceField(trimesh_fixtures::makeEquilateralPatch(n, h));
}

// The N-RoSy value at v of the line at angle worldAngle in the plane z = 0. At a flat vertex the
// polar frame differs from each of its triangle frames by a fixed turn, the corner's start offset.
inline QuonMath::Vector2 flatLineValue(const BoundSurfTensorField& f, const Vertex* v, double worldAngle)
{
    const Corner* c = v->corners[0];
    const Triangle* t = c->triangle;
    const QuonMath::Vector3 d(std::cos(worldAngle), std::sin(worldAngle), 0.0);
    const double inTriangle = std::atan2(QuonMath::Vector3::dot(d, t->axisV), QuonMath::Vector3::dot(d, t->axisU));
    const double polar = inTriangle - f.cornerStartOffset[c];
    return {std::cos(f.symmetryOrder * polar), std::sin(f.symmetryOrder * polar)};
}

// Sets every vertex to the line at worldAngle.
inline void setFlatLines(BoundSurfTensorField& f, double worldAngle)
{
    for (Vertex* v : f.mesh->vertices) {
        const QuonMath::Vector2 value = flatLineValue(f, v, worldAngle);
        f.setVertexValue(v, value.x, value.y);
    }
}

// The triangle of the patch whose centroid is nearest to (x, y).
inline Triangle* triangleNear(const TriMesh& mesh, double x, double y)
{
    Triangle* best = nullptr;
    double bestDistance = 1e300;
    for (Triangle* t : mesh.triangles) {
        const double d = std::hypot(t->centroid.x - x, t->centroid.y - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = t;
        }
    }
    return best;
}

// Everything a value write changes: values, means and the derived direction and corner data.
struct FieldSnapshot {
    explicit FieldSnapshot(const BoundSurfTensorField& f)
        : values(f.vertexValue.values), means(f.vertexMean.values), directions(f.vertexDirection.values),
          perps(f.vertexPerpDirection.values), startValues(f.cornerStartValue.values),
          endValues(f.cornerEndValue.values), startAngles(f.cornerStartAngle.values), endAngles(f.cornerEndAngle.values)
    {
    }
    // Exactly equal, entry by entry.
    bool operator==(const FieldSnapshot& o) const
    {
        auto same = [](const std::vector<QuonMath::Vector2>& a, const std::vector<QuonMath::Vector2>& b) {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].x != b[i].x || a[i].y != b[i].y)
                    return false;
            return true;
        };
        return same(values, o.values) && means == o.means && same(directions, o.directions) &&
               same(perps, o.perps) && same(startValues, o.startValues) && same(endValues, o.endValues) &&
               startAngles == o.startAngles && endAngles == o.endAngles;
    }

    std::vector<QuonMath::Vector2> values;
    std::vector<double> means;
    std::vector<QuonMath::Vector2> directions;
    std::vector<QuonMath::Vector2> perps;
    std::vector<QuonMath::Vector2> startValues;
    std::vector<QuonMath::Vector2> endValues;
    std::vector<double> startAngles;
    std::vector<double> endAngles;
};

} // namespace surface_field_fixtures
