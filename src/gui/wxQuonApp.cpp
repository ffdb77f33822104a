#include "gui/wxQuonApp.h"

#include "Fields/StreamTextForms.h"
#include "OpenGL/ProgramState.h"
#include "QuonOGL/src/OGLOutput.h"
#include "gui/ConsolePane.h"
#include "gui/ProgramSettings.h"
#include "gui/console/ConsoleLog.h"
#include "gui/wxQuonGUI.h"
#include "math/MathOutput.h"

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
    if (!wxApp::OnInit())
        return false;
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

int wxQuonApp::OnExit()
{
    writeProgramSettings(settingsFileName, programUiMode);
    return wxApp::OnExit();
}
