// The triangulation helpers of Triangulate.h: input, domain marking, the fans around vertices the
// caller did not give and the "boundary.txt" dumps. The refinement sized on the sphere, which
// instantiates CGAL's mesher, is in TriangulateRefine.cpp: together the two took half a minute.

#include "neutral_tracer/TriangulateCdt.h"

#include "neutral_tracer/StereographicProjection.h"

#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <set>
#include <stdexcept>
#include <utility>

using QuonMath::Vector2;
using QuonMath::Vector3;

namespace triangulate {

namespace {
constexpr const char* dumpFileName = "boundary.txt";
} // namespace

// An internal consistency check that must hold in every build: the callers catch it per tetrahedron.
void check(bool holds, const char* what)
{
    if (!holds)
        throw std::logic_error(what);
}

// "boundary.txt" is opened for appending and closed after each write; a failing write changes nothing.
void writePointLine(std::ostream& out, const Vector2& p)
{
    out << p.x << ", " << p.y << ";\n";
}

std::ofstream openDump()
{
    std::ofstream out(dumpFileName, std::ios::app);
    out << std::setprecision(20);
    return out;
}

namespace {

using Vertex_handle = Cdt::Vertex_handle;
using Face_handle = Cdt::Face_handle;
using Edge = Cdt::Edge;
using VisitedEdges = std::set<std::pair<const void*, int>>;


// The exact kernel cannot represent an infinite coordinate: refuse the input before anything exists.
void rejectInfinitePoints(const Vector2* points, int n)
{
    for (int i = 0; i < n; ++i)
        if (std::isinf(points[i].x) || std::isinf(points[i].y))
            throw std::logic_error("triangulation fails, insert infinite point");
}

bool hasNaN(const Vector2& p)
{
    return std::isnan(p.x) || std::isnan(p.y);
}

// Inserts the points in spatial order, each located from the one before, as CGAL's own range
// insertion does, and gives each vertex its index (first + position); returns every point's vertex,
// none for a point with a NaN coordinate. Coinciding points share one vertex, which keeps the larger
// index, as inserting them in order would leave it.
std::vector<Vertex_handle> insertIndexed(Cdt& cdt, const Vector2* points, int n, int first)
{
    rejectInfinitePoints(points, n);
    std::vector<Cdt::Point> planePoints;
    std::vector<std::size_t> order;
    planePoints.reserve(n);
    for (int i = 0; i < n; ++i) {
        planePoints.emplace_back(hasNaN(points[i]) ? 0.0 : points[i].x, hasNaN(points[i]) ? 0.0 : points[i].y);
        if (!hasNaN(points[i]))
            order.push_back(i);
    }
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::Pointer_property_map<Cdt::Point>::type>;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(planePoints)));
    std::vector<Vertex_handle> vertices(n);
    Face_handle hint;
    for (const std::size_t i : order) {
        const Vertex_handle v = cdt.insert(planePoints[i], hint);
        v->info().index = std::max(v->info().index, first + int(i));
        vertices[i] = v;
        hint = v->face();
    }
    return vertices;
}

// A constraint between one vertex and itself (coinciding points) is a CGAL precondition failure:
// report it and leave it out.
void insertConstraint(Cdt& cdt, Vertex_handle a, Vertex_handle b, int loop, int loopLength, int j, int k)
{
    if (a == b) {
        std::fprintf(stderr, "triangulation fails, insert same handle %d boundary(%d) %d - %d", loop, loopLength, j, k);
        return;
    }
    cdt.insert_constraint(a, b);
}

void dumpLoops(const Vector2* points, const std::vector<std::vector<int>>& loops)
{
    std::ofstream out = openDump();
    for (std::size_t b = 0; b < loops.size(); ++b) {
        out << "boundary{" << b + 1 << "} = [";
        for (const int i : loops[b])
            writePointLine(out, points[i]);
        out << "];\n";
    }
}

void mark_domains_from(Face_handle start, int level, std::vector<Edge>& border, const Cdt& cdt)
{
    if (start->info().nesting_level != -1)
        return;
    std::vector<Face_handle> stack{start};
    while (!stack.empty()) {
        const Face_handle f = stack.back();
        stack.pop_back();
        if (f->info().nesting_level != -1)
            continue;
        f->info().nesting_level = level;
        for (int i = 0; i < 3; ++i) {
            const Face_handle neighbour = f->neighbor(i);
            if (neighbour->info().nesting_level != -1)
                continue;
            if (cdt.is_constrained(Edge(f, i)))
                border.emplace_back(f, i);
            else
                stack.push_back(neighbour);
        }
    }
}

void visit_edge(VisitedEdges& visited, const Edge& e)
{
    if (!visited.emplace(&*e.first, e.second).second)
        throw std::logic_error("get_intersection_neighborhood: Found edge twice");
}

