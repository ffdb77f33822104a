#include "Fields/HyperstreamlineTracer.h"

#include "ShapeObjects/TetMesh.h"
#include "ShapeObjects/TetWalks.h"
#include "gui/console/ConsoleLog.h"
#include "math/Constants.h"
#include "math/GeometryHelpers.h"

#include <cmath>
#include <mutex>

using QuonMath::Matrix33;
using QuonMath::Vector3;

namespace {
// A run publishes at most this many lines.
constexpr unsigned maxStreamlines = 1000000;
// Lines shorter than this are discarded.
constexpr double minLineLength = 0.3;
// Seeds closer than this fraction of the separation to a line are skipped.
constexpr double seedRejectFactor = 0.9;
// Along its own line and across the seed to the other half, points within this arc length
// do not stop a line.
constexpr double arcLengthWindow = 0.2;
// Arc length between two groups of seeds along a kept line.
constexpr double seedSpacing = 0.1;
constexpr double endFade = 0.1;
// No eigenvector scores above this: the tensor had no finite one.
constexpr double noDirection = -1e13;
} // namespace

Tet* walkToPoint(const TetMesh& mesh, Tet* t, const Vector3& from, const Vector3& to, double& s, TetFace*& exitFace)
{
    exitFace = nullptr;
    s = (to - from).length();
    Tet* reached = nullptr;
    if (!t || !walkToContainingTet(mesh, from, t, to, reached, exitFace) || !exitFace)
        return reached;
    // Where the segment meets the boundary face's plane, so the end lies on the face.
    const Vector3& n = exitFace->normal;
    const double along = Vector3::dot(n, to - from);
    s = along != 0.0 ? Vector3::dot(n, exitFace->vertices[0]->position - from) / along : 1.0;
    return nullptr;
}

HyperstreamlineTracer::HyperstreamlineTracer(const TetFieldView& field) : mesh(field.mesh), field(field)
{
    streamlines.trackIndex = true;
}

HyperstreamlineTracer::~HyperstreamlineTracer()
{
    waitForRun();
    clearStreamlines();
    releaseRunData();
}

PublishedLines::PublishedLines(const HyperstreamlineTracer& tracer)
    : reading(tracer.streamlinesLock), lines(tracer.streamlines)
{
}

bool HyperstreamlineTracer::startTracing()
{
    if (busy) {
        consoleStatus("Identical thread running for this object. Retry when finished.");
        return false;
    }
    waitForRun();
    if (clearDebugDrawing)
        clearDebugDrawing();
    busy = true;
    worker = std::thread(&HyperstreamlineTracer::tracerThreadMain, this);
    return true;
}

void HyperstreamlineTracer::tracerThreadMain()
{
    if (!mesh->tets.empty())
        run(mesh->tets[0]->centroid(), mesh->tets[0]);
    busy = false;
    if (runEnded)
        runEnded();
}

void HyperstreamlineTracer::waitForRun()
{
    if (worker.joinable())
        worker.join();
}

void HyperstreamlineTracer::clearStreamlines()
{
    std::unique_lock<std::shared_mutex> writing(streamlinesLock);
    deleteAllHyperstreamlines(streamlines);
}

void HyperstreamlineTracer::removeDoneStreamlines()
{
    std::unique_lock<std::shared_mutex> writing(streamlinesLock);
    for (int i = static_cast<int>(streamlines.size()) - 1; i >= 0; --i)
        if (streamlines[i]->done)
            deleteHyperstreamline(streamlines.removeAt(i));
}

void HyperstreamlineTracer::releaseRunData()
{
    for (QuonMath::GPVector<StreamPoint>* points : tetPoints.values)
        delete points;
    tetPoints.values = {};
    visited.values = {};
}

void HyperstreamlineTracer::run(const Vector3& seed, Tet* seedTet)
{
    tetPoints.init(mesh->tets, nullptr);
    visited.init(mesh->tets, 0);
    clearStreamlines();
    angleSource.seed();
    seeds.push({seed, seedTet});
    std::vector<Hyperstreamline*> discarded;
    // New seeds come only from kept lines: while none is kept, the next tet's centroid in mesh
    // order seeds the run, so a short first line does not leave the whole mesh empty.
    unsigned nextStart = 0;
    while (!seeds.empty() || (streamlines.empty() && ++nextStart < mesh->tets.size())) {
        if (seeds.empty())
            seeds.push({mesh->tets[nextStart]->centroid(), mesh->tets[nextStart]});
        {
            std::shared_lock<std::shared_mutex> reading(streamlinesLock);
            if (streamlines.size() >= maxStreamlines)
                break;
        }
        const Seed s = seeds.front();
        seeds.pop();
        if (findNearbyPoint(s.position, s.tet, nullptr, nullptr, seedRejectFactor * separation))
            continue;
        Hyperstreamline* line = traceFromSeed(s.position, s.tet);
        if (line->length < minLineLength) {
            // Kept to the end of the run so that its registered points stay valid; done makes
            // the separation test ignore them.
            line->done = 1;
            discarded.push_back(line);
            continue;
        }
        seedAlongLine(line);
        std::unique_lock<std::shared_mutex> writing(streamlinesLock);
        streamlines.add(line);
    }
    seeds = {};
    removeDoneStreamlines();
    for (Hyperstreamline* line : discarded)
        deleteHyperstreamline(line);
    releaseRunData();
}

