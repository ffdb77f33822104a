#pragma once
// What the scene that holds the field installs in it: the field sits below the scenes and the
// panels, so the surface drivers read the panels' texts, the design pipeline the boundary
// surface field and long work the progress dialog through these. The field's work takes each
// alone, never the whole record.

#include "Fields/PanelTextValues.h"
#include "math/WorkStatus.h"

class BoundSurfTensorField;

struct SceneHooks {
    // Panel text the field reads; the panels install their own readers when they are built.
    PanelTextValues panelText;
    // The surface field on the mesh's boundary surface, set by the scene right after construction;
    // not owned. The surface field does not point back.
    BoundSurfTensorField* boundSurfField = nullptr;
    // Runs the field's long work (a rebuild of a shown result over the whole mesh) under the
    // program's progress dialog; empty, the work runs where it is asked for.
    QuonMath::LongWork longWork;
};
