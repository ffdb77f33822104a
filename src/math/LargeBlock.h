#pragma once
// The memory of the program's large arrays (element batches, flat arrays, the lists of a mesh's
// elements): from 2 MiB on a block is mapped on its own and, while the kernel holds free 2 MiB
// blocks for twice its size, advised huge pages, so its first touch faults once per 2 MiB;
// smaller blocks come from the heap. Advised without free huge pages, every fault waited for the
// kernel to reclaim and compact memory (hundreds of stalls in a mesh build when little was free).

#include "math/ThreadSanitizer.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace QuonMath {

// Under the address and thread sanitizers every block comes from the heap, which they check.
#if defined(__SANITIZE_ADDRESS__) || defined(QUON_THREAD_SANITIZER)
constexpr bool memorySanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memorySanitized = true;
#else
constexpr bool memorySanitized = false;
#endif
#else
constexpr bool memorySanitized = false;
#endif

// From this size on a block is mapped and advised huge pages.
constexpr size_t largeBlockBytes = size_t(1) << 21;

// The bytes in free blocks of at least 2 MiB that a /proc/buddyinfo listing shows.
size_t freeHugePageBytes(std::istream& buddyInfo, size_t pageBytes);

// bytes at the given alignment (at most a page for mapped blocks); throws std::bad_alloc.
void* allocateLargeBlock(size_t bytes, size_t alignment);
// Frees a block of allocateLargeBlock with the same size and alignment.
void releaseLargeBlock(void* block, size_t bytes, size_t alignment);

// The allocator of large std::vectors: their storage through allocateLargeBlock.
template <class T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() noexcept = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(allocateLargeBlock(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, size_t n) { releaseLargeBlock(p, n * sizeof(T), alignof(T)); }
};

template <class T, class U>
bool operator==(const LargeArrayAllocator<T>&, const LargeArrayAllocator<U>&)
{
    return true;
}
template <class T, class U>
bool operator!=(const LargeArrayAllocator<T>&, const LargeArrayAllocator<U>&)
{
    return false;
}

// The allocator of large std::vectors whose elements a parallel pass writes before anything reads
// them: resizing leaves new elements unwritten, so no one thread zeroes the array and takes all of
// its page faults; the threads of the filling pass fault in the pages they fill.
template <class T>
struct FilledLaterAllocator : LargeArrayAllocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements left unwritten must need no construction");
    template <class U>
    struct rebind {
        using other = FilledLaterAllocator<U>;
    };

    FilledLaterAllocator() noexcept = default;
    template <class U>
    FilledLaterAllocator(const FilledLaterAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A std::vector whose new elements are left for a parallel pass to write first.
template <class T>
using FilledLaterArray = std::vector<T, FilledLaterAllocator<T>>;

} // namespace QuonMath
