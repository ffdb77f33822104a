#pragma once
// The one tokenizer of the text file formats.

#include <string>
#include <string_view>
#include <vector>

// The runs of `line` between any of the separator characters; empty runs are dropped.
std::vector<std::string> splitTokens(const std::string& line, const char* separators);
// The same runs as views into `line`, in place of the tokens' previous contents: for readers of
// millions of lines, which would otherwise allocate every token.
void splitTokens(std::string_view line, const char* separators, std::vector<std::string_view>& tokens);
