/*
 * Shows the four basis tensors T0, TX, TY and TZ of the linear field as four 3×3 grids of texts
 * with eight decimals. The constructor places the texts cell by cell, row-major, and stores each
 * one at its slot and coefficient column k. refresh then fills every slot from linCoeffs, scaled
 * by the field's overall scale and its per-basis scale. Each slot maps to a stored component, or
 * to the derived last diagonal entry, through slotComponent.
 */
#include "gui/wxLinearTensorFieldDisplay.h"

#include "Fields/TensorField3D.h"
#include "OpenGL/Scene.h"
#include "OpenGL/wxQuonGLWindow.h"
#include "gui/PanelSupport.h"
#include "gui/wxQuonGUI.h"

#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

int slotComponent(int slot)
{
    // Slots 0 to 4 are the stored components M00, M01, M02, M11 and M12. Slots 6 to 8 mirror
    // components 1, 2 and 4 below the diagonal. Slot 5 (−1) is the derived M22.
    static constexpr int components[9] = {0, 1, 2, 3, 4, -1, 1, 2, 4};
    return components[slot];
}

wxLinearTensorFieldDisplay::wxLinearTensorFieldDisplay(wxQuonGUI* frame, wxWindow* host)
    : wxScrolledWindow(host, 1160, wxDefaultPosition, wxSize(150, 400), paneStyle), scene(frame->canvas->scene.get())
{
    auto* mainSizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(mainSizer);
    wxBoxSizer* rows[4];
    for (wxBoxSizer*& row : rows) {
        row = new wxBoxSizer(wxHORIZONTAL);
        mainSizer->Add(row, 0, wxALL | wxEXPAND, 0);
    }
    // k is the coefficient column of each basis tensor in linCoeffs. All four boxes go side by
    // side into the first row.
    static constexpr struct {
        const char* label;
        int k;
    } boxes[4] = {{"T0: Elements", 3}, {"TX: Elements", 0}, {"TY: Elements", 1}, {"TZ: Elements", 2}};
    // Cell by cell, row-major: row 0 holds slots 0, 1, 2; row 1 holds slots 6, 3, 4; row 2 holds
    // slots 7, 8, 5. For example, cell 3 (M10) shows slot 6, which is component 1, the same as
    // M01.
    static constexpr int slotsByCell[9] = {0, 1, 2, 6, 3, 4, 7, 8, 5};
    // A character's width between numbers, right-aligned in their columns: a pixel apart, negative
    // numbers ran together ("-1.46997903-0.07639452").
    const int gap = GetCharWidth();
    for (const auto& box : boxes) {
        auto* boxSizer = new wxStaticBoxSizer(wxVERTICAL, this, box.label);
        rows[0]->Add(boxSizer, 0);
        auto* grid = new wxGridSizer(3, 3, 1, gap);
        boxSizer->Add(grid, 0, wxLEFT | wxRIGHT, gap / 2);
        for (int slot : slotsByCell) {
            elementTexts[slot][box.k] = new wxStaticText(boxSizer->GetStaticBox(), wxID_ANY, "");
            grid->Add(elementTexts[slot][box.k], 0, wxALIGN_RIGHT);
        }
    }
}

void wxLinearTensorFieldDisplay::refresh()
{
    const TensorField3D& field = *scene->field;
    const auto& c = field.linCoeffs;
    // The field keeps the overall and per-basis scales of the canonical-field panel.
    const double basisScales[4] = {field.txScale, field.tyScale, field.tzScale, field.t0Scale};
    for (int k : {3, 0, 1, 2})
        for (int slot : {0, 1, 2, 3, 4, 6, 7, 8, 5}) {
            const int i = slotComponent(slot);
            // The trace is zero, so M22 is −M00 − M11. For example, c(0, k) = 0.5 and c(3, k) =
            // −0.2 give −0.3.
            const double value = i >= 0 ? c(i, k) : -c(0, k) - c(3, k);
            // For example, a value of 0.25 with tScale 2 and a basis scale of 1.5 reads
            // "0.75000000".
            elementTexts[slot][k]->SetLabel(wxString::Format("%.8f", value * field.tScale * basisScales[k]));
        }
}
