#include "FileIO/TextPieces.h"

#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t pieceBytes = size_t(1) << 20;
// What a pipe or a file longer than it said is read in at least.
constexpr size_t readStep = size_t(1) << 16;

// Why a path that is neither a regular file nor a pipe is not read: a folder's size is no text
// length (a string of it threw), and a device may never end.
const char* notAFile(mode_t mode)
{
    if (S_ISREG(mode) || S_ISFIFO(mode))
        return nullptr;
    return S_ISDIR(mode) ? "it is a folder, not a file" : "it is a device or socket, not a file";
}

// Closes the descriptor when it goes.
struct Descriptor {
    int value;
    ~Descriptor()
    {
        if (value >= 0)
            close(value);
    }
};
} // namespace

TextPieces::TextPieces(const char* path) : path_(path)
{
    // Looked at before it is opened: opening a device may already wait or act.
    struct stat status;
    if (stat(path, &status) != 0)
        return;
    if (const char* why = notAFile(status.st_mode)) {
        opened_ = true;
        failure_ = why;
        return;
    }
    const Descriptor file{open(path, O_RDONLY | O_CLOEXEC)};
    if (file.value < 0)
        return;
    opened_ = true;
    // What was looked at may have been replaced before the open.
    if (fstat(file.value, &status) != 0) {
        failure_ = std::strerror(errno);
        return;
    }
    if (const char* why = notAFile(status.st_mode)) {
        failure_ = why;
        return;
    }
    read(file.value, S_ISREG(status.st_mode) ? static_cast<size_t>(std::max<off_t>(status.st_size, 0)) : 0);
    if (!failure_.empty())
        return;
    while (starts_.back() < size_) {
        const size_t cut = text().find('\n', starts_.back() + pieceBytes);
        starts_.push_back(cut == std::string_view::npos ? size_ : cut + 1);
    }
}

bool TextPieces::whole() const
{
    if (opened_ && !failure_.empty())
        consoleError("couldn't read %s: %s", path_.c_str(), failure_.c_str());
    return opened_ && failure_.empty();
}

std::string_view TextPieces::piece(long p) const
{
    return text().substr(starts_[p], starts_[p + 1] - starts_[p]);
}

void TextPieces::read(int descriptor, size_t reportedSize)
{
    // Straight into storage left unset, the reported size in stretches on all threads, which
    // share the copying and the first touch of tens of megabytes. What follows (a pipe's text, a
    // file grown meanwhile) is read on in growing steps; a file that came short is read again
    // from its start in one pass.
    size_t capacity = reportedSize;
    if (capacity > 0) {
        grow(capacity);
        if (readInStretches(descriptor, capacity))
            size_ = capacity;
        // The stretches leave the file's offset where it was.
        if (lseek(descriptor, static_cast<off_t>(size_), SEEK_SET) < 0) {
            failure_ = std::strerror(errno);
            return;
        }
    }
    for (;;) {
        if (size_ == capacity)
            grow(capacity = std::max(2 * capacity, size_ + readStep));
        const ssize_t got = ::read(descriptor, text_.data() + size_, capacity - size_);
        if (got == 0)
            return;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failure_ = std::string("a read failed: ") + std::strerror(errno);
            return;
        }
        size_ += static_cast<size_t>(got);
    }
}

void TextPieces::grow(size_t capacity)
{
    QuonMath::FlatArray<char> grown(capacity);
    if (size_ > 0)
        std::memcpy(grown.data(), text_.data(), size_);
    text_ = std::move(grown);
}

bool TextPieces::readInStretches(int descriptor, size_t bytes)
{
    constexpr size_t stretch = size_t(1) << 22;
    std::atomic<bool> whole{true};
    QuonMath::parallelChunks(static_cast<long>((bytes + stretch - 1) / stretch), 1, 2, [&](long first, long last) {
        for (long k = first; k < last && whole; ++k) {
            size_t at = static_cast<size_t>(k) * stretch;
            const size_t end = std::min(bytes, at + stretch);
            while (at < end) {
                const ssize_t got = pread(descriptor, text_.data() + at, end - at, static_cast<off_t>(at));
                if (got <= 0) {
                    whole = false;
                    break;
                }
                at += static_cast<size_t>(got);
            }
        }
    });
    return whole;
}
