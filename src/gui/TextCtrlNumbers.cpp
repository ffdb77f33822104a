/*
 * Reads a text control's whole contents as a double with a point as the decimal separator, falls
 * back to 0, and writes the value read back into the field.
 */
#include "gui/TextCtrlNumbers.h"

#include <wx/textctrl.h>

#include <cerrno>
#include <cmath>
#include <locale.h>
#include <string>

double readTextCtrlDouble(wxTextCtrl* field)
{
    // Panel numbers are written with a point whatever the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text = field->GetValue().ToStdString();
    char* end = nullptr;
    errno = 0;
    double value = strtod_l(text.c_str(), &end, cLocale);
    // ERANGE with a finite result is an underflow and is kept; only an infinite overflow is
    // rejected.
    const bool overflow = errno == ERANGE && std::isinf(value);
    if (text.empty() || end == text.c_str() || *end != '\0' || overflow)
        value = 0.0;
    field->SetValue(wxString::FromCDouble(value, 4));
    return value;
}
