// The regular grid (point location, flood fill, clip test) and the region edits of the vertex
// tensors (freezing, eraser, rotation, boundary tensors from the boundary surface).
#include "FieldFixtures.h"
#include "Fields/BoundSurfTensorField.h"
#include "Fields/DesignOperations.h"
#include "Fields/TensorField3D.h"
#include "ShapeObjects/Vertex.h"
#include "math/Constants.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using QuonMath::Matrix22;
using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {

// Compares all nine entries one at a time, so a failure names the entry. A tolerance of 0 demands
// exact equality.
void expectMatrixNear(const Matrix33& actual, const Matrix33& expected, double tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(actual.at(r, c), expected.at(r, c), tolerance) << "entry (" << r << ", " << c << ")";
}

// Outer product a·bᵀ in row-major order. For a unit vector e, outer(e, e) is the rank-one line
// tensor along e.
Matrix33 outer(const Vector3& a, const Vector3& b)
{
    return {a.x * b.x, a.x * b.y, a.x * b.z, a.y * b.x, a.y * b.y, a.y * b.z, a.z * b.x, a.z * b.y, a.z * b.z};
}

// A field on a built box mesh whose vertices were scaled by (sx, sy, sz) before the build (which
// normalises the longest axis into [−1, 1]).
struct FieldOnBox {
    std::unique_ptr<TetMesh> mesh;
    std::unique_ptr<TensorField3D> field;

    // The console is silenced while the mesh is made and built. The scale is applied to the vertex
    // positions before build, which then normalises them, and the lattice positions in the tests
    // depend on that order.
    FieldOnBox(int nx, int ny, int nz, const Vector3& scale)
    {
        ConsoleCapture quiet;
        mesh = boxTetMesh(nx, ny, nz);
        for (TetVert* v : mesh->vertices)
            v->position = Vector3(v->position.x * scale.x, v->position.y * scale.y, v->position.z * scale.z);
        mesh->build();
        field = TensorField3D::create(mesh.get());
    }

    // A field that changes along x only: the tensor of a grid cell tells its x.
    void fillAlongX()
    {
        // The tensor is traceless at every vertex, since (2 + x) − 0.5 + (−1.5 − x) = 0, and its x
        // and z entries vary with x. At x = 0 it is diag(2, −0.5, −1.5).
        for (const TetVert* v : mesh->vertices)
            field->vertexTensors[v] = Matrix33::diagonal(2.0 + v->position.x, -0.5, -1.5 - v->position.x);
    }

    // Returns the nearest mesh vertex by squared distance. Among equally near vertices,
    // min_element returns the first.
    TetVert* vertexAt(const Vector3& p) const
    {
        return *std::min_element(mesh->vertices.begin(), mesh->vertices.end(), [&](TetVert* a, TetVert* b) {
            return (a->position - p).lengthSquared() < (b->position - p).lengthSquared();
        });
    }
};

} // namespace

TEST(RegularGrid, TwoPointsPerAxisAreTheEightCornersOfTheCube)
{
    FieldOnBox box(2, 2, 2, {1, 1, 1});
    box.fillAlongX();
    box.field->buildRegularGrid(2);
    ASSERT_EQ(box.field->regularGridSize, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                const GridCell& c = box.field->regularGrid[i][j][k];
                // With two points per axis the lattice spacing is 2, so point (i, j, k) sits at
                // (2i − 1, 2j − 1, 2k − 1).
                const Vector3 corner(2.0 * i - 1, 2.0 * j - 1, 2.0 * k - 1);
                EXPECT_EQ(c.position, corner);
                // Ids count k fastest: point (1, 0, 1) has id 4 + 0 + 1 = 5.
                EXPECT_EQ(c.id, i * 4 + j * 2 + k);
                ASSERT_EQ(c.inside, 1);
                // A corner shared by several tets goes to the last of them in mesh order.
                const TetVert* v = box.vertexAt(corner);
                // The expected tet is the highest-indexed of all tets that share the corner
                // vertex.
                const Tet* last = *std::max_element(v->tets.begin(), v->tets.end(),
                                                    [](Tet* a, Tet* b) { return a->index < b->index; });
                EXPECT_EQ(c.tet, last);
                const Matrix33& T = box.field->vertexTensors[v];
                EXPECT_NEAR(c.tensor[0], T.m00, 1e-14);
                EXPECT_NEAR(c.tensor[3], T.m11, 1e-14);
                // Largest eigenvalue first: along x; the smallest along z.
                EXPECT_NEAR(std::abs(c.eigenvectors[0].x), 1.0, 1e-12);
                EXPECT_NEAR(std::abs(c.eigenvectors[2].z), 1.0, 1e-12);
            }
    box.field->clearRegularGrid();
    EXPECT_TRUE(box.field->regularGrid.empty());
    EXPECT_EQ(box.field->regularGridSize, 0);

    // One point per axis has no spacing: refused, nothing built.
    ConsoleCapture console;
    // A count of 1 leaves no spacing between lattice points. The build reports an error and leaves
    // the grid empty.
    box.field->buildRegularGrid(1);
    EXPECT_TRUE(console.contains("ERROR [quonError]: a regular grid needs at least 2 points per axis, not 1"));
    EXPECT_TRUE(box.field->regularGrid.empty());
}

