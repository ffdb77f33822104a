/*
 * Splits a read file's text into line-aligned pieces, recording each piece's start offset in
 * starts_.
 */
#include "FileIO/TextPieces.h"

namespace {
constexpr size_t pieceBytes = size_t(1) << 20;
} // namespace

TextPieces::TextPieces(const char* path, QuonMath::WorkStatus* status) : file_(path, status)
{
    const std::string_view all = text();
    // Each cut follows the first line break at least pieceBytes past the previous start; empty
    // text yields zero pieces.
    while (starts_.back() < all.size()) {
        const size_t cut = all.find('\n', starts_.back() + pieceBytes);
        starts_.push_back(cut == std::string_view::npos ? all.size() : cut + 1);
    }
}

std::string_view TextPieces::piece(long p) const
{
    // Piece p runs from its start to the next piece's start.
    return text().substr(starts_[p], starts_[p + 1] - starts_[p]);
}
