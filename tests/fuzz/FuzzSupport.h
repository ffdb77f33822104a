#pragma once
// What every fuzz target shares: the input written into files the readers open, the console lines
// the readers print, and a check that stops the run, so libFuzzer keeps the input, when a reader
// breaks one of its promises.

#include "gui/console/ConsoleLog.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes the bytes into the file `name` of this process's own folder and returns its path. The
// folder becomes the working directory, so a file an input names (an OBJ's "mtllib") is looked
// up there: give a target absolute corpus and artifact paths. The folder is removed at exit.
std::string writeFuzzFile(const std::string& name, const std::string& bytes);
std::string fuzzFilePath(const std::string& name);

// An input that stands for several files holds them in order, each after the first opened by a
// line "~~~~"; missing parts are empty.
std::vector<std::string> splitFuzzFiles(const uint8_t* data, size_t size, size_t parts);
constexpr const char* fuzzFileSeparator = "\n~~~~\n";

// The text a reader reads of a file's bytes: what follows a leading UTF-8 byte-order mark.
std::string textAfterByteOrderMark(const std::string& bytes);

// True when the text names a device or kernel file ("/dev/", "/proc/", "/sys/"): inputs whose
// readers open every file they name are skipped then, as such a file may block or never end.
bool mentionsSystemFiles(const std::string& text);

// Collects the console lines written while it is alive instead of printing them.
class FuzzConsole {
public:
    FuzzConsole();
    ~FuzzConsole();
    FuzzConsole(const FuzzConsole&) = delete;
    FuzzConsole& operator=(const FuzzConsole&) = delete;

    // Lines starting "ERROR": the readers' one clear line on a failure.
    int errorLines() const;
    int lineCount() const { return static_cast<int>(lines_.size()); }
    bool contains(const std::string& fragment) const;

private:
    ConsoleSink previous_;
    std::vector<std::string> lines_;
    std::string open_;
};

[[noreturn]] void fuzzFailure(const char* condition, const char* file, int line);

// A broken promise: prints the condition and aborts, which libFuzzer reports as a crash.
#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : fuzzFailure(#condition, __FILE__, __LINE__))
