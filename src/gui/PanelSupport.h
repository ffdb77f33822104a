#pragma once
// What the control panels share: their window style, marking the main view's cached layers stale,
// applying a choice, the linear field's coefficients and formatting.

#include "OpenGL/Scene.h"
#include "gui/PaneBindings.h"

#include <wx/scrolwin.h>
#include <wx/string.h>

#include <string>
#include <vector>

class SteppedProgress;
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

// Runs render (a snapshot, a frame drawn ahead) with the dialog moved after each layer the
// scene's frames rebuild: a layer of a large frame takes a second under a software renderer.
void renderUnderProgress(Scene& scene, SteppedProgress& progress, const std::function<void()>& render);

// The entry chosen in a choice of the table into its row's member, then the row's layers marked
// stale; false for a control without a row. A read-only box gives one of its entries; any other
// text changes nothing.
template <class Pane>
bool applyChoice(const std::vector<ChoiceBinding<Pane>>& table, Pane& pane, const PaneModel& model, int id,
                 const wxString& text)
{
    const ChoiceBinding<Pane>* binding = findBinding(table, id);
    if (!binding)
        return false;
    if (const int choice = binding->scale.fromControl(text); choice >= 0) {
        applyBinding(*binding, pane, model, choice);
        markLayers(model.scene, binding->stale);
    }
    return true;
}

// "Detect Field Topology" of the panes that have it: the degenerate curves traced under the
// field's long-work runner (the progress dialog, without Cancel: the tracer replaces its curves as
// it goes); the status line says how many were found.
void detectFieldTopologyCommand(TensorField3D& field);
// "N degenerate curves found": the curves the field's tracer holds.
std::string degenerateCurvesFound(const TensorField3D& field);
// Coefficient n of the linear field, as the coefficient spins' bindings reach it.
double* linearCoefficient(const PaneModel& model, int n);

inline wxString formatNumber(const char* format, double value)
{
    return wxString::Format(format, value);
}
