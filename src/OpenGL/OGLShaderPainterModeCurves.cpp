// The mode-surface tracer's curves and points, the field's point lists and the segment lists as
// tubes and marker spheres whose size follows the zoom.

#include "OpenGL/OGLShaderPainter.h"
#include "OpenGL/PainterColours.h"

#include "Fields/DisplaySwitches.h"
#include "Fields/LinearFieldMath.h"
#include "Fields/LinearFieldResults.h"
#include "Fields/ModeSurfaceState.h"
#include "Fields/SameFramePoints.h"
#include "ShapeObjects/TetMesh.h"
#include "math/GeometryHelpers.h"

using QuonMath::Vector3;

namespace {

// Drops the alpha channel, so a colour used for tubes keeps only its red, green and blue parts.
Vector3 rgb(const Rgba& c)
{
    return Vector3(c[0], c[1], c[2]);
}

bool complexBoundary(const ModeSurfaceVertex& v)
{
    return v.kind == ModeSurfaceVertex::ComplexBoundary;
}

// The vertices the tracer's records index: the surface's, then those only the records hold.
struct RecordVertices {
    // Held by reference, so a RecordVertices is usable only while its tracer lives; each draw
    // function below builds one on the stack for its own call.
    const ModeSurfaceTracer& tracer;
    // Adds no range check of its own; every use in this file first compares the index with size(),
    // either directly or through forEachCurveStep.
    const ModeSurfaceVertex& operator[](int v) const { return tracer.record_vertex(v); }
    size_t size() const { return tracer.record_vertex_count(); }
};

// A curve entry's place: its vertex's direction (negated when mirrored) on the sphere, else its
// position.
Vector3 entryPoint(const ModeSurfaceVertex& v, bool flip, bool onSphere)
{
    // On the sphere a flipped entry maps to its antipode, e.g. direction (0, 0, 1) becomes (0, 0,
    // -1); off the sphere the flip is ignored and the stored position is used.
    return onSphere ? (flip ? v.direction * -1.0 : v.direction) : v.position;
}

// Calls visit(a, b) with the two entries of each consecutive pair of every tetrahedron's curves
// whose vertices exist.
template <class Visit>
void forEachCurveStep(const ModeSurfaceTracer& tracer, Visit&& visit)
{
    const size_t count = tracer.record_vertex_count();
    for (const ModeTetInfo& info : tracer.tet_infos)
        for (const TetBoundary& curve : info.tet_boundaries)
            for (size_t i = 0; i + 1 < curve.points.size(); ++i) {
                const BoundaryPoint &a = curve.points[i], &b = curve.points[i + 1];
                // The size_t cast turns a negative index such as -1 into a huge value, so one
                // comparison rejects both negative and too-large vertex indices; a step is skipped
                // if either end fails.
                if (static_cast<size_t>(a.vertex) < count && static_cast<size_t>(b.vertex) < count)
                    visit(a, b);
            }
}

// The records a per-tetrahedron diagnostic shows: those before the first one without boundary
// pieces.
size_t leadingTetRecords(const ModeSurfaceTracer& tracer)
{
    size_t n = 0;
    // Stops at the first record without pieces even when later ones have some: boundary counts 2,
    // 1, 0, 3 give 2.
    while (n < tracer.tet_infos.size() && !tracer.tet_infos[n].tet_boundaries.empty())
        ++n;
    return n;
}

// A boundary piece's points on the sphere of directions; entries without a vertex are left out.
std::vector<Vector3> piecePoints(const ModeSurfaceTracer& tracer, const TetBoundary& piece)
{
    std::vector<Vector3> points;
    for (const BoundaryPoint& entry : piece.points)
        if (static_cast<size_t>(entry.vertex) < tracer.record_vertex_count())
            points.push_back(entryPoint(tracer.record_vertex(entry.vertex), entry.flip, true));
    return points;
}

void drawLineLoop(const std::vector<Vector3>& points, const Rgba& color, float width)
{
    glLineWidth(width);
    glColor4f(color[0], color[1], color[2], color[3]);
    // A line loop also joins the last point back to the first; the width and colour stay set in GL
    // after the call returns.
    glBegin(GL_LINE_LOOP);
    for (const Vector3& p : points)
        glVertex3d(p.x, p.y, p.z);
    glEnd();
}

// The palette of the complex-boundary arcs, by the arc's position in its list.
const Rgba& arcColor(size_t k)
{
    static const Rgba palette[4] = {red, green, blue, yellow};
    // The index wraps modulo 4, so arcs four apart share a colour: k = 5 gives green, k = 7
    // yellow.
    return palette[k % 4];
}

} // namespace

