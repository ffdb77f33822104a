#include "gui/ProgramSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr const char* settingsKey = "PROGRAM_UI_MODE";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

void readProgramSettings(const char* path, int& uiMode)
{
    File file(std::fopen(path, "r"));
    if (!file)
        return;
    // The key and a number fit easily; whatever follows them is never read.
    char line[256] = {};
    std::fread(line, 1, sizeof line - 1, file.get());
    // As the scan "PROGRAM_UI_MODE %d" reads it, but an out-of-range number is refused instead of
    // being undefined.
    const size_t keyLength = std::strlen(settingsKey);
    if (std::strncmp(line, settingsKey, keyLength) != 0)
        return;
    const char* number = line + keyLength;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(number, &end, 10);
    if (end == number || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return;
    uiMode = static_cast<int>(value);
}

bool writeProgramSettings(const char* path, int uiMode)
{
    File file(std::fopen(path, "w"));
    if (!file)
        return false;
    return std::fprintf(file.get(), "%s %d\n", settingsKey, uiMode) > 0;
}
