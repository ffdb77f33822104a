#pragma once
// The stages a tetrahedron's direction samples pass through on their way to surface triangles.
// Each stage is a template on the type of its successor, so the chain is fixed at compile time and
// every call is direct; triangles travel by value, and process(…) hands each on, down to the result
// list, before the next one leaves. flush() passes on what a stage still holds, then flushes its
// successor.

#include "math/Vector3.h"
#include "neutral_tracer/NeutralMath.h"
#include "neutral_tracer/NeutralSurfaceRecords.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

// Sets the weights of a sample that is not a singular direction.
void evaluate_sample(NeutralSample& sample, const NeutralTetInfo& tet_rec);

// Whether direction s lies in or on the cap cut off by the plane through the triangle's directions.
bool triangle_conflicts(const NeutralSampleTriangle& triangle, const QuonMath::Vector3& s);

// The rim of the fan around d over the held samples: counter-clockwise around d seen from outside,
// equal angles by list position, runs of samples with equal directions kept once.
std::vector<NeutralSample> fan_rim(const QuonMath::Vector3& d, const std::vector<NeutralSample>& held);

// Passes on the fan triangles (rim j−1, rim j, apex) around apex.dir and empties held.
template <class Emit>
void emit_fan(std::vector<NeutralSample>& held, NeutralSample apex, Emit&& emit)
{
    apex.tet = held.front().tet;
    const std::vector<NeutralSample> rim = fan_rim(apex.dir, held);
    held.clear();
    const NeutralSample* prev = &rim.back();
    for (const NeutralSample& sample : rim) {
        emit(NeutralSampleTriangle{{*prev, sample, apex}});
        prev = &sample;
    }
}

// Of the held triangles (three samples each), those that make a cavity around d that d sees
// whole: grown from one that holds d, across shared edges, taking a triangle only where all the
// cavity's new rim edges turn counter-clockwise around d. The rim edges, in the order of their
// ends counter-clockwise around d, as sample indices into held; the triangles left out of it.
struct StarCavity {
    std::vector<std::pair<int, int>> rim;
    std::vector<int> left;
};
StarCavity star_cavity(const QuonMath::Vector3& d, const std::vector<NeutralSample>& held);

// As emit_fan over the cavity that the apex sees whole; the held triangles outside it are passed
// on unchanged (all of them when none holds the apex), since a fan over them would fold.
template <class Emit>
void emit_star(std::vector<NeutralSample>& held, NeutralSample apex, Emit&& emit)
{
    apex.tet = held.front().tet;
    const StarCavity cavity = star_cavity(apex.dir, held);
    for (const auto& [a, b] : cavity.rim)
        emit(NeutralSampleTriangle{{held[a], held[b], apex}});
    for (const int t : cavity.left)
        emit(NeutralSampleTriangle{{held[3 * t], held[3 * t + 1], held[3 * t + 2]}});
    held.clear();
}

// The end of a chain: a worker's list of result triangles.
struct ResultListStage {
    std::vector<NeutralSampleTriangle>& list;

    void process(const NeutralSampleTriangle& triangle) { list.push_back(triangle); }
    void flush() {}
};

template <class Next>
struct EvaluateStage {
    Next& next;
    const NeutralTetInfo& tet_rec;

    void process(NeutralSampleTriangle triangle)
    {
        for (NeutralSample& sample : triangle.s)
            evaluate_sample(sample, tet_rec);
        next.process(triangle);
    }
    void flush() { next.flush(); }
};

// Splits a grid quad into two triangles along the diagonal that keeps the split Delaunay on the sphere.
template <class Next>
struct QuadSplitStage {
    Next& next;

    void process(NeutralSampleQuad quad)
    {
        std::array<NeutralSample, 4>& q = quad.q;
        const QuonMath::Vector3 n = QuonMath::Vector3::cross(q[1].dir - q[0].dir, q[3].dir - q[0].dir);
        if (QuonMath::Vector3::dot(q[2].dir - q[0].dir, n) > 0.0)
            q = {q[1], q[2], q[3], q[0]};
        // A quad at a collapsed row of the grid (a repeated eigenvalue of the dual tensor) has two
        // equal corners: the triangle with both covers no directions.
        for (const NeutralSampleTriangle& t :
             {NeutralSampleTriangle{{q[0], q[1], q[3]}}, NeutralSampleTriangle{{q[1], q[2], q[3]}}})
            if (!(t.s[0].dir == t.s[1].dir || t.s[1].dir == t.s[2].dir || t.s[2].dir == t.s[0].dir))
                next.process(t);
    }
    void flush() { next.flush(); }
};

// Evaluates the corners of grid quads and collects them.
struct QuadEvaluateStage {
    std::vector<NeutralSampleQuad>& destination;
    const NeutralTetInfo& tet_rec;

