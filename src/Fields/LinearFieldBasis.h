#pragma once
// The linear field T0 + x·TX + y·TY + z·TZ: its twenty coefficients, the invariants, frames and
// axis–angle form of the four basis tensors with their glyphs and mode sliders, and the
// polynomials of its invariants. The basis operations read and write nothing else. Bodies in
// LinearFieldBasis.cpp.

#include "Fields/ModeSlider.h"
#include "Fields/TensorElem3D.h"
#include "math/LinearCoefficients.h"
#include "math/Matrix33.h"
#include "math/Polynomial.h"
#include "math/Vector3.h"

#include <Eigen/Core>

#include <array>
#include <memory>
#include <optional>

struct LinearFieldBasis {
    // The default coefficients with their sliders, frames, modes and axis–angle form.
    LinearFieldBasis();
    // Component i (M00, M01, M02, M11, M12; M22 = −(M00 + M11)) by x, y, z, constant.
    QuonMath::LinearCoefficients linCoeffs = {{2, -1, -1, 0, 0, 0, -1, 0, 1, 0, 0, 0, -1, 2, -1, 0, 0, 1, 0, 0}};
    // Row i = component i (M00, M01, M02, M11, M12), columns x, y, z, constant.
    Eigen::Matrix<double, 5, 4> getCoefficientMatrix() const;
    // grad(det T) × grad(|T|²) of the linear field, one polynomial per component.
    std::array<QuonMath::Polynomial, 3> gradCrossPolys;
    // gradCrossPolys from linCoeffs.
    void buildInvariantPolynomials();
    // dᵀ(Σ_k d_k·∂T/∂x_k)d for the unit direction d; 0 for a zero direction.
    double directionalGradient(double x, double y, double z) const;
    // The point x with T0 + x·TX + y·TY + z·TZ = w·T_p, T_p the unit tensor of the given mode with
    // middle eigenvector p on the sheet p selects (the mode tracer's parameterisation). w > 0
    // exactly in the real region. Where no such point exists (p's plane restriction is complex, or
    // the point lies at infinity) noRealPoint is set, w is 0 and the point the origin. weight and
    // noRealPoint may be null.
    void mapSpherePointToSpace(double mode, QuonMath::Vector3& point, double* weight, bool* noRealPoint,
                               const QuonMath::Vector3& p) const;

    // Arrays named basis* run T0, TX, TY, TZ except the axis–angle arrays basisEigenvalueParams,
    // basisAngles and basisAxes, which run TX, TY, TZ, T0 (by coefficient column).
    // The norms, determinants, modes, eigenvalues and frames of the basis tensors and the mode
    // sliders, made again unless they are already the analysis of linCoeffs as they are now. Whoever
    // reads them calls it first: the coefficients change on many paths (a load, a new field on a new
    // mesh, an edit), and an analysis that only some of them refreshed was shown stale.
    void ensureBasisAnalysis();
    void computeBasisModes();
    void updateBasisEigenFrames();
    void updateBasisTensorInfo();
    // Rebuild one basis tensor from its norm, mode and stored frame.
    void computeT0Eigenvalues();
    void computeTXEigenvalues();
    void computeTYEigenvalues();
    void computeTZEigenvalues();
    void setBasisFromAxisAngle();
    // updateBasisTensorInfo when the axis–angle parameters no longer give the coefficients (these
    // were loaded or edited another way), so that an edit of one parameter changes only what it
    // edits; parameters that still give them stay as typed.
    void refreshBasisParameters();
    // which: 0 T0, 1 TX, 2 TY, 3 TZ; B becomes Rᵀ·B·R. Other values do nothing.
    void rotateBasisTensor(int which, const QuonMath::Matrix33& R);

    // Norms, determinants, modes, eigenvalues (descending) and eigen-frames (column k for
    // eigenvalue k) of T0, TX, TY, TZ.
    std::array<double, 4> basisNorms = {};
    std::array<double, 4> basisDets = {};
    std::array<double, 4> basisModes = {};
    std::array<std::array<double, 3>, 4> basisEigenvalues = {};
    std::array<QuonMath::Matrix33, 4> basisFrames;
    // The axis–angle form the panels edit, by coefficient column (TX, TY, TZ, T0); angles in turns.
    std::array<QuonMath::Vector3, 4> basisEigenvalueParams;
    std::array<double, 4> basisAngles = {};
    std::array<QuonMath::Vector3, 4> basisAxes = {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
    // Glyphs of T0, TX, TY, TZ.
    std::array<TensorElem3D, 4> basisElements;
    // Owned, one per basis tensor T0, TX, TY, TZ.
    std::array<std::unique_ptr<ModeSlider>, 4> modeSliders;
    // The mode slider pressed in the main view and its part (0 bar, 1 mode knob, 2 magnitude
    // knob), until the release.
    ModeSlider* selectedSlider = nullptr;
    int selectedSliderPart = 0;
    // Canonical-form parameters: stored and shown only.
    std::array<double, 4> canonicalA = {};
    std::array<double, 4> canonicalD = {};
    // Scales of the vertex tensors written by the analysis: overall, x, y, z and constant terms.
    double tScale = 1.0;
    double txScale = 1.0;
    double tyScale = 1.0;
    double tzScale = 1.0;
    double t0Scale = 1.0;

private:
    // Basis tensor j (0 T0 … 3 TZ) from its norm, mode (clamped to [−1, 1]) and stored frame.
    void rebuildFromInvariants(int j);
    // The coefficients the analysis was made from by ensureBasisAnalysis; none after another
    // writer of the analysis (a part of it, or invariants edited by hand) ran.
    std::optional<QuonMath::LinearCoefficients> analysedCoefficients;
};

// 3·√6·det / norm³, exactly 0 for a norm at or below 1e-13: in [−1, 1] for traceless tensors.
double tensorMode(double determinant, double norm);

// Sets a slider's mode parameter, magnitude and right-handed frame from a tensor; the slider
// keeps its mode parameter for a zero tensor.
void setModeSliderFromTensor(ModeSlider* slider, const QuonMath::Matrix33& T);
