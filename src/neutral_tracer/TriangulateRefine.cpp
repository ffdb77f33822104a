// The refinement sized on the sphere: the one source that instantiates CGAL's mesher, apart from
// the rest of the triangulation helpers (Triangulate.cpp) so that neither unit takes half a minute.

#include "neutral_tracer/TriangulateCdt.h"

#include "neutral_tracer/StereographicProjection.h"

#include <CGAL/Delaunay_mesher_2.h>

#include <algorithm>
#include <fstream>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace triangulate {

namespace {

using Vertex_handle = Cdt::Vertex_handle;

constexpr double shapeBound = 0.125; // squared sine of about 20.7°, CGAL's default

Cdt::Point planePoint(const Vector2& p)
{
    return {p.x, p.y};
}

Vector3 sphereDirection(const Cdt::Point& p)
{
    return inverse_stereographic(CGAL::to_double(p.x()), CGAL::to_double(p.y()));
}

// A mesher vertex on a constraint splits it in two: CGAL removes no vertex with incident constraints,
// so lift them, remove the vertex and join its two constrained neighbours again.
void removeVertex(Cdt& cdt, Vertex_handle v)
{
    std::vector<Vertex_handle> constrainedNeighbours;
    Cdt::Edge_circulator e = cdt.incident_edges(v);
    const Cdt::Edge_circulator done = e;
    do {
        if (cdt.is_constrained(*e))
            constrainedNeighbours.push_back(e->first->vertex(Cdt::ccw(e->second)));
    } while (++e != done);
    if (!constrainedNeighbours.empty())
        cdt.remove_incident_constraints(v);
    cdt.remove(v);
    if (constrainedNeighbours.size() == 2)
        cdt.insert_constraint(constrainedNeighbours[0], constrainedNeighbours[1]);
}

} // namespace

CGAL::Mesh_2::Face_badness SphereSizeCriteria::Is_bad::operator()(const Quality& quality) const
{
    if (quality.size() > 1)
        return CGAL::Mesh_2::IMPERATIVELY_BAD;
    return quality.sine() < B ? CGAL::Mesh_2::BAD : CGAL::Mesh_2::NOT_BAD;
}

CGAL::Mesh_2::Face_badness SphereSizeCriteria::Is_bad::operator()(const Cdt::Face_handle& face, Quality& quality) const
{
    Base::Is_bad::operator()(face, quality.first);
    const Vector3 s[3] = {sphereDirection(face->vertex(0)->point()), sphereDirection(face->vertex(1)->point()),
                          sphereDirection(face->vertex(2)->point())};
    const double longest =
        std::max({(s[0] - s[1]).lengthSquared(), (s[1] - s[2]).lengthSquared(), (s[2] - s[0]).lengthSquared()});
    quality.second = longest / squaredSizeBound;
    return (*this)(quality);
}

void refine_mesh(Cdt& cdt, int& n, double size, const PointCallback& pointCallback, bool dump)
{
    // Every face is too large for a size that is not positive: the mesher would never stop.
    check(size > 0.0, "refinement size must be positive");
    std::vector<Cdt::Point> seeds;
    for (const Vector2& s : mark_domains(cdt))
        seeds.push_back(planePoint(s));
    for (const Vertex_handle v : cdt.finite_vertex_handles())
        if (v->info().index == -1)
            v->info().index = -2;
    // With mark false the components holding a seed (the holes) stay as they are.
    CGAL::refine_Delaunay_mesh_2(cdt, seeds.begin(), seeds.end(), SphereSizeCriteria(shapeBound, size * size), false);
    std::vector<Vertex_handle> rejected;
    std::vector<Vector2> kept;
    for (const Vertex_handle v : cdt.finite_vertex_handles()) {
        if (v->info().index != -1)
            continue;
        if (pointCallback(sphereDirection(v->point()))) {
            v->info().index = n++;
            kept.emplace_back(CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y()));
        } else {
            rejected.push_back(v);
        }
    }
    if (dump) {
        std::ofstream out = openDump();
        for (const Vector2& p : kept)
            writePointLine(out, p);
    }
    for (const Vertex_handle v : rejected)
        removeVertex(cdt, v);
    for (const Vertex_handle v : cdt.finite_vertex_handles())
        if (v->info().index == -2)
            v->info().index = -1;
}

} // namespace triangulate
