#pragma once
// What this process holds in memory: its resident set now, and its peak (benchmarks, long GUI sessions).

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

inline double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// The peak resident set of this process (RUSAGE_SELF) or of its waited-for children.
inline double peakMegabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}
