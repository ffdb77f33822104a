/*
 * Gives the stepper's right-hand side at the plane point (y[1], y[2]).
 */
#include "Fields/RKNewtonRhap.h"

#include "Fields/DegeneracyEquations.h"
#include "gui/console/ConsoleLog.h"

void RKNewtonRhap::derivs(double, const double* y, double* dydt)
{
    QuonMath::Vector2 step(0.0, 0.0);
    // On failure, step stays zero, so the stepper sees no motion.
    if (!gaussNewtonStep(coeffBase + coeffU * y[1] + coeffV * y[2], coeffU, coeffV, step))
        consolePrintLine("Error in newton rhapson!!");
    dydt[1] = step.x;
    dydt[2] = step.y;
}
