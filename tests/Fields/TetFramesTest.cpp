// Tetrahedron frames: sign alignment by the walk, face transition codes, boundary axes and the
// ordering helper sortOrder3.
#include "Fields/TensorField3D.h"
#include "FieldFixtures.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Builds the mesh, then creates the field over it; ConsoleCapture keeps whatever the two steps
// print out of the test output while quiet lives.
std::unique_ptr<TensorField3D> fieldOn(TetMesh& mesh)
{
    ConsoleCapture quiet;
    mesh.build();
    return TensorField3D::create(&mesh);
}

// A traceless tensor with eigenvalues 1, 0, −1 along a, b, a × b.
Matrix33 frameTensor(const Vector3& a, const Vector3& b)
{
    // With orthonormal a and b, c is the unit third axis: a = (0.6, 0.8, 0) and b = (0, 0, 1) give
    // c = (0.8, −0.6, 0). b needs no term of its own because its eigenvalue is 0.
    const Vector3 c = Vector3::cross(a, b);
    Matrix33 T;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            T.at(r, k) = a[r] * a[k] - c[r] * c[k];
    return T;
}

} // namespace

TEST(SortOrder3, ListsTheComponentsInAscendingOrderWithTiesFromTheLast)
{
    const struct {
        Vector3 v;
        std::array<int, 3> order;
    } cases[] = {
        {{1, 2, 3}, {0, 1, 2}}, {{1, 3, 2}, {0, 2, 1}}, {{1, 2, 2}, {0, 2, 1}}, {{2, 3, 1}, {2, 0, 1}},
        {{1, 2, 1}, {2, 0, 1}}, {{2, 1, 3}, {1, 0, 2}}, {{1, 1, 3}, {1, 0, 2}}, {{3, 1, 2}, {1, 2, 0}},
        {{2, 1, 2}, {1, 2, 0}}, {{3, 2, 1}, {2, 1, 0}}, {{1, 1, 1}, {2, 1, 0}}, {{2, 2, 1}, {2, 1, 0}},
    };
    // out lists component indices from smallest to largest value, and equal values put the higher
    // index first: (3, 1, 2) gives 1, 2, 0, and (1, 2, 2) gives 0, 2, 1.
    for (const auto& c : cases) {
        int out[3];
        sortOrder3(c.v, out);
        EXPECT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), c.order) << c.v.x << " " << c.v.y << " " << c.v.z;
    }
}

TEST(TetFrames, ConstantFieldGivesOneFrameAndCode12OnEveryInteriorFace)
{
    auto mesh = cubeTetMesh(3);
    auto field = fieldOn(*mesh);
    // Assigning one Matrix33 gives every vertex this tensor, with major axis (0.6, 0.8, 0) and
    // medium axis z.
    field->vertexTensors = frameTensor(Vector3(0.6, 0.8, 0), Vector3(0, 0, 1));
    field->computeTetFrames();
    const Vector3 first[3] = {field->tetEigenvectors[0][mesh->tets[0]], field->tetEigenvectors[1][mesh->tets[0]],
                              field->tetEigenvectors[2][mesh->tets[0]]};
    // The solver leaves each eigenvector's sign open, so only magnitudes are checked here. The
    // equality across tets below shows that the walk chose the same signs everywhere.
    EXPECT_NEAR(std::abs(first[0].x), 0.6, 1e-12);
    EXPECT_NEAR(std::abs(first[1].z), 1.0, 1e-12);
    for (const Tet* t : mesh->tets) {
        // The input tensor has Frobenius norm √2 (eigenvalues 1, 0, −1), yet each tet tensor is
        // expected at norm 1.
        EXPECT_NEAR(field->tetTensors[t].frobeniusNorm(), 1.0, 1e-14);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(field->tetEigenvectors[k][t], first[k]);
    }
    for (const TetFace* f : mesh->faces)
        EXPECT_EQ(field->faceTransitionCodes[f], f->boundary ? -1 : 12);

    int boundaryVertices = 0, boundaryFaces = 0;
    for (const TetVert* v : mesh->vertices)
        boundaryVertices += v->boundary;
    for (const TetFace* f : mesh->faces)
        boundaryFaces += f->boundary;
    EXPECT_EQ(field->boundaryVertexCount, boundaryVertices);
    EXPECT_EQ(field->boundaryFaceCount, boundaryFaces);

    // Clearing drops the codes and the aligned eigenvectors but keeps one tensor per tet.
    field->clearTetFrames();
    EXPECT_EQ(field->faceTransitionCodes.size(), 0u);
    EXPECT_EQ(field->tetEigenvectors[0].size(), 0u);
    EXPECT_EQ(field->tetTensors.size(), mesh->tets.size());
}

