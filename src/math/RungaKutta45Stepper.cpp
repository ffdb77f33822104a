/*
 * Allocates the stepper's nine work arrays and its error-scale array, each one-based, and frees
 * them on destruction. Any allocation failure goes through nrerror, which prints and exits.
 */
#include "math/RungaKutta45Stepper.h"

#include <cstdio>
#include <cstdlib>

namespace QuonMath {

namespace {
// A block of count + 1 doubles so that elements 1..count are addressed directly.
double* allocateOneBased(int32_t count)
{
    // The extra double is element 0, left unused so indices 1..count work directly.
    void* block = std::malloc(sizeof(double) * (static_cast<size_t>(count) + 1));
    if (!block)
        nrerror("allocation failure in vector()");
    return static_cast<double*>(block);
}
} // namespace

void nrerror(const char* text)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", text);
    std::fprintf(stderr, "...now exiting to system...\n");
    std::exit(1);
}

RungaKutta45Stepper::RungaKutta45Stepper()
{
    for (double*& array : work)
        array = allocateOneBased(n);
    errorScale = allocateOneBased(n);
    // n is already 2 here, set by its in-class initialiser before the constructor body runs.
    for (int32_t i = 1; i <= n; ++i)
        errorScale[i] = 1.0;
}

RungaKutta45Stepper::~RungaKutta45Stepper()
{
    for (double* array : work)
        std::free(array);
    std::free(errorScale);
}

} // namespace QuonMath