TEST(RegularGrid, PointsOnSharedElementsGoToTheLastTetInMeshOrderWithAnyThreadCount)
{
    // Thirteen points over [−1, 1] are spaced 1/6 apart, so index 6 is the coordinate 0, a vertex
    // of the 6-cell box that many tets share.
    FieldOnBox box(6, 6, 6, {1, 1, 1});
    box.fillAlongX();
    box.field->buildRegularGrid(13);
    // The lattice point (0, 0, 0) is a vertex shared by many tets.
    const TetVert* centre = box.vertexAt(Vector3());
    int last = -1;
    for (const Tet* t : centre->tets)
        last = std::max(last, t->index);
    EXPECT_EQ(box.field->regularGrid[6][6][6].tet, box.mesh->tets[last]);

    // Records each cell's tet in iteration order, to compare against a single-threaded build.
    std::vector<const Tet*> many;
    for (auto& plane : box.field->regularGrid)
        for (auto& row : plane)
            for (const GridCell& c : row) {
                EXPECT_EQ(c.inside, 1);
                many.push_back(c.tet);
            }
    // Limits the rebuild to one thread. Every cell must then get the same tet as before, so the
    // assignment does not depend on how threads are scheduled.
    ThreadCount one(1);
    box.field->buildRegularGrid(13);
    size_t n = 0;
    for (auto& plane : box.field->regularGrid)
        for (auto& row : plane)
            for (const GridCell& c : row)
                EXPECT_EQ(c.tet, many[n++]);
}

TEST(RegularGrid, CellsOutsideTheMeshTakeTheNearestInsideCellAlongTheLattice)
{
    // The mesh fills x ∈ [−1, 1], y and z ∈ [−0.5, 0.5]: with h = 0.5 the lattice planes y, z = ±1
    // lie outside it.
    FieldOnBox box(4, 2, 2, {1, 0.5, 0.5});
    box.fillAlongX();
    box.field->buildRegularGrid(5);
    const auto& grid = box.field->regularGrid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const GridCell& c = grid[i][j][k];
                // Indices 0 and 4 of j and k are y, z = ±1, which lie outside the mesh. Indices 1
                // to 3 are −0.5, 0 and 0.5, which lie on or inside it.
                const bool inside = j >= 1 && j <= 3 && k >= 1 && k <= 3;
                EXPECT_EQ(c.inside, inside ? 1 : 0) << i << " " << j << " " << k;
                EXPECT_EQ(c.tet != nullptr, inside);
                // The flood reaches an outside cell first from the inside cell at the same x.
                const GridCell& from = grid[i][std::clamp(j, 1, 3)][std::clamp(k, 1, 3)];
                // Clamping j and k into 1..3 gives that inside cell; for example, cell (2, 0, 4)
                // takes the data of cell (2, 1, 3).
                EXPECT_EQ(c.tensor, from.tensor) << i << " " << j << " " << k;
                EXPECT_EQ(c.eigenvectors[0], from.eigenvectors[0]);
                // The first tensor entry comes from 2 + x, which is at least 1 over the mesh, so
                // it is never zero.
                EXPECT_NE(c.tensor[0], 0.0);
            }
}

