#pragma once
// The user's choices of what to show over a change of mesh: those that suit any mesh (the field's
// display switches, the mesh's own) go over to the new mesh and its field, and the check boxes
// and radio buttons of the made panes, read before and after, tell which of the others the new
// field started without.

#include "Fields/DisplaySwitches.h"

#include <wx/string.h>

#include <vector>

class Scene;
class wxQuonGUI;
class wxWindow;

// The choices of the scene's field and mesh that suit any mesh (a mesh's carving mask and cut
// plane are its own).
class MeshViewChoices {
public:
    explicit MeshViewChoices(const Scene& scene);
    // Into the scene's field and mesh, with what the panes do when these switches change.
    void giveTo(Scene& scene) const;

private:
    DisplaySwitches field;
    std::vector<bool> mesh;
};

struct PaneChoice {
    const wxWindow* pane;
    int id;
    wxString label;
    bool checked;
};

std::vector<PaneChoice> paneChoices(wxQuonGUI& frame);

// The labels of the choices read in both whose values differ, in the order read.
std::vector<wxString> changedChoices(const std::vector<PaneChoice>& before, const std::vector<PaneChoice>& after);
