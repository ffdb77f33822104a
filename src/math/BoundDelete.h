#pragma once
// An owning pointer whose deleter is fixed where the object is made (from the std::unique_ptr it
// is assigned from), so the owner's destructor frees the object without naming its destructor:
// a part can own an object of a library that the programs linking only the part do not link.

#include <memory>
#include <type_traits>

namespace QuonMath {

template <class T>
struct BoundDelete {
    void (*destroy)(T*) = nullptr;

    BoundDelete() = default;
    // Taken over from std::make_unique's pointer: the deletion is compiled where the object is made.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    BoundDelete(std::default_delete<U>) : destroy([](T* p) { delete static_cast<U*>(p); })
    {
    }
    void operator()(T* p) const { destroy(p); }
};

// Assigned only from a std::unique_ptr (std::make_unique), never reset with a raw pointer: an
// empty one has no deleter.
template <class T>
using BoundPtr = std::unique_ptr<T, BoundDelete<T>>;

} // namespace QuonMath
