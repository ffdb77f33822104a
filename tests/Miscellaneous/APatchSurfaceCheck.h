#pragma once
// What an A-patch extraction must give to be one surface: every valid cell a closed triangle,
// every triangle side met once by the opposite side of another triangle except on the mesh's
// boundary faces and around cells left without a loop, and every point in use on the zero set.

#include "Miscellaneous/APatchTet.h"
#include "Miscellaneous/TetPiecewisePolyEvaluator.h"
#include "ShapeObjects/Tet.h"
#include "ShapeObjects/TetFace.h"
#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetVert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace apatch_checks {

struct APatchSurface {
    int triangles = 0;
    // Cells without a loop (unresolved at the finest level, or whose loop failed).
    int invalidCells = 0;
    // Valid cells whose loop is not a closed triangle of their own half-edges.
    int badLoops = 0;
    // Triangle sides without an opposite side, away from the mesh's boundary.
    int openSides = 0;
    // Open sides that do not lie in a cell without a loop: cracks.
    int cracks = 0;
    // Sides met more than once in one direction: more than two triangles at an edge, or two
    // neighbours that disagree on the orientation.
    int repeatedSides = 0;
    // The points the triangles use, and the largest |f| at one of them against the largest |f|
    // along its sub-edge.
    int points = 0;
    double worstRelativeValue = 0.0;
};

inline QuonMath::Vector3 worldOf(const Tet* tet, const QuonMath::Vector3& r)
{
    return tet->vertices[0]->position * r.x + tet->vertices[1]->position * r.y + tet->vertices[2]->position * r.z +
           tet->vertices[3]->position * (1.0 - r.x - r.y - r.z);
}

// The value of the piecewise function at a world point of tetrahedron `tet`.
inline double valueAt(TetPiecewisePolyEvaluator& f, const Tet* tet, const QuonMath::Vector3& p)
{
    double lambda[4];
    tet->barycentric(p, lambda);
    f.setTet(tet);
    return f.evaluate(QuonMath::Vector3(lambda[0], lambda[1], lambda[2]));
}

// Whether p lies in the tetrahedron with corners P, or beside it within a thousandth of its height
// (the sub-volumes of p exceed the volume by that fraction): merged points lie on the coarser
// sub-edge's root, which may sit just beyond the finer sub-edge's end.
inline bool insideCorners(const std::array<QuonMath::Vector3, 4>& P, const QuonMath::Vector3& p)
{
    using QuonMath::Vector3;
    const auto volume = [](const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
        return std::fabs(Vector3::dot(b - a, Vector3::cross(c - a, d - a)));
    };
    const double whole = volume(P[0], P[1], P[2], P[3]);
    const double parts = volume(p, P[1], P[2], P[3]) + volume(P[0], p, P[2], P[3]) + volume(P[0], P[1], p, P[3]) +
                         volume(P[0], P[1], P[2], p);
    return parts <= whole * (1.0 + 1e-3);
}

inline APatchSurface checkAPatchSurface(const APatchTet& patch, const TetMesh& mesh, TetPiecewisePolyEvaluator& f)
{
    using QuonMath::Vector3;
    APatchSurface s;
    std::map<std::pair<const APatchVertex*, const APatchVertex*>, int> uses;
    std::vector<const APatchHalfEdge*> sides;
    std::set<const APatchVertex*> used;
    std::vector<std::array<Vector3, 4>> holes;
    for (const auto& cell : patch.cells) {
        if (!cell->valid) {
            ++s.invalidCells;
            std::array<Vector3, 4> corners;
            for (int k = 0; k < 4; ++k)
                corners[k] = worldOf(mesh.tets[cell->tetIndex], cell->subTet->vertices[k]->position);
            holes.push_back(corners);
            continue;
        }
        std::vector<const APatchHalfEdge*> loop;
        for (const APatchHalfEdge* h = cell->first; h && loop.size() < 4; h = h->next) {
            loop.push_back(h);
            if (h->next == cell->first)
                break;
        }
        bool closed = loop.size() == 3 && loop.back()->next == cell->first;
        for (size_t i = 0; i < loop.size(); ++i)
            closed = closed && loop[i]->cell == cell.get() && loop[i]->end == loop[(i + 1) % loop.size()]->start;
        if (!closed) {
            ++s.badLoops;
            continue;
        }
        ++s.triangles;
        for (const APatchHalfEdge* h : loop) {
            ++uses[{h->start, h->end}];
            sides.push_back(h);
            used.insert(h->start);
        }
    }
    for (const APatchHalfEdge* h : sides) {
        if (uses[{h->start, h->end}] > 1)
            ++s.repeatedSides;
        if (uses.count({h->end, h->start}))
            continue;
        const APatchEdge* e = h->edge;
        if (e->meshFace >= 0 && mesh.tets[e->tetIndex]->faces[e->meshFace]->boundary)
            continue;
        ++s.openSides;
        const Vector3 middle = (h->start->position + h->end->position) * 0.5;
        s.cracks += std::none_of(holes.begin(), holes.end(),
                                 [&](const std::array<Vector3, 4>& hole) { return insideCorners(hole, middle); });
    }
    for (const APatchVertex* v : used) {
        ++s.points;
        const Tet* tet = mesh.tets[v->tetIndex];
        double scale = 0.0;
        for (double t : {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0})
            scale = std::max(scale, std::fabs(valueAt(f, tet,
                                                      worldOf(tet, v->subEdge->end0->position * (1.0 - t) +
                                                                       v->subEdge->end1->position * t))));
        s.worstRelativeValue = std::max(s.worstRelativeValue, std::fabs(valueAt(f, tet, v->position)) / scale);
    }
    return s;
}

} // namespace apatch_checks
