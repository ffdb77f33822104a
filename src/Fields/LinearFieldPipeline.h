#pragma once
// The analysis of the linear field and the refresh of what is derived from the field: they read
// and rebuild results of every part (the surface parts among them), so they take the whole
// field. Bodies in LinearFieldPipeline.cpp; the analyses of a few parts are LinearFieldAnalysis.h,
// the default linear field is read by FieldFiles.h.

#include "math/WorkStatus.h"

#include <functional>

class TensorField3D;

// The characteristic tensors, section directions, degenerate points, neutral curves and critical
// points at infinity (analyzeLinearFieldBasis), the vertex tensors from the scaled coefficients,
// the LIC data of the boundary field and the dependents whose switches are on; what the views
// derive (select-EV directions, sphere intersection curves, the mode tracer's products) is marked
// stale for the draws that show it.
void analyzeLinearField(TensorField3D& field);
// Rebuilds every derived result whose display switch is on, each through the field's long-work
// hook (titled refreshTitle; "Show MS (Tet Mesh)" for the tet-mesh mode surface); the
// parameterised neutral surface and the mode surfaces are released and the iso-surfaces marked
// stale, for the next draw to rebuild.
void refreshVisualizations(TensorField3D& field);
inline constexpr const char* refreshTitle = "Refreshing the shown surfaces";
// Runs build through the long-work hook under refreshTitle, its stage named so.
void runRefreshStage(const QuonMath::LongWork& longWork, const char* stage, const std::function<void()>& build);
