#include "gui/TextCtrlNumbers.h"

#include <wx/textctrl.h>

double parseTextCtrlDouble(wxTextCtrl* field)
{
    double value = 0.0;
    if (!field->GetValue().ToCDouble(&value))
        value = 0.0;
    field->SetValue(wxString::Format("%.4f", value));
    return value;
}
