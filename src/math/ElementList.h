#pragma once
// A list of element pointers inside an element whose list lengths vary (a tetrahedral vertex's
// neighbours, edges, faces and tetrahedra; an edge's faces and tetrahedra): a pointer and two
// counts, 16 bytes where a GPVector's header takes 32, with its items where a GPVector's would be
// (carved from the mesh's list pool, math/ListStorage.h). Index tracking is always off, as for
// every list inside an element.

#include "math/ListStorage.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace QuonMath {

template <class T>
class ElementList {
public:
    ElementList() = default;
    ElementList(std::initializer_list<T*> list)
    {
        reserve(static_cast<unsigned>(list.size()));
        for (T* item : list)
            add(item);
    }
    ElementList(const ElementList& other) { *this = other; }
    ElementList(ElementList&& other) noexcept { swap(other); }
    ElementList& operator=(const ElementList& other)
    {
        if (this == &other)
            return *this;
        count = 0;
        reserve(other.count);
        std::copy(other.begin(), other.end(), items);
        count = other.count;
        return *this;
    }
    ElementList& operator=(ElementList&& other) noexcept
    {
        ElementList moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~ElementList() { release(); }

    void add(T* item)
    {
        if (count == capacity)
            reserve(capacity == 0 ? 1 : 2 * capacity);
        items[count++] = item;
    }
    // Room for n items without moving them again.
    void reserve(unsigned n)
    {
        if (n <= capacity)
            return;
        T** grown = ListAllocator<T*>().allocate(n);
        std::copy(begin(), end(), grown);
        release();
        items = grown;
        capacity = n;
    }

    unsigned size() const { return count; }
    bool empty() const { return count == 0; }
    T* operator[](int i) const { return items[i]; }
    T*& operator[](int i) { return items[i]; }
    T* back() const { return items[count - 1]; }

    // As GPVector::removeAt: the last item moves into the gap.
    T* removeAt(int position)
    {
        T* removed = items[position];
        items[position] = items[count - 1];
        --count;
        return removed;
    }
    // Empties the list and gives back its storage.
    void clear()
    {
        release();
        items = nullptr;
        count = capacity = 0;
    }

    T** begin() { return items; }
    T** end() { return items + count; }
    T* const* begin() const { return items; }
    T* const* end() const { return items + count; }

private:
    void release()
    {
        if (items)
            ListAllocator<T*>().deallocate(items, capacity);
    }
    void swap(ElementList& other) noexcept
    {
        std::swap(items, other.items);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }

    T** items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
};

} // namespace QuonMath
