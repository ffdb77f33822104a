#pragma once
// What the field's sparse solves ask of the iterative solver; the benchmarks run their
// references with the same settings.

// The volume field's design solves (vertex constraints, boundary conditions) and smoothing.
constexpr int designSolveIterations = 5000;
constexpr double designSolveTolerance = 1e-7;
constexpr int designSmoothIterations = 500;

// The boundary-surface field's constraint solve, and its smoothing's tolerance.
constexpr int surfaceSolveIterations = 1500;
constexpr double surfaceSolveTolerance = 1e-6;
constexpr double surfaceSmoothTolerance = 1e-10;
