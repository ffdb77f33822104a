#include "math/ListStorage.h"

#include <new>

#include <sys/mman.h>

namespace QuonMath {

namespace {
constexpr size_t granuleBytes = size_t(1) << list_storage::granuleShift;

// The map is reserved once for the process; only the words of granules ever used are touched.
uint64_t* granuleMap()
{
    static uint64_t* const map = [] {
        void* memory = mmap(nullptr, list_storage::granuleCount / 8, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        auto* words = static_cast<uint64_t*>(memory);
        __atomic_store_n(&list_storage::carvedGranules, words, __ATOMIC_RELEASE);
        return words;
    }();
    return map;
}

void markGranules(const char* first, size_t bytes, bool carved)
{
    uint64_t* map = granuleMap();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(first) >> list_storage::granuleShift;
    for (uintptr_t g = begin; g < begin + bytes / granuleBytes; ++g) {
        const uint64_t bit = uint64_t(1) << (g % 64);
        if (carved)
            __atomic_fetch_or(&map[g / 64], bit, __ATOMIC_RELEASE);
        else
            __atomic_fetch_and(&map[g / 64], ~bit, __ATOMIC_RELEASE);
    }
}
} // namespace

void** ListPool::take(size_t count)
{
    if (!listCarvingOn || count == 0)
        return nullptr;
    // Whole granules, so no heap block ever shares a granule with a pool block.
    const size_t bytes = (count * sizeof(void*) + granuleBytes - 1) & ~(granuleBytes - 1);
    void* memory = mmap(nullptr, bytes + granuleBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    char* const mapped = static_cast<char*>(memory);
    char* const first = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mapped) + granuleBytes - 1) &
                                                ~(granuleBytes - 1));
    const size_t head = static_cast<size_t>(first - mapped);
    if (head > 0)
        munmap(mapped, head);
    munmap(first + bytes, granuleBytes - head);
    // A block smaller than a huge page stays in small pages: a small mesh keeps a small footprint.
    if (count * sizeof(void*) >= granuleBytes)
        madvise(first, bytes, MADV_HUGEPAGE);
    markGranules(first, bytes, true);
    blocks.push_back({first, bytes});
    return reinterpret_cast<void**>(first);
}

void ListPool::clear()
{
    for (const Block& block : blocks) {
        markGranules(block.first, block.bytes, false);
        munmap(block.first, block.bytes);
    }
    blocks.clear();
}

} // namespace QuonMath
