#pragma once
// The program's one channel for diagnostics. Every subsystem logs through these functions;
// the application shell replaces the sink with its console pane, tests with a capture.
// All functions are safe to call from any thread and never fail.

#include <functional>
#include <string>
#include <vector>

// Appends printf-formatted text (at most consoleMaxMessage characters) without a line break.
int consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends printf-formatted text (at most consoleMaxMessage characters) as one line.
int consolePrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends one finished line; the text is not interpreted as a format.
int consoleAppendLine(const char* line);
// Appends the line "ERROR [quonError]: <message>"; the message is also the status line, as is every
// line that begins with "Error" or "ERROR".
int consoleError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends printf-formatted text as one line that is also the status line: what a command did not
// do, or what it did, said where the user looks (the frame's status bar).
int consoleStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Makes the text the status line without a console line (the console has a fuller one).
void setStatusLine(const std::string& text);

// The last status line from any thread; serial counts the status lines written so far (0: none).
struct StatusLine {
    unsigned long serial = 0;
    std::string text;
};
StatusLine latestStatusLine();

constexpr int consoleMaxMessage = 512;
constexpr const char* consoleErrorTag = "quonError";

// Receives each piece of console text; endsLine tells whether a line break follows it.
// Calls are serialised, so one line is never interleaved with text from another thread.
using ConsoleSink = std::function<void(const std::string& text, bool endsLine)>;

// Installs a sink and returns the previous one; an empty sink restores standard output.
ConsoleSink setConsoleSink(ConsoleSink sink);

// Holds back the console text this thread writes while it lives, so that a reader calling other
// readers can report their failure within its own one line. Diversions nest (the innermost
// holds); other threads still reach the sink. What is held and not released is dropped.
class ConsoleDiversion {
public:
    ConsoleDiversion();
    ~ConsoleDiversion();
    ConsoleDiversion(const ConsoleDiversion&) = delete;
    ConsoleDiversion& operator=(const ConsoleDiversion&) = delete;

    // The message of the last error line held, without its "ERROR [tag]: "; empty when none.
    std::string lastError() const;
    // Passes what is held on as it was written (to the next diversion out, or the sink).
    void release();

    struct Piece {
        std::string text;
        bool endsLine;
        // The line is also the status line (its text without the error prefix).
        bool status = false;
    };

private:
    std::vector<Piece> pieces_;
    std::vector<Piece>* outer_;
};
