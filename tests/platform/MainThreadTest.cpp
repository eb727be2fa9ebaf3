/*
 * Tests TMainThread, a process-wide queue of procedures that only the main thread runs: Queue
 * defers a procedure to the next CheckSynchronize, Synchronize blocks a worker until the main
 * thread has run its procedure and passes any exception back, and DiscardPending empties the queue
 * and releases waiting workers with EAbort. A queued procedure that throws goes to the handler set
 * with SetExceptionHandler, or to the log when no handler is set. The fixture makes the test
 * thread the main thread and clears the handler and the queue around each test, because queue and
 * settings outlive a test. PumpUntil drains in short waits until a worker signals it is done.
 */
#include "platform/core/Exceptions.hpp"
#include "platform/core/Log.hpp"
#include "platform/sys/MainThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace velodra;
using namespace std::chrono_literals;

namespace {

// The queue is process-wide: each test makes the test thread the main thread, starts and ends with an
// empty queue and leaves no handler behind.
class MainThreadTest : public testing::Test {
protected:
    void SetUp() override {
        // SetId runs again in TearDown as well, so no test can leave the main thread set to
        // another thread.
        TMainThread::SetId(std::this_thread::get_id());
        TMainThread::SetExceptionHandler(nullptr);
        // A queue left non-empty by an earlier test would throw off every count checked here.
        ASSERT_EQ(TMainThread::Pending(), 0u);
    }
    void TearDown() override {
        TMainThread::SetId(std::this_thread::get_id());
        TMainThread::SetExceptionHandler(nullptr);
        // Anything a failed test left queued is dropped; a worker still inside Synchronize gets
        // EAbort instead of blocking.
        TMainThread::DiscardPending();
    }