TEST(RegularGrid, WithoutAnyInsideCellEveryCellKeepsZeroData)
{
    // No lattice corner of n = 2 lies in the flattened box.
    FieldOnBox box(2, 1, 1, {1, 0.5, 0.5});
    box.fillAlongX();
    // The lattice corners at ±1 lie outside y, z ∈ [−0.5, 0.5]. With no inside cell the flood has
    // nothing to copy, so every tensor and eigenvector stays zero.
    box.field->buildRegularGrid(2);
    for (auto& plane : box.field->regularGrid)
        for (auto& row : plane)
            for (const GridCell& c : row) {
                EXPECT_EQ(c.inside, 0);
                EXPECT_EQ(c.tensor, (std::array<double, 5>{}));
                EXPECT_EQ(c.eigenvectors[0], Vector3());
            }
}

TEST(RegularGrid, ClipFlagFollowsTheDisplayBoxAndTheCutPlane)
{
    FieldOnBox box(2, 2, 2, {1, 1, 1});
    box.field->buildRegularGrid(5);
    // Keep x ≥ 0 and the box y ≤ 0.5.
    box.mesh->cutNormal = Vector3(1, 0, 0);
    box.mesh->cutOffset = 0.0;
    // As the expectation below shows, index 3 of clipBox acts as the upper bound on y.
    box.mesh->clipBox[3] = 0.5;
    // Clipping runs after the cut plane and box are set. A cell counts as clipped when it is on
    // the kept side of the plane and within the box.
    box.field->clipRegularGrid();
    for (auto& plane : box.field->regularGrid)
        for (auto& row : plane)
            for (const GridCell& c : row)
                EXPECT_EQ(c.clipped, c.position.x >= 0.0 && c.position.y <= 0.5) << c.position.x << " " << c.position.y;
}

TEST(RegionEdits, FreezingTakesTheVerticesOnTheKeptSideOfTheCutPlane)
{
    FieldOnBox box(2, 2, 2, {1, 1, 1});
    box.fillAlongX();
    box.mesh->cutNormal = Vector3(1, 0, 0);
    box.mesh->cutOffset = 0.0;
    // Two constrained vertices lie on opposite sides of the plane x = 0. Only the one at x = 1 is
    // on the kept side.
    const TetVert* constrainedKept = box.vertexAt({1, 1, 1});
    const TetVert* constrainedCut = box.vertexAt({-1, 1, 1});
    box.field->constrainedFlags.init(box.mesh->vertices, 0);
    box.field->constrainedFlags[constrainedKept] = box.field->constrainedFlags[constrainedCut] = 1;

    // Freezing constrained vertices fixes only the one on the kept side, copying its current
    // tensor exactly.
    box.field->fixConstrainedTensorsInClipRegion();
    for (const TetVert* v : box.mesh->vertices)
        EXPECT_EQ(box.field->fixedFlags[v], v == constrainedKept ? 1 : 0);
    expectMatrixNear(box.field->fixedTensors[constrainedKept], box.field->vertexTensors[constrainedKept], 0.0);

    // Freezing the whole region fixes every vertex with x ≥ 0, including those on the plane x = 0,
    // and leaves the vertices at x < 0 unfixed.
    box.field->fixTensorsInClipRegion();
    for (const TetVert* v : box.mesh->vertices) {
        EXPECT_EQ(box.field->fixedFlags[v], v->position.x >= 0.0 ? 1 : 0);
        if (v->position.x >= 0.0)
            expectMatrixNear(box.field->fixedTensors[v], box.field->vertexTensors[v], 0.0);
    }
}

namespace {
// One brush setting, with mesh positions that the brush should or should not clear.
struct EraserCase {
    const char* name;
    int shape;
    bool clearsAll;
    Vector3 point, direction;
    double radius;
    // Positions of mesh vertices and whether the brush clears them.
    std::vector<std::pair<Vector3, bool>> vertices;
};
} // namespace

