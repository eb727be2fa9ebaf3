#include "platform/sys/MainThread.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Log.hpp"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

namespace velodra {

namespace {

struct QueueState {
    std::mutex Mutex;
    std::condition_variable Posted;
    std::deque<TThreadProcedure> Items;
    std::thread::id MainId;
    bool MainIdSet = false;
    TMainThread::TExceptionHandler Handler;
    TMainThread::TWakeHandler Wake;
};

QueueState& State() {
    static QueueState state;
    return state;
}

// The thread that runs the program's static initialisation is its main thread. Taking "the first
// thread that asks" instead would crown a worker that synchronizes before the main thread ever asked,
// and its Synchronize would then run the procedure on the worker itself.
const std::thread::id StartupThread = std::this_thread::get_id();

void ReportException(std::exception_ptr AError) {
    TMainThread::TExceptionHandler handler;
    {
        std::lock_guard lock(State().Mutex);
        handler = State().Handler;
    }
    // An exception thrown by the handler itself is logged like the others: the drain must go on.
    try {
        if (handler) {
            handler(AError);
            return;
        }
        std::rethrow_exception(AError);
    } catch (const EAbort&) {
        // silent by definition
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, std::string("[Exception] ") + e.what());
    } catch (...) {
        DebugLog(TLogLevel::Error, "[Exception] unknown exception in a main-thread procedure");
    }
}

} // namespace

std::thread::id TMainThread::Id() {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    if (!s.MainIdSet) {
        // Asked during static initialisation, before StartupThread itself is set: that is the main thread too.
        s.MainId = StartupThread != std::thread::id() ? StartupThread : std::this_thread::get_id();
        s.MainIdSet = true;
    }
    return s.MainId;
}

void TMainThread::SetId(std::thread::id AId) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    s.MainId = AId;
    s.MainIdSet = true;
}

bool TMainThread::IsCurrent() { return Id() == std::this_thread::get_id(); }

void TMainThread::Queue(TThreadProcedure AProc) {
    if (!AProc) return;
    auto& s = State();
    TWakeHandler wake;
    {
        std::lock_guard lock(s.Mutex);
        s.Items.push_back(std::move(AProc));
        wake = s.Wake;
    }
    s.Posted.notify_all();
    if (wake) wake();
}

void TMainThread::Synchronize(TThreadProcedure AProc) {
    if (!AProc) return;
    if (IsCurrent()) {
        AProc();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    // The queued procedure must hold the only reference to the promise: when DiscardPending drops it,
    // the promise breaks and the wait below ends in EAbort instead of hanging.
    Queue([proc = std::move(AProc), done = std::move(done)]() {
        try {
            proc();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    try {
        finished.get();
    } catch (const std::future_error&) {
        throw EAbort("Synchronize: the main thread discarded the procedure before running it");
    }
}

std::size_t TMainThread::CheckSynchronize(std::chrono::milliseconds ATimeout) {
    if (!IsCurrent()) {
        throw Exception("CheckSynchronize called from a thread that is not the main thread");
    }
    auto& s = State();
    std::deque<TThreadProcedure> batch;
    {
        std::unique_lock lock(s.Mutex);
        if (s.Items.empty() && ATimeout.count() > 0) {
            s.Posted.wait_for(lock, ATimeout, [&] { return !s.Items.empty(); });
        }
        batch.swap(s.Items);
    }
    for (auto& proc : batch) {
        try {
            proc();
        } catch (...) {
            ReportException(std::current_exception());
        }
    }
    return batch.size();
}

std::size_t TMainThread::Pending() {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    return s.Items.size();
}

void TMainThread::DiscardPending() {
    std::deque<TThreadProcedure> dropped;
    {
        auto& s = State();
        std::lock_guard lock(s.Mutex);
        dropped.swap(s.Items);
    }
    // Destroying the procedures breaks the promises of waiting Synchronize calls.
}

void TMainThread::SetExceptionHandler(TExceptionHandler AHandler) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    s.Handler = std::move(AHandler);
}

void TMainThread::SetWakeHandler(TWakeHandler AHandler) {
    auto& s = State();
    std::lock_guard lock(s.Mutex);
    s.Wake = std::move(AHandler);
}

} // namespace velodra
