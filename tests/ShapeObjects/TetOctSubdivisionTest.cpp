/*
 * Tests of the tetrahedron–octahedron subdivision hierarchy, where each refine call adds one finer
 * level whose records sit in per-level arrays indexed by level. The tests check the record counts
 * per level, that every level tiles the reference tetrahedron on the lattice of spacing 2^−L, the
 * downward links from refined tetrahedra and octahedra to their children, and that an octahedron's
 * diagonal edge stays unsplit. Refinement prints only when a consistency check fails, so a correct
 * build leaves the captured console empty.
 */
#include "ShapeObjects/TetOctSubdivision.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

using QuonMath::Vector3;

namespace {

// Absolute scalar triple product of the three edges leaving vertex 0, over 6; the reference
// tetrahedron with unit edges along the axes gives 1/6.
double volume(const SubTet* t)
{
    const Vector3 p = t->vertices[0]->position;
    return std::fabs(Vector3::dot(t->vertices[1]->position - p,
                                  Vector3::cross(t->vertices[2]->position - p, t->vertices[3]->position - p))) /
           6.0;
}

// The bool member adds 0 or 1, so the sum counts the active tetrahedra.
int activeCount(const std::vector<SubTet*>& tets)
{
    int n = 0;
    for (const SubTet* t : tets)
        n += t->active;
    return n;
}

} // namespace

TEST(TetOctSubdivision, LevelCounts)
{
    struct Case {
        int level, vertices, octahedra, tets, activeTets;
    };
    // Vertex counts match the lattice points with x+y+z ≤ 2^L, which is C(2^L+3, 3): 4, then 10,
    // then 35. At level 1, 4 of the 8 tetrahedra are active; the other 4 fill the octahedron.
    const Case cases[] = {{0, 4, 0, 1, 1}, {1, 10, 1, 8, 4}, {2, 35, 10, 64, 24}};
    TetOctSubdivision subdivision;
    // Two refines give levels 0 to 2, so every case below exists.
    subdivision.refine();
    subdivision.refine();
    ASSERT_EQ(subdivision.finestLevel, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(subdivision.vertices[c.level].size(), size_t(c.vertices));
        EXPECT_EQ(subdivision.octahedra[c.level].size(), size_t(c.octahedra));
        EXPECT_EQ(subdivision.tetrahedra[c.level].size(), size_t(c.tets));
        EXPECT_EQ(activeCount(subdivision.tetrahedra[c.level]), c.activeTets);
    }
}

TEST(TetOctSubdivision, CorrectBuildPrintsNoConsistencyMessage)
{
    ConsoleCapture capture;
    TetOctSubdivision subdivision;
    for (int i = 0; i < 3; ++i)
        subdivision.refine();
    EXPECT_EQ(capture.text(), "");
}

// Each level must tile the reference tetrahedron exactly once: distinct vertices on the lattice of
// spacing 2^−L, tetrahedra whose volumes add up to 1/6, boundary faces with one cell, all others
// with two.
TEST(TetOctSubdivision, EachLevelIsAConformingLatticeMesh)
{
    constexpr int levels = 3;
    TetOctSubdivision subdivision;
    for (int i = 0; i < levels; ++i)
        subdivision.refine();
    // The loop includes both the unrefined level 0 and the finest level.
    for (int level = 0; level <= levels; ++level) {
        SCOPED_TRACE(level);
        // 2^level, so level-L positions scaled by it must land on integers.
        const double scale = std::ldexp(1.0, level);
        std::set<std::tuple<long, long, long>> lattice;
        for (const SubVertex* v : subdivision.vertices[level]) {
            const Vector3 q = v->position * scale;
            const long x = std::lround(q.x), y = std::lround(q.y), z = std::lround(q.z);
            EXPECT_NEAR((q - Vector3(x, y, z)).length(), 0.0, 1e-12);
            // Inside the reference tetrahedron: non-negative coordinates whose sum stays within
            // 2^L.
            EXPECT_TRUE(x >= 0 && y >= 0 && z >= 0 && x + y + z <= std::lround(scale));
            lattice.insert({x, y, z});
        }
        // The set drops duplicates, so equal sizes mean no two vertices share a lattice point.
        EXPECT_EQ(lattice.size(), subdivision.vertices[level].size());

        double total = 0.0;
        for (const SubTet* t : subdivision.tetrahedra[level])
            total += volume(t);
        EXPECT_NEAR(total, 1.0 / 6.0, 1e-14);

        size_t boundaryFaces = 0;
        for (const SubFace* f : subdivision.faces[level]) {
            ASSERT_NE(f->cells[0], nullptr);
            boundaryFaces += f->cells[1] == nullptr;
        }
        // Each of the 4 reference faces splits into 4^L triangles, e.g. 64 boundary faces at level
        // 2.
        EXPECT_EQ(boundaryFaces, 4u << (2 * level));
    }
}