void OGLShaderPainter::drawPointSpheres(const LinearFieldResults& results, bool markedOnly, bool mapToBall)
{
    // Indexed by the point's kind: 0 red, 1 orange, 2 blue, 3 green.
    static const Rgba kindColors[4] = {red, {1.0f, 0.5f, 0.0f, 1.0f}, blue, green};
    setLitFillState();
    phongColorProgram->begin();
    for (const ModeCriticalPoint& point : results.criticalPoints) {
        Vector3 p;
        if (markedOnly) {
            // When only marked points are wanted, kind 0 points are skipped and the others use
            // their stored position.
            if (point.kind == 0)
                continue;
            p = Vector3(point.position.x(), point.position.y(), point.position.z());
        } else {
            // Pushed far out along the direction, so the ball map puts it on the unit sphere.
            Vector3 d(point.barycentric.x(), point.barycentric.y(), point.barycentric.z());
            // A zero vector is kept as it is, so such a point is drawn at the origin instead of
            // being divided by zero.
            if (d.length() > 0.0)
                d = d.normalized();
            p = d * 1e8;
            if (mapToBall)
                p = QuonMath::mapToUnitBall(p);
        }
        // The kind is clamped into 0..3 before indexing: a negative kind gives red, and kind 7
        // gives green.
        const Rgba& c = kindColors[std::min<size_t>(static_cast<size_t>(std::max(point.kind, 0)), 3)];
        setMarkerColor(c[0], c[1], c[2], c[3]);
        // In both branches each point also gets a sphere at -p, so marked positions are mirrored
        // through the origin too; the radius is 0.05 times zoom.
        drawSphere(0.05 * zoom, p);
        drawSphere(0.05 * zoom, p * -1.0);
    }
    phongColorProgram->end();
}

void OGLShaderPainter::drawModeDegeneratePoints(const ModeSurfaceState& surfaces, bool perTet)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const RecordVertices verts{*tracer};
    setLitFillState();
    phongColorProgram->begin();
    setMarkerColor(red[0], red[1], red[2], red[3]);
    // Per tetrahedron, each boundary vertex whose record is an edge crossing is drawn on the
    // sphere of directions and mirrored when flipped, so a vertex shared by several tetrahedra is
    // drawn once per tetrahedron.
    if (perTet) {
        for (const ModeTetInfo& info : tracer->tet_infos)
            for (const BoundaryVertex& b : info.boundary_verts)
                if (static_cast<size_t>(b.vertex) < verts.size() &&
                    verts[b.vertex].kind == ModeSurfaceVertex::EdgeCrossing)
                    drawSphere(0.05 * zoom, entryPoint(verts[b.vertex], b.flip, true));
    } else {
        // Otherwise both vertex arrays are scanned directly, at positions rather than directions;
        // no index is involved, so no range check is needed.
        for (const std::vector<ModeSurfaceVertex>* list : {&tracer->mode_tets_verts, &tracer->record_verts})
            for (const ModeSurfaceVertex& v : *list)
                if (v.kind == ModeSurfaceVertex::EdgeCrossing)
                    drawSphere(0.05 * zoom, v.position);
    }
    phongColorProgram->end();
}