TEST(TetFrames, WalkMakesTheFramesOfASmoothFieldAgreeAcrossEveryFace)
{
    // The major direction turns slowly in the xy-plane with x, so the solver's signs change
    // between tets while the field stays smooth.
    auto mesh = cubeTetMesh(6);
    auto field = fieldOn(*mesh);
    for (const TetVert* v : mesh->vertices) {
        // The angle grows by 1.2 per unit of x and 0.3 per unit of y, and the major axis (cos a,
        // sin a, 0) turns with it.
        const double a = 1.2 * v->position.x + 0.3 * v->position.y;
        field->vertexTensors[v] = frameTensor(Vector3(std::cos(a), std::sin(a), 0), Vector3(0, 0, 1));
    }
    field->computeTetFrames();
    int flipped = 0;
    for (const Tet* t : mesh->tets) {
        const Vector3 e0 = field->tetEigenvectors[0][t], e1 = field->tetEigenvectors[1][t];
        // Each aligned frame must also be right-handed: e2 is e0 × e1, not its negation.
        EXPECT_NEAR(Vector3::dot(Vector3::cross(e0, e1), field->tetEigenvectors[2][t]), 1.0, 1e-12);
        // tetInfo keeps the solver's own eigenvectors. A tet counts as flipped when the walk
        // reversed its e0 or e1 relative to them.
        flipped += Vector3::dot(e0, field->tetInfo[t].eigenvectors[0]) < 0.0 ||
                   Vector3::dot(e1, field->tetInfo[t].eigenvectors[1]) < 0.0;
    }
    EXPECT_GT(flipped, 0) << "no tet needed its signs changed: the walk was not exercised";
    for (const TetFace* f : mesh->faces) {
        if (f->boundary)
            continue;
        EXPECT_EQ(field->faceTransitionCodes[f], 12);
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(Vector3::dot(field->tetEigenvectors[k][f->tets[0]], field->tetEigenvectors[k][f->tets[1]]),
                      0.0);
    }
}

TEST(TetFrames, FramesTurningHalfwayAroundALineMeetWithTheirSignChange)
{
    // The major direction turns by π around the z axis, the medium one stays z: going once around,
    // e0 and e2 come back negated, so the faces where the walk closes get (−, +, −), code 315.
    auto mesh = cubeTetMesh(6);
    auto field = fieldOn(*mesh);
    for (const TetVert* v : mesh->vertices) {
        // atan2 jumps by 2π across the negative x half-plane, so half jumps by π and the axis
        // (cos, sin, 0) flips sign there. a·aᵀ and c·cᵀ do not change under that flip, so the
        // tensor field stays continuous away from the z axis.
        const double half = std::atan2(v->position.y, v->position.x) / 2;
        field->vertexTensors[v] = frameTensor(Vector3(std::cos(half), std::sin(half), 0), Vector3(0, 0, 1));
    }
    field->computeTetFrames();
    std::map<int, int> codesAwayFromTheAxis;
    for (const TetFace* f : mesh->faces) {
        const Vector3 c = f->centroid();
        // Faces near the z axis are left out of the tally, since the major direction turns fastest
        // there. The map holds each code found and how often it occurs.
        if (!f->boundary && std::hypot(c.x, c.y) > 0.5)
            ++codesAwayFromTheAxis[field->faceTransitionCodes[f]];
    }
    EXPECT_GT(codesAwayFromTheAxis[315], 0);
    EXPECT_GT(codesAwayFromTheAxis[12], codesAwayFromTheAxis[315]);
    // The two codes together must account for every tallied face, so no other code appears away
    // from the axis. operator[] inserts 315 as 0 if it is absent, which does not change the sum.
    EXPECT_EQ(codesAwayFromTheAxis[12] + codesAwayFromTheAxis[315], [&] {
        int n = 0;
        for (const auto& [code, count] : codesAwayFromTheAxis)
            n += count;
        return n;
    }());
}

