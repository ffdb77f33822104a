#pragma once
// A flat array of plain values left uninitialised, so that its pages are first touched by the
// parallel pass that fills it: fresh pages are slow to fault in, and a vector would zero them all
// on one thread first. A large one asks for huge pages (math/LargeBlock.h).

#include "math/LargeBlock.h"

#include <cstddef>
#include <memory>
#include <type_traits>

namespace QuonMath {

template <class T>
class FlatArray {
    static_assert(std::is_trivially_destructible_v<T>, "the values are never destroyed");

public:
    FlatArray() = default;
    explicit FlatArray(size_t n)
        : values(static_cast<T*>(allocateLargeBlock(n * sizeof(T), alignof(T))), Release{n}), count(n)
    {
    }

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return values.get()[i]; }
    const T& operator[](size_t i) const { return values.get()[i]; }
    T* data() { return values.get(); }
    const T* data() const { return values.get(); }

private:
    struct Release {
        size_t count;
        void operator()(T* block) const { releaseLargeBlock(block, count * sizeof(T), alignof(T)); }
    };
    std::unique_ptr<T, Release> values{nullptr, Release{0}};
    size_t count = 0;
};

} // namespace QuonMath