TEST(RegionEdits, EraserClearsTheVerticesInsideItsBrush)
{
    // The cylinder is an axis from the brush point along the direction with radius 0.6, reaching
    // only ahead of the point. The sphere is a ball of radius 0.6 around the point. On a 4-cell
    // box all listed positions are mesh vertices, spaced 0.5 apart.
    const EraserCase cases[] = {
        {"cylinder",
         0,
         false,
         {0, 0, -0.5},
         {0, 0, 3},
         0.6,
         {{{0, 0, 0}, true},        // on the axis
          {{0, 0, -0.5}, true},     // at the brush point
          {{0.5, 0, 1}, true},      // 0.5 from the axis
          {{0.5, 0, -1}, false},    // behind the brush point
          {{0.5, 0.5, 0}, false}}}, // √0.5 from the axis
        {"sphere",
         1,
         false,
         {0, 0, 0},
         {0, 0, 1},
         0.6,
         {{{0.5, 0, 0}, true}, {{0, 0, -0.5}, true}, {{0.5, 0.5, 0}, false}, {{0, 0, 1}, false}}},
    };
    for (const EraserCase& c : cases) {
        SCOPED_TRACE(c.name);
        FieldOnBox box(4, 4, 4, {1, 1, 1});
        box.fillAlongX();
        box.field->brushShape = c.shape;
        box.field->brushRadius = c.radius;
        // Every vertex is considered, not only visible ones, so the interior vertices listed can
        // be reached.
        box.field->brushVisibleOnly = false;
        Vector3 direction = c.direction;
        // eraseAt normalises the direction in place: (0, 0, 3) comes back as (0, 0, 1).
        eraseAt(*box.field, *box.field, *box.field, c.point, direction);
        EXPECT_NEAR(direction.length(), 1.0, 1e-15);
        for (const auto& [position, cleared] : c.vertices) {
            const TetVert* v = box.vertexAt(position);
            EXPECT_EQ(box.field->vertexTensors[v].frobeniusNorm() == 0.0, cleared)
                << position.x << " " << position.y << " " << position.z;
            // A cleared vertex has both a zero tensor and a zero norm in its info.
            EXPECT_EQ(box.field->vertexInfo[v].norm == 0.0, cleared);
        }
    }
}

TEST(RegionEdits, CylinderEraserSkipsConstrainedVerticesUnlessItClearsAll)
{
    FieldOnBox box(4, 4, 4, {1, 1, 1});
    box.fillAlongX();
    // The origin lies on the brush axis, which starts at (0, 0, −1) and points up.
    const TetVert* v = box.vertexAt({0, 0, 0});
    const Matrix33 kept = box.field->vertexTensors[v];
    box.field->brushVisibleOnly = false;
    box.field->constrainedFlags[v] = 1;
    box.field->fixedFlags[v] = 1;
    box.field->fixedTensors[v] = kept;
    Vector3 up(0, 0, 1);
    // With the default brush, the constrained and fixed vertex keeps its tensor exactly.
    eraseAt(*box.field, *box.field, *box.field, {0, 0, -1}, up);
    expectMatrixNear(box.field->vertexTensors[v], kept, 0.0);

    // Clearing everything zeroes this vertex's tensor and fixed tensor and resets both of its
    // flags.
    box.field->brushClearsAll = true;
    eraseAt(*box.field, *box.field, *box.field, {0, 0, -1}, up);
    EXPECT_EQ(box.field->vertexTensors[v].frobeniusNorm(), 0.0);
    EXPECT_EQ(box.field->fixedTensors[v].frobeniusNorm(), 0.0);
    EXPECT_EQ(box.field->constrainedFlags[v], 0);
    EXPECT_EQ(box.field->fixedFlags[v], 0);

    // After the design elements are cleared there is no base field; clearing all writes none.
    TensorField3D& field = *box.field;
    // clearDesignElements takes the field through several of its interfaces, plus its degenerate
    // curves. Afterwards the base tensor list is empty, and refilling the vertex tensors does not
    // bring it back.
    clearDesignElements(field, field, field, field.degenerateCurves(), field, field);
    box.fillAlongX();
    ASSERT_TRUE(field.baseTensors.values.empty());
    // An erase that clears everything must still zero the vertex and must not create base tensors.
    eraseAt(field, field, field, {0, 0, -1}, up);
    EXPECT_EQ(field.vertexTensors[v].frobeniusNorm(), 0.0);
    EXPECT_TRUE(field.baseTensors.values.empty());
}

