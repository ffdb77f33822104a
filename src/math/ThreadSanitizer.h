#pragma once
// QUON_THREAD_SANITIZER is defined in a ThreadSanitizer build: gcc says so by a macro, clang by a
// feature test.

#if defined(__SANITIZE_THREAD__)
#define QUON_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUON_THREAD_SANITIZER 1
#endif
#endif
