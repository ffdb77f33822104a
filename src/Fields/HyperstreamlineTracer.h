#pragma once
// Evenly spaced hyperstreamlines traced through the whole mesh on a worker thread of their own.
// Finished lines are published one by one under a reader–writer lock, so the painter can draw
// them while the run goes on. This holds the tracer's state and its lifetime; a field and the
// degenerate-curve tracer each own one.

#include "Fields/Hyperstreamline.h"
#include "math/GPVector.h"
#include "math/Vector3.h"

#include <atomic>
#include <queue>
#include <shared_mutex>
#include <thread>

class Tet;
class TetMesh;
class TensorField3D;

class HyperstreamlineTracer {
public:
    // A pending seed: a position and the tetrahedron that contains it.
    struct Seed {
        QuonMath::Vector3 position;
        Tet* tet = nullptr;
    };

    // Idle, on the field's mesh; neither is owned.
    explicit HyperstreamlineTracer(TensorField3D* field);
    // Waits for a running worker, then deletes every published line and the run data.
    ~HyperstreamlineTracer();
    HyperstreamlineTracer(const HyperstreamlineTracer&) = delete;
    HyperstreamlineTracer& operator=(const HyperstreamlineTracer&) = delete;

    // Returns once no worker runs: joins a running or finished one.
    void waitForRun();
    // Under the write side: deletes every published line with its points.
    void clearStreamlines();
    // Frees the per-tetrahedron point lists and the search flags of a run.
    void releaseRunData();

    // The worker of the current or last run.
    std::thread worker;
    std::atomic<bool> busy{false};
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
    TensorField3D* field;
};
