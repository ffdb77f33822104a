#include "gui/console/ConsoleLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

void writeToStdout(const std::string& text, bool endsLine)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (endsLine)
        std::fputc('\n', stdout);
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
    char buffer[consoleMaxMessage + 1];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    return n < 0 ? std::string() : std::string(buffer);
}

// Where this thread's console text goes instead of the sink while a diversion lives.
thread_local std::vector<ConsoleDiversion::Piece>* divertedTo = nullptr;

std::string errorPrefix()
{
    return std::string("ERROR [") + consoleErrorTag + "]: ";
}

int emit(const std::string& text, bool endsLine)
{
    if (divertedTo) {
        divertedTo->push_back({text, endsLine});
        return static_cast<int>(text.size());
    }
    std::lock_guard<std::mutex> lock(sinkMutex());
    try {
        currentSink()(text, endsLine);
    } catch (...) {
        // A failing sink must not take the caller down; there is nowhere left to report it.
        return 0;
    }
    return static_cast<int>(text.size());
}

} // namespace

int consolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatCapped(format, args);
    va_end(args);
    return emit(text, false);
}

int consolePrintLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatCapped(format, args);
    va_end(args);
    return emit(text, true);
}

int consoleAppendLine(const char* line)
{
    return emit(line ? line : "", true);
}

int consoleError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = formatCapped(format, args);
    va_end(args);
    return emit(errorPrefix() + message, true);
}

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
    for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece)
        if (piece->text.rfind(prefix, 0) == 0)
            return piece->text.substr(prefix.size());
    return std::string();
}

void ConsoleDiversion::release()
{
    std::vector<Piece> held;
    held.swap(pieces_);
    divertedTo = outer_;
    for (const Piece& piece : held)
        emit(piece.text, piece.endsLine);
    divertedTo = &pieces_;
}

ConsoleSink setConsoleSink(ConsoleSink sink)
{
    std::lock_guard<std::mutex> lock(sinkMutex());
    ConsoleSink previous = std::move(currentSink());
    currentSink() = sink ? std::move(sink) : ConsoleSink(writeToStdout);
    return previous;
}
