/*
 * Implements TThread. The first Resume creates the std::thread, which runs Run: it parks until
 * resumed or terminated, calls Execute unless terminated, and records any escaping exception.
 * Resume and Terminate signal the thread through FLock and FWake. WaitFor joins the thread,
 * draining the main-thread queue while it waits when called on the main thread.
 */
#include "platform/sys/Thread.hpp"

#include "platform/core/Log.hpp"

#include <chrono>

namespace velodra {

TThread::TThread(bool ACreateSuspended) : FSuspended(ACreateSuspended) {
    if (!ACreateSuspended) Resume();
}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Resume() {
    std::lock_guard lock(FLock);
    FSuspended = false;
    if (!FStarted) {
        FStarted = true;
        // FStarted ensures only one std::thread is ever created; later calls only clear FSuspended
        // and wake the thread.
        FThread = std::thread([this] { Run(); });
    }
    FWake.notify_all();
}

void TThread::Suspend() {
    std::lock_guard lock(FLock);
    FSuspended = true;
}

void TThread::Terminate() {
    {
        std::lock_guard lock(FLock);
        FTerminated = true;
        FWake.notify_all();
    }
    TerminatedSet();
}

void TThread::WaitFor() {
    {
        std::lock_guard lock(FLock);
        if (!FThread.joinable()) return;
        // Returning here instead of joining keeps a call from inside Execute from throwing
        // resource_deadlock_would_occur.
        if (FThread.get_id() == std::this_thread::get_id()) return; // a thread cannot join itself
    }
    if (TMainThread::IsCurrent()) {
        while (!FFinished) TMainThread::CheckSynchronize(std::chrono::milliseconds(1));
    }
    FThread.join();
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(FLock);
    return FFatalException;
}

void TThread::WaitWhileSuspended() {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [this] { return !FSuspended || FTerminated; });
}

void TThread::Run() {
    try {
        WaitWhileSuspended();
        // A thread terminated before its first Resume returns here without calling Execute.
        if (!FTerminated) Execute();
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, std::string("[Thread Exception]: ") + e.what());
        std::lock_guard lock(FLock);
        FFatalException = std::current_exception();
    } catch (...) {
        DebugLog(TLogLevel::Error, "[Thread Exception]: unknown exception");
        std::lock_guard lock(FLock);
        FFatalException = std::current_exception();
    }
    FFinished = true;
}

} // namespace velodra
