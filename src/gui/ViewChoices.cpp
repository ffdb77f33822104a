/*
 * Carries display choices over a change of scene and reports which pane controls changed value.
 * MeshViewChoices copies the DisplaySwitches part of a scene's field and the listed mesh flags;
 * giveTo writes them into a scene's field and mesh, then updates the surface field and the glyph
 * data to match. paneChoices reads the check and radio bindings of each made pane into a list of
 * labelled values. changedChoices compares a list read before with one read after and returns the
 * labels whose values differ.
 */
#include "gui/ViewChoices.h"

#include "Fields/BoundSurfTensorField.h"
#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "ShapeObjects/TetMesh.h"

#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PaneBindings.h"
#include "gui/wxDegenerateCurveVisPanel.h"
#include "gui/wxLinearTensFldParamterAndGlyphsPanel.h"
#include "gui/wxModeVisPanel.h"
#include "gui/wxNeutralVisPanel.h"
#include "gui/wxQuonGUI.h"
#include "gui/wxScenePanel.h"
#include "gui/wxTensorPanel3D.h"
#include "gui/wxTetPanel.h"
#include "gui/wxVisPanel.h"

#include <wx/control.h>
#include <wx/window.h>

#include <algorithm>

namespace {

// The constructor stores the values in this order and giveTo writes mesh[k] back through
// meshChoices[k], so both sides index the same table.
constexpr bool TetMesh::*meshChoices[] = {&TetMesh::showTets,
                                          &TetMesh::showTransparentTets,
                                          &TetMesh::showIntersectionTet,
                                          &TetMesh::showInfinityIntersection,
                                          &TetMesh::fixCutPlane,
                                          &TetMesh::cleanCut};

// A binding is kept only when it yields a value from the model and its control is found under the
// pane; its label has the mnemonic markers removed so it can be shown.
template <class Pane>
void readChoices(const Pane* pane, const std::vector<CheckBinding<Pane>>& table, const PaneModel& model,
                 std::vector<PaneChoice>& into)
{
    if (!pane)
        return;
    for (const CheckBinding<Pane>& row : table)
        if (const std::optional<bool> value = row.member.read(model))
            if (const wxWindow* control = wxWindow::FindWindowById(row.id, pane))
                into.push_back({pane, row.id, wxControl::RemoveMnemonics(control->GetLabel()), *value});
}

} // namespace

// field copies only the DisplaySwitches part of the scene's field.
MeshViewChoices::MeshViewChoices(const Scene& scene) : field(*scene.field)
{
    for (bool TetMesh::*member : meshChoices)
        mesh.push_back(scene.tetMesh.get()->*member);
}

void MeshViewChoices::giveTo(Scene& scene) const
{
    TensorField3D& to = *scene.field;
    // Only the DisplaySwitches base of the target field is assigned; the rest of the field keeps
    // its own state.
    static_cast<DisplaySwitches&>(to) = field;
    for (size_t k = 0; k < mesh.size(); ++k)
        scene.tetMesh.get()->*meshChoices[k] = mesh[k];
    // The surface field's element display follows the field's switch.
    scene.surfaceField->showElements = to.showTensorElements;
    // Glyph data is rebuilt only when glyphs are shown.
    if (to.showTensorGlyphs)
        to.updateTensorInfos();
}

std::vector<PaneChoice> paneChoices(wxQuonGUI& frame)
{
    // Every pane is read against one model built from the current scene and painter, so lists read
    // before and after a change compare like for like.
    const PaneModel model{*frame.canvas->scene, frame.veronesePainter()};
    std::vector<PaneChoice> choices;
    readChoices(frame.visPanel.ifMade(), wxVisPanel::checkBindings(), model, choices);
    readChoices(frame.visPanel.ifMade(), wxVisPanel::radioBindings(), model, choices);
    readChoices(frame.degenerateCurvePanel.ifMade(), wxDegenerateCurveVisPanel::checkBindings(), model, choices);
    readChoices(frame.neutralVisPanel.ifMade(), wxNeutralVisPanel::checkBindings(), model, choices);
    readChoices(frame.modeVisPanel.ifMade(), wxModeVisPanel::checkBindings(), model, choices);
    readChoices(frame.scenePanel.ifMade(), wxScenePanel::checkBindings(), model, choices);
    readChoices(frame.tetPanel.ifMade(), wxTetPanel::checkBindings(), model, choices);
    readChoices(frame.tensPanel.ifMade(), wxTensorPanel3D::checkBindings(), model, choices);
    // The design panel is passed as it is rather than through ifMade; readChoices returns at once
    // when it is null.
    readChoices(frame.fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::checkBindings(), model, choices);
    readChoices(frame.fieldDesignPanel, wxLinearTensFldParamterAndGlyphsPanel::radioBindings(), model, choices);
    return choices;
}

std::vector<wxString> changedChoices(const std::vector<PaneChoice>& before, const std::vector<PaneChoice>& after)
{
    std::vector<wxString> changed;
    for (const PaneChoice& now : after) {
        // Choices are matched by pane and control id, not by label; a choice read after that has
        // no match in before is not reported.
        const auto was = std::find_if(before.begin(), before.end(),
                                      [&now](const PaneChoice& c) { return c.pane == now.pane && c.id == now.id; });
        // A control that stands for one value in two panes is named once.
        if (was != before.end() && was->checked != now.checked &&
            std::find(changed.begin(), changed.end(), now.label) == changed.end())
            changed.push_back(now.label);
    }
    return changed;
}