    // Drains until ADone holds (or a generous deadline passes, so that a fault fails instead of hanging).
    static void PumpUntil(const std::atomic<bool>& ADone) {
        // Each CheckSynchronize(5ms) returns after about 5 ms when nothing arrives, so ADone is
        // read again often.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!ADone && std::chrono::steady_clock::now() < deadline) TMainThread::CheckSynchronize(5ms);
    }
};

TEST_F(MainThreadTest, QueuedProceduresWaitForTheNextDrainAndRunOnTheMainThread) {
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        // The worker only queues and exits; after join nothing has run, since no thread has
        // drained yet.
        for (int i = 0; i < 3; ++i) TMainThread::Queue([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
    worker.join();
    EXPECT_EQ(TMainThread::Pending(), 3u);
    EXPECT_TRUE(ranOn.empty());

    // CheckSynchronize returns how many procedures it ran, here all 3, each on the thread that
    // called it.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 3u);
    ASSERT_EQ(ranOn.size(), 3u);
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(TMainThread::CheckSynchronize(), 0u);

    // Queued on the main thread itself, it is deferred as well.
    bool ran = false;
    TMainThread::Queue([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(TMainThread::CheckSynchronize(), 1u);
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, SynchronizeFromAWorkerWaitsForTheMainThread) {
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    // seenAfterReturn is read in the worker after Synchronize returns, showing the main thread's
    // write is visible once the worker is released.
    int seenAfterReturn = 0;
    int value = 0;
    std::thread worker([&] {
        TMainThread::Synchronize([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        seenAfterReturn = value;
        returned = true;
    });
    // Nothing drains during this sleep, so the worker must still be blocked inside Synchronize.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned) << "Synchronize returned before the main thread ran the procedure";
    // The worker's procedure runs during one of PumpUntil's drains, on this thread.
    PumpUntil(returned);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(seenAfterReturn, 42);
}

TEST_F(MainThreadTest, SynchronizeReRaisesTheProceduresExceptionInTheWorker) {
    int handled = 0;
    // The counting handler is installed only to show that Synchronize's exception bypasses it.
    TMainThread::SetExceptionHandler([&](std::exception_ptr) { ++handled; });
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            // Thrown on the main thread during a drain and rethrown in the worker with its type
            // kept, so the typed catch below matches.
            TMainThread::Synchronize([] { throw EArgumentOutOfRangeException("vertex 9 outside"); });
        } catch (const EArgumentOutOfRangeException& e) {
            caught = e.what();
        }
        done = true;
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(caught, "vertex 9 outside");
    EXPECT_EQ(handled, 0) << "the waiting thread owns the exception; the main thread's handler must not see it";
}

TEST_F(MainThreadTest, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    // On the main thread the procedure runs directly instead of being queued, so nothing is left
    // pending.
    TMainThread::Synchronize([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(TMainThread::Pending(), 0u);
    // The procedure's exception reaches the caller directly, EAbort included.
    EXPECT_THROW(TMainThread::Synchronize([] { throw EAbort(); }), EAbort);
}

TEST_F(MainThreadTest, AFailingQueuedProcedureGoesToTheHandlerAndTheDrainGoesOn) {
    std::vector<std::string> reports;
    // The handler rethrows the exception_ptr only to read its message.
    TMainThread::SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            reports.push_back(x.what());
        }
    });
    std::vector<int> ran;
    TMainThread::Queue([&] { ran.push_back(1); });
    TMainThread::Queue([] { throw Exception("second failed"); });
    TMainThread::Queue([&] { ran.push_back(3); });
    // The count includes the procedure that threw, and the failure did not stop the one after it.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(reports, (std::vector<std::string>{"second failed"}));
}

TEST_F(MainThreadTest, WithoutAHandlerFailuresAreLoggedAndAbortsAreSilent) {
    TLogCapture log;
    int ran = 0;
    // Four procedures: an Exception, an EAbort, a thrown int that is no std::exception, and one
    // that succeeds.
    TMainThread::Queue([] { throw Exception("texture upload failed"); });
    TMainThread::Queue([] { throw EAbort("quietly"); });
    TMainThread::Queue([] { throw 7; });
    TMainThread::Queue([&] { ++ran; });
    TMainThread::CheckSynchronize();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Contains("texture upload failed"));
    EXPECT_FALSE(log.Contains("quietly"));
    // Two lines: one for the Exception and one for the thrown int; the EAbort writes nothing.
    EXPECT_EQ(log.Lines().size(), 2u);

    // A handler that throws itself does not end the drain either.
    TMainThread::SetExceptionHandler([](std::exception_ptr) { throw Exception("handler broke"); });
    TMainThread::Queue([] { throw Exception("first"); });
    TMainThread::Queue([&] { ++ran; });
    // Both procedures count, and the second still runs after the handler itself threw; the
    // handler's own message goes to the log.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 2u);
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(log.Contains("handler broke"));
}

TEST_F(MainThreadTest, DiscardPendingReleasesAWaitingSynchronizeWithAbort) {
    std::atomic<bool> ran{false};
    std::atomic<bool> aborted{false};
    std::thread worker([&] {
        try {
            TMainThread::Synchronize([&] { ran = true; });
        } catch (const EAbort&) {
            aborted = true;
        }
    });
    // Waits until the worker's Synchronize has queued its procedure, so DiscardPending has an
    // entry to drop.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (TMainThread::Pending() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(TMainThread::Pending(), 1u);
    // Dropping the entry releases the blocked worker with EAbort; the procedure never runs.
    TMainThread::DiscardPending();
    worker.join();
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(ran);
    // The discarded entry is gone, so a later drain finds nothing to run.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 0u);
}

TEST_F(MainThreadTest, OnlyTheMainThreadDrains) {
    bool ran = false;
    TMainThread::Queue([&] { ran = true; });
    bool raised = false;
    std::thread other([&] {
        try {
            // Draining from any other thread raises an Exception and leaves the queue as it was.
            TMainThread::CheckSynchronize();
        } catch (const Exception&) {
            raised = true;
        }
    });
    other.join();
    EXPECT_TRUE(raised);
    EXPECT_FALSE(ran);
    // The procedure still waits in the queue and runs on the next drain from the main thread.
    EXPECT_EQ(TMainThread::CheckSynchronize(), 1u);
    EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, CheckSynchronizeWaitsForWorkUpToItsTimeout) {
    std::thread worker([] {
        std::this_thread::sleep_for(20ms);
        // The post comes 20 ms in, far inside the 10 s the drain below is willing to wait.
        TMainThread::Queue([] {});
    });
    EXPECT_EQ(TMainThread::CheckSynchronize(10s), 1u); // woken by the post, not by the timeout
    worker.join();
    // With nothing queued the drain waits out its timeout; checking 15 ms against the 20 ms asked
    // leaves room for timer slack.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TMainThread::CheckSynchronize(20ms), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 15ms);
}

// Runs in a fresh process, where nothing has asked for the main thread yet: a worker that asks first
// must not become the main thread.
TEST(MainThreadStartup, TheThreadThatStartedTheProgramIsTheMainThread) {
    // The "threadsafe" style starts the child by running the test program again, so the body runs
    // in a fresh process rather than a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 only if the worker, asking first, was told it is not the main thread while the
    // starting thread is.
    EXPECT_EXIT(
        {
            bool workerIsMain = true;
            std::thread([&] { workerIsMain = TMainThread::IsCurrent(); }).join();
            std::exit(!workerIsMain && TMainThread::IsCurrent() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
