// Worker threads: terminating one that waits on something of its own wakes it through TerminatedSet.
#include "platform/sys/Thread.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace velodra::test {

namespace {

using namespace std::chrono_literals;

// Waits on its own condition variable, as a timer sleeping towards its next deadline does.
class TSleepingThread : public TThread {
public:
    TSleepingThread() : TThread(false) {}
    ~TSleepingThread() override { TerminateAndWait(); }

    std::mutex Lock;
    std::condition_variable Wake;
    bool Waiting = false;
    bool Woken = false;
    bool TimedOut = false;

protected:
    void Execute() override {
        std::unique_lock lock(Lock);
        Waiting = true;
        Wake.notify_all();
        TimedOut = !Wake.wait_for(lock, 10s, [this] { return Woken; });
    }
    void TerminatedSet() override {
        {
            std::lock_guard lock(Lock);
            Woken = true;
        }
        Wake.notify_all();
    }
};

} // namespace

TEST(Thread, TerminateWakesAnExecuteWaitingOnItsOwnEvent) {
    TSleepingThread thread;
    {
        std::unique_lock lock(thread.Lock);
        ASSERT_TRUE(thread.Wake.wait_for(lock, 10s, [&] { return thread.Waiting; }));
    }
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_FALSE(thread.TimedOut) << "Execute slept until its own timeout";
}

} // namespace velodra::test
