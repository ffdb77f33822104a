#pragma once
// The application: builds the main frame, wires the libraries' output to the console, reads the
// settings file at start and writes it back at exit.

#include <wx/app.h>

#include <ostream>

class wxQuonApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
};

// Points the math and GL libraries' output hooks at the console and enables them.
void installOutputHooks();

// False, with one line on out, when the default mesh the start-up scene loads is missing (the
// program was started outside src/ or before its data was generated): every pane needs its field.
bool defaultDataPresent(std::ostream& out);
