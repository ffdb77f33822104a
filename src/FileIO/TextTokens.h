#pragma once
// The one tokenizer of the text file formats.

#include <string>
#include <vector>

// The runs of `line` between any of the separator characters; empty runs are dropped.
std::vector<std::string> splitTokens(const std::string& line, const char* separators);
