/*
 * Parses each token by copying it into a NUL-terminated buffer and running a C strto* function on
 * it, accepting only when all that follows is white space. The integer-range and finite checks
 * build on that. The message builders parse a refused token again to say which way it failed,
 * quoting it escaped and cut.
 */
#include "FileIO/NumberTokens.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr const char* whiteSpace = " \t\r\n\v\f";
// A message shows at most this much of a token.
constexpr size_t quotedLength = 40;

// Runs parse on the token alone, NUL-terminated, as the C parsers need: within a file's text they
// would read on into the next token. True when parse took all of it but white space.
template <class Parse>
bool parseWhole(std::string_view token, Parse parse)
{
    // Tokens under 64 bytes are copied to the stack; longer ones go to a string, so no length is
    // refused.
    char small[64];
    std::string large;
    const char* text = small;
    if (token.size() < sizeof small) {
        std::memcpy(small, token.data(), token.size());
        small[token.size()] = '\0';
    } else {
        large.assign(token);
        text = large.c_str();
    }
    char* end = nullptr;
    // Cleared so that a caller sees ERANGE from this parse alone, as parseInteger does.
    errno = 0;
    parse(text, &end);
    // Nothing consumed, as for "abc" or an empty token.
    if (end == text)
        return false;
    const size_t used = static_cast<size_t>(end - text);
    // "1.5x" stops at the x and is refused.
    return token.find_first_not_of(whiteSpace, used) == std::string_view::npos;
}

} // namespace

bool parseAnyNumber(std::string_view token, Precision precision, double& value)
{
    double parsed = 0.0;
    if (!parseWhole(token, [&](const char* text, char** end) {
            parsed =
                precision == Precision::single ? static_cast<double>(std::strtof(text, end)) : std::strtod(text, end);
        }))
        return false;
    value = parsed;
    return true;
}

bool parseNumber(std::string_view token, Precision precision, double& value)
{
    double parsed = 0.0;
    // An overflowing "1e39" in single precision comes back from strtof as infinity and is refused
    // here.
    if (!parseAnyNumber(token, precision, parsed) || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool parseInteger(std::string_view token, long& value)
{
    long parsed = 0;
    const bool whole = parseWhole(token, [&](const char* text, char** end) { parsed = std::strtol(text, end, 10); });
    if (!whole || errno == ERANGE)
        return false;
    value = parsed;
    return true;
}

bool parseInteger(std::string_view token, int& value)
{
    long parsed = 0;
    // Where long is wider than int, "3000000000" passes the long parse and is refused here.
    if (!parseInteger(token, parsed) || parsed < std::numeric_limits<int>::min() ||
        parsed > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string escapedText(std::string_view text)
{
    std::string escaped;
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\t') {
            escaped += "\\t";
        } else if (c < 0x20 || c >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            escaped += code;
        } else {
            escaped += byte;
        }
    }
    return escaped;
}

std::string quotedToken(std::string_view token)
{
    // The cut is taken before escaping, so a token of 50 bytes shows its first 40 and "...".
    return "\"" + escapedText(token.substr(0, quotedLength)) + (token.size() > quotedLength ? "...\"" : "\"");
}

std::string notANumber(std::string_view token, Precision precision)
{
    double parsed = 0.0;
    return quotedToken(token) +
           (parseAnyNumber(token, precision, parsed) ? " is not a finite number" : " is not a number");
}

std::string notAnInteger(std::string_view token)
{
    // Digits beyond the type's range are an integer all the same, only too large.
    const bool digits =
        parseWhole(token, [](const char* text, char** end) { static_cast<void>(std::strtoll(text, end, 10)); });
    return quotedToken(token) + (digits ? " is out of range" : " is not an integer");
}
