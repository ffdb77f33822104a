#pragma once
// The application: builds the main frame, wires the libraries' output to the console, reads the
// settings file at start and writes it back at exit. Every event handler runs through it, so an
// exception escaping one is reported instead of ending the program.

#include <wx/app.h>

#include <ostream>

class wxQuonApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    // Runs one event handler; an exception escaping it is reported on the console and in a
    // message box (shown once the event is done), and the program goes on.
    void CallEventHandler(wxEvtHandler* handler, wxEventFunctor& functor, wxEvent& event) const override;
};

// Points the math and GL libraries' output hooks at the console and enables them.
void installOutputHooks();

// False, with one line on out, when the default mesh the start-up scene loads is missing (the
// program was started outside src/ or before its data was generated): every pane needs its field.
bool defaultDataPresent(std::ostream& out);
