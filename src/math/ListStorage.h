#pragma once
// Where the element lists keep their items. A mesh fills tens of millions of lists of a few
// pointers; one heap block each made the allocator and its 4 KiB page faults (the allocator's
// per-thread heaps get no huge pages) a large part of a build. A mesh instead takes big blocks
// from its ListPool, sized from counts it knows, and carves them: while a ListCarving is alive
// on a thread, lists made or grown there take their storage from its slots in turn, and a list
// that does not fit goes to the heap. Carved storage is never freed one list at a time; the
// pool frees its blocks together, after the lists in them are gone. Under the address and
// thread sanitizers nothing is carved, so every list is a heap block they check.

#include "math/LargeBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace QuonMath {

constexpr bool listCarvingOn = !memorySanitized;

namespace list_storage {
struct Cursor {
    char* next = nullptr;
    char* end = nullptr;
};
inline thread_local Cursor cursor;

// One bit per 2 MiB of address space: set where a pool block lies. Made with the first block.
constexpr int granuleShift = 21;
constexpr uintptr_t granuleCount = uintptr_t(1) << (47 - granuleShift);
inline uint64_t* carvedGranules = nullptr;

inline void* carve(size_t bytes)
{
    Cursor& c = cursor;
    if (static_cast<size_t>(c.end - c.next) < bytes)
        return nullptr;
    void* place = c.next;
    c.next += bytes;
    return place;
}

inline bool isCarved(const void* p)
{
    const uint64_t* map = __atomic_load_n(&carvedGranules, __ATOMIC_ACQUIRE);
    const uintptr_t granule = reinterpret_cast<uintptr_t>(p) >> granuleShift;
    if (!map || granule >= granuleCount)
        return false;
    return (__atomic_load_n(&map[granule / 64], __ATOMIC_RELAXED) >> (granule % 64)) & 1;
}
} // namespace list_storage

// The blocks a mesh's lists are carved from; they are huge-page advised and freed together.
class ListPool {
public:
    ListPool() = default;
    ~ListPool() { clear(); }
    ListPool(const ListPool&) = delete;
    ListPool& operator=(const ListPool&) = delete;

    // A new block of count slots, or null when count is 0 or lists are not carved (sanitizers).
    void** take(size_t count);
    // Frees every block; no list carved from them may be alive.
    void clear();

private:
    struct Block {
        char* first;
        size_t bytes;
    };
    std::vector<Block> blocks;
};

// While alive, lists made or grown on this thread take their storage from the count slots from
// block + offset on, in turn (none when block is null). Scopes nest; the inner one holds until
// it ends.
class ListCarving {
public:
    ListCarving(void** block, size_t offset, size_t count) : saved(list_storage::cursor)
    {
        if (block)
            list_storage::cursor = {reinterpret_cast<char*>(block + offset),
                                    reinterpret_cast<char*>(block + offset + count)};
        else
            list_storage::cursor = {};
    }
    ~ListCarving() { list_storage::cursor = saved; }
    ListCarving(const ListCarving&) = delete;
    ListCarving& operator=(const ListCarving&) = delete;

private:
    list_storage::Cursor saved;
};

// The allocator of every GPVector's items: carved slots when a ListCarving on this thread has
// room, else a block of its own (math/LargeBlock.h: a mesh's lists of all its elements are large).
template <class T>
struct ListAllocator {
    static_assert(alignof(T) <= alignof(void*), "slots are carved at pointer alignment");
    using value_type = T;

    ListAllocator() noexcept = default;
    template <class U>
    ListAllocator(const ListAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (listCarvingOn) {
            if (void* place = list_storage::carve(n * sizeof(T)))
                return static_cast<T*>(place);
        }
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (listCarvingOn && list_storage::isCarved(p))
            return;
        releaseLargeBlock(p, n * sizeof(T), alignof(T));
    }
};

template <class T, class U>
bool operator==(const ListAllocator<T>&, const ListAllocator<U>&)
{
    return true;
}
template <class T, class U>
bool operator!=(const ListAllocator<T>&, const ListAllocator<U>&)
{
    return false;
}

} // namespace QuonMath
