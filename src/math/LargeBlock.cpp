#include "math/LargeBlock.h"

#include <new>

#include <sys/mman.h>

namespace QuonMath {

namespace {
bool overAligned(size_t alignment)
{
    return alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}
} // namespace

void* allocateLargeBlock(size_t bytes, size_t alignment)
{
    if (bytes < largeBlockBytes || memorySanitized)
        return overAligned(alignment) ? ::operator new(bytes, std::align_val_t(alignment)) : ::operator new(bytes);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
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
