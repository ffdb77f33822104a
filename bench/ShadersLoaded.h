#pragma once
// A benchmark of the program's drawing stops, saying why, when the painter's shader programs did
// not all link: the program then draws its frames without them (run from a folder without
// ../shaders, a turning frame took twelve times as long), and a time would be another program's.

#include "OpenGL/OGLShaderPainter.h"

#include <benchmark/benchmark.h>

#include <string>

// Why the view's painter draws without some of its shaders; empty when it has them all.
inline std::string shaderFailure(const OGLShaderPainter* painter)
{
    if (!painter)
        return "the view set up no GL, so no shader was loaded";
    const std::string failure = painter->shaderManager->failure();
    return failure.empty() ? failure : failure + " (run from src/, beside ../shaders)";
}

// True when the painter has all its shaders; else the benchmark stops with the reason.
inline bool shadersLoaded(const OGLShaderPainter* painter, benchmark::State& state)
{
    const std::string failure = shaderFailure(painter);
    if (failure.empty())
        return true;
    state.SkipWithError(failure.c_str());
    return false;
}
