#pragma once
// Line-based reading and writing shared by the text formats: a reader that hands out the
// non-blank lines as tokens and reports every failure as one console line naming the file and
// the line, and a writer through a C stream so that "%f" gives six decimals.

#include "FileIO/FileBytes.h"
#include "FileIO/NumberTokens.h"
#include "FileIO/TextTokens.h"
#include "gui/console/ConsoleLog.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The data lines of a text file as tokens; blank lines are skipped. Every failure prints one
// line naming the file and the line.
class TextLineReader {
public:
    explicit TextLineReader(const char* path) : path_(path), file_(path) {}

    // True when the file was read whole; else false, with one console line naming it and why.
    bool whole() const { return file_.report(); }

    // The next non-blank line; false (reported) at the end of the file.
    bool next(std::vector<std::string>& tokens)
    {
        const std::string_view text = file_.text();
        while (at_ < text.size()) {
            const std::string_view line = nextLine(text, at_);
            ++lineNumber_;
            tokens = splitTokens(std::string(line), " \t\r");
            if (!tokens.empty())
                return true;
        }
        ++lineNumber_;
        return fail("the file ends early");
    }

    // The next line as exactly count numbers.
    bool numberLine(size_t count, Precision precision, double* out)
    {
        std::vector<std::string> tokens;
        if (!next(tokens))
            return false;
        if (tokens.size() != count)
            return fail("expected " + std::to_string(count) + " numbers, found " + std::to_string(tokens.size()));
        for (size_t i = 0; i < count; ++i)
            if (!number(tokens[i], precision, out[i]))
                return false;
        return true;
    }

    bool number(const std::string& token, Precision precision, double& value)
    {
        return parseNumber(token, precision, value) || fail(notANumber(token, precision));
    }

    bool integer(const std::string& token, int& value)
    {
        return parseInteger(token, value) || fail(notAnInteger(token));
    }

    // A count line: one integer, not negative.
    bool count(int& n)
    {
        std::vector<std::string> tokens;
        if (!next(tokens))
            return false;
        if (tokens.size() != 1)
            return fail("expected a count");
        if (!integer(tokens[0], n))
            return false;
        if (n < 0)
            return fail("the count is negative");
        return true;
    }

    bool fail(const std::string& what) const
    {
        consoleError("%s, line %d: %s", path_.c_str(), lineNumber_, what.c_str());
        return false;
    }

private:
    std::string path_;
    FileBytes file_;
    size_t at_ = 0;
    int lineNumber_ = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes through a C stream so that "%f" gives the format's six decimals; false when the file
// cannot be created or a write fails.
template <class Write>
bool writeText(const char* path, Write write)
{
    std::FILE* raw = std::fopen(path, "w");
    if (!raw)
        return false;
    std::unique_ptr<std::FILE, FileCloser> file(raw);
    write(raw);
    const bool written = !std::ferror(raw);
    return std::fclose(file.release()) == 0 && written;
}