    void process(NeutralSampleQuad quad)
    {
        for (NeutralSample& sample : quad.q)
            evaluate_sample(sample, tet_rec);
        destination.push_back(quad);
    }
};

// Whether a sample's direction is d, to rounding: a sample there has only noise for weights.
bool at_direction(const NeutralSample& sample, const QuonMath::Vector3& d);

// Inserts the singular direction h = sing_dir[sing_index] and −h as fan apexes. Where h is a
// vertex of the sphere's triangles (an axis direction on the icosphere, as simple fields have), the
// apex takes that vertex's place in the fan of the triangles around it.
template <class Next>
struct SingularInsertStage {
    Next& next;
    int sing_index;
    const NeutralTetInfo& tet_rec;
    std::array<std::vector<NeutralSample>, 2> cavity;

    SingularInsertStage(Next& next_, int sing_index_, const NeutralTetInfo& tet_rec_)
        : next(next_), sing_index(sing_index_), tet_rec(tet_rec_)
    {
    }

    void process(const NeutralSampleTriangle& triangle)
    {
        for (int side = 0; side < 2; ++side) {
            const QuonMath::Vector3 d = apex_direction(side);
            const bool corner =
                at_direction(triangle.s[0], d) || at_direction(triangle.s[1], d) || at_direction(triangle.s[2], d);
            if (corner || triangle_conflicts(triangle, d)) {
                cavity[side].insert(cavity[side].end(), triangle.s.begin(), triangle.s.end());
                return;
            }
        }
        next.process(triangle);
    }
    void flush()
    {
        for (int side = 0; side < 2; ++side) {
            std::vector<NeutralSample>& held = cavity[side];
            NeutralSample apex;
            apex.dir = apex_direction(side);
            apex.kind = NeutralSample::Singular;
            apex.ref = sing_index;
            held.erase(std::remove_if(held.begin(), held.end(),
                                      [&apex](const NeutralSample& s) { return at_direction(s, apex.dir); }),
                       held.end());
            if (!held.empty())
                emit_fan(held, apex, [this](const NeutralSampleTriangle& t) { next.process(t); });
        }
        next.flush();
    }

private:
    QuonMath::Vector3 apex_direction(int side) const
    {
        const QuonMath::Vector3& h = tet_rec.sing_dir[sing_index];
        return side == 0 ? h : -h;
    }
};

// The directions at which the surface meets the tetrahedron edge (a, b) of an edge code, with their
// weights: only those of a and b are non-zero, and they sum to a non-negative number.
struct EdgeCrossings {
    std::array<QuonMath::Vector3, 3> edge_dirs;
    std::array<Eigen::Vector4d, 3> edge_barys;
    int count = 0;
};
EdgeCrossings edge_crossings(const NeutralTetInfo& tet_rec, int edge_code);

// Inserts the crossings of one tetrahedron edge as fan apexes, one after the other.
template <class Next>
struct EdgeInsertStage {
    Next& next;
    const NeutralTetInfo& tet_rec;
    int edge_code;
    EdgeCrossings crossings;
    // The lowest crossing that may still receive triangles.
    int current = 0;
    std::array<std::vector<NeutralSample>, 3> cavity;

    EdgeInsertStage(Next& next_, int edge_code_, const NeutralTetInfo& tet_rec_)
        : next(next_), tet_rec(tet_rec_), edge_code(edge_code_), crossings(edge_crossings(tet_rec_, edge_code_))
    {
    }

    void process(const NeutralSampleTriangle& triangle)
    {
        for (int m = current; m < crossings.count; ++m) {
            if (triangle_conflicts(triangle, crossings.edge_dirs[m])) {
                cavity[m].insert(cavity[m].end(), triangle.s.begin(), triangle.s.end());
                return;
            }
        }
        next.process(triangle);
    }
    void flush()
    {
        for (int m = 0; m < crossings.count; ++m) {
            if (cavity[m].empty())
                continue;
            current = m + 1;
            NeutralSample apex;
            apex.dir = crossings.edge_dirs[m];
            apex.bary = crossings.edge_barys[m];
            apex.kind = NeutralSample::EdgeCrossing;
            apex.ref = edge_code;
            // Moved out first: the fan's triangles may be held again, for later crossings only.
            std::vector<NeutralSample> held = std::move(cavity[m]);
            cavity[m].clear();
            emit_star(held, apex, [this](const NeutralSampleTriangle& t) { process(t); });
        }
        next.flush();
    }
};

// The limit sample of singular sample s seen from corner c.
NeutralSample blow_up_limit(const NeutralTetInfo& tet_rec, const NeutralSample& s, const NeutralSample& c, int tet,
                            int sing_index);

