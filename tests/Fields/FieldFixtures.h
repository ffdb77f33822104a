#pragma once
// Built cube meshes for the field tests and a field on one, with the console of their builds
// captured.

#include "Fields/TensorField3D.h"
#include "ShapeObjects/TetGridFixture.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

inline std::unique_ptr<TetMesh> builtCubeMesh(int n)
{
    ConsoleCapture quiet;
    auto mesh = cubeTetMesh(n);
    mesh->build();
    return mesh;
}

// A field on the cube [−1, 1]³ cut into cells³ cells.
class FieldOnCube : public testing::Test {
protected:
    void SetUp() override { makeField(2); }

    void makeField(int cells)
    {
        field.reset();
        mesh = builtCubeMesh(cells);
        ConsoleCapture quiet;
        field = TensorField3D::create(mesh.get());
        ASSERT_NE(field, nullptr);
    }

    // The vertex nearest to p (the first of equally near ones).
    TetVert* vertexNear(const QuonMath::Vector3& p) const
    {
        TetVert* best = mesh->vertices[0];
        for (TetVert* v : mesh->vertices)
            if ((v->position - p).length() < (best->position - p).length())
                best = v;
        return best;
    }

    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;
};

// The Frobenius product of two matrices.
inline double frobenius(const QuonMath::Matrix33& a, const QuonMath::Matrix33& b)
{
    double s = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s += a.at(r, c) * b.at(r, c);
    return s;
}

inline bool sameBytes(const std::vector<QuonMath::Matrix33>& a, const std::vector<QuonMath::Matrix33>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(QuonMath::Matrix33)) == 0;
}
