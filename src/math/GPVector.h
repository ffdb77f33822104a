#pragma once
// The ordered list of element pointers a mesh, field or tracer keeps. With trackIndex on it keeps
// every item's `index` equal to its position, so GPAttribute arrays can be indexed by it.
// The list does not own its items unless its owner calls deleteAll. Its items' storage may be
// carved from a mesh's ListPool (math/ListStorage.h).

#include "math/ListStorage.h"
#include "math/Preconditions.h"

#include <cstddef>
#include <vector>

namespace QuonMath {

template <class T>
class GPVector {
public:
    using Items = std::vector<T*, ListAllocator<T*>>;

    bool trackIndex = false;
    Items items;

    void add(T* item)
    {
        if (trackIndex)
            item->index = static_cast<int>(items.size());
        items.push_back(item);
    }

    void reserve(size_t n) { items.reserve(n); }
    unsigned size() const { return static_cast<unsigned>(items.size()); }
    bool empty() const { return items.empty(); }
    T* operator[](int i) const { return items[i]; }
    T*& operator[](int i) { return items[i]; }

    // O(1): the last item moves into the gap (its index follows when tracking); the removed
    // item keeps its own index. Item order is not kept.
    T* removeAt(int position)
    {
        T* removed = items[position];
        items[position] = items.back();
        if (trackIndex)
            items[position]->index = position;
        items.pop_back();
        return removed;
    }

    // removeAt for a list that owns its items: the removed item is deleted.
    void deleteAt(int position) { delete removeAt(position); }

    void deleteAll()
    {
        for (T* item : items)
            delete item;
        items.clear();
    }

    void clear() { items.clear(); }

    typename Items::iterator begin() { return items.begin(); }
    typename Items::iterator end() { return items.end(); }
    typename Items::const_iterator begin() const { return items.begin(); }
    typename Items::const_iterator end() const { return items.end(); }
};

// One value per element of a tracked list, indexed by the element's `index`. It never searches:
// it is valid only for elements of the list it was sized from. Pointer payloads are not owned.
template <class Elem, class T>
class GPAttribute {
public:
    std::vector<T> values;

    GPAttribute() = default;
    GPAttribute(const GPVector<Elem>& elements, const T& initial) : values(elements.size(), initial) {}
    GPAttribute(const GPAttribute&) = default;
    virtual ~GPAttribute() = default;

    // From an array of at least size() values; the size does not change.
    virtual GPAttribute& operator=(const T* array)
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = array[i];
        return *this;
    }
    // Takes the vector's size and values.
    virtual GPAttribute& operator=(const std::vector<T>& other)
    {
        values.resize(other.size());
        for (size_t i = 0; i < other.size(); ++i)
            values[i] = other[i];
        return *this;
    }
    // Fills every entry; the size does not change.
    virtual GPAttribute& operator=(T value)
    {
        for (T& v : values)
            v = value;
        return *this;
    }
    GPAttribute& operator=(const GPAttribute&) = default;

    void init(const GPVector<Elem>& elements, const T& value) { values.assign(elements.size(), value); }
    // For elements that live outside a GPVector (the points of a polyline).
    void init(int count, const T& value) { values.assign(static_cast<size_t>(count), value); }
    // Sets the value of each element of a subset of the list.
    void setFor(const GPVector<Elem>& subset, const T& value)
    {
        for (const Elem* e : subset.items)
            values[e->index] = value;
    }

    size_t size() const { return values.size(); }
    typename std::vector<T>::reference operator[](const Elem* e)
    {
        QUON_EXPENSIVE_PRECONDITION(static_cast<size_t>(e->index) < values.size());
        return values[e->index];
    }
    typename std::vector<T>::const_reference operator[](const Elem* e) const
    {
        QUON_EXPENSIVE_PRECONDITION(static_cast<size_t>(e->index) < values.size());
        return values[e->index];
    }
};

} // namespace QuonMath
