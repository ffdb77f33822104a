/*
 * Splits lines into separator-delimited runs; the string overload runs the view overload and
 * copies each view into an owned string.
 */
#include "FileIO/TextTokens.h"

void splitTokens(std::string_view line, const char* separators, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    size_t start = line.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const size_t end = line.find_first_of(separators, start);
        tokens.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // When the last token reaches the end of the line, end is npos and the loop stops;
        // otherwise the whole separator run is skipped, so "a,,b" gives two tokens.
        start = end == std::string_view::npos ? end : line.find_first_not_of(separators, end);
    }
}

std::vector<std::string> splitTokens(const std::string& line, const char* separators)
{
    std::vector<std::string_view> views;
    splitTokens(std::string_view(line), separators, views);
    return std::vector<std::string>(views.begin(), views.end());
}
