#pragma once
// The CGAL side of the triangulation helpers: the triangulation type, the criteria of the refinement
// sized on the sphere, and the steps the entry points of Triangulate.h are made of. Only the helpers'
// own source, their tests and their benchmark include it, so CGAL stays out of every other source.

#include "neutral_tracer/Triangulate.h"

// Crossing constraints are split at exact intersection points, as the helpers need; CGAL's advice
// to use Constrained_triangulation_plus_2 for that would only repeat on the standard error stream.
#define CGAL_NO_CDT_2_WARNING
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_criteria_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <fstream>
#include <ostream>

namespace triangulate {

// The caller's index of a vertex's point; −1 for a vertex the caller did not give (a constraint
// crossing, a refinement vertex not yet kept), −2 only inside refine_mesh.
struct vertex_info {
    int index = -1;
};

// −1 while unmarked; odd levels lie inside the region.
struct FaceInfo2 {
    int nesting_level = -1;
    bool in_domain() const { return nesting_level % 2 == 1; }
};

// Exact predicates and constructions, except that the mesher's circumcentres are rounded to doubles:
// exact circumcentres of circumcentres grow without bound, and refining a loop of nearly cocircular
// points (a circle of the sphere projects to a circle) then takes minutes.
struct Kernel : CGAL::Epeck {
    struct Construct_circumcenter_2 {
        Point_2 operator()(const Point_2& p, const Point_2& q, const Point_2& r) const
        {
            const Point_2 c = CGAL::Epeck::Construct_circumcenter_2()(p, q, r);
            return {CGAL::to_double(c.x()), CGAL::to_double(c.y())};
        }
    };
    Construct_circumcenter_2 construct_circumcenter_2_object() const { return {}; }
};
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<
    Kernel,
    CGAL::Triangulation_data_structure_2<
        CGAL::Triangulation_vertex_base_with_info_2<vertex_info, Kernel>,
        CGAL::Delaunay_mesh_face_base_2<Kernel,
                                        CGAL::Constrained_triangulation_face_base_2<
                                            Kernel, CGAL::Triangulation_face_base_with_info_2<FaceInfo2, Kernel>>>>,
    CGAL::Exact_intersections_tag>;

// Mesh_2 criteria: the shape bound B on the squared sine of the smallest angle, as CGAL's, and the
// longest chord between the face's vertices mapped to the unit sphere against √S.
class SphereSizeCriteria : public CGAL::Delaunay_mesh_criteria_2<Cdt> {
public:
    using Base = CGAL::Delaunay_mesh_criteria_2<Cdt>;
    // (squared sine of the smallest angle, squared longest sphere chord / S), prioritised as CGAL's.
    using Quality = CGAL::Delaunay_mesh_size_criteria_2<Cdt>::Quality;

    SphereSizeCriteria(double shapeBound, double squaredSizeBound)
        : Base(shapeBound), squaredSizeBound(squaredSizeBound)
    {
    }

    class Is_bad : public Base::Is_bad {
    public:
        Is_bad(double shapeBound, double squaredSizeBound, const Cdt::Geom_traits& traits)
            : Base::Is_bad(shapeBound, traits), squaredSizeBound(squaredSizeBound)
        {
        }
        CGAL::Mesh_2::Face_badness operator()(const Quality& quality) const;
        CGAL::Mesh_2::Face_badness operator()(const Cdt::Face_handle& face, Quality& quality) const;

    private:
        double squaredSizeBound;
    };

    Is_bad is_bad_object() const { return Is_bad(bound(), squaredSizeBound, traits); }

private:
    double squaredSizeBound;
};

// Inserting input: every infinite coordinate throws "triangulation fails, insert infinite point"
// before anything is inserted, a point with a NaN coordinate is left out.
void insert_loops(Cdt& cdt, const QuonMath::Vector2* points, int n, const int* ends, int loopCount);
void insert_polygon(Cdt& cdt, const QuonMath::Vector2* points, int n, const std::vector<std::vector<int>>& loops);
void insert_points(Cdt& cdt, const QuonMath::Vector2* points, int n);

// Nesting levels from the outside (0) inwards across constraints; returns one point inside each hole.
std::vector<QuonMath::Vector2> mark_domains(Cdt& cdt);

// Refines the marked region until no face is bad; offers every new vertex to the point callback and
// numbers the kept ones from n on (n advances), removes the rejected ones. A size that is not
// positive throws a logic error.
void refine_mesh(Cdt& cdt, int& n, double size, const PointCallback& pointCallback, bool dump);

// Shared by the two sources of the helpers. An internal consistency check that must hold in every
// build: throws a logic error with the text, which the callers catch per tetrahedron.
void check(bool holds, const char* what);
// "boundary.txt" opened for appending, at full precision; a failing write changes nothing.
std::ofstream openDump();
void writePointLine(std::ostream& out, const QuonMath::Vector2& p);

} // namespace triangulate