void OGLShaderPainter::drawModeCurvePoints(const ModeSurfaceState& surfaces, bool onSphere)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const RecordVertices verts{*tracer};
    // The endpoint colour of nonzero-mode curves follows the yellow switch; the mode-zero markers
    // below are always yellow.
    const Rgba& ends = surfaces.showComplexYellow ? yellow : green;
    setLitFillState();
    phongColorProgram->begin();
    // Called only with a curve's first or last entry, whose indices are checked before; on the
    // sphere the antipode is marked too.
    auto mark = [&](const BoundaryPoint& entry) {
        const Vector3 p = entryPoint(verts[entry.vertex], entry.flip, onSphere);
        drawSphere(0.05 * zoom, p);
        if (onSphere)
            drawSphere(0.05 * zoom, p * -1.0);
    };
    // This is an exact comparison, so only a mode value of exactly 0.0 takes the first branch.
    const bool modeZero = tracer->mode_value == 0.0;
    for (const ModeTetInfo& info : tracer->tet_infos)
        for (const TetBoundary& curve : info.tet_boundaries) {
            if (curve.points.empty())
                continue;
            const BoundaryPoint &first = curve.points.front(), &last = curve.points.back();
            if (static_cast<size_t>(first.vertex) >= verts.size() || static_cast<size_t>(last.vertex) >= verts.size())
                continue;
            // With mode zero only the first entry is marked, and only when it lies on the complex
            // boundary; otherwise both ends are marked, and only when both lie on it. For example,
            // a curve whose first entry is complex and whose last is not gets a yellow sphere at
            // mode zero and nothing otherwise; a one-point curve has its first entry equal to its
            // last and is marked twice.
            if (modeZero) {
                if (complexBoundary(verts[first.vertex])) {
                    setMarkerColor(yellow[0], yellow[1], yellow[2], yellow[3]);
                    mark(first);
                }
            } else if (complexBoundary(verts[first.vertex]) && complexBoundary(verts[last.vertex])) {
                setMarkerColor(ends[0], ends[1], ends[2], ends[3]);
                mark(first);
                mark(last);
            }
        }
    phongColorProgram->end();
}

void OGLShaderPainter::drawModeCurveTubes(const ModeSurfaceState& surfaces, bool onSphere)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const RecordVertices verts{*tracer};
    // This local Vector3 hides the palette's Rgba blue inside the function.
    const Vector3 blue(0.0, 0.0, 1.0);
    std::vector<PainterRecord::Tube> tubes;
    forEachCurveStep(*tracer, [&](const BoundaryPoint& a, const BoundaryPoint& b) {
        const ModeSurfaceVertex &va = verts[a.vertex], &vb = verts[b.vertex];
        // Keeps every checked step with at least one end off the complex boundary;
        // drawModeCurveKind4Tubes takes exactly the remaining steps, so together they draw each
        // step once, 0.015 times zoom thick.
        if (!(complexBoundary(va) && complexBoundary(vb)))
            tubes.push_back(
                {entryPoint(va, a.flip, onSphere), entryPoint(vb, b.flip, onSphere), blue, blue, 0.015 * zoom});
    });
    drawTubeSegments(tubes);
}

void OGLShaderPainter::drawModeCurveKind4Tubes(const ModeSurfaceState& surfaces, bool onSphere)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const RecordVertices verts{*tracer};
    // Uses the same colour choice as the nonzero-mode curve endpoints in drawModeCurvePoints.
    const Vector3 color = rgb(surfaces.showComplexYellow ? yellow : green);
    std::vector<PainterRecord::Tube> tubes;
    forEachCurveStep(*tracer, [&](const BoundaryPoint& a, const BoundaryPoint& b) {
        const ModeSurfaceVertex &va = verts[a.vertex], &vb = verts[b.vertex];
        if (complexBoundary(va) && complexBoundary(vb))
            tubes.push_back(
                {entryPoint(va, a.flip, onSphere), entryPoint(vb, b.flip, onSphere), color, color, 0.015 * zoom});
    });
    drawTubeSegments(tubes);
}

