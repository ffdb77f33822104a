#pragma once
// What the scene that holds the field installs in it: the field sits below the scenes and the
// panels, so the surface drivers read the panels' texts and the design pipeline the boundary
// surface field through these. The field's work takes each alone, never the whole record.

#include "Fields/PanelTextValues.h"

class BoundSurfTensorField;

struct SceneHooks {
    // Panel text the field reads; the panels install their own readers when they are built.
    PanelTextValues panelText;
    // The surface field on the mesh's boundary surface, set by the scene right after construction;
    // not owned. The surface field does not point back.
    BoundSurfTensorField* boundSurfField = nullptr;
};
