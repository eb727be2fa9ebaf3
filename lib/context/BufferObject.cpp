/*
 * Keeps one process-wide buffer-object factory behind a mutex. A backend installs it with
 * SetBufferObjectClass. CreateBufferObject copies the factory under the lock, then calls it with
 * the lock released, and throws when none is installed.
 */
#include "context/BufferObject.hpp"

#include "platform/core/Exceptions.hpp"

#include <mutex>

namespace velodra {

namespace {

std::mutex& SlotMutex() {
    static std::mutex m;
    return m;
}

TBufferObjectClass& Slot() {
    static TBufferObjectClass slot;
    return slot;
}

} // namespace

void SetBufferObjectClass(TBufferObjectClass AClass) {
    std::lock_guard lock(SlotMutex());
    Slot() = std::move(AClass);
}

bool BufferObjectClassAssigned() {
    std::lock_guard lock(SlotMutex());
    return static_cast<bool>(Slot());
}

std::unique_ptr<TBufferObject> CreateBufferObject(TBufferUsage AUsage, TBufferBindingTarget ATarget, void* AContext) {
    TBufferObjectClass factory;
    {
        std::lock_guard lock(SlotMutex());
        // The factory runs on this copy after the lock is released, so a concurrent
        // SetBufferObjectClass does not wait while a buffer is being constructed.
        factory = Slot();
    }
    if (!factory) throw Exception("no buffer object class installed - no graphics backend is registered");
    return factory(AUsage, ATarget, AContext);
}

} // namespace velodra
