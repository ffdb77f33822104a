#pragma once
// The tight-memory mode of the benchmarks: the page cache filled with the pages of a file of its
// own until little memory is free, as on a desktop whose files and other programs hold most of
// it. Every allocation of the measured work then waits for the kernel to reclaim, and a huge page
// for it to compact memory. The cache is reclaimable, so other processes lose nothing but some
// time; the file is removed when the scope ends.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class MemoryPressure {
public:
    // Fills the cache until about leftGigabytes stay free (nothing when that much or less is free now).
    explicit MemoryPressure(double leftGigabytes)
    {
        const double fill = freeGigabytes() - leftGigabytes;
        if (fill <= 0.0)
            return;
        char name[] = "/tmp/vt_memory_pressureXXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        path = name;
        const std::vector<char> chunk(size_t(1) << 24, 1);
        for (double written = 0.0; written < fill; written += chunk.size() / 1e9) {
            if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size()))
                break;
        }
        // Written back, the pages stay cached but clean: reclaimable without writing.
        fdatasync(fd);
        close(fd);
    }
    ~MemoryPressure()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    MemoryPressure(const MemoryPressure&) = delete;
    MemoryPressure& operator=(const MemoryPressure&) = delete;

    // MemFree of /proc/meminfo.
    static double freeGigabytes()
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        double kilobytes = 0.0;
        std::string unit;
        while (meminfo >> key >> kilobytes >> unit) {
            if (key == "MemFree:")
                return kilobytes * 1024.0 / 1e9;
        }
        return 0.0;
    }

    // The kernel's count of allocations that waited for memory to be compacted (/proc/vmstat).
    static double compactionStalls()
    {
        std::ifstream vmstat("/proc/vmstat");
        std::string key;
        double value = 0.0;
        while (vmstat >> key >> value) {
            if (key == "compact_stall")
                return value;
        }
        return 0.0;
    }

private:
    std::string path;
};
