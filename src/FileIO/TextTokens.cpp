#include "FileIO/TextTokens.h"

std::vector<std::string> splitTokens(const std::string& line, const char* separators)
{
    std::vector<std::string> tokens;
    size_t start = line.find_first_not_of(separators);
    while (start != std::string::npos) {
        const size_t end = line.find_first_of(separators, start);
        tokens.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : line.find_first_not_of(separators, end);
    }
    return tokens;
}
