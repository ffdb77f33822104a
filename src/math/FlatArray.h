#pragma once
// A flat array of plain values left uninitialised, so that its pages are first touched by the
// parallel pass that fills it: fresh pages are slow to fault in, and a vector would zero them all
// on one thread first.

#include <cstddef>
#include <memory>

namespace QuonMath {

template <class T>
class FlatArray {
public:
    FlatArray() = default;
    explicit FlatArray(size_t n) : values(new T[n]), count(n) {}

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return values[i]; }
    const T& operator[](size_t i) const { return values[i]; }
    T* data() { return values.get(); }
    const T* data() const { return values.get(); }

private:
    std::unique_ptr<T[]> values;
    size_t count = 0;
};

} // namespace QuonMath
