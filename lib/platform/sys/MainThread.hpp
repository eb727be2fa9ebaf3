#pragma once
// The main-thread queue. Work that must run on the main thread (everything that touches OpenGL or
// the scene) is posted here from any thread: Queue posts and returns, Synchronize posts and waits.
// The message loop drains the queue; so do ProcessMessages and CheckSynchronize.
#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>

namespace velodra {

using TThreadProcedure = std::function<void()>;

class TMainThread {
public:
    // The thread that counts as the main thread: the one that started the program, unless set explicitly.
    static std::thread::id Id();
    static void SetId(std::thread::id AId);
    static bool IsCurrent();

    // Posts AProc and returns at once. On the main thread it is still deferred to the next drain.
    static void Queue(TThreadProcedure AProc);
    // Runs AProc on the main thread and waits for it; on the main thread it runs at once. An exception
    // thrown by AProc is re-raised in the waiting thread.
    static void Synchronize(TThreadProcedure AProc);
    // Runs everything posted so far; waits up to ATimeout for the first item when the queue is empty.
    // Returns the number of procedures run. An exception escaping a procedure goes to the exception
    // handler (the debug log by default; EAbort is silent) and the drain goes on. Called from any
    // other thread than the main thread it raises Exception and runs nothing.
    static std::size_t CheckSynchronize(std::chrono::milliseconds ATimeout = std::chrono::milliseconds(0));
    // Number of procedures waiting.
    static std::size_t Pending();
    // Drops queued procedures without running them (shutdown); waiting Synchronize calls get an EAbort.
    static void DiscardPending();

    using TExceptionHandler = std::function<void(std::exception_ptr)>;
    static void SetExceptionHandler(TExceptionHandler AHandler);

    // Called (on the posting thread) after each post, so that a message loop blocked in the window
    // system's wait wakes up to drain the queue; nullptr for none.
    using TWakeHandler = std::function<void()>;
    static void SetWakeHandler(TWakeHandler AHandler);
};

} // namespace velodra
