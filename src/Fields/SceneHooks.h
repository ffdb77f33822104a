#pragma once
// What the scene that holds the field installs in it: the field sits below the scenes and the
// panels, so the surface drivers reach the scene's GL context, the panels' texts and the boundary
// surface field through these.

#include "Fields/PanelTextValues.h"

#include <functional>

class BoundSurfTensorField;

struct SceneHooks {
    // Makes the scene's GL context current before the drivers create or delete GL objects of the
    // surface extractors; false without a context.
    std::function<bool()> makeSceneCurrent = [] { return false; };
    // Panel text the field reads; the panels install their own readers when they are built.
    PanelTextValues panelText;
    // The surface field on the mesh's boundary surface, set by the scene right after construction;
    // not owned. The surface field does not point back.
    BoundSurfTensorField* boundSurfField = nullptr;
};
