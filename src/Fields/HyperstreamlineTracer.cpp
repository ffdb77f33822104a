#include "Fields/HyperstreamlineTracer.h"

#include "Fields/TensorField3D.h"

#include <mutex>

HyperstreamlineTracer::HyperstreamlineTracer(TensorField3D* field) : mesh(field->mesh), field(field)
{
    streamlines.trackIndex = true;
}

HyperstreamlineTracer::~HyperstreamlineTracer()
{
    waitForRun();
    clearStreamlines();
    releaseRunData();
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

void HyperstreamlineTracer::releaseRunData()
{
    for (QuonMath::GPVector<StreamPoint>* points : tetPoints.values)
        delete points;
    tetPoints.values = {};
    visited.values = {};
}
