#pragma once
// Bounds a wait that a fault would make endless: a test that hangs fails by name instead of
// holding its test program, and scripts/test, for ever.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// While it lives, a thread of its own watches the clock; when the bound passes first, it writes
// a failure naming the running test and the wait, and ends the test program (what hangs cannot
// be unwound). The bound only ends a hang, so it is generous: load never reaches it.
class HangGuard {
public:
    static constexpr std::chrono::seconds defaultBound{60};

    explicit HangGuard(std::string what, std::chrono::seconds bound = defaultBound);
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    void watch();

    std::string what_;
    std::string test_;
    std::chrono::seconds bound_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread watcher_;
};
