#pragma once
// A whole text file read at once and cut at line breaks into pieces of about a megabyte, so that
// a reader of millions of lines can count and parse the pieces on all threads and join them in
// file order. A regular file is read in stretches on all threads, a pipe as its text comes; the
// size a file reports only sizes the first read. Anything else (a folder, a device) is refused
// unread.

#include "math/FlatArray.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TextPieces {
public:
    explicit TextPieces(const char* path);

    // False when there is nothing at the path or it may not be read.
    bool opened() const { return opened_; }
    // Why the text was not read whole, once opened ("it is a folder, not a file"); empty when it was.
    const std::string& failure() const { return failure_; }
    // True when the text was read whole; else false, with one console line naming the file and
    // why where it was opened (one that was not is its caller's to report).
    bool whole() const;
    std::string_view text() const { return {text_.data(), size_}; }
    long count() const { return static_cast<long>(starts_.size()) - 1; }
    // Piece p: whole lines, each with its break (the file's last one may have none).
    std::string_view piece(long p) const;

private:
    void read(int descriptor, size_t reportedSize);
    // Room for capacity characters, keeping those read.
    void grow(size_t capacity);
    // Reads the first bytes of the file on all threads; false when any stretch came short.
    bool readInStretches(int descriptor, size_t bytes);

    std::string path_;
    QuonMath::FlatArray<char> text_;
    size_t size_ = 0;
    std::vector<size_t> starts_{0};
    bool opened_ = false;
    std::string failure_;
};

// The line of text that starts at `at`, without its break (a last line without one included);
// at moves past the break.
inline std::string_view nextLine(std::string_view text, size_t& at)
{
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}

// Calls line(view) for each line of a piece, without its break, as getline hands them out.
template <class Line>
void forEachPieceLine(std::string_view piece, Line&& line)
{
    for (size_t at = 0; at < piece.size();)
        line(nextLine(piece, at));
}