TEST(TetFrames, PartNotReachedByTheWalkKeepsMinusOneOnItsFaces)
{
    // Two unit cubes of six tets apart; the walk starts in the first.
    auto mesh = cubeTetMesh(1);
    auto second = cubeTetMesh(1);
    for (TetVert* v : second->vertices) {
        // The copy is moved 3 along x so it lies apart from the first cube, and its vertices are
        // appended after the first cube's 8.
        v->position.x += 3.0;
        mesh->vertices.add(new TetVert(v->position));
    }
    for (const Tet* t : second->tets)
        mesh->tets.add(new Tet(mesh->vertices[8 + t->vertices[0]->index], mesh->vertices[8 + t->vertices[1]->index],
                               mesh->vertices[8 + t->vertices[2]->index], mesh->vertices[8 + t->vertices[3]->index]));
    auto field = fieldOn(*mesh);
    ASSERT_NE(field, nullptr);
    field->vertexTensors = frameTensor(Vector3(1, 0, 0), Vector3(0, 1, 0));
    field->computeTetFrames();
    int firstPartInterior = 0;
    for (const TetFace* f : mesh->faces) {
        // The first cube's six tets come first, so index < 6 marks a face whose first tet lies
        // there. Every face of the unreached second cube must keep −1, boundary or not.
        const bool firstPart = f->tets[0]->index < 6;
        if (firstPart && !f->boundary) {
            EXPECT_EQ(field->faceTransitionCodes[f], 12);
            ++firstPartInterior;
        } else {
            EXPECT_EQ(field->faceTransitionCodes[f], -1);
        }
    }
    EXPECT_GT(firstPartInterior, 0);
}

TEST(TetFrames, BoundaryFaceAxisIsTheFrameAxisNearestTheNormalWithTiesToTheLowerAxis)
{
    const double s = std::sqrt(0.5);
    const struct {
        const char* name;
        Vector3 e0, e1;
        // Expected axis for normals along ±x, ±y, ±z.
        std::array<int, 3> axisByNormal;
    } cases[] = {
        {"frame x, y, z", {1, 0, 0}, {0, 1, 0}, {0, 1, 2}},
        {"frame y, z, x", {0, 1, 0}, {0, 0, 1}, {2, 0, 1}},
        {"e0, e1 at 45° in the xy-plane", {s, s, 0}, {s, -s, 0}, {0, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = cubeTetMesh(2);
        auto field = fieldOn(*mesh);
        field->vertexTensors = frameTensor(c.e0, c.e1);
        field->computeTetFrames();
        for (const TetFace* f : mesh->faces) {
            if (!f->boundary) {
                EXPECT_EQ(field->boundaryFaceAxis[f], 0);
                continue;
            }
            // Cube faces have axis-aligned normals, so the one component above 0.5 in magnitude
            // names the axis.
            const int normalAxis = std::abs(f->normal.x) > 0.5 ? 0 : (std::abs(f->normal.y) > 0.5 ? 1 : 2);
            // Third case traced: e2 = e0 × e1 = (0, 0, −1). A normal along x or y meets e0 and e1
            // at the same |dot| = √½, so the tie goes to axis 0, while a z normal picks e2.
            EXPECT_EQ(field->boundaryFaceAxis[f], c.axisByNormal[normalAxis]);
        }
    }
}
