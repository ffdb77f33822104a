#pragma once
// What the analyses of the linear field find: the spatial-gradient analysis (the degenerate
// lines with their directions, colours and scalar lists), the linear-field analysis of the basis
// (the tensors orthogonal to the basis, section directions, the critical points of the mode at
// infinity) and what its follow-ups derive (select-EV directions, the zero sets on the sphere of
// directions).

#include "Fields/LinearFieldMath.h"
#include "math/Matrix33.h"
#include "math/Vector3.h"
#include "neutral_tracer/ModeCriticalPoints.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// What the analysis of the linear field finds from the basis alone (analyzeLinearFieldBasis,
// LinearFieldAnalysis.h): the constant row of the coefficient matrix's least-squares inverse, the
// tensor orthogonal to T0, TX, TY, TZ (det ≥ 0) with its eigen data, its two section directions
// and the critical points of the mode at infinity.
struct LinearFieldAnalysisResults {
    std::array<double, 5> t0Prime = {};
    QuonMath::Matrix33 t0PrimeTensor;
    QuonMath::Matrix33 tBarPrime;
    std::array<double, 3> tBarPrimeEigenvalues = {};
    std::array<QuonMath::Vector3, 3> tBarPrimeEigenvectors;
    double tBarPrimeNorm = 0.0;
    double tBarPrimeDet = 0.0;
    double tBarPrimeMode = 0.0;
    // Normals of the two planes on which the form of tBarPrime is its middle eigenvalue.
    std::array<QuonMath::Vector3, 2> sectionDirs;
    // Critical points of the mode on the sphere of directions at infinity; the weights are the
    // direction (x, y, z) up to scale.
    std::vector<ModeCriticalPoint> criticalPoints;
};

struct LinearFieldResults : LinearFieldAnalysisResults {
    // Results of the spatial-gradient analysis; lists with one prefix run in parallel.
    int32_t spatialGradientCase = 0;
    int32_t linearFieldTypeCode = 0;
    std::array<double, 2> constantOutsideSpan = {};
    double constantNormalComponent = 0.0;
    QuonMath::Vector3 constantFit;
    std::vector<QuonMath::Vector3> degenDirections;
    std::vector<QuonMath::Vector3> degenDirSignColors;
    std::vector<QuonMath::Vector3> degenDirTypeColors;
    std::vector<QuonMath::Vector3> degenDirKindColors;
    std::vector<QuonMath::Vector3> degenOppositeDirections;
    std::vector<QuonMath::Vector3> degenOppSignColors;
    std::vector<QuonMath::Vector3> degenOppTypeColors;
    std::vector<QuonMath::Vector3> degenOppKindColors;
    std::vector<double> degenDiscriminants;
    // The linear field's degenerate lines: a polyline through degenPoints (spatialGradientCase 1) or
    // rays from −constantFit through each point scaled by degenerateRayLength (case 2), with the
    // tangents degenDirections.
    std::vector<QuonMath::Vector3> degenPoints;
    std::vector<QuonMath::Vector3> degenPointTypeColors;
    std::vector<QuonMath::Vector3> degenPointKindColors;
    std::vector<QuonMath::Vector3> degenPointSignColors;
    std::vector<double> scalarListA;
    std::vector<double> scalarListB;
    std::vector<QuonMath::Vector3> scalarColorsA;
    std::vector<QuonMath::Vector3> scalarColorsB;
    // Empties the lists above; the case and the fit stay.
    void clearSpatialGradientResults();
    // The spatial-gradient analysis of T0 + x·TX + y·TY + z·TZ into the lists above; dependent
    // TX, TY, TZ leave them empty with one console line.
    void analyzeSpatialGradient(QuonMath::Matrix33 T0, QuonMath::Matrix33 TX, QuonMath::Matrix33 TY,
                                QuonMath::Matrix33 TZ);
    // (smallest, largest) of scalarListA, or empty.
    std::vector<double> scalarRange() const;
    // scalarColorsA and scalarColorsB appended by value on the range of scalarListA.
    void colorizeScalarLists();

    // The select-EV directions about pickedMid, from the characteristic tensor.
    std::array<QuonMath::Vector3, 2> selectEvDirs;
    // selectEvDirs and sphereIntersectionSegments are not made for the current linear field: each
    // analysis sets these, the build of each clears its own (LinearFieldAnalysis.h); a draw that
    // shows one ensures it.
    bool selectEvDirsStale = true;
    bool sphereIntersectionStale = true;
    // Curves 0–3: zero sets on the sphere for the four faces of the reference tetrahedron;
    // curve 4: for TX, TY, TZ.
    std::array<std::vector<SphereSegment>, 5> sphereIntersectionSegments;
    // Blend of T̄₂ between T0′ (0) and T̄′ (1), in quarter turns, in [−1, 1].
    double t2BarTheta = 0.0;
};

// The straight degenerate lines end this far out: tan of just under π/2.
inline const double degenerateRayLength = std::tan(1.570796325);
