#pragma once
// The one way every reader gets at the file a user names. What the path is, is looked at before
// it is opened: only a regular file or a pipe is read; a folder, a device or a socket is refused
// unread (opening a device may already wait or act, and /dev/zero never ends). It is opened
// without blocking, so a pipe that no program writes to is refused at once, and one whose writer
// is silent is waited for only until its text comes, until the reader's WorkStatus asks to stop
// (a Cancel; the wait is its stage "Waiting for the pipe's writer") or, without one, until it has
// been silent for pipeSilenceSeconds. A file larger than
// the memory can hold is refused by its size before anything is allocated.

#include "math/FlatArray.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace QuonMath {
class WorkStatus;
}

// How long a pipe may stay silent where no Cancel can end the wait: the readers on the program's
// thread wait no longer than this, and a pipe written slowly is still read whole.
constexpr double pipeSilenceSeconds = 0.5;

class FileBytes {
public:
    explicit FileBytes(const char* path, QuonMath::WorkStatus* status = nullptr);

    // True when every byte was read.
    bool whole() const { return why_.empty(); }
    // Why not, naming the file: "couldn't open <path>: <why>" or "couldn't read <path>: <why>";
    // empty when whole.
    std::string failure() const;
    // The same for a line that names the file already: "couldn't open the file: <why>".
    std::string reason() const;
    // Prints the failure as one console error line, except after a stop the status asked for,
    // which its caller reports; returns whole().
    bool report() const;

    std::string_view bytes() const { return {bytes_.data(), size_}; }
    // The bytes as text, without a leading UTF-8 byte-order mark: editors write one before text,
    // and a reader would take the first record for a word no format knows.
    std::string_view text() const;

private:
    void readPath(QuonMath::WorkStatus* status);
    void readRegular(int descriptor, size_t reportedSize);
    void readOn(int descriptor, bool pipe, QuonMath::WorkStatus* status);
    // Reads the first bytes of the file on all threads; false when any stretch came short.
    bool readInStretches(int descriptor, size_t bytes);
    // Room for capacity bytes, keeping those read.
    void grow(size_t capacity);
    void refuse(const char* verb, const std::string& why);

    std::string path_;
    QuonMath::FlatArray<char> bytes_;
    size_t size_ = 0;
    // What was not done ("open", "read") and why; empty when the file was read whole.
    const char* verb_ = "";
    std::string why_;
    bool stopped_ = false;
};

// Bytes held elsewhere as a C stream, for the readers that parse one; null when the stream
// cannot be made (errno says why).
std::unique_ptr<std::FILE, int (*)(std::FILE*)> memoryStream(std::string_view bytes);

// The line of text that starts at `at`, without its break (a last line without one included);
// at moves past the break.
inline std::string_view nextLine(std::string_view text, size_t& at)
{
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    return line;
}
