#pragma once
// Elements of one kind made by the million in one allocation per batch instead of one each, and
// on all threads: the threads that construct the elements are the first to touch their pages,
// and large batches ask for transparent huge pages (math/LargeBlock.h), so filling a mesh does
// not wait on the allocator and on a page fault every few elements. The arena owns the elements it made and
// destroys them together, also on all threads; lists holding them must not delete them.

#include "math/GPVector.h"
#include "math/LargeBlock.h"
#include "math/ParallelPass.h"

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace QuonMath {

template <class T>
class ElementArena {
public:
    ElementArena() = default;
    ~ElementArena() { clear(); }
    ElementArena(const ElementArena&) = delete;
    ElementArena& operator=(const ElementArena&) = delete;

    // Appends count new elements to list, numbered as add would number them; make(i, place)
    // constructs element i at place (placement new) and returns it.
    template <class Make>
    void append(GPVector<T>& list, size_t count, Make&& make)
    {
        if (count == 0)
            return;
        Block block;
        block.first = static_cast<T*>(allocateLargeBlock(count * sizeof(T), alignof(T)));
        block.count = count;
        blocks.push_back(block);
        const size_t base = list.size();
        list.items.resize(base + count);
        parallelFor(count, [&](int i) {
            T* element = make(i, static_cast<void*>(block.first + i));
            if (list.trackIndex)
                element->index = static_cast<int>(base + i);
            list.items[base + i] = element;
        });
        // Only a fully made batch is destroyed by clear.
        blocks.back().made = count;
    }

    // Destroys every element made here (on all threads) and frees their memory.
    void clear()
    {
        for (Block& block : blocks) {
            T* first = block.first;
            parallelFor(block.made, [first](int i) { first[i].~T(); });
            releaseLargeBlock(block.first, block.count * sizeof(T), alignof(T));
        }
        blocks.clear();
    }

    bool owns(const T* element) const
    {
        for (const Block& block : blocks) {
            if (element >= block.first && element < block.first + block.count)
                return true;
        }
        return false;
    }

private:
    struct Block {
        T* first = nullptr;
        size_t count = 0;
        size_t made = 0;
    };

    std::vector<Block> blocks;
};

// Appends count new elements, as ElementArena::append does: in the arena when one is given, else
// each in a block of its own, which delete frees. make(i, place) constructs element i at place.
template <class T, class Make>
void appendElements(GPVector<T>& list, size_t count, ElementArena<T>* arena, Make&& make)
{
    if (arena)
        arena->append(list, count, make);
    else
        appendElements(list, count, [&make](int i) { return make(i, ::operator new(sizeof(T))); });
}

// Deletes every element of a list and empties it, on all threads: those an arena made with the
// arena, the others one by one.
template <class T>
void deleteElements(GPVector<T>& list, ElementArena<T>* arena = nullptr)
{
    parallelFor(list.size(), [&](int i) {
        if (!arena || !arena->owns(list[i]))
            delete list[i];
    });
    list.clear();
    if (arena)
        arena->clear();
}

} // namespace QuonMath
