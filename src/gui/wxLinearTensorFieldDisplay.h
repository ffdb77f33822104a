#pragma once
// The read-only display of the linear field's four basis tensors, each scaled by the field's
// overall scale and its own, as 3 × 3 matrices with eight decimals.

#include <wx/scrolwin.h>

#include <array>

class Scene;
class wxStaticText;
class wxQuonGUI;

class wxLinearTensorFieldDisplay : public wxScrolledWindow {
public:
    wxLinearTensorFieldDisplay(wxQuonGUI* frame, wxWindow* host);
    // Writes the sixteen distinct values of each tensor into its texts.
    void refresh();

    // [element slot][k]: slots 0 M00, 1 M01, 2 M02, 3 M11, 4 M12, 5 M22, 6 M10, 7 M20, 8 M21;
    // k in the coefficient order (0 TX, 1 TY, 2 TZ, 3 T0).
    std::array<std::array<wxStaticText*, 4>, 9> elementTexts = {};

private:
    Scene* scene;
};

// The component of linCoeffs that an element slot shows (slot 5, M22, has none: −1).
int slotComponent(int slot);
