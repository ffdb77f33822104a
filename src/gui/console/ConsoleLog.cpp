/*
 * Formats console text, sends it to a replaceable sink under one mutex and keeps the latest status
 * line. Each writer formats at most consoleMaxMessage characters and hands a Piece to emit. emit
 * either appends the piece to this thread's active diversion or, under the lock, updates the
 * status line and calls the sink. ConsoleDiversion points a thread-local pointer at its own buffer
 * and restores the outer one when it is destroyed; release replays the held pieces through emit to
 * the outer target.
 */
#include "gui/console/ConsoleLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& sinkMutex()
{
    // A function-local static, constructed on first use.
    static std::mutex m;
    return m;
}

void writeToStdout(const std::string& text, bool endsLine)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (endsLine)
        std::fputc('\n', stdout);
    // Each piece is flushed at once so that output appears as it is written.
    std::fflush(stdout);
}

ConsoleSink& currentSink()
{
    static ConsoleSink sink = writeToStdout;
    return sink;
}

// vsnprintf truncates safely; a formatting error yields an empty text rather than a failure.
std::string formatCapped(const char* format, va_list args)
{
    // One extra byte holds the terminating null; longer output is cut at consoleMaxMessage
    // characters.
    char buffer[consoleMaxMessage + 1];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    // vsnprintf returns the untruncated length, so the string is built from the null-terminated
    // buffer, not from n.
    return n < 0 ? std::string() : std::string(buffer);
}

// Where this thread's console text goes instead of the sink while a diversion lives.
thread_local std::vector<ConsoleDiversion::Piece>* divertedTo = nullptr;

std::string errorPrefix()
{
    return std::string("ERROR [") + consoleErrorTag + "]: ";
}

// "Error…" or "ERROR…": the libraries' own error lines.
bool beginsWithError(const std::string& text)
{
    return text.rfind("Error", 0) == 0 || text.rfind("ERROR", 0) == 0;
}

StatusLine& statusLine()
{
    static StatusLine line;
    return line;
}

// Under the sink's lock.
void recordStatus(const std::string& text)
{
    StatusLine& line = statusLine();
    // The serial rises with each status line, so a reader can tell a new line from an old one with
    // the same text.
    ++line.serial;
    line.text = text;
}

// A line held by a diversion and dropped never becomes the status line.
int emit(const ConsoleDiversion::Piece& piece)
{
    // Diverted pieces skip both the lock and the status line, since the buffer belongs to this
    // thread only; they are judged when released.
    if (divertedTo) {
        divertedTo->push_back(piece);
        return static_cast<int>(piece.text.size());
    }
    std::lock_guard<std::mutex> lock(sinkMutex());
    const std::string prefix = errorPrefix();
    // Lines with the error prefix become the status line without it; other pieces do so when
    // flagged, or when a whole line begins with Error or ERROR.
    if (piece.text.rfind(prefix, 0) == 0)
        recordStatus(piece.text.substr(prefix.size()));
    else if (piece.status || (piece.endsLine && beginsWithError(piece.text)))
        recordStatus(piece.text);
    try {
        currentSink()(piece.text, piece.endsLine);
    } catch (...) {
        // A failing sink must not take the caller down; there is nowhere left to report it.
        return 0;
    }
    return static_cast<int>(piece.text.size());
}

} // namespace

int consolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatCapped(format, args);
    va_end(args);
    return emit({text, false});
}

int consolePrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatCapped(format, args);
    va_end(args);
    return emit({text, true});
}

int consoleAppendLine(const char* line)
{
    // A null line is written as an empty line.
    return emit({line ? line : "", true});
}

int consoleError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatCapped(format, args);
    va_end(args);
    // The piece is also flagged as status, but emit's prefix branch handles it first and strips
    // the prefix.
    return emit({errorPrefix() + message, true, true});
}

int consoleStatus(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatCapped(format, args);
    va_end(args);
    return emit({text, true, true});
}

void setStatusLine(const std::string& text)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    recordStatus(text);
}

StatusLine latestStatusLine()
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    return statusLine();
}

// Saving the current target lets diversions nest and the outer one resume when this one ends.
ConsoleDiversion::ConsoleDiversion() : outer_(divertedTo)
{
    divertedTo = &pieces_;
}

ConsoleDiversion::~ConsoleDiversion()
{
    divertedTo = outer_;
}

std::string ConsoleDiversion::lastError() const
{
    const std::string prefix = errorPrefix();
    // The search runs backwards, so the most recent error line wins.
    for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece)
        if (piece->text.rfind(prefix, 0) == 0)
            return piece->text.substr(prefix.size());
    return std::string();
}

void ConsoleDiversion::release()
{
    std::vector<Piece> held;
    held.swap(pieces_);
    // During the replay the target is the outer one, so the pieces go outward rather than back
    // into this buffer; afterwards diverting resumes into the now empty buffer.
    divertedTo = outer_;
    for (const Piece& piece : held)
        emit(piece);
    divertedTo = &pieces_;
}

ConsoleSink setConsoleSink(ConsoleSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    ConsoleSink previous = std::move(currentSink());
    // An empty sink falls back to standard output, so emit always has a callable sink.
    currentSink() = sink ? std::move(sink) : ConsoleSink(writeToStdout);
    return previous;
}
