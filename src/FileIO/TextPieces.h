#pragma once
// A whole text file read at once and cut at line breaks into pieces of about a megabyte, so that
// a reader of millions of lines can count and parse the pieces on all threads and join them in
// file order.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole file into text; false when it cannot be opened. bad tells whether a read failed
// after it was.
bool readWholeFile(const char* path, std::string& text, bool& bad);

class TextPieces {
public:
    explicit TextPieces(const char* path);

    // False when the file cannot be opened; bad when a read failed after it was.
    bool opened() const { return opened_; }
    bool bad() const { return bad_; }
    long count() const { return static_cast<long>(starts_.size()) - 1; }
    // Piece p: whole lines, each with its break (the file's last one may have none).
    std::string_view piece(long p) const;

private:
    std::string text_;
    std::vector<size_t> starts_;
    bool opened_ = false;
    bool bad_ = false;
};

// Calls line(view) for each line of a piece, without its break, as getline hands them out.
template <class Line>
void forEachPieceLine(std::string_view piece, Line&& line)
{
    for (size_t at = 0; at < piece.size();) {
        const size_t end = std::min(piece.find('\n', at), piece.size());
        line(piece.substr(at, end - at));
        at = end + 1;
    }
}
