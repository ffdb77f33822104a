#include "gui/wxQuonApp.h"

#include "Fields/StreamTextForms.h"
#include "OpenGL/ProgramState.h"
#include "OpenGL/Scene.h"
#include "QuonOGL/src/OGLOutput.h"
#include "gui/ConsolePane.h"
#include "gui/ProgramSettings.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxQuonGUI.h"
#include "math/MathOutput.h"

#include <wx/msgdlg.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <malloc.h>
#include <string>

namespace {

// A message box about a failed handler waits for the event loop; later failures until it is
// answered go to the console only, so a failing repaint cannot stack boxes.
bool escapedExceptionBoxPending = false;

// The exception being handled, in words; called inside a catch block only.
std::string escapedExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown exception";
    }
}

void reportEscapedException(const std::string& what)
{
    const std::string text = "an action failed and was abandoned (" + what + "); the program goes on";
    consoleError("%s", text.c_str());
    if (escapedExceptionBoxPending)
        return;
    escapedExceptionBoxPending = true;
    wxTheApp->CallAfter([text] {
        wxMessageDialog box(wxTheApp->GetTopWindow(), wxString::FromUTF8(text), "Veltrane", wxOK | wxICON_ERROR);
        box.ShowModal();
        escapedExceptionBoxPending = false;
    });
}

} // namespace

void installOutputHooks()
{
    // The GL library passes its finished text as "%s", so the console shows it verbatim.
    oglMessageHook = consolePrint;
    oglErrorHook = consolePrintLine;
    oglOutputEnabled = true;
    // Every math text is one whole line; error texts bring their own line break.
    QuonMath::mathErrorHook = consoleHookLine;
    QuonMath::mathMessageHook = consoleHookLine;
    QuonMath::mathOutputEnabled = true;
}

bool wxQuonApp::OnInit()
{
    if (!wxApp::OnInit() || !defaultDataPresent(std::cerr))
        return false;
    // The software renderer allocates and frees its vertex buffers for every copy an instanced
    // draw makes (the start-up curves are thousands); at the allocator's start values the freed
    // top of the heap goes back to the kernel each time and comes back as fresh zeroed pages. These
    // are the values its own adjustment reaches once a block of 32 MiB has been freed.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Before the frame, whose menu shows the mouse scheme the file chose.
    readProgramSettings(settingsFileName, programUiMode);
    auto* frame = new wxQuonGUI("Veltrane");
    gStreamTextLabels = true;
    installOutputHooks();
    frame->Show();
    frame->Update();
    frame->refreshAllPanels();
    return true;
}

bool defaultDataPresent(std::ostream& out)
{
    if (std::filesystem::is_regular_file(Scene::defaultTetMeshPath))
        return true;
    out << "Error: the default mesh \"" << Scene::defaultTetMeshPath
        << "\" is missing; start the program from src/ after its data is generated (scripts/run)\n";
    return false;
}

void wxQuonApp::CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const
{
    try {
        wxApp::CallEventHandler(handler, functor, event);
    } catch (...) {
        reportEscapedException(escapedExceptionText());
    }
}

int wxQuonApp::OnExit()
{
    writeProgramSettings(settingsFileName, programUiMode);
    return wxApp::OnExit();
}