TEST(RegionEdits, RotationTurnsTheFieldInThePositiveSenseAboutTheChosenAxis)
{
    // Axis choice b turns e_b towards e_(b+1): about z, x and y for the choices 0, 1, 2.
    for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(b);
        Vector3 eb, next;
        // Unit vectors e_b and e_((b+1) mod 3); for b = 2 these are z and x.
        eb[b] = 1.0;
        next[(b + 1) % 3] = 1.0;
        FieldOnBox box(1, 1, 1, {1, 1, 1});
        box.field->vertexTensors = outer(eb, eb);
        box.field->rotationAxis = b;
        // A turn of π/4 moves the line along e_b to halfway between e_b and e_(b+1), that is,
        // along u = (e_b + e_(b+1))/√2.
        rotateTensorsAboutAxis(*box.field, *box.field, *box.field, QuonMath::pi / 4);
        const Vector3 u = (eb + next) * std::sqrt(0.5);
        for (const TetVert* v : box.mesh->vertices)
            expectMatrixNear(box.field->vertexTensors[v], outer(u, u), 1e-15);
        // The vertex info is refreshed as well: its first eigenvector has unit length.
        EXPECT_NEAR(box.field->vertexInfo[box.mesh->vertices[0]].eigenvectors[0].length(), 1.0, 1e-12);
    }
    FieldOnBox box(1, 1, 1, {1, 1, 1});
    // On a fresh box, a π/2 turn gives the result of a quarter turn about z, swapping the x and y
    // diagonal entries.
    box.field->vertexTensors = Matrix33::diagonal(1, 0, -1);
    rotateTensorsAboutAxis(*box.field, *box.field, *box.field, QuonMath::halfPi);
    expectMatrixNear(box.field->vertexTensors[box.mesh->vertices[0]], Matrix33::diagonal(0, 1, -1), 1e-15);
}

namespace {
// The boundary vertices of a field on a 2-cell cube, and the field's boundary surface.
struct BoundaryFixture : FieldOnBox {
    // A box of 2 cells per axis, whose boundary surface vertices link to mesh vertices.
    BoundaryFixture() : FieldOnBox(2, 2, 2, {1, 1, 1}) {}
    // The mesh's boundary surface. Each surface vertex's index selects its entry in the per-vertex
    // arrays passed to the boundary edits.
    TriMesh& surface() const { return *mesh->boundarySurface; }
    size_t surfaceCount() const { return surface().vertices.size(); }
};

// F·L·Fᵀ for F with columns U, V, N of s.
Matrix33 inFrame(const Vertex* s, const Matrix33& L)
{
    const Vector3 &U = s->tangentU, &V = s->tangentV, &N = s->normal;
    // Matrix33 is filled row by row, so U, V and N become its columns.
    const Matrix33 F(U.x, V.x, N.x, U.y, V.y, N.y, U.z, V.z, N.z);
    return F * L * F.transpose();
}
} // namespace

TEST(BoundaryTensors, TwoDimensionalTensorsBecomeBoundaryTensorsInTheVertexFrames)
{
    BoundaryFixture box;
    // The interior tensor, which boundary edits must leave untouched.
    const Matrix33 interior = Matrix33::diagonal(2, -1, -1);
    box.field->vertexTensors = interior;
    box.field->constrainedFlags.init(box.mesh->vertices, 0);
    // One vertex gets the frame x, y, z; one gets a zero tensor.
    Vertex* framed = box.surface().vertices[0];
    framed->tangentU = Vector3(1, 0, 0);
    framed->tangentV = Vector3(0, 1, 0);
    framed->normal = Vector3(0, 0, 1);
    const Vertex* zero = box.surface().vertices[1];
    // The default 2D tensor for every surface vertex; the two special vertices are overridden by
    // their index.
    std::vector<Matrix22> M(box.surfaceCount(), Matrix22(1, 0.25, 0.25, 0.5));
    M[framed->index] = Matrix22(1, 0, 0, -1);
    M[zero->index] = Matrix22(0, 0, 0, 0);
    // A normal value of −1 for every surface vertex.
    std::vector<double> f(box.surfaceCount(), -1.0);
    applyBoundaryTensors2D(*box.field, *box.field, M, f);

    for (const TetVert* v : box.mesh->vertices) {
        const Vertex* s = v->surfaceVertex;
        const Matrix33& T = box.field->vertexTensors[v];
        if (!s) {
            expectMatrixNear(T, interior, 0.0);
            EXPECT_EQ(box.field->constrainedFlags[v], 0);
        } else if (s == framed) {
            // Framed vertex: the in-plane diag(1, −1) plus −f/2 = 0.5 gives 1.5 and −0.5, and f =
            // −1 goes along z. The trace stays 0.
            expectMatrixNear(T, Matrix33::diagonal(1.5, -0.5, -1), 1e-15);
            EXPECT_EQ(box.field->constrainedFlags[v], 1);
        } else if (s == zero) {
            // A zero 2D tensor writes a zero 3D tensor and leaves the vertex unconstrained.
            expectMatrixNear(T, Matrix33(), 0.0);
            EXPECT_EQ(box.field->constrainedFlags[v], 0);
        } else {
            // Traceless part (0.25, 0.25; 0.25, −0.25) with −f/2 = 0.5 added in the plane.
            expectMatrixNear(T, inFrame(s, Matrix33(0.75, 0.25, 0, 0.25, 0.25, 0, 0, 0, -1)), 1e-14);
            EXPECT_EQ(box.field->constrainedFlags[v], 1);
        }
    }
    // The info eigenvalues are refreshed: the largest for the framed vertex is 1.5. The link leads
    // from a surface vertex to its mesh vertex.
    EXPECT_NEAR(box.field->vertexInfo[framed->link].eigenvalues[0], 1.5, 1e-14);
}

