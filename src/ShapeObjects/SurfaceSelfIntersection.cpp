#include "ShapeObjects/SurfaceSelfIntersection.h"
#include "math/ThreadSanitizer.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <vector>

namespace PMP = CGAL::Polygon_mesh_processing;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
// oneTBB is not instrumented for ThreadSanitizer, so its workers' hand-offs would read as races.
#ifdef QUON_THREAD_SANITIZER
using Concurrency = CGAL::Sequential_tag;
#else
using Concurrency = CGAL::Parallel_if_available_tag;
#endif

bool surfaceSelfIntersects(const MeshArrays& surface)
{
    std::vector<Point> points;
    points.reserve(surface.positions.size());
    for (const QuonMath::Vector3& p : surface.positions)
        points.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<int, 3>> triangles = surface.triangles;
    // A vertex where sheets meet in a point is split into one copy per sheet, so the test sees
    // two triangles that touch there as meeting.
    if (!PMP::is_polygon_soup_a_polygon_mesh(triangles))
        PMP::orient_polygon_soup(points, triangles);
    // Still no mesh: left to TetGen, which runs where its failure cannot end the program.
    if (!PMP::is_polygon_soup_a_polygon_mesh(triangles))
        return false;
    CGAL::Surface_mesh<Point> mesh;
    PMP::polygon_soup_to_polygon_mesh(points, triangles, mesh);
    return PMP::does_self_intersect<Concurrency>(mesh);
}