// The indexed vertices around the cluster of unindexed vertices that q belongs to, walking edge
// circulators from q's edge in face f; turns back along the domain's constraints. Empty when that
// edge does not start a walk.
std::vector<int> get_intersection_neighborhood(const Cdt& cdt, Vertex_handle q, Face_handle f, VisitedEdges& visited)
{
    const auto otherVertex = [](const Edge& e) { return e.first->vertex(Cdt::ccw(e.second)); };
    std::vector<int> list;
    Cdt::Edge_circulator c = cdt.incident_edges(q, f);
    const Cdt::Edge_circulator start = c;
    const Vertex_handle w = otherVertex(*c);
    if (!c->first->info().in_domain() || w->info().index == -1 || visited.count({&*c->first, c->second}) > 0)
        return list;
    list.push_back(w->info().index);
    bool reversed = false;
    // Every step visits an edge or turns; a walk longer than all edge sides twice over never ends.
    const std::size_t stepLimit = 12 * (cdt.number_of_vertices() + 2);
    for (std::size_t step = 0;; ++step) {
        check(step < stepLimit, "get_intersection_neighborhood: no end");
        bool turned = false;
        if (c->first->info().in_domain() != reversed && cdt.is_constrained(*c)) {
            for (int constrained = 0; constrained < 2;) {
                ++c;
                if (cdt.is_constrained(*c))
                    ++constrained;
            }
            reversed = !reversed;
            turned = true;
        } else if (reversed) {
            --c;
        } else {
            ++c;
        }
        const Vertex_handle u = otherVertex(*c);
        if (u->info().index != -1) {
            visit_edge(visited, *c);
            if (c == start)
                break;
            list.push_back(u->info().index);
            continue;
        }
        c = cdt.incident_edges(u, c->first);
        if (turned) {
            --c;
            continue;
        }
        if (reversed) {
            --c;
            --c;
        }
        if (c == start) {
            list.pop_back();
            break;
        }
        visit_edge(visited, *c);
    }
    if (reversed)
        throw std::logic_error("get_intersection_neighborhood: reversed");
    return list;
}

// Appends the region's faces whose three vertices carry an index; with `handle`, covers the faces
// around unindexed vertices by fans over the indexed vertices around them. True when some region
// face touched an unindexed vertex.
bool intersection_neighborhoods(const Cdt& cdt, std::vector<Triangle>& triangles, bool handle)
{
    bool unindexed = false;
    for (const Face_handle f : cdt.finite_face_handles()) {
        if (!f->info().in_domain())
            continue;
        const int i0 = f->vertex(0)->info().index, i1 = f->vertex(1)->info().index, i2 = f->vertex(2)->info().index;
        if (i0 == -1 || i1 == -1 || i2 == -1)
            unindexed = true;
        else
            triangles.push_back({unsigned(i0), unsigned(i1), unsigned(i2)});
    }
    if (!handle || !unindexed)
        return unindexed;
    // Where a boundary piece bulges across another one ending at the same point (a face curve
    // touching the sampled complex boundary crosses its chord), the walk can run the ring against
    // the triangles around it: each fan takes the winding that runs its shared edges opposite to
    // theirs.
    std::set<std::pair<int, int>> directed;
    for (const Triangle& t : triangles)
        for (int k = 0; k < 3; ++k)
            directed.emplace(int(t[k]), int(t[(k + 1) % 3]));
    VisitedEdges visited;
    for (const Vertex_handle q : cdt.finite_vertex_handles()) {
        if (q->info().index != -1)
            continue;
        Cdt::Face_circulator f = cdt.incident_faces(q);
        const Cdt::Face_circulator done = f;
        do {
            std::vector<int> list = get_intersection_neighborhood(cdt, q, f, visited);
            check(list.size() != 1, "smaller than 2 neighborhood");
            int against = 0;
            for (std::size_t i = 0; list.size() > 2 && i < list.size(); ++i) {
                const int a = list[i], b = list[(i + 1) % list.size()];
                against += int(directed.count({a, b})) - int(directed.count({b, a}));
            }
            if (against > 0)
                std::reverse(list.begin() + 1, list.end());
            for (std::size_t i = 2; i < list.size(); ++i) {
                triangles.push_back({unsigned(list[0]), unsigned(list[i - 1]), unsigned(list[i])});
                for (int k = 0; k < 3; ++k)
                    directed.emplace(int(triangles.back()[k]), int(triangles.back()[(k + 1) % 3]));
            }
        } while (++f != done);
    }
    return unindexed;
}

std::vector<Triangle> triangulate_marked(Cdt& cdt, int base, bool refine, bool dump,
                                         const TriangleCallback& triangleCallback, double size,
                                         const PointCallback& pointCallback)
{
    if (refine && cdt.dimension() == 2) {
        int next = base;
        refine_mesh(cdt, next, size, pointCallback, dump);
    }
    mark_domains(cdt);
    std::vector<Triangle> triangles;
    const bool unindexed = intersection_neighborhoods(cdt, triangles, refine);
    if (refine)
        return triangles;
    std::vector<Vector2> added;
    if (!triangles.empty())
        added = triangleCallback(triangles.data(), triangles.size());
    if (!unindexed && added.empty())
        return triangles;
    if (dump) {
        std::ofstream out = openDump();
        out << "addedPoints0"
            << " = [";
        for (const Vector2& p : added)
            writePointLine(out, p);
        out << "];\n";
    }
    triangles.clear();
    insertIndexed(cdt, added.data(), int(added.size()), base);
    mark_domains(cdt);
    intersection_neighborhoods(cdt, triangles, true);
    return triangles;
}

} // namespace

