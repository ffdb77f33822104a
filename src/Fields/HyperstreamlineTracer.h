#pragma once
// Evenly spaced hyperstreamlines traced through the whole mesh on a worker thread of their own.
// Finished lines are published one by one under a reader–writer lock, so the painter can draw
// them while the run goes on; a reader holds the read side for as long as it uses the lines
// (PublishedLines), since a new run deletes the old ones. A field and the degenerate-curve tracer
// each own one.
//
// The worker reads the mesh and the field's vertex tensors without a lock: the tensors change only
// through writeTensors, and whoever moves or frees the mesh first waits for the run
// (waitForRun; TensorField3D::waitForStreamTrace).

#include "Fields/Hyperstreamline.h"
#include "Fields/TetFieldView.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

#include <atomic>
#include <functional>
#include <queue>
#include <random>
#include <shared_mutex>
#include <thread>

class HyperstreamlineTracer;
class Tet;
class TetFace;
class TetMesh;

// The published lines under the read side of their lock, held for this object's lifetime: the
// worker can neither publish nor delete a line meanwhile, so every line it gives stays valid.
// Keep one only while drawing: the worker waits for it.
class PublishedLines {
public:
    explicit PublishedLines(const HyperstreamlineTracer& tracer);
    size_t size() const { return lines.size(); }
    auto begin() const { return lines.begin(); }
    auto end() const { return lines.end(); }

private:
    std::shared_lock<std::shared_mutex> reading;
    const QuonMath::GPVector<Hyperstreamline>& lines;
};

class HyperstreamlineTracer {
public:
    // A pending seed: a position and the tetrahedron that contains it.
    struct Seed {
        QuonMath::Vector3 position;
        Tet* tet = nullptr;
    };

    // Idle, on the field's mesh; neither is owned.
    explicit HyperstreamlineTracer(const TetFieldView& field);
    // Waits for a running worker, then deletes every published line and the run data.
    ~HyperstreamlineTracer();
    HyperstreamlineTracer(const HyperstreamlineTracer&) = delete;
    HyperstreamlineTracer& operator=(const HyperstreamlineTracer&) = delete;

    // Starts a run on a new worker from the centroid of the mesh's first tet; false, with one
    // console line, while a worker runs.
    bool startTracing();
    // Returns once no worker runs: joins a running or finished one.
    void waitForRun();
    // Under the write side: deletes every published line with its points.
    void clearStreamlines();
    // The lines published so far, for as long as the result lives.
    PublishedLines readPublishedLines() const { return PublishedLines(*this); }
    // Frees the per-tetrahedron point lists and the search flags of a run.
    void releaseRunData();

    // --- One run, on the worker -----------------------------------------------------------------
    void run(const QuonMath::Vector3& seed, Tet* seedTet);
    // Both halves from the seed, joined at it, with frames and end fade; owned by the caller.
    Hyperstreamline* traceFromSeed(const QuonMath::Vector3& p, Tet* t);
    // One half-line from p along direction (a unit vector or zero); otherHalf may be null.
    Hyperstreamline* traceDirection(const QuonMath::Vector3& p, Tet* t, QuonMath::Vector3 direction,
                                    const Hyperstreamline* otherHalf);
    // The eigenvector at x (in t) best aligned with reference, signed to agree with it; zero,
    // with a console error, when x is not in t or no eigenvector is finite.
    QuonMath::Vector3 tensorDirection(const QuonMath::Vector3& x, const Tet* t, const QuonMath::Vector3& reference) const;
    // A registered point of this run closer than d to x, in x's tet t or in tets reached through
    // faces closer than d; points of discarded lines, and the last 0.2 of arc length before x on
    // ownLine and after the seed on otherHalf, do not count. Null when there is none.
    StreamPoint* findNearbyPoint(const QuonMath::Vector3& x, Tet* t, const Hyperstreamline* ownLine,
                                 const Hyperstreamline* otherHalf, double d);
    void registerPoint(StreamPoint* point, Tet* t);
    // Queues candidate seeds at the separation distance around a kept line.
    void seedAlongLine(const Hyperstreamline* line);
    // Under the write side: deletes the published lines marked done.
    void removeDoneStreamlines();

    // The worker of the current or last run.
    std::thread worker;
    std::atomic<bool> busy{false};
    // Called on the worker once a run has ended and its lines are published.
    std::function<void()> runEnded;
    std::queue<Seed> seeds;
    // Seed offset and seed rejection distance between lines.
    double separation = 0.05;
    // A line stops at stopFactor·separation from other lines.
    double stopFactor = 0.5;
    std::queue<Tet*> searchQueue;
    QuonMath::GPAttribute<Tet, int> visited;
    QuonMath::GPVector<Tet> visitedList;
    // Per tetrahedron, the points of this run's lines inside it; the lists are owned.
    QuonMath::GPAttribute<Tet, QuonMath::GPVector<StreamPoint>*> tetPoints;
    // The published lines, owned; readers hold the read side of streamlinesLock while they use one.
    QuonMath::GPVector<Hyperstreamline> streamlines;
    mutable std::shared_mutex streamlinesLock;
    double stepSize = 0.02;
    double maxHalfLength = 0.3;
    TetMesh* mesh;
    TetFieldView field;
    // Called by startTracing before the worker starts: the scene points it at the painter's
    // debug-drawing clear. May be empty.
    std::function<void()> clearDebugDrawing;

private:
    // The worker: one run from the centroid of the mesh's first tet, then busy is cleared.
    void tracerThreadMain();
    // The seed angles: a fixed sequence per run, so a run on the same field places the same lines.
    std::minstd_rand angleSource;
};

// Walks from `from` (in t) towards `to` through the faces the segment crosses; the tet that
// contains `to`, or null. When the segment leaves the mesh, exitFace is the boundary face and
// s the segment parameter of the crossing; otherwise exitFace is null.
Tet* walkToPoint(const TetMesh& mesh, Tet* t, const QuonMath::Vector3& from, const QuonMath::Vector3& to, double& s,
                 TetFace*& exitFace);

