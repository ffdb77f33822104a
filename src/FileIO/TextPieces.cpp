#include "FileIO/TextPieces.h"

#include <fstream>
#include <iterator>

namespace {
constexpr size_t pieceBytes = size_t(1) << 20;
} // namespace

bool readWholeFile(const char* path, std::string& text, bool& bad)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // In one read where the size is known; what the stream still holds after it is appended.
    const std::streamoff size = in.tellg();
    if (size >= 0 && in.seekg(0)) {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<size_t>(in.gcount()));
        in.clear(in.rdstate() & std::ios::badbit);
    }
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bad = in.bad();
    return true;
}

TextPieces::TextPieces(const char* path) : starts_{0}
{
    opened_ = readWholeFile(path, text_, bad_);
    while (starts_.back() < text_.size()) {
        const size_t cut = text_.find('\n', starts_.back() + pieceBytes);
        starts_.push_back(cut == std::string::npos ? text_.size() : cut + 1);
    }
}

std::string_view TextPieces::piece(long p) const
{
    return std::string_view(text_).substr(starts_[p], starts_[p + 1] - starts_[p]);
}
