#pragma once
// What the control panels share: their window style, marking the main view's cached layers stale,
// formatting and "Detect Field Topology".

#include "OpenGL/Scene.h"
#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>
#include <wx/string.h>

class TensorField3D;

// Every control panel is a scrolled window: a pane smaller than its controls scrolls (the frame's
// pane table sets the scroll rate and the natural sizes).
constexpr long paneStyle = wxTAB_TRAVERSAL | wxBORDER_NONE | wxHSCROLL | wxVSCROLL;

// Marks the layers of the scene's painter stale; before the first paint there is no painter and
// the first frame draws every layer anyway.
inline void markLayers(Scene& scene, LayerSet layers)
{
    if (scene.painter)
        for (PainterLayer layer : {tetLayer, glyphLayer, arrowLayer, tubeLayer})
            if (layers.contains(layer))
                scene.painter->layerDirty[layer] = true;
}

inline void markAllLayers(Scene& scene)
{
    markLayers(scene, allLayers);
}

// "Detect Field Topology" of the panes that have it: the degenerate curves traced on a worker
// under the progress dialog, without Cancel (the tracer replaces its curves as it goes).
void detectFieldTopology(wxWindow* parent, TensorField3D& field);

inline wxString formatNumber(const char* format, double value)
{
    return wxString::Format(format, value);
}
