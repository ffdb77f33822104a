// One eigenvector frame per tetrahedron for the frame exports: signs aligned by a breadth-first
// walk over the faces, face transition codes and the frame axis nearest each boundary normal.
#include "Fields/DiscreteField.h"

#include "math/Constants.h"
#include "math/IndexSorting.h"
#include "math/ParallelPass.h"

#include <array>
#include <cmath>
#include <deque>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
using QuonMath::zeroNorm;
// The codes the export writes for the sign changes (+,+,+), (−,−,+), (+,−,−), (−,+,−) between the
// frames of a face's two tets.
constexpr std::array<int32_t, 4> transitionCodes = {12, 342, 45, 315};
} // namespace

void sortOrder3(const Vector3& v, int out[3])
{
    const double a = v.x, b = v.y, c = v.z;
    const auto set = [out](int i0, int i1, int i2) {
        out[0] = i0;
        out[1] = i1;
        out[2] = i2;
    };
    if (a < b && b < c)
        set(0, 1, 2);
    else if (a < c && c <= b)
        set(0, 2, 1);
    else if (c <= a && a < b)
        set(2, 0, 1);
    else if (b <= a && a < c)
        set(1, 0, 2);
    else if (b < c && c <= a)
        set(1, 2, 0);
    else
        set(2, 1, 0);
}

void DiscreteField::computeTetFrames()
{
    const auto& tets = mesh->tets;
    tetTensors.init(tets, Matrix33());
    tetInfo.init(tets, QuonMath::Tensor3DInfo());
    QuonMath::parallelFor(tets.size(), [&](int t) {
        Matrix33 mean;
        for (const TetVert* v : tets[t]->vertices)
            mean = mean + vertexTensors[v];
        mean = mean * 0.25;
        const double n = mean.frobeniusNorm();
        tetTensors.values[t] = n > zeroNorm ? mean * (1.0 / n) : Matrix33();
        tetInfo.values[t].compute(tetTensors.values[t], true);
    });

    auto& [e0, e1, e2] = tetEigenvectors;
    for (auto& e : tetEigenvectors)
        e.init(tets, Vector3());
    faceTransitionCodes.init(mesh->faces, -1);
    boundaryFaceAxis.init(mesh->faces, 0);
    for (const Tet* t : tets) {
        e0[t] = tetInfo[t].eigenvectors[0];
        e1[t] = tetInfo[t].eigenvectors[1];
        e2[t] = Vector3::cross(e0[t], e1[t]);
    }

    // The walk: a tet reached for the first time takes the signs of the tet it was reached from;
    // a face between two tets already reached gets the code of their sign change.
    const auto alignments = [&](const Tet* u, const Tet* E) {
        Vector3 d;
        for (int k = 0; k < 3; ++k)
            d[k] = Vector3::dot(tetEigenvectors[k][E], tetEigenvectors[k][u]);
        return d;
    };
    std::vector<uint8_t> visited(tets.size(), 0);
    std::deque<const Tet*> queue;
    if (!tets.empty()) {
        visited[0] = 1;
        queue.push_back(tets[0]);
    }
    while (!queue.empty()) {
        const Tet* u = queue.front();
        queue.pop_front();
        for (const TetFace* f : u->faces) {
            const Tet* E = f->otherTet(u);
            if (!E)
                continue;
            const Vector3 d = alignments(u, E);
            if (visited[E->index]) {
                const double scores[4] = {d[0] + d[1] + d[2], d[2] - d[0] - d[1], d[0] - d[1] - d[2],
                                          d[1] - d[0] - d[2]};
                int order[4];
                QuonMath::argsortDoubles(scores, 4, order);
                faceTransitionCodes[f] = transitionCodes[order[3]];
                continue;
            }
            int rank[3];
            sortOrder3(d, rank);
            for (int r : {rank[2], rank[1]})
                if (d[r] < 0.0)
                    tetEigenvectors[r][E] = -tetEigenvectors[r][E];
            // The least aligned axis follows from the other two, keeping the frame right-handed.
            const int rebuilt = rank[0];
            tetEigenvectors[rebuilt][E] =
                Vector3::cross(tetEigenvectors[(rebuilt + 1) % 3][E], tetEigenvectors[(rebuilt + 2) % 3][E]);
            visited[E->index] = 1;
            queue.push_back(E);
        }
    }

    boundaryVertexCount = 0;
    for (const TetVert* v : mesh->vertices)
        boundaryVertexCount += v->boundary ? 1 : 0;
    boundaryFaceCount = 0;
    for (const TetFace* f : mesh->faces) {
        if (!f->boundary)
            continue;
        ++boundaryFaceCount;
        const Tet* t = f->tets[0];
        const double a0 = std::abs(Vector3::dot(f->normal, e0[t]));
        const double a1 = std::abs(Vector3::dot(f->normal, e1[t]));
        const double a2 = std::abs(Vector3::dot(f->normal, e2[t]));
        boundaryFaceAxis[f] = a2 > std::max(a0, a1) ? 2 : (a1 > a0 ? 1 : 0);
    }
}

void DiscreteField::clearTetFrames()
{
    for (auto& e : tetEigenvectors)
        e.values = {};
    faceTransitionCodes.values = {};
    boundaryFaceAxis.values = {};
}