void insert_loops(Cdt& cdt, const Vector2* points, int n, const int* ends, int loopCount)
{
    // All points first, then each loop's chain closed back to its first point; the points after the
    // last loop stay free.
    const std::vector<Vertex_handle> vertices = insertIndexed(cdt, points, n, 0);
    int loopStart = 0;
    for (int k = 0; k < loopCount; loopStart = ends[k++]) {
        const int length = ends[k] - loopStart;
        int first = -1, previous = -1;
        // An end beyond n breaks the caller's contract; it must still not read past the points.
        for (int i = loopStart; i < std::min(ends[k], n); ++i) {
            if (vertices[i] == Vertex_handle())
                continue;
            if (first == -1)
                first = i;
            else
                insertConstraint(cdt, vertices[previous], vertices[i], k, length, previous - loopStart, i - loopStart);
            previous = i;
        }
        if (first != -1)
            insertConstraint(cdt, vertices[previous], vertices[first], k, length, previous - loopStart,
                             first - loopStart);
    }
}

void insert_polygon(Cdt& cdt, const Vector2* points, int n, const std::vector<std::vector<int>>& loops)
{
    const std::vector<Vertex_handle> vertHandles = insertIndexed(cdt, points, n, 0);
    check(vertHandles.size() == std::size_t(n), "vert_handles.size() == num_vertices");
    for (std::size_t b = 0; b < loops.size(); ++b) {
        const std::vector<int>& loop = loops[b];
        for (std::size_t j = 0; j + 1 < loop.size(); ++j) {
            const Vertex_handle a = vertHandles[loop[j]], c = vertHandles[loop[j + 1]];
            if (a != Vertex_handle() && c != Vertex_handle())
                insertConstraint(cdt, a, c, int(b), int(loop.size()), int(j), int(j + 1));
        }
    }
}

void insert_points(Cdt& cdt, const Vector2* points, int n)
{
    insertIndexed(cdt, points, n, 0);
}

std::vector<Vector2> mark_domains(Cdt& cdt)
{
    std::vector<Vector2> seeds;
    if (cdt.dimension() < 2)
        return seeds;
    for (const Face_handle f : cdt.all_face_handles())
        f->info().nesting_level = -1;
    std::vector<Edge> border;
    mark_domains_from(cdt.infinite_face(), 0, border, cdt);
    while (!border.empty()) {
        const Edge e = border.back();
        border.pop_back();
        const Face_handle g = e.first->neighbor(e.second);
        if (g->info().nesting_level != -1)
            continue;
        const int level = e.first->info().nesting_level;
        if (level % 2 == 1) {
            Vector2 sum;
            for (int i = 0; i < 3; ++i)
                sum = sum +
                      Vector2(CGAL::to_double(g->vertex(i)->point().x()), CGAL::to_double(g->vertex(i)->point().y()));
            seeds.push_back(sum * (1.0 / 3.0));
        }
        mark_domains_from(g, level + 1, border, cdt);
    }
    return seeds;
}

std::vector<Triangle> triangulate_region(const Vector2* points, int n, const int* ends, int loopCount, bool refine,
                                         const TriangleCallback& triangleCallback, double size,
                                         const PointCallback& pointCallback)
{
    Cdt cdt;
    insert_loops(cdt, points, n, ends, loopCount);
    return triangulate_marked(cdt, n, refine, false, triangleCallback, size, pointCallback);
}

std::vector<Triangle> triangulate_and_refine(const Vector2* points, int n, const std::vector<std::vector<int>>& loops,
                                             bool refine, bool dump, const TriangleCallback& triangleCallback,
                                             double size, const PointCallback& pointCallback)
{
    if (dump)
        dumpLoops(points, loops);
    Cdt cdt;
    insert_polygon(cdt, points, n, loops);
    return triangulate_marked(cdt, n, refine, dump, triangleCallback, size, pointCallback);
}

std::vector<Triangle> triangulate_boundary(const Vector2* points, int n)
{
    Cdt cdt;
    insert_points(cdt, points, n);
    check(cdt.is_valid(), "cdt.is_valid()");
    std::vector<Triangle> triangles;
    if (cdt.dimension() < 2)
        return triangles;
    for (const Face_handle f : cdt.finite_face_handles())
        triangles.push_back({unsigned(f->vertex(0)->info().index), unsigned(f->vertex(1)->info().index),
                             unsigned(f->vertex(2)->info().index)});
    return triangles;
}

} // namespace triangulate
