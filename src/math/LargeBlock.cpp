#include "math/LargeBlock.h"

#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace QuonMath {

namespace {
bool overAligned(size_t alignment)
{
    return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}

// A huge page costs nothing to the kernel only while it holds free blocks of that size; without
// them every fault of an advised block waits for memory to be reclaimed and compacted.
bool hugePagesToGive(size_t bytes)
{
    std::ifstream buddyInfo("/proc/buddyinfo");
    return buddyInfo && freeHugePageBytes(buddyInfo, static_cast<size_t>(sysconf(_SC_PAGESIZE))) >= 2 * bytes;
}
} // namespace

size_t freeHugePageBytes(std::istream& buddyInfo, size_t pageBytes)
{
    size_t hugeOrder = 0;
    while ((pageBytes << hugeOrder) < largeBlockBytes)
        ++hugeOrder;
    size_t bytes = 0;
    std::string line;
    while (std::getline(buddyInfo, line)) {
        // "Node 0, zone   Normal   n0 n1 n2 ...": the free blocks of each order, one page << order.
        std::istringstream fields(line);
        std::string node, nodeId, zone, zoneName;
        if (!(fields >> node >> nodeId >> zone >> zoneName) || node != "Node" || zone != "zone")
            continue;
        size_t count = 0;
        for (size_t order = 0; fields >> count; ++order) {
            if (order >= hugeOrder)
                bytes += count * (pageBytes << order);
        }
    }
    return bytes;
}

void* allocateLargeBlock(size_t bytes, size_t alignment)
{
    if (bytes < largeBlockBytes || memorySanitized)
        return overAligned(alignment) ? ::operator new(bytes, std::align_val_t(alignment)) : ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    if (hugePagesToGive(bytes))
        madvise(block, bytes, MADV_HUGEPAGE);
    return block;
}

void releaseLargeBlock(void* block, size_t bytes, size_t alignment)
{
    if (!block)
        return;
    if (bytes >= largeBlockBytes && !memorySanitized)
        munmap(block, bytes);
    else if (overAligned(alignment))
        ::operator delete(block, std::align_val_t(alignment));
    else
        ::operator delete(block);
}

} // namespace QuonMath
