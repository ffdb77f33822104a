#pragma once
// The start-up settings file: one line "PROGRAM_UI_MODE <n>" in the working directory.

constexpr const char* settingsFileName = "config.txt";

// The UI mode the file holds. A missing or unreadable file, another first word, no number, or a
// number outside int all leave the mode unchanged; nothing is reported.
void readProgramSettings(const char* path, int& uiMode);
// Writes "PROGRAM_UI_MODE <uiMode>\n", creating or truncating the file; false when it cannot.
bool writeProgramSettings(const char* path, int uiMode);