void OGLShaderPainter::drawModeCurveLines(const ModeSurfaceState& surfaces)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const RecordVertices verts{*tracer};
    // The lines are unlit, black and one pixel wide, and they use positions only, so the entries'
    // flips are ignored.
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    forEachCurveStep(*tracer, [&](const BoundaryPoint& a, const BoundaryPoint& b) {
        const Vector3 &pa = verts[a.vertex].position, &pb = verts[b.vertex].position;
        glVertex3d(pa.x, pa.y, pa.z);
        glVertex3d(pb.x, pb.y, pb.z);
    });
    glEnd();
    // Errors are checked only after glEnd, since querying GL errors between glBegin and glEnd is
    // itself an invalid operation.
    checkGLErrors(__LINE__);
    setLitFillState();
    phongColorProgram->begin();
    setMarkerColor(red[0], red[1], red[2], red[3]);
    // A red sphere marks every in-range entry, including those of one-point curves, which produce
    // no line.
    for (const ModeTetInfo& info : tracer->tet_infos)
        for (const TetBoundary& curve : info.tet_boundaries)
            for (const BoundaryPoint& entry : curve.points)
                if (static_cast<size_t>(entry.vertex) < verts.size())
                    drawSphere(0.015 * zoom, verts[entry.vertex].position);
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawSampleSpheres(std::vector<ModeSurfaceVertex> vertices, bool onSphere)
{
    setLitFillState();
    phongColorProgram->begin();
    for (const ModeSurfaceVertex& v : vertices) {
        // The colour is cyan unless a rule below applies: complex-boundary vertices are dark green
        // when valid is 1 and blue otherwise, level-set directions are red, and grid directions
        // are green when valid is 1 and red otherwise.
        Rgba c = cyan;
        if (v.kind == ModeSurfaceVertex::ComplexBoundary)
            c = v.valid == 1 ? darkGreen : blue;
        else if (v.kind == ModeSurfaceVertex::LevelSetDirection)
            c = red;
        else if (v.kind == ModeSurfaceVertex::GridDirection)
            c = v.valid == 1 ? green : red;
        // Off the sphere only vertices with valid equal to 1 are drawn; on the sphere every vertex
        // is drawn, invalid ones included.
        if (!onSphere && v.valid != 1)
            continue;
        setMarkerColor(c[0], c[1], c[2], c[3]);
        drawSphere(0.015 * zoom, onSphere ? v.direction : v.position);
    }
    phongColorProgram->end();
}

void OGLShaderPainter::drawFieldPointSpheres(const ModeSurfaceState& surfaces, bool onSphere, bool mapToBall)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    setLitFillState();
    phongColorProgram->begin();
    // The marker colour is set once per list; mapToBall applies to directions and positions alike.
    auto draw = [&](const std::vector<ModeSurfaceVertex>& list, const Rgba& c) {
        setMarkerColor(c[0], c[1], c[2], c[3]);
        for (const ModeSurfaceVertex& v : list) {
            const Vector3 p = onSphere ? v.direction : v.position;
            drawSphere(0.015 * zoom, mapToBall ? QuonMath::mapToUnitBall(p) : p);
        }
    };
    // The far vertices come from the tracer, and the infinite dual vertices come from the surface
    // state.
    draw(tracer->far_verts, green);
    draw(surfaces.infiniteDualVerts, cyan);
    phongColorProgram->end();
}

void OGLShaderPainter::drawModeTracerSpheres(const ModeSurfaceState& surfaces, bool onSphere)
{
    // The tracer serves only as a gate here; the spheres come from the state's level-set vertex
    // list.
    if (!surfaces.mode_surface_tracer)
        return;
    setLitFillState();
    phongColorProgram->begin();
    for (const ModeSurfaceVertex& v : surfaces.modeLevelSetVerts) {
        // && binds tighter than ?:, so green needs both a kind other than level-set direction and
        // valid equal to 1; anything else is red.
        const Rgba& c = v.kind != ModeSurfaceVertex::LevelSetDirection && v.valid == 1 ? green : red;
        if (!onSphere && v.valid != 1)
            continue;
        setMarkerColor(c[0], c[1], c[2], c[3]);
        drawSphere(0.015 * zoom, onSphere ? v.direction : v.position);
    }
    phongColorProgram->end();
}

