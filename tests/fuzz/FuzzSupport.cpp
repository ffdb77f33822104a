/*
 * Keeps every fuzz file in one folder per process, named after the process id, created on first
 * use, made the working directory and removed when the program exits. The file-writing helpers all
 * go through that folder. splitFuzzFiles cuts one input into a fixed number of file texts.
 * FuzzConsole swaps in a console sink that gathers whole lines and puts the previous sink back
 * when it dies. fuzzFailure prints the broken condition and aborts.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

class FuzzFolder {
public:
    FuzzFolder()
        : path_(std::filesystem::temp_directory_path() / ("veltrane-fuzz-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~FuzzFolder()
    {
        // The error_code overload keeps a failed removal at exit from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const FuzzFolder& fuzzFolder()
{
    // A function-local static, so the folder and working-directory change happen on the first path
    // asked for, not at load.
    static const FuzzFolder folder;
    return folder;
}

} // namespace

std::string fuzzFilePath(const std::string& name)
{
    return (fuzzFolder().path() / name).string();
}

std::string writeFuzzFile(const std::string& name, const std::string& bytes)
{
    const std::string path = fuzzFilePath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

std::vector<std::string> splitFuzzFiles(const uint8_t* data, size_t size, size_t parts)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string separator(fuzzFileSeparator);
    std::vector<std::string> files;
    size_t start = 0;
    // Stops after parts − 1 separators; the last part takes the rest whole, separators included.
    // For "a\n~~~~\nb" with two parts, the separator is at 1, so the parts are "a\n" and "b".
    while (files.size() + 1 < parts) {
        const size_t end = input.find(separator, start);
        if (end == std::string::npos)
            break;
        // The separator's first line break ends the file before it.
        files.push_back(input.substr(start, end + 1 - start));
        start = end + separator.size();
    }
    files.push_back(input.substr(std::min(start, input.size())));
    // Pads with empty texts: an input with no separator gives {input, ""}.
    files.resize(parts);
    return files;
}

std::string textAfterByteOrderMark(const std::string& bytes)
{
    const std::string mark = "\xEF\xBB\xBF";
    return bytes.compare(0, mark.size(), mark) == 0 ? bytes.substr(mark.size()) : bytes;
}

bool mentionsSystemFiles(const std::string& text)
{
    for (const char* folder : {"dev/", "proc/", "sys/"})
        if (text.find(folder) != std::string::npos)
            return true;
    return false;
}

FuzzConsole::FuzzConsole()
{
    // Text is gathered until a write ends its line; a trailing unended fragment is never counted
    // as a line.
    previous_ = setConsoleSink([this](const std::string& text, bool endsLine) {
        open_ += text;
        if (endsLine) {
            lines_.push_back(open_);
            open_.clear();
        }
    });
}

FuzzConsole::~FuzzConsole()
{
    // Consoles nest, so they must die in reverse order of creation for the right sink to return.
    setConsoleSink(std::move(previous_));
}

int FuzzConsole::errorLines() const
{
    // rfind at position 0 tests only for the prefix.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                          [](const std::string& line) { return line.rfind("ERROR", 0) == 0; }));
}

bool FuzzConsole::contains(const std::string& fragment) const
{
    return std::any_of(lines_.begin(), lines_.end(),
                       [&fragment](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void fuzzFailure(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
    std::abort();
}