// The finders walk the hierarchy downward through these links.
TEST(TetOctSubdivision, DownwardLinksOfRefinedRecords)
{
    TetOctSubdivision subdivision;
    subdivision.refine();
    subdivision.refine();
    // At level 1, with level 2 built, exactly the active tetrahedra are refined.
    for (const SubTet* t : subdivision.tetrahedra[1]) {
        ASSERT_EQ(t->split, t->active);
        if (!t->split)
            continue;
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(t->children[i], nullptr);
            EXPECT_EQ(t->children[i]->level, 2);
            // Child i is the corner tetrahedron at parent vertex i, with that vertex's child
            // record first.
            EXPECT_EQ(t->children[i]->vertices[0], t->vertices[i]->child);
        }
        ASSERT_NE(t->octahedron, nullptr);
        EXPECT_EQ(t->octahedron->parentTet, t);
    }
    // Level 1 has exactly one octahedron, the middle of the first refinement.
    const SubOctahedron* o = subdivision.octahedra[1][0];
    EXPECT_EQ(o->split, 1);
    for (const SubTet* child : o->tetChildren) {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->ownerOctahedron, o);
        EXPECT_TRUE(child->active);
    }
    for (int p = 0; p < 6; ++p) {
        ASSERT_NE(o->octaChildren[p], nullptr);
        EXPECT_EQ(o->octaChildren[p]->parentOctahedron, o);
        EXPECT_EQ(o->octaChildren[p]->vertices[0], o->vertices[p]->child);
    }
    // The diagonal split's tetrahedra fill the octahedron at its own level and stay inactive; the
    // active refinement goes through tetChildren and octaChildren.
    for (const SubTet* s : o->diagonalSplit->tets) {
        EXPECT_FALSE(s->active);
        EXPECT_EQ(s->ownerOctahedron, o);
    }
    // The octahedron's own edges, faces and the cells on both sides of its faces.
    for (const SubEdge* e : o->edges)
        ASSERT_NE(e, nullptr);
    for (const SubFace* f : o->faces)
        EXPECT_EQ(f->octahedron, o);
}

TEST(TetOctSubdivision, DiagonalIsNeverSplit)
{
    TetOctSubdivision subdivision;
    subdivision.refine();
    subdivision.refine();
    const SubOctahedron* o = subdivision.octahedra[1][0];
    const SubEdge* diagonal = o->diagonalSplit->diagonal;
    // No midpoint is made, so no lattice vertex lands on the diagonal's middle.
    EXPECT_EQ(diagonal->midpoint, nullptr);
    EXPECT_EQ(diagonal->split, 0);
    // The centre vertex of the octahedron's refinement is shared by all its face tetrahedra.
    const Vector3 middle = (diagonal->end0->position + diagonal->end1->position) * 0.5;
    // Children at level 2 put that point first, though no level-1 vertex is created there.
    EXPECT_NEAR((o->tetChildren[0]->vertices[0]->position - middle).length(), 0.0, 1e-15);
    // The diagonal joins the midpoints of the root edges (V0,V2) and (V1,V3).
    EXPECT_EQ(subdivision.octahedra[1][0]->vertices[4]->position, Vector3(0.5, 0, 0.5));
    EXPECT_EQ(subdivision.octahedra[1][0]->vertices[5]->position, Vector3(0, 0.5, 0));
}