void OGLShaderPainter::drawSegmentTubes(const std::array<std::vector<SphereSegment>, 5>& lists, bool blue)
{
    // One colour per list: red, yellow, green, blue, then white for the fifth.
    static const Vector3 colors[5] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    std::vector<PainterRecord::Tube> tubes;
    for (size_t k = 0; k < lists.size(); ++k) {
        // Lists 0 to 3 follow the intersection-tetrahedron switch and list 4 the infinity switch;
        // without a tetMesh nothing is shown and an empty tube list is passed on.
        const bool shown = tetMesh && (k < 4 ? tetMesh->showIntersectionTet : tetMesh->showInfinityIntersection);
        if (!shown)
            continue;
        // The blue flag paints every shown list with the fourth colour.
        const Vector3& c = blue ? colors[3] : colors[k];
        for (const SphereSegment& s : lists[k])
            tubes.push_back({s.start, s.end, c, c, 0.015 * zoom});
    }
    drawTubeSegments(tubes);
}

void OGLShaderPainter::drawCurveTubesAndPoints(const ModeSurfaceState& surfaces, bool points, bool mapToBall,
                                               bool green)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const std::vector<ModeSurfaceVertex>& verts = tracer->complexBoundary_verts;
    const std::vector<std::vector<int>>& arcs = tracer->complex_boundary_arcs;
    // The size_t cast rejects negative indices along with too-large ones.
    auto inRange = [&verts](int i) { return static_cast<size_t>(i) < verts.size(); };
    if (points) {
        setLitFillState();
        phongColorProgram->begin();
        for (size_t k = 0; k < arcs.size(); ++k) {
            // Past the palette the colour last set stays.
            if (k < 8 || green) {
                // The parameter green hides the global colour, hence ::green; for example arc 6
                // gets blue from 6 % 4 = 2, and arcs from 8 on keep arc 7's yellow.
                const Rgba& c = green ? ::green : arcColor(k);
                setMarkerColor(c[0], c[1], c[2], c[3]);
            }
            for (int i : arcs[k])
                if (inRange(i))
                    drawSphere(0.02 * zoom, verts[i].position);
        }
        phongColorProgram->end();
    }
    // mapToBall applies only to the tubes; the spheres above use raw positions.
    const auto place = [mapToBall](const Vector3& p) { return mapToBall ? QuonMath::mapToUnitBall(p) : p; };
    std::vector<PainterRecord::Tube> tubes;
    for (size_t k = 0; k < arcs.size(); ++k) {
        // Without green, arcs from index 8 on get a default-constructed Vector3 as their tube
        // colour.
        const Vector3 c = green ? rgb(::green) : k < 8 ? rgb(arcColor(k)) : Vector3();
        for (size_t i = 0; i + 1 < arcs[k].size(); ++i) {
            const int a = arcs[k][i], b = arcs[k][i + 1];
            if (!inRange(a) || !inRange(b))
                continue;
            // A step from a real to a complex direction crosses the boundary's gap.
            if ((verts[a].valid == 1 && verts[b].valid == 0) || (verts[a].valid == 0 && verts[b].valid == 1))
                continue;
            // Tubes are 0.015 times zoom thick, thinner than the point spheres at 0.02 times zoom.
            tubes.push_back({place(verts[a].position), place(verts[b].position), c, c, 0.015 * zoom});
        }
    }
    drawTubeSegments(tubes);
}

void OGLShaderPainter::drawConstraintSpheres(const SameFramePoints& points, bool first)
{
    setLitFillState();
    phongColorProgram->begin();
    setMarkerColor(green[0], green[1], green[2], green[3]);
    // Only successful points are drawn; the radius 0.02 is fixed rather than scaled by zoom, and
    // first picks the direction over the point.
    for (const SameFramePoints::GammaRZeroPoint& p : points.gammaRZeroPoints)
        if (p.success)
            drawSphere(0.02, first ? p.direction : p.point);
    phongColorProgram->end();
}