// Replaces the first singular sample of its index by the limit samples seen from the two other corners.
template <class Next>
struct SingularBlowUpStage {
    Next& next;
    int sing_index;
    const NeutralTetInfo& tet_rec;

    void process(const NeutralSampleTriangle& triangle)
    {
        int s = 0;
        while (s < 3 && !(triangle.s[s].kind == NeutralSample::Singular && triangle.s[s].ref == sing_index))
            ++s;
        if (s == 3) {
            next.process(triangle);
            return;
        }
        const NeutralSample& a = triangle.s[(s + 1) % 3];
        const NeutralSample& b = triangle.s[(s + 2) % 3];
        const int tet = triangle.s[0].tet;
        const NeutralSample na = blow_up_limit(tet_rec, triangle.s[s], a, tet, sing_index);
        const NeutralSample nb = blow_up_limit(tet_rec, triangle.s[s], b, tet, sing_index);
        next.process(NeutralSampleTriangle{{a, b, na}});
        next.process(NeutralSampleTriangle{{na, b, nb}});
    }
    void flush() { next.flush(); }
};

// Drops triangles whose three samples all have a negative weight for one vertex.
template <class Next>
struct OutsideRejectStage {
    Next& next;

    void process(const NeutralSampleTriangle& triangle)
    {
        for (int m = 0; m < 4; ++m) {
            if (triangle.s[0].bary[m] < 0.0 && triangle.s[1].bary[m] < 0.0 && triangle.s[2].bary[m] < 0.0)
                return;
        }
        next.process(triangle);
    }
    void flush() { next.flush(); }
};

// What face clipping needs of one face k: which samples lie on it and where arcs cross it.
struct FaceClipper {
    int face;
    const NeutralTetInfo& tet_rec;
    FaceTensors face_tensors;

    FaceClipper(int face_, const NeutralTetInfo& tet_rec_)
        : face(face_), tet_rec(tet_rec_), face_tensors(face_tensors_of(tet_rec_, face_))
    {
    }
    bool on_face(const NeutralSample& s) const;
    // The crossing on the arc from `from` towards `to`; false when it does not exist or lies
    // outside an earlier face.
    bool crossing(const NeutralSample& from, const NeutralSample& to, int tet, NeutralSample& out) const;
    // Splits a triangle into the parts inside the face, passed to emit (at most two).
    template <class Emit>
    void clip(const NeutralSampleTriangle& triangle, Emit&& emit) const;
};

template <class Emit>
void FaceClipper::clip(const NeutralSampleTriangle& triangle, Emit&& emit) const
{
    const std::array<NeutralSample, 3>& s = triangle.s;
    const int k = face;
    int inside = 0;
    int firstInside = 3;
    int firstOutside = 3;
    for (int v = 2; v >= 0; --v) {
        if (s[v].bary[k] >= 0.0) {
            ++inside;
            firstInside = v;
        } else if (s[v].bary[k] < 0.0) {
            firstOutside = v;
        }
    }
    const int tet = s[0].tet;
    if (inside == 3) {
        emit(triangle);
    } else if (inside == 1) {
        // A weight that is not a number counts as neither: such a triangle is dropped.
        if (firstInside == 3 || firstOutside == 3)
            return;
        NeutralSampleTriangle part = triangle;
        for (int v : {(firstInside + 1) % 3, (firstInside + 2) % 3}) {
            if (!crossing(s[firstInside], s[v], tet, part.s[v]))
                return;
        }
        emit(part);
    } else if (inside == 2) {
        if (firstOutside == 3)
            return;
        const int i = firstOutside;
        const int w0 = (i + 1) % 3;
        const int w1 = (i + 2) % 3;
        NeutralSample r0;
        NeutralSample r1;
        const bool found0 = crossing(s[w0], s[i], tet, r0);
        const bool found1 = crossing(s[w1], s[i], tet, r1);
        if (found0)
            emit(NeutralSampleTriangle{{s[w0], found1 ? r1 : s[w1], r0}});
        if (found1)
            emit(NeutralSampleTriangle{{s[w1], r1, s[w0]}});
    }
}

// Keeps the part of each triangle where the weight of vertex `face` is non-negative.
template <class Next>
struct FaceClipStage {
    Next& next;
    FaceClipper clipper;

    FaceClipStage(Next& next_, int face, const NeutralTetInfo& tet_rec) : next(next_), clipper(face, tet_rec) {}

    void process(const NeutralSampleTriangle& triangle)
    {
        clipper.clip(triangle, [this](const NeutralSampleTriangle& t) { next.process(t); });
    }
    void flush() { next.flush(); }
};

