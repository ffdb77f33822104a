#pragma once
// A short list of element pointers held inside the element that owns it: up to N items in place,
// more on the heap. The lists a mesh fixes in length (a tetrahedron's four vertices, six edges and
// four faces; a face's three vertices and edges and its one or two tetrahedra) would otherwise
// each cost a GPVector's header and a block of their own, more than their items. Index tracking
// is always off, as for every list inside an element: adding never changes an item's index.

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace QuonMath {

template <class T, unsigned N>
class InlineGPVector {
    static_assert(N > 0, "an inline list holds at least one item in place");

public:
    InlineGPVector() = default;
    InlineGPVector(std::initializer_list<T*> list)
    {
        reserve(static_cast<unsigned>(list.size()));
        for (T* item : list)
            add(item);
    }
    InlineGPVector(const InlineGPVector& other) { *this = other; }
    InlineGPVector& operator=(const InlineGPVector& other)
    {
        if (this == &other)
            return *this;
        clear();
        reserve(other.count);
        std::copy(other.begin(), other.end(), data());
        count = other.count;
        return *this;
    }
    ~InlineGPVector() { release(); }

    void add(T* item)
    {
        if (count == capacity)
            reserve(2 * capacity);
        data()[count++] = item;
    }
    // Room for n items without moving them again.
    void reserve(unsigned n)
    {
        if (n <= capacity)
            return;
        T** grown = new T*[n];
        std::copy(begin(), end(), grown);
        release();
        heap = grown;
        capacity = n;
    }

    // Grows with null items or drops the last ones.
    void resize(unsigned n)
    {
        reserve(n);
        std::fill(data() + std::min(n, count), data() + n, nullptr);
        count = n;
    }

    unsigned size() const { return count; }
    bool empty() const { return count == 0; }
    T* operator[](int i) const { return data()[i]; }
    T*& operator[](int i) { return data()[i]; }
    T* back() const { return data()[count - 1]; }

    // As GPVector::removeAt: the last item moves into the gap.
    T* removeAt(int position)
    {
        T* removed = data()[position];
        data()[position] = data()[count - 1];
        --count;
        return removed;
    }
    // Empties the list and gives back any heap storage.
    void clear()
    {
        release();
        capacity = N;
        count = 0;
    }

    T** begin() { return data(); }
    T** end() { return data() + count; }
    T* const* begin() const { return data(); }
    T* const* end() const { return data() + count; }

private:
    bool onHeap() const { return capacity > N; }
    T** data() { return onHeap() ? heap : inPlace; }
    T* const* data() const { return onHeap() ? heap : inPlace; }
    void release()
    {
        if (onHeap())
            delete[] heap;
    }

    uint32_t count = 0;
    uint32_t capacity = N;
    union {
        T* inPlace[N];
        T** heap;
    };
};

} // namespace QuonMath
