// The settings-file reader on any text: it takes the number after "PROGRAM_UI_MODE" and any white
// space, however long the file, as the scan "PROGRAM_UI_MODE %d" would, refusing a number outside
// int; otherwise the mode stays. A value written reads back the same.

#include "FuzzSupport.h"
#include "gui/ProgramSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = writeFuzzFile("config.txt", text);
    constexpr int untouched = 4242;
    int mode = untouched;
    readProgramSettings(path.c_str(), mode);

    // The value the scan gives: its "%n" finds where the number starts (the text up to a zero
    // byte, where both the scan and the reader stop).
    int expected = untouched;
    int start = -1;
    std::sscanf(text.c_str(), "PROGRAM_UI_MODE %n", &start);
    if (start >= 0) {
        const char* number = text.c_str() + start;
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(number, &end, 10);
        if (end != number && errno != ERANGE && value >= INT_MIN && value <= INT_MAX)
            expected = static_cast<int>(value);
    }
    FUZZ_CHECK(mode == expected);

    FUZZ_CHECK(writeProgramSettings(path.c_str(), mode));
    int back = mode + 1;
    readProgramSettings(path.c_str(), back);
    FUZZ_CHECK(back == mode);
    return 0;
}
