#pragma once
// A whole text file (FileBytes) cut at line breaks into pieces of about a megabyte, so that a
// reader of millions of lines can count and parse the pieces on all threads and join them in file
// order.

#include "FileIO/FileBytes.h"

#include <string_view>
#include <vector>

class TextPieces {
public:
    explicit TextPieces(const char* path, QuonMath::WorkStatus* status = nullptr);

    // True when the text was read whole; else false, with one console line naming the file and
    // why (none after a stop the status asked for, which its caller reports).
    bool whole() const { return file_.report(); }
    std::string_view text() const { return file_.text(); }
    long count() const { return static_cast<long>(starts_.size()) - 1; }
    // Piece p: whole lines, each with its break (the file's last one may have none).
    std::string_view piece(long p) const;

private:
    FileBytes file_;
    std::vector<size_t> starts_{0};
};

// Calls line(view) for each line of a piece, without its break, as getline hands them out.
template <class Line>
void forEachPieceLine(std::string_view piece, Line&& line)
{
    for (size_t at = 0; at < piece.size();)
        line(nextLine(piece, at));
}
