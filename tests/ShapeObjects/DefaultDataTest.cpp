#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TriMesh.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using QuonMath::Vector3;

// The build generates the default tetrahedral mesh into data/; tests run from src/, as the
// program does, so the program's own relative path is used.
TEST(DefaultData, SphereTetMeshFillsTheUnitBall)
{
    ConsoleCapture capture;
    const TetMesh mesh("../data/common_models/sphere_vec.tetobj");
    ASSERT_TRUE(mesh.isValid()) << "the default_data target writes the file\n" << capture.text();
    EXPECT_GE(mesh.tets.size(), 2000u);
    EXPECT_LE(mesh.tets.size(), 50000u);
    double volume = 0.0;
    for (const Tet* t : mesh.tets) {
        const Vector3& a = t->vertices[0]->position;
        volume += std::abs(Vector3::dot(t->vertices[1]->position - a,
                                        Vector3::cross(t->vertices[2]->position - a, t->vertices[3]->position - a))) /
                  6.0;
    }
    // The inscribed polyhedron of 2048 faces falls short of the ball by well under 2 %.
    EXPECT_NEAR(volume, 4.0 / 3.0 * M_PI, 0.02 * 4.0 / 3.0 * M_PI);
    for (const TetVert* v : mesh.vertices)
        ASSERT_LE(v->position.length(), 1.0 + 1e-6);
    ASSERT_NE(mesh.boundarySurface, nullptr);
    EXPECT_EQ(mesh.boundarySurface->vertices.size(), 1026u);
}
