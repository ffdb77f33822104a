#pragma once
// Collects the console lines written while it is alive, then restores the previous sink.

#include "gui/console/ConsoleLog.h"

#include <string>
#include <vector>

class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Finished lines, in order; text written without a line break joins the next line.
    std::vector<std::string> lines() const;
    // Everything written, with '\n' after each finished line.
    std::string text() const;
    bool contains(const std::string& fragment) const;

private:
    ConsoleSink previous_;
    std::string text_;
};