Hyperstreamline* HyperstreamlineTracer::traceFromSeed(const Vector3& p, Tet* t)
{
    const Vector3 d0 = tensorDirection(p, t, Vector3());
    Hyperstreamline* line = traceDirection(p, t, d0, nullptr);
    Hyperstreamline* second = traceDirection(p, t, -d0, line);
    line->reverse();
    line->append(*second);
    deleteHyperstreamline(second);
    line->updateArcLength();
    line->computeFrames();
    line->setEndFade(endFade);
    return line;
}

Hyperstreamline* HyperstreamlineTracer::traceDirection(const Vector3& p, Tet* t, Vector3 direction,
                                                       const Hyperstreamline* otherHalf)
{
    auto* line = new Hyperstreamline(p, t);
    while (line->tail->tet && line->length < maxHalfLength && direction != Vector3()) {
        const Vector3 from = line->tail->position;
        const Vector3 q = from + direction * stepSize;
        double s;
        TetFace* exit;
        Tet* next = walkToPoint(*mesh, line->tail->tet, from, q, s, exit);
        if (exit) {
            // The line ends on the boundary face it leaves through.
            line->addPoint(from + (q - from) * s);
            break;
        }
        if (!next || findNearbyPoint(q, next, line, otherHalf, stopFactor * separation))
            break;
        StreamPoint* point = line->addPoint(q);
        point->tet = next;
        registerPoint(point, next);
        direction = tensorDirection(q, next, direction);
    }
    return line;
}

Vector3 HyperstreamlineTracer::tensorDirection(const Vector3& x, const Tet* t, const Vector3& reference) const
{
    double lambda[4];
    if (!t->barycentric(x, lambda)) {
        consoleError("Point not in tet during tracing!");
        consolePrintLine("%f %f %f %f", lambda[0], lambda[1], lambda[2], lambda[3]);
        return Vector3();
    }
    Matrix33 M;
    for (int k = 0; k < 4; ++k)
        M = M + field.vertexTensors[t->vertices[k]] * lambda[k];
    double l0, l1, l2;
    Vector3 e[3];
    M.getEigenSystem(l0, l1, l2, e[0], e[1], e[2]);
    // The eigenvector, of either sign, best aligned with where the line came from.
    double best = -1e14;
    Vector3 candidate;
    for (const Vector3& ek : e) {
        const double v = Vector3::dot(ek, reference), w = -v;
        if (v > w && v > best) {
            candidate = ek;
            best = v;
        } else if (v <= w && w > best) {
            candidate = -ek;
            best = w;
        }
    }
    if (best < noDirection) {
        consoleError("Couldn't find next direction.");
        return Vector3();
    }
    return candidate;
}

StreamPoint* HyperstreamlineTracer::findNearbyPoint(const Vector3& x, Tet* t, const Hyperstreamline* ownLine,
                                                    const Hyperstreamline* otherHalf, double d)
{
    const double d2 = d * d;
    // The arc length x would have on its own line.
    const double s = ownLine ? (x - ownLine->tail->position).length() + ownLine->tail->arcLength : 0.0;
    const auto hitIn = [&](const Tet* y) -> StreamPoint* {
        const QuonMath::GPVector<StreamPoint>* points = tetPoints[y];
        if (!points)
            return nullptr;
        for (StreamPoint* p : *points) {
            if ((p->position - x).lengthSquared() >= d2 || p->owner->done)
                continue;
            if (p->owner == ownLine && s - p->arcLength < arcLengthWindow)
                continue;
            if (p->owner == otherHalf && p->arcLength + s < arcLengthWindow)
                continue;
            return p;
        }
        return nullptr;
    };
    const auto flag = [this](Tet* y) {
        visited[y] = 1;
        visitedList.add(y);
        searchQueue.push(y);
    };

    // x's own tet first, then the tets reached through faces closer than d.
    StreamPoint* hit = hitIn(t);
    if (!hit)
        flag(t);
    while (!hit && !searchQueue.empty()) {
        const Tet* X = searchQueue.front();
        searchQueue.pop();
        for (const TetFace* f : X->faces) {
            Tet* Y = f->otherTet(X);
            if (!Y || visited[Y])
                continue;
            const Vector3 nearest = QuonMath::closestPointOnTriangle(
                x, f->vertices[0]->position, f->vertices[1]->position, f->vertices[2]->position);
            if ((nearest - x).lengthSquared() > d2)
                continue;
            if ((hit = hitIn(Y)))
                break;
            flag(Y);
        }
    }
    searchQueue = {};
    for (const Tet* y : visitedList)
        visited[y] = 0;
    visitedList.clear();
    return hit;
}

void HyperstreamlineTracer::registerPoint(StreamPoint* point, Tet* t)
{
    QuonMath::GPVector<StreamPoint>*& points = tetPoints[t];
    if (!points)
        points = new QuonMath::GPVector<StreamPoint>();
    points->add(point);
}

void HyperstreamlineTracer::seedAlongLine(const Hyperstreamline* line)
{
    std::uniform_int_distribution<int> angleStep(0, 32767);
    double r = seedSpacing;
    for (const StreamPoint* p = line->head->next; p; p = p->next) {
        r -= (p->position - p->prev->position).length();
        if (r >= 0.0)
            continue;
        r = seedSpacing;
        const double theta = angleStep(angleSource) * QuonMath::twoPi / 32767;
        // Three directions 120° apart across the line; the fourth repeats the first.
        for (int k = 0; k < 4; ++k) {
            const double phi = theta + k * QuonMath::twoPi / 3;
            const Vector3 c = p->position + (p->LX * std::cos(phi) + p->LY * std::sin(phi)) * separation;
            double s;
            TetFace* exit;
            if (Tet* t = walkToPoint(*mesh, p->tet, p->position, c, s, exit))
                seeds.push({c, t});
        }
    }
}
