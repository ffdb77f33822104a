#include "FileIO/FileBytes.h"

#include "gui/console/ConsoleLog.h"
#include "math/ParallelPass.h"
#include "math/WorkStatus.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one read of a pipe, or of a file longer than it said, takes at least.
constexpr size_t readStep = size_t(1) << 16;
// What the read after a file's reported size looks for: whether anything follows.
constexpr size_t probeBytes = 4096;
constexpr size_t stretchBytes = size_t(1) << 22;
// How often a wait for a silent pipe looks at the status and the clock.
constexpr int pollMilliseconds = 20;
constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
constexpr const char* waitingStage = "Waiting for the pipe's writer";

// Why a path that is neither a regular file nor a pipe is not read: a folder's size is no text
// length, and a device may never end.
const char* notAFile(mode_t mode)
{
    if (S_ISREG(mode) || S_ISFIFO(mode))
        return nullptr;
    return S_ISDIR(mode) ? "it is a folder, not a file" : "it is a device or socket, not a file";
}

// The most the memory can hold: the machine's physical memory.
size_t memoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(pageSize) : SIZE_MAX;
}

// "1.5 GiB", "300 bytes".
std::string sizeText(double bytes)
{
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    size_t unit = 0;
    while (bytes >= 1024.0 && unit + 1 < std::size(units)) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

std::string tooLarge(double bytes)
{
    return "it holds " + sizeText(bytes) + ", more than the memory (" + sizeText(static_cast<double>(memoryBytes())) +
           ") can hold";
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

FileBytes::FileBytes(const char* path, QuonMath::WorkStatus* status) : path_(path)
{
    readPath(status);
}

void FileBytes::readPath(QuonMath::WorkStatus* status)
{
    const char* path = path_.c_str();
    // Looked at before it is opened: opening a device may already wait or act.
    struct stat kind;
    if (stat(path, &kind) != 0)
        return refuse("open", std::strerror(errno));
    if (const char* why = notAFile(kind.st_mode))
        return refuse("read", why);
    // A pipe opened without blocking opens at once, with or without a writer.
    const Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.value < 0)
        return refuse("open", std::strerror(errno));
    // What was looked at may have been replaced before the open.
    if (fstat(file.value, &kind) != 0)
        return refuse("read", std::strerror(errno));
    if (const char* why = notAFile(kind.st_mode))
        return refuse("read", why);
    try {
        if (S_ISREG(kind.st_mode))
            readRegular(file.value, static_cast<size_t>(std::max<off_t>(kind.st_size, 0)));
        else
            readOn(file.value, true, status);
    } catch (const std::bad_alloc&) {
        const double needed = std::max(static_cast<double>(kind.st_size), static_cast<double>(size_));
        bytes_ = {};
        size_ = 0;
        refuse("read", "there is not enough memory for its " + sizeText(needed));
    }
}

std::string FileBytes::failure() const
{
    return whole() ? std::string() : std::string("couldn't ") + verb_ + " " + path_ + ": " + why_;
}

std::string FileBytes::reason() const
{
    return whole() ? std::string() : std::string("couldn't ") + verb_ + " the file: " + why_;
}

bool FileBytes::report() const
{
    if (!whole() && !stopped_)
        consoleError("%s", failure().c_str());
    return whole();
}

std::string_view FileBytes::text() const
{
    std::string_view text = bytes();
    if (text.substr(0, std::strlen(byteOrderMark)) == byteOrderMark)
        text.remove_prefix(std::strlen(byteOrderMark));
    return text;
}

void FileBytes::refuse(const char* verb, const std::string& why)
{
    verb_ = verb;
    why_ = why;
}

void FileBytes::readRegular(int descriptor, size_t reportedSize)
{
    // Refused by its size before anything is allocated for it.
    if (reportedSize > memoryBytes())
        return refuse("read", tooLarge(static_cast<double>(reportedSize)));
    // Straight into storage left unset, in stretches on all threads, which share the copying and
    // the first touch of tens of megabytes. A file that came short is read again from its start
    // in one pass; what follows the size it reported (a file grown meanwhile) is read on.
    if (reportedSize > 0) {
        grow(reportedSize);
        if (readInStretches(descriptor, reportedSize))
            size_ = reportedSize;
        // The stretches leave the file's offset where it was.
        if (lseek(descriptor, static_cast<off_t>(size_), SEEK_SET) < 0)
            return refuse("read", std::strerror(errno));
    }
    readOn(descriptor, false, nullptr);
}

void FileBytes::readOn(int descriptor, bool pipe, QuonMath::WorkStatus* status)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastText = Clock::now();
    bool waiting = false;
    char probe[probeBytes];
    for (;;) {
        // With no room left, a small read finds out whether anything follows before the text
        // is moved into larger storage.
        const bool full = size_ == bytes_.size();
        char* into = full ? probe : bytes_.data() + size_;
        const ssize_t got = ::read(descriptor, into, full ? sizeof probe : bytes_.size() - size_);
        if (got > 0) {
            if (full) {
                if (size_ + static_cast<size_t>(got) > memoryBytes())
                    return refuse("read", tooLarge(static_cast<double>(size_ + static_cast<size_t>(got))));
                grow(std::max(2 * size_, size_ + readStep));
                std::memcpy(bytes_.data() + size_, probe, static_cast<size_t>(got));
            }
            size_ += static_cast<size_t>(got);
            lastText = Clock::now();
            continue;
        }
        if (got == 0) {
            // A pipe ends when its last writer is gone; one that never had a writer ends at once.
            if (pipe && size_ == 0)
                refuse("read", "it is a pipe that no program writes to");
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return refuse("read", std::string("a read failed: ") + std::strerror(errno));
        // A pipe whose writer is silent: the progress dialog says what it waits for, and its
        // Cancel ends the wait.
        if (status && !waiting)
            status->enter(waitingStage);
        waiting = true;
        if (status && status->stopRequested()) {
            stopped_ = true;
            return refuse("read", "the reading was stopped");
        }
        if (!status && std::chrono::duration<double>(Clock::now() - lastText).count() > pipeSilenceSeconds) {
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%g", pipeSilenceSeconds);
            return refuse("read", std::string("the pipe's writer sent nothing for ") + seconds + " s");
        }
        pollfd wait = {descriptor, POLLIN, 0};
        poll(&wait, 1, pollMilliseconds);
    }
}

bool FileBytes::readInStretches(int descriptor, size_t bytes)
{
    std::atomic<bool> whole{true};
    QuonMath::parallelChunks(
        static_cast<long>((bytes + stretchBytes - 1) / stretchBytes), 1, 2, [&](long first, long last) {
            for (long k = first; k < last && whole; ++k) {
                size_t at = static_cast<size_t>(k) * stretchBytes;
                const size_t end = std::min(bytes, at + stretchBytes);
                while (at < end) {
                    const ssize_t got = pread(descriptor, bytes_.data() + at, end - at, static_cast<off_t>(at));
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

void FileBytes::grow(size_t capacity)
{
    QuonMath::FlatArray<char> grown(capacity);
    if (size_ > 0)
        std::memcpy(grown.data(), bytes_.data(), size_);
    bytes_ = std::move(grown);
}

std::unique_ptr<std::FILE, int (*)(std::FILE*)> memoryStream(std::string_view bytes)
{
    // fmemopen wants storage even for no bytes.
    static char none[1];
    return {fmemopen(bytes.empty() ? none : const_cast<char*>(bytes.data()), bytes.size(), "rb"), std::fclose};
}
