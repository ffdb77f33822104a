#include "gui/ConsolePane.h"

#include "gui/console/ConsoleLog.h"

#include <wx/textctrl.h>
#include <wx/thread.h>

#include <cstring>
#include <string>

wxTextCtrl* consoleTextCtrl = nullptr;

namespace {

// Text in the local multibyte encoding; bytes that encoding cannot read are kept as Latin-1
// rather than lost.
wxString toControlText(const std::string& text)
{
    wxString converted(text.c_str(), wxConvLibc);
    if (converted.empty() && !text.empty())
        converted = wxString::From8BitData(text.data(), text.size());
    return converted;
}

void appendToControl(wxTextCtrl* control, const std::string& text, bool endsLine)
{
    control->AppendText(toControlText(endsLine ? text + "\n" : text));
}

} // namespace

void attachConsole(wxTextCtrl* control)
{
    consoleTextCtrl = control;
    // The sink runs under the console's lock, so text reaches the queue in the order it was
    // written; the control's event queue keeps that order until the GUI thread appends it.
    setConsoleSink([control](const std::string& text, bool endsLine) {
        if (wxThread::IsMain())
            appendToControl(control, text, endsLine);
        else
            control->CallAfter([control, text, endsLine] { appendToControl(control, text, endsLine); });
    });
}

void detachConsole()
{
    setConsoleSink(nullptr);
    if (consoleTextCtrl)
        consoleTextCtrl->DeletePendingEvents();
    consoleTextCtrl = nullptr;
}

int consoleHookLine(const char* text)
{
    std::string line = text ? text : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return consoleAppendLine(line.c_str());
}