// The points of a singular segment, ordered along it: the limit samples and face crossings that the
// fans around a singular direction and around its opposite put on it.
struct SegmentPoints {
    std::vector<NeutralSample> points;
    void add(const NeutralSample& s) { points.push_back(s); }
    // Sorts them along the segment, one sample per point.
    void order();
    // The points strictly between a and b, in order from a to b.
    std::vector<NeutralSample> between(const NeutralSample& a, const NeutralSample& b) const;
};

// Whether the three samples are one point: where the surface only touches the tetrahedron (at a
// corner on it), the samples of a whole patch of directions can map there.
bool one_point(const NeutralSampleTriangle& triangle);

// Whether all three samples lie on one face of the tetrahedron with det T not 0 between them: such
// a triangle lies in the face (a sliver between points of the face's curve), not on the surface
// that crosses it.
bool in_one_face(const NeutralTetInfo& tet_rec, const NeutralSampleTriangle& triangle);

// Whether the part of a tetrahedron's surface that the chain made, the triangles whose points all
// lie inside (and are not one point), is closed but for edges on the tetrahedron's faces: a crack
// inside means the chain could not join it there.
bool joined_inside(const NeutralSampleTriangle* first, const NeutralSampleTriangle* last);

// Where a triangle has two singular samples of one index, the position of the first, so that the
// segment edge runs from it to the next position; −1 elsewhere.
int segment_edge(const NeutralSampleTriangle& triangle);

// Joins the two sides of each blown-up singular segment: the strips from the fan around a singular
// direction and from the fan around its opposite (the segment's other side) meet the segment at
// different limit samples, so each strip is split at the points the other side put inside its edge.
template <class Next>
struct SegmentZipStage {
    Next& next;
    std::array<SegmentPoints, 2> segments;
    std::vector<NeutralSampleTriangle> strips;

    void process(const NeutralSampleTriangle& triangle)
    {
        for (const NeutralSample& s : triangle.s)
            if (s.kind == NeutralSample::Singular)
                segments[s.ref].add(s);
        if (segment_edge(triangle) >= 0)
            strips.push_back(triangle);
        else
            next.process(triangle);
    }
    void flush()
    {
        for (SegmentPoints& segment : segments)
            segment.order();
        for (const NeutralSampleTriangle& strip : strips) {
            const int e = segment_edge(strip);
            const NeutralSample& from = strip.s[e];
            const NeutralSample& to = strip.s[(e + 1) % 3];
            const NeutralSample& apex = strip.s[(e + 2) % 3];
            // Three points of one segment cover nothing.
            if (apex.kind == NeutralSample::Singular && apex.ref == from.ref)
                continue;
            const std::vector<NeutralSample> inside = segments[from.ref].between(from, to);
            const NeutralSample* previous = &from;
            for (const NeutralSample& m : inside) {
                next.process(NeutralSampleTriangle{{*previous, m, apex}});
                previous = &m;
            }
            next.process(NeutralSampleTriangle{{*previous, to, apex}});
        }
        strips.clear();
        next.flush();
    }
};

// The middle both chains share: evaluation, the six edge insertions and the two blow-ups, built
// on `next`; `evaluate` is its head.
template <class Next>
struct EvaluatedMiddle {
    SingularBlowUpStage<Next> blow1;
    SingularBlowUpStage<SingularBlowUpStage<Next>> blow0;
    EdgeInsertStage<decltype(blow0)> e5;
    EdgeInsertStage<decltype(e5)> e4;
    EdgeInsertStage<decltype(e4)> e3;
    EdgeInsertStage<decltype(e3)> e2;
    EdgeInsertStage<decltype(e2)> e1;
    EdgeInsertStage<decltype(e1)> e0;
    EvaluateStage<decltype(e0)> evaluate;

    EvaluatedMiddle(Next& next, const NeutralTetInfo& R)
        : blow1{next, 1, R}, blow0{blow1, 0, R}, e5(blow0, 0x203, R), e4(e5, 0x103, R), e3(e4, 0x102, R),
          e2(e3, 0x003, R), e1(e2, 0x002, R), e0(e1, 0x001, R), evaluate{e0, R}
    {
    }
};

// The end of chain B: the parts of the triangles inside the tetrahedron, cut at its faces, with the
// two sides of each blown-up singular segment joined, passed to `next`; `reject` is its head.
template <class Next>
struct InsideTail {
    SegmentZipStage<Next> zip;
    FaceClipStage<SegmentZipStage<Next>> clip3;
    FaceClipStage<decltype(clip3)> clip2;
    FaceClipStage<decltype(clip2)> clip1;
    FaceClipStage<decltype(clip1)> clip0;
    OutsideRejectStage<decltype(clip0)> reject;

    InsideTail(Next& next, const NeutralTetInfo& R)
        : zip{next, {}, {}}, clip3(zip, 3, R), clip2(clip3, 2, R), clip1(clip2, 1, R), clip0(clip1, 0, R), reject{clip0}
    {
    }
};
