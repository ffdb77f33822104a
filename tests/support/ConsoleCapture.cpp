/*
 * Redirects console output into text_ for the object's lifetime, appending '\n' after each
 * finished line, and puts the earlier sink back on destruction.
 */
#include "support/ConsoleCapture.h"

#include <sstream>

ConsoleCapture::ConsoleCapture()
{
    previous_ = setConsoleSink([this](const std::string& text, bool endsLine) {
        text_ += text;
        if (endsLine)
            text_ += '\n';
    });
}

ConsoleCapture::~ConsoleCapture()
{
    setConsoleSink(previous_);
}

std::vector<std::string> ConsoleCapture::lines() const
{
    std::vector<std::string> result;
    std::istringstream in(text_);
    // getline strips each '\n', so "a\nb\n" yields {"a", "b"} with no trailing empty line.
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::string ConsoleCapture::text() const
{
    return text_;
}

bool ConsoleCapture::contains(const std::string& fragment) const
{
    return text_.find(fragment) != std::string::npos;
}
