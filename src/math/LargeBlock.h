#pragma once
// The memory of the program's large arrays (element batches, flat arrays, the lists of a mesh's
// elements): from 2 MiB on a block is mapped on its own and advised huge pages, so its first
// touch faults once per 2 MiB where the kernel has huge pages to give; smaller blocks come from
// the heap. Only these blocks ask for huge pages: asking for all of the heap (the allocator's
// process-wide setting) made the kernel stall compacting memory when little was free.

#include "math/ThreadSanitizer.h"

#include <cstddef>
#include <memory>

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

} // namespace QuonMath
