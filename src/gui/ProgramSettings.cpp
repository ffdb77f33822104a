#include "gui/ProgramSettings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char settingsKey[] = "PROGRAM_UI_MODE";
constexpr size_t keyLength = sizeof settingsKey - 1;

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
    // As the scan "PROGRAM_UI_MODE %d" reads it: the key opening the file, any white space (of
    // any length, line breaks too), then the number; but an out-of-range number is refused
    // instead of being undefined.
    std::string text;
    int c = 0;
    for (size_t i = 0; i < keyLength; ++i) {
        if ((c = std::fgetc(file.get())) != settingsKey[i])
            return;
    }
    while ((c = std::fgetc(file.get())) != EOF && std::isspace(c))
        ;
    if (c == '+' || c == '-') {
        text.push_back(static_cast<char>(c));
        c = std::fgetc(file.get());
    }
    for (; c != EOF && std::isdigit(c); c = std::fgetc(file.get()))
        text.push_back(static_cast<char>(c));
    const char* number = text.c_str();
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
