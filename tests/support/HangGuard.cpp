/*
 * Each guard runs a watchdog thread that waits on a condition variable for the bound. The
 * destructor sets the shared flag under the mutex, wakes the thread and joins it. If the bound
 * passes first, the thread writes one failure line and ends the process.
 */
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace {

// Names the running test as "Suite.Name", or "(no test)" when no test is running.
std::string currentTestName()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(no test)");
}

} // namespace

// watcher_ is declared after every member the thread reads, so those members are ready before the
// thread starts.
HangGuard::HangGuard(std::string what, std::chrono::seconds bound)
    : what_(std::move(what)), test_(currentTestName()), bound_(bound), watcher_([this] { watch(); })
{
}

HangGuard::~HangGuard()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set under the lock, so the watcher cannot test it and then sleep past the
        // wake-up.
        done_ = true;
    }
    ended_.notify_all();
    // Joining keeps the thread from outliving the members it reads.
    watcher_.join();
}

void HangGuard::watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The call is true once done_ is set, whatever the wake-up; it is false only when the bound
    // passes with done_ still false.
    if (ended_.wait_for(lock, bound_, [this] { return done_; }))
        return;
    // In GoogleTest's form, so that the runner's list of failures names it. Written unbuffered:
    // the hung thread may hold the stream's lock.
    const std::string line = "[  FAILED  ] " + test_ + ": " + what_ + " did not end within " +
                             std::to_string(bound_.count()) + " s; the test program ends here\n";
    static_cast<void>(write(STDOUT_FILENO, line.data(), line.size()));
    // Ends at once, without destructors or stdio flushing, so nothing waits on what the hung
    // thread holds.
    std::_Exit(EXIT_FAILURE);
}