TEST(BoundaryTensors, ArraysOfAnotherSurfaceAreRefused)
{
    BoundaryFixture box;
    box.field->vertexTensors = Matrix33::diagonal(2, -1, -1);
    ConsoleCapture console;
    // Arrays of 3 entries do not match the surface's vertex count. An error is logged and no
    // tensor changes.
    applyBoundaryTensors2D(*box.field, *box.field, std::vector<Matrix22>(3), std::vector<double>(3));
    EXPECT_TRUE(console.contains("ERROR [quonError]: boundary tensors for 3 surface vertices"));
    for (const TetVert* v : box.mesh->vertices)
        expectMatrixNear(box.field->vertexTensors[v], Matrix33::diagonal(2, -1, -1), 0.0);
}

TEST(BoundaryTensors, SurfaceFieldLinesBecomeUnitBoundaryTensorsAndZeroValuesZeroTensors)
{
    BoundaryFixture box;
    BoundSurfTensorField surfaceField(&box.surface());
    Vertex* zero = box.surface().vertices[2];
    // Every surface vertex gets the value (3, 0) except one, which gets (0, 0).
    for (Vertex* s : box.surface().vertices)
        surfaceField.setVertexValue(s, s == zero ? 0.0 : 3.0, 0.0);
    box.field->constrainedFlags.init(box.mesh->vertices, 0);
    // The zero vertex is constrained beforehand. The expectation below shows it stays constrained
    // while receiving a zero tensor.
    box.field->constrainedFlags[zero->link] = 1;
    for (const double normalValue : {-1.0, 0.5}) {
        SCOPED_TRACE(normalValue);
        box.field->boundaryNormalValue = normalValue;
        setBoundaryFromSurfaceField(*box.field, *box.field, *box.field, &surfaceField);
        for (const Vertex* s : box.surface().vertices) {
            const Matrix33& T = box.field->vertexTensors[s->link];
            if (s == zero) {
                expectMatrixNear(T, Matrix33(), 0.0);
                EXPECT_EQ(box.field->constrainedFlags[s->link], 1);
                continue;
            }
            // The value (3, 0) is the unit line along tangentU.
            const double h = normalValue / 2;
            // With h = n/2, the tangent-plane entries 1 − h and −1 − h plus n sum to zero. For n =
            // 0.5 this gives diag(0.75, −1.25, 0.5).
            expectMatrixNear(T, inFrame(s, Matrix33::diagonal(1 - h, -1 - h, normalValue)), 1e-14);
            EXPECT_EQ(box.field->constrainedFlags[s->link], 1);
        }
    }
}

TEST(BoundaryTensors, CurvatureDirectionsGiveUnitLinesWithTheNormalValue)
{
    BoundaryFixture box;
    box.field->boundaryNormalValue = -1.0;
    ConsoleCapture quiet;
    // Curvature directions are applied with the argument 1.0 and the normal value −1 set just
    // above.
    setBoundaryFromCurvature(*box.field, *box.field, *box.field, 1.0);
    for (const Vertex* s : box.surface().vertices) {
        const Matrix33& T = box.field->vertexTensors[s->link];
        // −1 along the normal, 0.5 ± 1 in the tangent plane.
        const Vector3 TN = T * s->normal;
        // T·N = −N means the normal is an eigenvector with the normal value as its eigenvalue.
        EXPECT_NEAR((TN - s->normal * -1.0).length(), 0.0, 1e-13);
        EXPECT_NEAR(T.m00 + T.m11 + T.m22, 0.0, 1e-13);
        // The eigenvalues 1.5, −0.5 and −1 give a Frobenius norm of √3.5.
        EXPECT_NEAR(T.frobeniusNorm(), std::sqrt(1.5 * 1.5 + 0.5 * 0.5 + 1.0), 1e-13);
        EXPECT_EQ(box.field->constrainedFlags[s->link], 1);
    }
}
