/*
 * Fills the packed arrays from the element records in two phases. packCorners copies the positions
 * and corner indices and builds a compressed vertex-to-tetrahedra index. packFaces needs the
 * corners packed for the same tetrahedron count; it then records each tetrahedron's faces, their
 * vertex order and the neighbour across each. The two flags tell callers which phases are current
 * for a given list size.
 */
#include "ShapeObjects/PackedTetMesh.h"

#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetVert.h"
#include "math/ParallelPass.h"
#include "math/Preconditions.h"

#include <algorithm>

using QuonMath::Vector3;

void PackedTetMesh::build(const QuonMath::GPVector<TetVert>& vertices, const QuonMath::GPVector<Tet>& tetList,
                          const std::vector<std::array<int, 4>>& corners, size_t faceCount)
{
    packCorners(vertices, corners);
    packFaces(tetList, faceCount);
}

void PackedTetMesh::packCorners(const QuonMath::GPVector<TetVert>& vertices,
                                const std::vector<std::array<int, 4>>& corners)
{
    // Cleared first so covers stays false until packFaces runs again on the new corners.
    built_ = false;
    copyPositions(vertices);
    tets = QuonMath::FlatArray<PackedTet>(corners.size());
    QuonMath::parallelFor(corners.size(), [&](int i) { tets[i].corners = corners[i]; });
    tetsAroundStart.assign(vertices.size() + 1, 0);
    // Each tetrahedron appears once in the list of each of its four vertices.
    tetsAround = QuonMath::FlatArray<int>(4 * tets.size());
    QuonMath::scatterInSourceOrder(
        tets.size(), vertices.size(),
        [this](size_t t, auto&& emit) {
            for (const int v : tets[t].corners)
                emit(static_cast<size_t>(v), t);
        },
        [this](size_t v, size_t count, size_t before) { tetsAroundStart[v + 1] = static_cast<int>(before + count); },
        [this](size_t, size_t t, size_t v, size_t place) {
            tetsAround[static_cast<size_t>(tetsAroundStart[v]) + place] = static_cast<int>(t);
        });
    cornersPacked_ = true;
}

void PackedTetMesh::packFaces(const QuonMath::GPVector<Tet>& tetList, size_t faceCount)
{
    QUON_PRECONDITION(coversCorners(tetList.size()));
    // Each face's tetrahedra, counted and kept up to two: with exactly two, each is the other's
    // neighbour whichever came first, as TetFace::otherTet has it, without reading the records
    // of the faces' lists and of the tetrahedra in them. Only the faces' members are written:
    // the marching may be reading the corners.
    QuonMath::FlatArray<std::array<int, 3>> faceTets(faceCount);
    // Only the counts need resetting; the two kept slots are read only when their count is exactly
    // 2, which means both were written.
    QuonMath::parallelFor(faceCount, [&](int f) { faceTets[f][0] = 0; });
    QuonMath::parallelFor(tetList.size(), [&](int i) {
        const Tet* t = tetList[i];
        PackedTet& packed = tets[i];
        packed.faceOrder = 0;
        for (int k = 0; k < 4; ++k) {
            const TetFace* f = t->faces[k];
            packed.faces[k] = f->index;
            std::array<int, 3>& shared = faceTets[f->index];
            // The count keeps growing past 2, so a face shared by three tetrahedra ends with a
            // count of 3 and gets no neighbour.
            const int place = __atomic_fetch_add(&shared[0], 1, __ATOMIC_RELAXED);
            if (place < 2)
                shared[1 + place] = i;
            for (int j = 0; j < 3; ++j) {
                const auto corner = std::find(t->vertices.begin(), t->vertices.end(), f->vertices[j]);
                // Vertex j of face k sits at bit 6k + 2j: vertex 2 of face 1 lands at bit 10.
                packed.faceOrder |= static_cast<uint32_t>(corner - t->vertices.begin()) << (6 * k + 2 * j);
            }
        }
    });
    // A separate pass, since a neighbour is known only once every tetrahedron has counted itself
    // on its faces.
    QuonMath::parallelFor(tetList.size(), [&](int i) {
        PackedTet& packed = tets[i];
        for (int k = 0; k < 4; ++k) {
            const std::array<int, 3>& shared = faceTets[packed.faces[k]];
            packed.neighbors[k] = shared[0] != 2 ? -1 : shared[1] == i ? shared[2] : shared[1];
        }
    });
    built_ = true;
}

void PackedTetMesh::copyPositions(const QuonMath::GPVector<TetVert>& vertices)
{
    positions.resize(vertices.size());
    QuonMath::parallelFor(vertices.size(), [&](int i) { positions[i] = vertices[i]->position; });
}

bool PackedTetMesh::barycentric(int t, const Vector3& p, double lambda[4]) const
{
    const std::array<int, 4>& c = tets[t].corners;
    return tetBarycentric(positions[c[0]], positions[c[1]], positions[c[2]], positions[c[3]], p, lambda);
}
