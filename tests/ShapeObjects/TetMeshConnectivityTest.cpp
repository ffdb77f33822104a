#include "ShapeObjects/TetMesh.h"

#include "FileIO/MeshArrays.h"
#include "TetGridFixture.h"
#include "TetMeshFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/ThreadCount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using namespace tetmesh_fixtures;

namespace {
constexpr int edgePairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
constexpr int faceCorners[4][3] = {{1, 2, 3}, {2, 3, 0}, {3, 0, 1}, {0, 1, 2}};

// The grid cube with its tetrahedra shuffled and each one's corners rotated, so that edges and
// faces are first met in an order unrelated to the vertex numbering.
std::unique_ptr<TetMesh> shuffledCube(int n)
{
    auto cube = cubeTetMesh(n);
    std::vector<QuonMath::Vector3> points;
    for (const TetVert* v : cube->vertices)
        points.push_back(v->position);
    std::vector<Quad> quads;
    for (const Tet* t : cube->tets)
        quads.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
    std::mt19937 random(11);
    std::shuffle(quads.begin(), quads.end(), random);
    for (Quad& q : quads)
        std::rotate(q.begin(), q.begin() + random() % 4, q.end());
    return makeTetMesh(points, quads);
}

// Of a GPVector or an InlineGPVector.
template <class List>
std::vector<int> indices(const List& list)
{
    std::vector<int> out;
    for (const auto* e : list)
        out.push_back(e->index);
    return out;
}

template <class List, class T>
bool holds(const List& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every incidence list and flag of a connected mesh as index lists, in element order.
std::vector<std::vector<int>> connectivity(const TetMesh& m)
{
    std::vector<std::vector<int>> all;
    for (const TetVert* v : m.vertices) {
        for (const auto& list : {indices(v->neighbors), indices(v->edges), indices(v->faces), indices(v->tets)})
            all.push_back(list);
        all.push_back({v->boundary});
    }
    for (const TetEdge* e : m.edges)
        all.insert(all.end(), {{e->v0->index, e->v1->index}, indices(e->faces()), indices(e->tets())});
    for (const TetFace* f : m.faces) {
        all.insert(all.end(),
                   {indices(f->vertices), indices(f->oppositeVertices()), indices(f->edges()), indices(f->tets)});
        all.push_back({f->boundary});
    }
    for (const Tet* t : m.tets)
        all.insert(all.end(), {indices(t->edges()), indices(t->faces), {t->boundary}});
    return all;
}
} // namespace

// Edges and faces are numbered by their first occurrence in tetrahedron order and keep the
// vertex order of that occurrence; every incidence list runs in element order.
TEST(TetMeshConnectivity, ElementsFollowTheirFirstOccurrenceAndListsRunInElementOrder)
{
    ConsoleCapture console;
    auto mesh = shuffledCube(3);
    mesh->connect();
    EXPECT_EQ(console.text().find("ERROR"), std::string::npos) << console.text();

    std::map<std::vector<int>, int> edgeOf;
    std::map<std::vector<int>, int> faceOf;
    std::vector<std::vector<int>> tetsOfFace;
    for (const Tet* t : mesh->tets) {
        ASSERT_EQ(t->edges().size(), 6u);
        ASSERT_EQ(t->faces.size(), 4u);
        for (int k = 0; k < 6; ++k) {
            const TetVert* a = t->vertices[edgePairs[k][0]];
            const TetVert* b = t->vertices[edgePairs[k][1]];
            const auto added =
                edgeOf.emplace(std::vector<int>{std::min(a->index, b->index), std::max(a->index, b->index)},
                               static_cast<int>(edgeOf.size()));
            const TetEdge* e = t->edges()[k];
            EXPECT_EQ(e->index, added.first->second);
            if (added.second) {
                EXPECT_EQ(e->v0, a);
                EXPECT_EQ(e->v1, b);
            }
        }
        for (int k = 0; k < 4; ++k) {
            std::vector<int> key;
            for (int c : faceCorners[k])
                key.push_back(t->vertices[c]->index);
            const std::vector<int> order = key;
            std::sort(key.begin(), key.end());
            const auto added = faceOf.emplace(key, static_cast<int>(faceOf.size()));
            const TetFace* f = t->faces[k];
            EXPECT_EQ(f->index, added.first->second);
            if (added.second) {
                EXPECT_EQ(indices(f->vertices), order);
                tetsOfFace.emplace_back();
            }
            tetsOfFace[f->index].push_back(t->index);
        }
    }
    ASSERT_EQ(mesh->edges.size(), edgeOf.size());
    ASSERT_EQ(mesh->faces.size(), faceOf.size());

    for (const TetVert* v : mesh->vertices) {
        std::vector<int> expectedTets, expectedFaces, expectedEdges;
        for (const Tet* t : mesh->tets)
            if (holds(t->vertices, v))
                expectedTets.push_back(t->index);
        for (const TetFace* f : mesh->faces)
            if (holds(f->vertices, v))
                expectedFaces.push_back(f->index);
        for (const TetEdge* e : mesh->edges)
            if (e->v0 == v || e->v1 == v)
                expectedEdges.push_back(e->index);
        EXPECT_EQ(indices(v->tets), expectedTets);
        EXPECT_EQ(indices(v->faces), expectedFaces);
        EXPECT_EQ(indices(v->edges), expectedEdges);
        ASSERT_EQ(v->neighbors.size(), v->edges.size());
        for (size_t i = 0; i < v->edges.size(); ++i)
            EXPECT_EQ(v->neighbors[i], v->edges[i]->v0 == v ? v->edges[i]->v1 : v->edges[i]->v0);
    }
    for (const TetEdge* e : mesh->edges) {
        std::vector<int> expectedFaces, expectedTets;
        for (const TetFace* f : mesh->faces)
            if (holds(f->vertices, e->v0) && holds(f->vertices, e->v1))
                expectedFaces.push_back(f->index);
        for (const Tet* t : mesh->tets)
            if (holds(t->vertices, e->v0) && holds(t->vertices, e->v1))
                expectedTets.push_back(t->index);
        EXPECT_EQ(indices(e->faces()), expectedFaces);
        EXPECT_EQ(indices(e->tets()), expectedTets);
    }
    for (const TetFace* f : mesh->faces) {
        EXPECT_EQ(indices(f->tets), tetsOfFace[f->index]);
        const auto edges = f->edges();
        ASSERT_EQ(edges.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            const TetEdge* e = edges[k];
            const TetVert* a = f->vertices[k];
            const TetVert* b = f->vertices[(k + 1) % 3];
            EXPECT_TRUE((e->v0 == a && e->v1 == b) || (e->v0 == b && e->v1 == a)) << "face " << f->index;
        }
        const auto opposite = f->oppositeVertices();
        ASSERT_EQ(opposite.size(), f->tets.size());
        for (size_t j = 0; j < f->tets.size(); ++j) {
            EXPECT_TRUE(holds(f->tets[j]->vertices, opposite[j]));
            EXPECT_FALSE(f->contains(opposite[j]));
        }
        const bool boundary = f->tets.size() == 1;
        if (boundary) {
            EXPECT_EQ(f->tets[0]->boundary, 1);
            for (const TetVert* v : f->vertices)
                EXPECT_EQ(v->boundary, 1);
        }
    }
}

// The connectivity passes run in parallel; one thread and several must give the same mesh.
TEST(TetMeshConnectivity, BuildDoesNotDependOnTheThreadCount)
{
    ConsoleCapture console;
    std::vector<std::unique_ptr<TetMesh>> meshes;
    for (const int threads : {1, std::max(availableThreads(), 4)}) {
        const ThreadCount threadCount(threads);
        // Large enough for every pass to run on several threads.
        meshes.push_back(shuffledCube(12));
        meshes.back()->build();
        meshes.back()->computeBoundaryDistance();
    }
    const TetMesh& one = *meshes[0];
    const TetMesh& many = *meshes[1];
    EXPECT_EQ(connectivity(one), connectivity(many));
    ASSERT_EQ(one.faces.size(), many.faces.size());
    for (size_t i = 0; i < one.faces.size(); ++i)
        EXPECT_EQ(one.faces[i]->normal, many.faces[i]->normal) << "face " << i;
    ASSERT_EQ(one.vertices.size(), many.vertices.size());
    for (size_t i = 0; i < one.vertices.size(); ++i)
        EXPECT_EQ(one.vertices[i]->meanEdgeLength, many.vertices[i]->meanEdgeLength) << "vertex " << i;
    EXPECT_EQ(one.meanEdgeLength, many.meanEdgeLength);
    for (size_t i = 0; i < one.vertices.size(); ++i)
        EXPECT_EQ(one.vertices[i]->boundaryDistance, many.vertices[i]->boundaryDistance) << "vertex " << i;
    // Packed in two steps, the arrays are those one packing of the finished records gives (the faces' vertex orders after the normals turned them).
    std::vector<std::array<int, 4>> corners;
    for (const Tet* t : many.tets)
        corners.push_back({t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
    PackedTetMesh fresh;
    fresh.build(many.vertices, many.tets, corners, many.faces.size());
    for (const TetMesh* mesh : {&one, &many}) {
        const PackedTetMesh& packed = mesh->packedTets();
        ASSERT_TRUE(packed.covers(fresh.tets.size()));
        for (size_t t = 0; t < fresh.tets.size(); ++t) {
            const PackedTet& a = packed.tets[t];
            const PackedTet& b = fresh.tets[t];
            EXPECT_TRUE(a.corners == b.corners && a.neighbors == b.neighbors && a.faces == b.faces &&
                        a.faceOrder == b.faceOrder)
                << "tetrahedron " << t;
        }
        EXPECT_EQ(packed.tetsAroundStart, fresh.tetsAroundStart);
        EXPECT_TRUE(std::equal(fresh.tetsAround.data(), fresh.tetsAround.data() + fresh.tetsAround.size(),
                               packed.tetsAround.data()));
    }
}

// Tetrahedra that repeat a vertex (as a damaged file gives them): every face's edges and opposite
// vertices are the ones the literal rules give (the first edge of a that reaches b; the first
// vertex of the tetrahedron off the face), and each tetrahedron without an opposite vertex is
// reported once. A face of the form (a, a, b) takes a's first edge for its side from a to a.
TEST(TetMeshConnectivity, TetrahedraWithRepeatedVerticesLinkWhatTheRulesGiveAndReportTheRest)
{
    const std::vector<QuonMath::Vector3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
    const std::vector<std::vector<Quad>> cases = {
        {{0, 1, 2, 3}, {0, 0, 1, 2}},
        {{2, 1, 2, 5}, {1, 2, 3, 4}},
        {{3, 3, 3, 3}, {0, 1, 2, 3}},
        {{0, 1, 2, 3}, {1, 2, 3, 4}, {0, 0, 1, 2}, {2, 1, 2, 5}, {4, 5, 0, 1}, {1, 0, 2, 3}},
    };
    for (const std::vector<Quad>& quads : cases) {
        ConsoleCapture console;
        auto mesh = makeTetMesh(points, quads);
        mesh->connect();
        size_t sidesWithoutEdge = 0;
        size_t tetsWithoutOpposite = 0;
        for (const TetFace* f : mesh->faces) {
            std::vector<const TetEdge*> expectedEdges;
            for (int k = 0; k < 3; ++k) {
                const TetVert* a = f->vertices[k];
                const TetVert* b = f->vertices[(k + 1) % 3];
                const auto found = std::find_if(a->edges.begin(), a->edges.end(),
                                                [b](const TetEdge* e) { return e->v0 == b || e->v1 == b; });
                if (found == a->edges.end())
                    ++sidesWithoutEdge;
                else
                    expectedEdges.push_back(*found);
            }
            const auto edges = f->edges();
            EXPECT_EQ(std::vector<const TetEdge*>(edges.begin(), edges.end()), expectedEdges)
                << "face " << f->index;
            std::vector<const TetVert*> expectedOpposites;
            for (const Tet* t : f->tets) {
                const auto off = std::find_if(t->vertices.begin(), t->vertices.end(),
                                              [f](const TetVert* v) { return !f->contains(v); });
                if (off == t->vertices.end())
                    ++tetsWithoutOpposite;
                else
                    expectedOpposites.push_back(*off);
            }
            const auto opposite = f->oppositeVertices();
            EXPECT_EQ(std::vector<const TetVert*>(opposite.begin(), opposite.end()), expectedOpposites)
                << "face " << f->index;
        }
        const std::vector<std::string> lines = console.lines();
        // Every side is a side of a tetrahedron, so it has its edge.
        EXPECT_EQ(sidesWithoutEdge, 0u);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR::TetMesh: opposite vertex not found."),
                  static_cast<long>(tetsWithoutOpposite));
        EXPECT_GT(tetsWithoutOpposite, 0u);
        // An edge's faces are the faces that list it, and its tetrahedra those with a pair of
        // corners at its ends, each as often as it does so, in element order.
        for (const TetEdge* e : mesh->edges) {
            std::vector<const TetFace*> expectedFaces;
            for (const TetFace* f : mesh->faces)
                for (const TetEdge* listed : f->edges())
                    if (listed == e)
                        expectedFaces.push_back(f);
            std::vector<const Tet*> expectedTets;
            for (const Tet* t : mesh->tets)
                for (const auto& pair : edgePairs) {
                    const TetVert* a = t->vertices[pair[0]];
                    const TetVert* b = t->vertices[pair[1]];
                    if ((a == e->v0 && b == e->v1) || (a == e->v1 && b == e->v0))
                        expectedTets.push_back(t);
                }
            const auto faces = e->faces();
            const auto tets = e->tets();
            EXPECT_EQ(std::vector<const TetFace*>(faces.begin(), faces.end()), expectedFaces) << "edge " << e->index;
            EXPECT_EQ(std::vector<const Tet*>(tets.begin(), tets.end()), expectedTets) << "edge " << e->index;
        }
    }
}

// The normals' pass turns boundary faces that faced inwards by swapping their vertices 0 and 2;
// a face's edges stay the list it was made with, in the same order.
TEST(TetMeshConnectivity, TurningAFaceKeepsItsEdgesInTheirOrder)
{
    ConsoleCapture console;
    const auto connected = shuffledCube(3);
    connected->connect();
    const auto built = shuffledCube(3);
    built->build();
    ASSERT_EQ(connected->faces.size(), built->faces.size());
    size_t turned = 0;
    for (size_t i = 0; i < built->faces.size(); ++i) {
        const TetFace* before = connected->faces[i];
        const TetFace* after = built->faces[i];
        turned += indices(before->vertices) != indices(after->vertices);
        EXPECT_EQ(indices(before->edges()), indices(after->edges())) << "face " << i;
    }
    EXPECT_GT(turned, 0u);
}

// A mesh made from arrays keeps every list of its vertices in its list pool, none in a heap block
// of its own (the faces' and tetrahedra's lists lie in place, the edges' are found when read):
// each pass sizes its slots from its counts, also where tetrahedra repeat a vertex. Under the sanitizers every such
// list is a heap block. The lists are those of the same mesh made element by element.
TEST(TetMeshConnectivity, EveryVertexListOfAMeshFromArraysIsCarvedFromItsPool)
{
    const auto cube = shuffledCube(4);
    MeshArrays grid;
    for (const TetVert* v : cube->vertices)
        grid.positions.push_back(v->position);
    for (const Tet* t : cube->tets)
        grid.tets.push_back(
            {t->vertices[0]->index, t->vertices[1]->index, t->vertices[2]->index, t->vertices[3]->index});
    MeshArrays repeated;
    repeated.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
    repeated.tets = {{0, 1, 2, 3}, {1, 2, 3, 4}, {0, 0, 1, 2}, {2, 1, 2, 5}, {4, 5, 0, 1}, {3, 3, 3, 3}};
    for (const MeshArrays* arrays : {&grid, &repeated}) {
        ConsoleCapture console;
        TetMesh mesh;
        mesh.appendArrays(*arrays);
        mesh.connect();
        size_t lists = 0;
        size_t carved = 0;
        const auto count = [&](const auto& list) {
            if (list.empty())
                return;
            ++lists;
            carved += QuonMath::list_storage::isCarved(list.begin()) ? 1 : 0;
        };
        for (const TetVert* v : mesh.vertices) {
            count(v->neighbors);
            count(v->tets);
            count(v->edges);
            count(v->faces);
        }
        EXPECT_GT(lists, mesh.vertices.size() * 3);
        EXPECT_EQ(carved, QuonMath::listCarvingOn ? lists : 0u);
        const auto made = makeTetMesh(arrays->positions, arrays->tets);
        made->connect();
        EXPECT_EQ(connectivity(mesh), connectivity(*made));
    }
}