void OGLShaderPainter::drawModeTetBoundaries(const ModeSurfaceState& surfaces, int selectedTet, int selectedPatch,
                                             int selectedCurve, bool highlight, bool outline, bool points, bool curve)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    static const Rgba orange{1.0f, 0.5f, 0.0f, 1.0f}, magenta{1.0f, 0.0f, 1.0f, 1.0f};
    // Only the leading records with pieces are drawn or selectable.
    const size_t records = leadingTetRecords(*tracer);
    // Lines are drawn unlit and without smoothing; polygon mode returns to fill at the end.
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (size_t t = 0; t < records; ++t) {
        const std::vector<TetBoundary>& pieces = tracer->tet_infos[t].tet_boundaries;
        const bool selected = static_cast<int>(t) == selectedTet;
        for (size_t k = 0; k < pieces.size(); ++k) {
            const std::vector<Vector3> loop = piecePoints(*tracer, pieces[k]);
            // The red three-pixel loop needs highlight, the selected tetrahedron and a piece index
            // equal to selectedPatch.
            if (highlight && selected && static_cast<int>(k) == selectedPatch)
                drawLineLoop(loop, red, 3.0f);
            // Black one-pixel outlines cover every piece of every leading record.
            if (outline)
                drawLineLoop(loop, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
            // Orange spheres mark the selected tetrahedron's piece points; the program is begun
            // and ended per piece, and lighting is turned off again so the following loops stay
            // unlit.
            if (points && selected) {
                phongColorProgram->begin();
                setMarkerColor(orange[0], orange[1], orange[2], orange[3]);
                for (const Vector3& p : loop)
                    drawSphere(0.02 * zoom, p);
                phongColorProgram->end();
                glDisable(GL_LIGHTING);
            }
        }
    }
    // The checks run in order, so tet_infos is indexed only once selectedTet is known to lie in
    // 0..records-1; a selectedTet of -1, or a curve index past the pieces, hides the curve.
    const bool curveShown = selectedTet >= 0 && static_cast<size_t>(selectedTet) < records && selectedCurve >= 0 &&
                            static_cast<size_t>(selectedCurve) < tracer->tet_infos[selectedTet].tet_boundaries.size();
    if (curve && curveShown) {
        const std::vector<Vector3> loop =
            piecePoints(*tracer, tracer->tet_infos[selectedTet].tet_boundaries[selectedCurve]);
        drawLineLoop(loop, magenta, 1.0f);
        // The first three points get red, green and blue spheres in that order, marking the loop's
        // order; a two-point loop gets only red and green.
        const Rgba* firstThree[] = {&red, &green, &blue};
        for (size_t i = 0; i < 3 && i < loop.size(); ++i) {
            phongColorProgram->begin();
            const Rgba& c = *firstThree[i];
            setMarkerColor(c[0], c[1], c[2], c[3]);
            drawSphere(0.03 * zoom, loop[i]);
            phongColorProgram->end();
        }
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    checkGLErrors(__LINE__);
}

void OGLShaderPainter::drawModeTetPoints(const ModeSurfaceState& surfaces)
{
    const ModeSurfaceTracer* tracer = surfaces.mode_surface_tracer.get();
    if (!tracer)
        return;
    const size_t records = leadingTetRecords(*tracer);
    phongColorProgram->begin();
    setMarkerColor(green[0], green[1], green[2], green[3]);
    // Every point of every leading record is drawn in green, flipped entries at their antipodes,
    // with radius 0.03 times zoom.
    for (size_t t = 0; t < records; ++t)
        for (const TetBoundary& piece : tracer->tet_infos[t].tet_boundaries)
            for (const Vector3& p : piecePoints(*tracer, piece))
                drawSphere(0.03 * zoom, p);
    phongColorProgram->end();
    checkGLErrors(__LINE__);
}
