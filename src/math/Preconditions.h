#pragma once
// Preconditions stated at a function's boundary and checked, as CGAL does: QUON_PRECONDITION is
// cheap (a comparison or two) and checked in every build; QUON_EXPENSIVE_PRECONDITION costs a pass
// over data and is checked only where assertions are on (no NDEBUG: the test and sanitized builds
// of scripts/test). A failed check is a fault of the caller: it is reported on the math error hook
// and thrown as std::logic_error, which the handler of the user's action (or the test) catches, so
// the program goes on.

namespace QuonMath {

[[noreturn]] void preconditionFailed(const char* condition, const char* file, int line);

} // namespace QuonMath

#define QUON_PRECONDITION(condition)                                                                                   \
    ((condition) ? static_cast<void>(0) : ::QuonMath::preconditionFailed(#condition, __FILE__, __LINE__))

#ifdef NDEBUG
// Not evaluated, but still compiled, so a check cannot rot in the builds that skip it.
#define QUON_EXPENSIVE_PRECONDITION(condition) static_cast<void>(sizeof(!(condition)))
#else
#define QUON_EXPENSIVE_PRECONDITION(condition) QUON_PRECONDITION(condition)
#endif
