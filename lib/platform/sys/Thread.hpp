#pragma once
// TThread: a worker thread with a virtual Execute. It is created suspended, starts on the first
// Resume (or Start), can be suspended again (Execute loops call WaitWhileSuspended, where a
// suspended thread parks) and is asked to end with Terminate. WaitFor joins it; called on the main
// thread it keeps draining the main-thread queue while it waits, so a thread that is blocked in
// Synchronize can finish instead of deadlocking its owner.
//
// A subclass whose Execute uses its own members must stop the thread in its own destructor
// (TerminateAndWait): by the time ~TThread runs, the subclass part is gone.
#include "platform/sys/MainThread.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace velodra {

// Kept for the owner to read; Linux gives ordinary threads no portable way to raise it.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread {
public:
    explicit TThread(bool ACreateSuspended = true);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the thread the first time; afterwards lets a suspended thread run on.
    void Resume();
    void Start() { Resume(); }
    // The thread parks at its next WaitWhileSuspended.
    void Suspend();
    bool Suspended() const { return FSuspended.load(); }
    bool Started() const { return FStarted.load(); }
    bool Finished() const { return FFinished.load(); }

    // Sets the terminated flag, wakes a suspended thread and calls TerminatedSet.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // Waits until Execute has returned (nothing to wait for when the thread never started).
    void WaitFor();
    void TerminateAndWait() {
        Terminate();
        WaitFor();
    }

    TThreadPriority Priority() const { return FPriority; }
    void SetPriority(TThreadPriority APriority) { FPriority = APriority; }

    // The exception that ended Execute, if any.
    std::exception_ptr FatalException() const;

    // Gives the rest of this time slice to other threads.
    static void Yield() { std::this_thread::yield(); }
    // Run AProc on the main thread and wait / post it and return.
    static void Synchronize(TThreadProcedure AProc) { TMainThread::Synchronize(std::move(AProc)); }
    static void Queue(TThreadProcedure AProc) { TMainThread::Queue(std::move(AProc)); }

protected:
    virtual void Execute() = 0;
    // Called by Terminate on the terminating thread, so that an Execute waiting on something of its
    // own (a timed sleep, an event) can be woken at once.
    virtual void TerminatedSet() {}
    // Parks while the thread is suspended; returns at once when it is terminated.
    void WaitWhileSuspended();

private:
    void Run();

    std::thread FThread;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::atomic<bool> FSuspended;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FTerminated{false};
    TThreadPriority FPriority = TThreadPriority::tpNormal;
    std::exception_ptr FFatalException;
};

} // namespace velodra
